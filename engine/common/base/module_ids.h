// Module names to module ids, for the log's module filters.
#pragma once

#include "common/base/types.h"

namespace kx {

// The id of the module with this name, in any case; 0 for an unknown name.
u16 tts_kx_QZ_MapModuleNameToId(std::string_view name);

// Turns a list of module names and numbers into blank-separated decimal ids, NUL-terminated in
// `out`. An empty list and "all" stay "all". Unknown names and ids that do not fit are dropped.
std::string_view tts_kx_QZ_MapModuleNamesToIds(std::string_view list, std::span<char> out);

}  // namespace kx
