// "fe/fe_wordseg": lets a grammar correct the word boundaries and readings that the Chinese word
// parser chose. It rewrites the text and marker streams.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_word_seg_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
