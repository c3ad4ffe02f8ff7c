// Writes the working sentence to the log, when its level asks for details.
#pragma once

#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

// A line for each word.
ErrorCode tts_kx_printSent(PandPWork& work, const char* title);
// A line for each chunk.
ErrorCode tts_kx_printAsChunks(PandPWork& work);

// Says that the entry's key has matched `subject`.
void TraceMapEntry(const PandPWork& work, const MapEntry& entry, std::string_view subject);

}  // namespace kx::prosody::pandp
