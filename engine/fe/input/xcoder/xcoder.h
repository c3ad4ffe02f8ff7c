// The two stages that let the caller's text be UTF-16 while the front end works on UTF-8.
//
// "xcoder" converts the input, and writes a sync stream beside it: for each byte of converted text,
// the u32 offset in the caller's text of the character it came from. With that, "xcoder/mrksync"
// expresses the reference spans of the final markers in the caller's text again.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

inline constexpr char kXcoderSyncContentType[] = "application/x-brevatone-xcoder-sync;version=5.0";

ErrorCode tts_kx_xcoder_GetInterface(u32 version, const ObjectInterface*& table);
ErrorCode tts_kx_xcoder_mrksync_GetInterface(u32 version, const ObjectInterface*& table);

}  // namespace kx
