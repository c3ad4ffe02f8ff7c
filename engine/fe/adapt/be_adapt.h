// The last front-end stage: adapts the finished analysis of a sentence to the voice, through its
// rule modules "pre_be_adapt" and "post_be_adapt" and its lexicon "adaptlex".
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_be_adapt_GetInterface(u32 version, const ObjectInterface*& table);

// The phonetic words of a transcription: one, and one for each "*" behind a "-".
size_t tts_kx_hlp_CntNrPhonWord(std::string_view transcription);

}  // namespace kx
