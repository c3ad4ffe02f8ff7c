// The slots with which every operation table begins. A table leaves empty what it does not offer.
#pragma once

#include <type_traits>

#include "common/base/safe_handle.h"

namespace kx {

class BrokerClass;

// What a stage's Process tells the process loop.
enum ProcessResult : u32 {
  RESULTS_NONE_NEED_MORE_INPUT = 0,
  RESULTS_FULL = 1,
  RESULTS_PARTIAL = 2,
  RESULTS_PIPELINE_RESET = 3,
  RESULTS_NONE_NEED_MORE_TIME = 4,
};

// Every table starts so. A service derives its table from this, adds its operations, and gives it
// a name: `static constexpr std::string_view kType = "IFeDepes";`.
struct ObjectInterface {
  static constexpr std::string_view kType = "ObjectInterface";

  // What kind of table this is. Header files say which component stands where, and they may be
  // wrong, so a table is checked (InterfaceCast) before it is called.
  std::string_view type;
  bool is_stage = false;

  ErrorCode (*ClassOpen)(SafeHandle rsrc, SafeHandle* class_handle, BrokerClass* broker) = nullptr;
  ErrorCode (*ClassClose)(SafeHandle class_handle) = nullptr;
  ErrorCode (*ObjOpen)(SafeHandle class_handle, SafeHandle rsrc, SafeHandle* object) = nullptr;
  ErrorCode (*ObjClose)(SafeHandle object) = nullptr;
  ErrorCode (*ObjReopen)(SafeHandle object) = nullptr;
};

// A resource to load: by URI, or from data that the caller keeps.
struct ResourceRequest {
  std::string_view content_type;
  std::string_view uri;
  ByteSpan data;
  SafeHandle requester;  // passed through to the component; the engine gives the null handle
};

using ContentTypes = std::span<const std::string_view>;

// The table of a pipeline stage, or of a service that owns resources.
struct ComponentInterface : ObjectInterface {
  static constexpr std::string_view kType = "ComponentInterface";

  ErrorCode (*ResourceTypes)(SafeHandle object, ContentTypes& types) = nullptr;
  ErrorCode (*ResourceLoad)(SafeHandle object, const ResourceRequest& request,
                            SafeHandle& resource) = nullptr;
  ErrorCode (*ResourceUnload)(SafeHandle object, SafeHandle resource) = nullptr;
  ErrorCode (*ResourceEnable)(SafeHandle object, SafeHandle resource) = nullptr;
  ErrorCode (*ResourceDisable)(SafeHandle object, SafeHandle resource) = nullptr;
  ErrorCode (*ProcessStart)(SafeHandle object, SafeHandle streams) = nullptr;
  ErrorCode (*Process)(SafeHandle object, SafeHandle lingdb, ProcessResult& result) = nullptr;
  ErrorCode (*ProcessEnd)(SafeHandle object) = nullptr;
};

// The entry point of a component: `tts_kx_<name>_GetInterface`.
using GetInterfaceFunction = ErrorCode (*)(u32 version, const ObjectInterface*& table);

// A table of type I with all slots empty.
template <class I>
constexpr I EmptyInterface() {
  I table{};
  table.type = I::kType;
  table.is_stage = std::is_base_of_v<ComponentInterface, I>;
  return table;
}

// The table as an I, or null when it is none.
template <class I>
constexpr const I* InterfaceCast(const ObjectInterface* table) {
  if (table == nullptr) return nullptr;
  const bool matches =
      std::is_same_v<I, ObjectInterface> ||
      (std::is_same_v<I, ComponentInterface> ? table->is_stage : table->type == I::kType);
  return matches ? static_cast<const I*>(table) : nullptr;
}

// An object together with its table: `depes.Call(&IFeDepes::ExecModule, "phrasing")`.
template <class I>
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const I* table, SafeHandle handle) : table_(table), handle_(handle) {}

  const I* table() const { return table_; }
  SafeHandle handle() const { return handle_; }
  explicit operator bool() const { return table_ != nullptr; }

  template <class Slot, class... Args>
  auto Call(Slot slot, Args&&... args) const {
    return (table_->*slot)(handle_, static_cast<Args&&>(args)...);
  }

 protected:
  const I* table_ = nullptr;
  SafeHandle handle_;
};

}  // namespace kx
