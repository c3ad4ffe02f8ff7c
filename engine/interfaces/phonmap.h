// The operations of the phoneme map "phonmap". It converts between the internal phoneme code, one
// byte a phoneme, and the external alphabet "Q&Z+". The data are in docs/formats/phoneme-maps.md.
//
// A voice has a map for each language that it speaks. An empty `language` means the first; one
// without a map gives kNotFound, as does a phoneme or symbol that the map lacks.
#pragma once

#include "common/base/mrblstring.h"
#include "interfaces/component_interface.h"

namespace kx {

struct IPhonmap : ObjectInterface {
  static constexpr std::string_view kType = "IPhonmap";
  static constexpr std::string_view kObjectName = "PHONMAP";
  static constexpr u32 kPlainMode = 0;  // the only one

  // `symbols` has a NUL behind it and lasts until the next call. No phonemes give kBadArgument.
  ErrorCode (*QzTtsToQzPSym)(SafeHandle map, u32 mode, std::string_view phonemes,
                             std::string_view& symbols, std::string_view language) = nullptr;

  // Replaces `phonemes`; after a failure it holds those before the offending symbol. A text that
  // cannot be cut into symbols gives kMalformedText.
  ErrorCode (*QzPSymToQzTts)(SafeHandle map, std::string_view symbols, mrblstring& phonemes,
                             std::string_view language) = nullptr;

  // The languages, separated by commas. Without a buffer, `size` becomes the room that they need.
  // With one it is the buffer's size, and becomes the length of the list; kNoRoom if that is short.
  ErrorCode (*GetLanguagesInVoiceMaps)(SafeHandle map, u16& count, u16& size,
                                       char* buffer) = nullptr;
};

}  // namespace kx
