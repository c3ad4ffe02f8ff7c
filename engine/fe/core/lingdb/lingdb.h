// The component "lingdb": the linguistic database, with the table iLingDB.
#pragma once

#include "interfaces/lingdb.h"

namespace kx {

ErrorCode tts_kx_lingdb_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
