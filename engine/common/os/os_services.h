// The one table through which the engine reaches files, mapped data, directories, the clock and
// loadable modules. A platform may leave any slot empty; its operation then answers kNotSupported.
// A failure of the platform is passed on unchanged.
#pragma once

#include <utility>

#include "common/base/result.h"
#include "kx_platform.h"

namespace kx {

inline constexpr ModuleInfo kOsModule{"OSSPI", "5.0", 0x06};

struct OsServiceTable {
  decltype(IDataStream::Open) Open;
  decltype(IDataStream::Close) Close;
  decltype(IDataStream::Read) Read;
  decltype(IDataStream::Seek) Seek;
  decltype(IDataStream::GetSize) GetSize;
  u32 (*Tell)(void* stream);
  decltype(IDataStream::Write) Write;
  KX_ERROR (*Flush)(void* stream);
  KX_ERROR (*Rename)(void* context, void* heap_context, const char* from, const char* to);
  KX_ERROR (*Remove)(void* context, void* heap_context, const char* name);
  decltype(IDataMapping::Open) MapOpen;
  decltype(IDataMapping::Close) MapClose;
  decltype(IDataMapping::Map) Map;
  decltype(IDataMapping::Unmap) Unmap;
  decltype(IDataMapping::Freeze) Freeze;
  KX_ERROR (*Replace)(void* context, void* heap_context, const char* path, const char* with, u32);
  i64 (*Time)(void* context, i64* time);
  KX_ERROR (*CTime)(void* context, char* text, u16 size, i64 time);
  // The names of a search are allocated on the application's heap, and the engine frees them.
  KX_ERROR(*FindOpen)
  (void* context, void* heap_context, const char* pattern, u32 attributes, char** name,
   void** search);
  KX_ERROR (*FindNext)(void* search, char** name);
  KX_ERROR (*FindClose)(void* search);
  KX_ERROR (*DynModOpen)(void* context, void* heap_context, const char* path, u32, void** module);
  KX_ERROR (*DynModClose)(void* module);
  KX_ERROR (*DynModObjLoad)(void* module, const char* symbol, void (**function)());
  KX_ERROR (*DynModObjUnload)(void* module, const char* symbol);
};

// One for each engine class. It must outlive everything that is opened through it.
class OsServices {
 public:
  // The services that an install record gives: its data streams and, if any, its data mapping.
  static OsServices FromInstall(const KX_INSTALL& install);

  // Seconds, or 0 without a clock.
  i64 Time() const;
  // Writes `time` as a NUL-terminated text.
  ErrorCode CTime(std::span<char> text, i64 time) const;

  ErrorCode DataReplace(const char* path, const char* new_path, u32 flags) const;
  ErrorCode Rename(const char* from, const char* to) const;
  ErrorCode Remove(const char* name) const;

  // Calls a slot that takes the two contexts first.
  template <class Slot, class... Args>
  ErrorCode CallWithContexts(Slot slot, Args... args) const {
    return Call(slot, data_context, heap_context, args...);
  }

  template <class Slot, class... Args>
  ErrorCode Call(Slot slot, Args... args) const {
    if (table.*slot == nullptr) return kOsModule.Error(Reason::kNotSupported);
    return ErrorCode((table.*slot)(args...));
  }

  OsServiceTable table{};
  void* heap_context = nullptr;
  void* data_context = nullptr;
};

// Owns something that the platform opened, and closes it through the slot `kClose`.
template <auto kClose>
class OsHandle {
 public:
  OsHandle() = default;
  OsHandle(OsHandle&& other) : os_(std::exchange(other.os_, nullptr)), handle_(other.handle_) {}
  OsHandle& operator=(OsHandle&& other) {
    OsHandle taken(std::move(other));
    std::swap(os_, taken.os_);
    std::swap(handle_, taken.handle_);
    return *this;
  }
  ~OsHandle() { Close().Ignore(); }

  // Calls an opening slot with the contexts, `args` and the place for the handle.
  template <class Slot, class... Args>
  ErrorCode Open(const OsServices* os, Slot slot, Args... args) {
    if (os == nullptr) return kOsModule.Error(Reason::kBadArgument);
    KX_TRY(Close());
    KX_TRY(os->CallWithContexts(slot, args..., &handle_));
    os_ = os;
    return kOk;
  }

  // The handle is given up even when the platform reports a failure: a stream whose close has
  // failed must not be closed again.
  ErrorCode Close() { return is_open() ? std::exchange(os_, nullptr)->Call(kClose, handle_) : kOk; }

  // Calls a slot that takes the handle first.
  template <class Slot, class... Args>
  ErrorCode Call(Slot slot, Args... args) const {
    return is_open() ? os_->Call(slot, handle_, args...) : kOsModule.Error(Reason::kBadArgument);
  }

  bool is_open() const { return os_ != nullptr; }
  const OsServiceTable& table() const { return os_->table; }
  void* get() const { return handle_; }

 private:
  const OsServices* os_ = nullptr;
  void* handle_ = nullptr;
};

}  // namespace kx
