// The parameters of an engine class that steer its log files.
#pragma once

#include <string_view>

namespace kx {

inline constexpr std::string_view kParamLogEnabled = "logfile.enabled";
inline constexpr std::string_view kParamLogLevel = "logfile.filter.level";
// Module ids, as tts_kx_QZ_MapModuleNamesToIds writes them.
inline constexpr std::string_view kParamLogModules = "logfile.filter.modules";
inline constexpr std::string_view kParamLogDirectory = "logfile.filename.1";
// In bytes; 0 for no limit.
inline constexpr std::string_view kParamLogMaxSize = "logfile.max_size";

// The room for a value of kParamLogModules.
inline constexpr std::size_t kLogModuleListSize = 1024;

}  // namespace kx
