// "fe/fe_araparser": restores the vowel marks that written Arabic leaves out. It stands between the
// word parser and the linguistic database, and rewrites the text and marker streams.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_ara_parser_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
