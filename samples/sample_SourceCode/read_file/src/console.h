// Error lines. Like all that textspeak prints they go to the standard output.
#pragma once

#include <cstdio>
#include <string>

#include "kx_tts.h"

namespace textspeak {

// Prints a line for the failure of `call`, if `result` is one.
inline bool Succeeded(KX_ERROR result, const char* call, const char* line_start = "") {
  if (result != KX_OK) std::printf("%sError (%s) : 0x%x\n", line_start, call, result);
  return result == KX_OK;
}

// The start of a line that names a file, cut to a length that suits a console.
inline void OSTR_APP_Print(const char* prefix, const std::string& path) {
  std::printf("%.127s", (prefix + path).c_str());
}

inline void PrintFileError(const char* prefix, const std::string& path) {
  OSTR_APP_Print(prefix, path);
  std::printf("\n");
}

}  // namespace textspeak
