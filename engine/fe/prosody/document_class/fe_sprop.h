// The stage "fe/fe_sprop": it labels each piece of text with a document class, by an annotation
// "S_CLASS" at its first word and "E_CLASS" at its last. Text that has such markup keeps its own.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_sprop_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
