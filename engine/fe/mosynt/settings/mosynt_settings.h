// The settings of the morpho-syntactic analyser that other stages ask for.
#pragma once

#include "fe/support/dictionaries.h"

namespace kx {

// The value of an "fecfg" key, or `fallback`. The value lasts until the dictionary service's next
// look-up.
ErrorCode tts_kx_com_mosynt_GetCfgParamVal(const Dictionaries& dictionaries, std::string_view key,
                                           std::string_view fallback, std::string_view& value);

// Whether the language uses the analyser; not so after a failure.
ErrorCode tts_kx_com_mosynt_UseMosynt(const Dictionaries& dictionaries, bool& used);

// The one-character code of a part-of-speech tag; without a setting, the tag's first character.
ErrorCode tts_kx_com_mosynt_GetBacktransPOS(const Dictionaries& dictionaries, std::string_view tag,
                                            char& code);

// The tags of one-character codes, joined by "\\"; codes without a tag are passed over, and a tag
// that does not fit is left out.
ErrorCode tts_kx_com_mosynt_GetBacktrans2POS(const Dictionaries& dictionaries,
                                             std::string_view codes, std::span<char> out);

}  // namespace kx
