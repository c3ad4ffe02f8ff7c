// What all components do alike, written once: the version and handle checks, allocation and
// release, and the begin and end lines. docs/conventions.md shows a whole component.
//
// A component is a class derived from Component, constructed from the resource bundle, with
//   kModule, kTag          its module record and the tag of its handles
// and, as it needs them,
//   ObjOpen()              or ObjOpen(SafeHandle class_handle); after a failure it is destroyed
//   ObjClose()             only to report a failure; members release what they hold
//   ObjReopen, Resource..., ProcessStart, Process, ProcessEnd   as in the table, less the handle
//   kClassTag              gives it a ClassOpen, whose handle is {class bundle, kClassTag}
//   kLogLines              its own wording of the begin and end lines, a LogScope::Lines
//   kOutOfMemoryEvent      the public event that reports a refused allocation
// A container's out-of-memory code leaves an operation as the component's own.
#pragma once

#include "common/runtime/log.h"
#include "common/runtime/param_container.h"
#include "common/runtime/shared_object.h"

namespace kx {

class Component {
 public:
  static constexpr LogScope::Lines kLogLines = LogScope::kBeginEnd;

  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const ResourceBundle& rsrc() const { return rsrc_; }
  Heap heap() const { return rsrc_.heap; }
  const Log& log() const { return log_; }
  ParamContainer& params() const { return *rsrc_.paramc; }

 protected:
  Component(const ResourceBundle& rsrc, const ModuleInfo& module)
      : rsrc_(rsrc), log_(rsrc, module) {}
  ~Component() = default;

 private:
  const ResourceBundle& rsrc_;
  Log log_;
};

// Whether a code says that the heap, or a container on it, was refused memory.
constexpr bool IsContainerOutOfMemory(ErrorCode code) {
  return code == kOutOfMemory || code == mrblstring::kModule.Error(Reason::kOutOfMemory) ||
         code == kMapModule.Error(Reason::kOutOfMemory);
}

namespace component_detail {

template <class C>
ErrorCode AsOwnCode(const Log& log, ErrorCode code) {
  if (!IsContainerOutOfMemory(code)) return code;
  if constexpr (requires { C::kOutOfMemoryEvent; }) log.OutPublic(C::kOutOfMemoryEvent);
  return C::kModule.Relabel(code);
}

template <size_t N>
struct OperationName {
  constexpr OperationName(const char (&name)[N]) { std::copy_n(name, N, text); }
  char text[N];
};

template <class C, auto Member, OperationName Name, class R, class... Args>
R CallMember(SafeHandle handle, Args... args) {
  C* object = FromHandle<C>(handle);
  if constexpr (!std::is_same_v<R, ErrorCode>) {
    return object != nullptr ? (object->*Member)(std::forward<Args>(args)...) : R();
  } else if (object == nullptr) {
    return C::kModule.Error(Reason::kBadHandle);
  } else if constexpr (Name.text[0] == '\0') {
    return AsOwnCode<C>(object->log(), (object->*Member)(std::forward<Args>(args)...));
  } else {
    LogScope scope(object->log(), Name.text, C::kLogLines);
    return scope.End(AsOwnCode<C>(object->log(), (object->*Member)(std::forward<Args>(args)...)));
  }
}

template <class C, auto Member, OperationName Name, class R, class Base, class... Args>
constexpr auto Bind(R (Base::*)(Args...)) {
  return &CallMember<C, Member, Name, R, Args...>;
}

template <class C, auto Member, OperationName Name, class R, class Base, class... Args>
constexpr auto Bind(R (Base::*)(Args...) const) {
  return &CallMember<C, Member, Name, R, Args...>;
}

template <class C>
ErrorCode ClassOpen(SafeHandle rsrc_handle, SafeHandle* class_handle, BrokerClass*) {
  if (class_handle == nullptr) return C::kModule.Error(Reason::kBadArgument);
  *class_handle = kNullHandle;
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  *class_handle = {rsrc->handle().object, C::kClassTag};
  return kOk;
}

template <class C>
ErrorCode CreateAndOpen(SafeHandle class_handle, const ResourceBundle& rsrc, SafeHandle& handle) {
  Owned<C> object;
  KX_TRY(object.Create(rsrc.heap, rsrc));
  if constexpr (requires { object->ObjOpen(class_handle); }) {
    KX_TRY(object->ObjOpen(class_handle));
  } else if constexpr (requires { &C::ObjOpen; }) {
    KX_TRY(object->ObjOpen());
  }
  handle = HandleOf(*object.Release());
  return kOk;
}

template <class C>
ErrorCode ObjOpen(SafeHandle class_handle, SafeHandle rsrc_handle, SafeHandle* handle) {
  if (handle == nullptr) return C::kModule.Error(Reason::kBadArgument);
  *handle = kNullHandle;
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  const Log log(*rsrc, C::kModule);
  LogScope scope(log, "ObjOpen", C::kLogLines);
  return scope.End(AsOwnCode<C>(log, CreateAndOpen<C>(class_handle, *rsrc, *handle)));
}

template <class C>
ErrorCode ObjClose(SafeHandle handle) {
  C* object = FromHandle<C>(handle);
  if (object == nullptr) return C::kModule.Error(Reason::kBadHandle);
  LogScope scope(object->log(), "ObjClose", C::kLogLines);
  const Owned<C> closing(object->heap(), object);
  if constexpr (requires { &C::ObjClose; }) return scope.End(object->ObjClose());
  return kOk;
}

}  // namespace component_detail

// The table slot for a member function of C: it checks the handle and calls the member. On a bad
// handle a member that returns no ErrorCode answers zero. With a name it writes begin and end
// lines.
template <class C, auto Member, component_detail::OperationName Name = "">
inline constexpr auto kSlot = component_detail::Bind<C, Member, Name>(Member);

// A table of type I with the class and object slots of C; the caller adds its own with kSlot.
template <class C, class I>
constexpr I MakeObjectInterface() {
  I table = EmptyInterface<I>();
  ObjectInterface& common = table;
  if constexpr (requires { C::kClassTag; }) {
    common.ClassOpen = component_detail::ClassOpen<C>;
    common.ClassClose = [](SafeHandle) { return kOk; };
  }
  common.ObjOpen = component_detail::ObjOpen<C>;
  common.ObjClose = component_detail::ObjClose<C>;
  if constexpr (requires { &C::ObjReopen; })
    common.ObjReopen = kSlot<C, &C::ObjReopen, "ObjReopen">;
  return table;
}

// The same with those resource and process slots for which C has a member.
template <class C, class I = ComponentInterface>
constexpr I MakeStageInterface() {
  I table = MakeObjectInterface<C, I>();
#define KX_BIND_IF_PRESENT(name) \
  if constexpr (requires { &C::name; }) table.name = kSlot<C, &C::name, #name>
  KX_BIND_IF_PRESENT(ResourceTypes);
  KX_BIND_IF_PRESENT(ResourceLoad);
  KX_BIND_IF_PRESENT(ResourceUnload);
  KX_BIND_IF_PRESENT(ResourceEnable);
  KX_BIND_IF_PRESENT(ResourceDisable);
  KX_BIND_IF_PRESENT(ProcessStart);
  KX_BIND_IF_PRESENT(Process);
  KX_BIND_IF_PRESENT(ProcessEnd);
#undef KX_BIND_IF_PRESENT
  return table;
}

// The body of a GetInterface function that knows the versions 0 to `newest_version`.
template <class C>
ErrorCode HandOutInterface(const ObjectInterface& own, u32 version, const ObjectInterface*& table,
                           u32 newest_version = 1) {
  const bool known = version <= newest_version;
  table = known ? &own : nullptr;
  return known ? kOk : C::kModule.Error(Reason::kNotSupported);
}

// The class's resource bundle behind a class handle of C, or null for any other handle.
template <class C>
const ResourceBundle* ClassResources(SafeHandle class_handle) {
  return class_handle.tag == C::kClassTag ? static_cast<ResourceBundle*>(class_handle.object)
                                          : nullptr;
}

}  // namespace kx
