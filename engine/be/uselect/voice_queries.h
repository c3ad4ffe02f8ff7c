// What other components can ask about the voice that is held.
#pragma once

#include "be/uselect/voice/data_parts.h"

namespace kx::uselect {

AlphabetInformation DescribeAlphabet(const UselVoice& voice);

// See IUselect::QueryCapability.
ErrorCode QueryCapability(const DataParts& parts, std::string_view name, u32& value);

// The symbols of a phonetic text, outside brackets and tags. Any text of more than one byte has at
// least two, like a sentence.
size_t tts_kx_uselect_CountPhonemes(const UselVoice& voice, std::string_view text);

}  // namespace kx::uselect
