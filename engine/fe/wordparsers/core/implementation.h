// What the implementations of IWparserImpl have in common. One derives from WparserImplementation,
// declares its kModule with kWparserImplModuleId, and has the members Init, Normalize, Spell and
// Latin; ObjOpen, ObjReopen and End as it needs them.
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

  ErrorCode End() { return kOk; }
  ErrorCode ProcessStart() { return kOk; }
  ErrorCode ProcessEnd() { return kOk; }

 protected:
  using Component::Component;
};

template <class C>
constexpr IWparserImpl MakeWparserImplInterface() {
  auto table = MakeObjectInterface<C, IWparserImpl>();
  table.Init = kSlot<C, &C::Init>;
  table.Normalize = kSlot<C, &C::Normalize>;
  table.Spell = kSlot<C, &C::Spell>;
  table.Latin = kSlot<C, &C::Latin>;
  table.End = kSlot<C, &C::End>;
  table.ProcessStart = kSlot<C, &C::ProcessStart>;
  table.ProcessEnd = kSlot<C, &C::ProcessEnd>;
  return table;
}

}  // namespace kx
