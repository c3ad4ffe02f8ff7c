// The option -e: what is installed.
#pragma once

#include "kx_tts.h"

namespace textspeak {

// Prints the languages, their voices and the voices' speech databases. False after an error line.
bool PrintVoiceLists(KX_HCLASS engine);

}  // namespace textspeak
