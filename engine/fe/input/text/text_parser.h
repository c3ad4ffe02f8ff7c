// "pp/text_parser", where the caller's text enters the front end.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_pp_text_parser_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
