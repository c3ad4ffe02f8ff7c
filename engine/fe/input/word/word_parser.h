// "pp/word_parser", which marks the words of each sentence.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_pp_word_parser_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
