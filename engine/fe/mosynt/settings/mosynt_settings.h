// The settings of the morpho-syntactic analyser that other stages ask for.
#pragma once

#include "fe/support/dictionaries.h"

namespace kx {

// Whether the language uses the analyser; not so after a failure.
ErrorCode tts_kx_com_mosynt_UseMosynt(const Dictionaries& dictionaries, bool& used);

// The one-character code of a part-of-speech tag; without a setting, the tag's first character.
ErrorCode tts_kx_com_mosynt_GetBacktransPOS(const Dictionaries& dictionaries, std::string_view tag,
                                            char& code);

}  // namespace kx
