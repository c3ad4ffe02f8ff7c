// The three stages that hand sentences to the domain manager: on the text as written, on the
// orthography of the linguistic database's sentence, and on its normalised words.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_fe_promptoriorth_GetInterface(u32 version, const ObjectInterface*& table);
ErrorCode tts_kx_fe_promptorth_GetInterface(u32 version, const ObjectInterface*& table);
ErrorCode tts_kx_fe_prompt_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
