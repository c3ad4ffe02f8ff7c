// The log subscriber "logfile": it writes lines and public events to numbered text files, as the
// parameters of log_parameters.h say.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

ErrorCode tts_kx_logsub_logfile_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
