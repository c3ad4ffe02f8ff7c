// What the implementations of IWparserImpl have in common. One derives from WparserImplementation,
// declares its kModule with kWparserImplModuleId, and has the members Init, Normalize, Spell and
// Latin; ObjOpen, ObjReopen, End, ProcessStart and ProcessEnd as it needs them.
#pragma once

#include "common/runtime/component.h"
#include "fe/support/dictionaries.h"
#include "fe/wordparsers/core/region_editor.h"
#include "interfaces/wparser_impl.h"

namespace kx {

inline constexpr u16 kWparserImplModuleId = 0xc2;

class WparserImplementation : public Component {
 public:
  static constexpr u32 kTag = 87652;

 protected:
  using Component::Component;
};

namespace wparser_detail {

// The slot of an operation that C leaves out: nothing to do for a valid handle.
template <class C>
ErrorCode NothingToDo(SafeHandle handle) {
  return FromHandle<C>(handle) != nullptr ? kOk : C::kModule.Error(Reason::kBadHandle);
}

}  // namespace wparser_detail

template <class C>
constexpr IWparserImpl MakeWparserImplInterface() {
  auto table = MakeObjectInterface<C, IWparserImpl>();
  table.Init = kSlot<C, &C::Init>;
  table.Normalize = kSlot<C, &C::Normalize>;
  table.Spell = kSlot<C, &C::Spell>;
  table.Latin = kSlot<C, &C::Latin>;
  table.End = wparser_detail::NothingToDo<C>;
  table.ProcessStart = wparser_detail::NothingToDo<C>;
  table.ProcessEnd = wparser_detail::NothingToDo<C>;
  if constexpr (requires { &C::End; }) table.End = kSlot<C, &C::End>;
  if constexpr (requires { &C::ProcessStart; }) table.ProcessStart = kSlot<C, &C::ProcessStart>;
  if constexpr (requires { &C::ProcessEnd; }) table.ProcessEnd = kSlot<C, &C::ProcessEnd>;
  return table;
}

}  // namespace kx
