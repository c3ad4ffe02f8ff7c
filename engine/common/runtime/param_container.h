// The named parameters of an engine class or instance. Values are byte strings: a text counts its
// NUL, and a number is its decimal text. Listeners can veto a change or learn of it, and a restore
// point undoes the changes made since it was set.
#pragma once

#include "common/base/mrblmap.h"
#include "common/base/numbers.h"
#include "common/base/strings.h"
#include "common/runtime/resource_bundle.h"

namespace kx {

// Both operations run under the container's lock and get the new value as text, without its NUL.
struct ParamListener {
  void* context = nullptr;
  // May be null. Refuses the change by clearing `allow` or by failing.
  ErrorCode (*Check)(void* context, std::string_view name, std::string_view value,
                     bool& allow) = nullptr;
  ErrorCode (*Learn)(void* context, std::string_view name, std::string_view value) = nullptr;

  bool operator==(const ParamListener&) const = default;
};

// For each parameter changed since the point was set, the value to go back to; empty for one that
// did not exist.
using ParamRestorePoint = mrblmap<mrblstring, mrblstring>;

class ParamContainer {
 public:
  static constexpr ModuleInfo kModule{"PARAMC", "5.0", 0xb7};

  explicit ParamContainer(Heap heap)
      : heap_(heap), values_(heap), global_listeners_(heap), restore_points_(heap) {}
  ErrorCode ObjOpen(const CritSecClass* locks) { return lock_.ObjOpen(locks); }
  // The values stay, and later calls work without the lock.
  ErrorCode ObjClose() { return lock_.ObjClose(); }

  // Setting the value that a parameter has calls no listener. A permanent set outlasts a restore.
  ErrorCode ParamSet(std::string_view name, ByteSpan value);
  ErrorCode ParamSetPermanent(std::string_view name, ByteSpan value);
  ErrorCode ParamSetStr(std::string_view name, std::string_view text);
  ErrorCode ParamSetStrPermanent(std::string_view name, std::string_view text);
  ErrorCode ParamSetInt(std::string_view name, i32 value) {
    return ParamSetStr(name, tts_kx_QZ_itoa(value));
  }
  ErrorCode ParamSetUInt(std::string_view name, u32 value) {
    return ParamSetStr(name, tts_kx_QZ_utoa(value));
  }
  ErrorCode ParamSetIntPermanent(std::string_view name, i32 value) {
    return ParamSetStrPermanent(name, tts_kx_QZ_itoa(value));
  }
  ErrorCode ParamSetUIntPermanent(std::string_view name, u32 value) {
    return ParamSetStrPermanent(name, tts_kx_QZ_utoa(value));
  }
  // For a listener that changes another parameter while it learns: nobody can veto this.
  ErrorCode ParamRipple(std::string_view name, std::string_view text);

  // An unset parameter gives kNotFound and clears the output. A view has a NUL behind it, and lasts
  // until the parameter is set again or removed: where another thread may set it, use ParamRead.
  ErrorCode ParamGet(std::string_view name, ByteSpan& value) const;
  ErrorCode ParamGetStr(std::string_view name, std::string_view& text) const;
  // These read the number under the lock.
  ErrorCode ParamGetInt(std::string_view name, i32& value) const;
  ErrorCode ParamGetUInt(std::string_view name, u32& value) const;

  // Calls `read(text)` with the value as text, without its NUL, under the lock, so that it can be
  // parsed or copied before another thread sets it; an unset parameter gives "" and kNotFound.
  template <class Read>
  ErrorCode ParamRead(std::string_view name, Read read) const {
    const ErrorCode entered = lock_.Enter();
    const ParamValue* stored = values_.Find(name);
    read(stored != nullptr ? UpToNul(stored->bytes.view()) : std::string_view());
    return Finish(entered, stored != nullptr);
  }

  // The same for callers that have a default for an unset parameter.
  bool Has(std::string_view name) const;
  std::string_view TextOr(std::string_view name, std::string_view fallback = "") const;
  i32 IntOr(std::string_view name, i32 fallback) const;
  u32 UIntOr(std::string_view name, u32 fallback) const;

  // A parameter that has listeners of its own is not removed: kWrongState.
  ErrorCode ParamRemove(std::string_view name);
  ErrorCode ParamRemoveAll();

  // An empty name listens to all parameters; any other must be set already. See ParamSubscription.
  ErrorCode ListenerAdd(std::string_view name, const ParamListener& listener);
  ErrorCode ListenerRemove(std::string_view name, const ParamListener& listener);

  // A point stays valid until it is closed. See ScopedRestorePoint.
  ErrorCode ParamSetRestorePoint(ParamRestorePoint*& point);
  // Restores all that it can and returns the first failure. The point stays open.
  ErrorCode ParamRestore(const ParamRestorePoint& point);
  ErrorCode ParamCloseRestorePoint(const ParamRestorePoint* point);

  // Calls `visit(name, bytes)` for every parameter, in byte order of the names, until it fails.
  template <class Visit>
  ErrorCode ForEach(Visit visit) const {
    return lock_.Locked([&] {
      for (const auto& [name, value] : values_) KX_TRY(visit(name.view(), AsBytes(value.bytes)));
      return kOk;
    });
  }

 private:
  struct ParamValue {
    mrblstring bytes;
    Vector<ParamListener> listeners;
  };
  class NewValue;
  enum class Change { kOrdinary, kPermanent, kRipple };

  ErrorCode Finish(ErrorCode entered, bool found) const;
  ErrorCode SetLocked(std::string_view name, const NewValue& value, Change change);
  ErrorCode Set(std::string_view name, const NewValue& value, Change change);
  ErrorCode Store(std::string_view name, const NewValue& value);
  ErrorCode Track(std::string_view name, const NewValue& going_back_to, bool overwrite);
  ErrorCode Consult(std::string_view name, std::string_view text) const;
  ErrorCode Notify(std::string_view name, std::string_view text) const;
  ErrorCode RestoreOne(std::string_view name, std::string_view bytes);
  const ParamListener* ListenerAt(std::string_view name, size_t index) const;
  Vector<ParamListener>* ListenersOf(std::string_view name);

  Heap heap_;
  CritSec lock_;
  mrblmap<mrblstring, ParamValue> values_;
  Vector<ParamListener> global_listeners_;
  Vector<Owned<ParamRestorePoint>> restore_points_;
};

// Keeps an object listening to parameters until it is cleared or destroyed. The object has
//   ErrorCode ParamLearnChange(std::string_view name, std::string_view value);
// and, if it wants a veto,
//   ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow);
class ParamSubscription {
 public:
  template <class T>
  ParamSubscription(const ResourceBundle& rsrc, T* object)
      : params_(rsrc.paramc), listener_(ListenerFor(object)), names_(rsrc.heap) {}
  ParamSubscription(const ParamSubscription&) = delete;
  ParamSubscription& operator=(const ParamSubscription&) = delete;
  ~ParamSubscription() { Clear(); }

  // `name` is a constant; an empty one means all parameters.
  ErrorCode Add(std::string_view name);
  void Clear();

 private:
  template <class T>
  static ParamListener ListenerFor(T* object) {
    ParamListener listener{.context = object};
    listener.Learn = [](void* context, std::string_view name, std::string_view value) {
      return static_cast<T*>(context)->ParamLearnChange(name, value);
    };
    if constexpr (requires { &T::ParamCheckChange; }) {
      listener.Check = [](void* context, std::string_view name, std::string_view value,
                          bool& allow) {
        return static_cast<T*>(context)->ParamCheckChange(name, value, allow);
      };
    }
    return listener;
  }

  ParamContainer* params_;
  ParamListener listener_;
  Vector<std::string_view> names_;
};

// Owns a restore point. Closing it does not restore.
class ScopedRestorePoint {
 public:
  ScopedRestorePoint() = default;
  ScopedRestorePoint(const ScopedRestorePoint&) = delete;
  ScopedRestorePoint& operator=(const ScopedRestorePoint&) = delete;
  ~ScopedRestorePoint() { Close(); }

  bool is_open() const { return point_ != nullptr; }

  ErrorCode Open(ParamContainer& params) {
    Close();
    params_ = &params;
    return params.ParamSetRestorePoint(point_);
  }
  ErrorCode Restore() { return is_open() ? params_->ParamRestore(*point_) : kOk; }
  void Close() {
    if (is_open()) params_->ParamCloseRestorePoint(std::exchange(point_, nullptr)).Ignore();
  }

 private:
  ParamContainer* params_ = nullptr;
  ParamRestorePoint* point_ = nullptr;
};

}  // namespace kx
