// The table of the components that are linked into the engine.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

// A row without a function names the dynamic module and the symbol that would provide it.
struct BuiltinComponent {
  const char* name = nullptr;  // null ends the table
  GetInterfaceFunction function = nullptr;
  const char* library = "";
  const char* symbol = "";
};

// Defined in components.cpp. Only the public API refers to it, and hands it to the broker; so a
// program that links another definition has other components.
extern const BuiltinComponent psBrkInterfaceTable[];

// The first row with exactly this name, or null.
inline const BuiltinComponent* tts_kx_brkhlp_GetBuiltinInterface(const BuiltinComponent* table,
                                                                 std::string_view name) {
  for (; table != nullptr && table->name != nullptr; ++table) {
    if (name == table->name) return table;
  }
  return nullptr;
}

}  // namespace kx
