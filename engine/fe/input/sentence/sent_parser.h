// "pp/sent_parser", which cuts the text into sentences.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_pp_sent_parser_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
