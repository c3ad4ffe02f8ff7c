// The operations of the cross-language mapping "fe_clm", which brings a transcription of another
// language into the phonemes of the current one. The rules are in docs/formats/phoneme-maps.md.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

struct ICLM : ObjectInterface {
  static constexpr std::string_view kType = "ICLM";
  static constexpr std::string_view kObjectName = "CLM";

  // The rules stay the caller's, and must last until they are unloaded or replaced. Malformed ones
  // give kBadData and leave none loaded.
  ErrorCode (*LoadSettings)(SafeHandle clm, ByteSpan rules) = nullptr;
  ErrorCode (*UnloadSettings)(SafeHandle clm) = nullptr;

  // Both texts are in "Q&Z+"; `out` is NUL-terminated. A foreign language without rules gives
  // kNotFound, and a result that does not fit kNoRoom.
  ErrorCode (*ConvertTranscription)(SafeHandle clm, std::string_view source_language,
                                    std::string_view symbols, std::span<char> out) = nullptr;
};

}  // namespace kx
