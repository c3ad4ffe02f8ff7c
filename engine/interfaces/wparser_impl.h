// What the word parser asks of a language that is written without blanks between its words. The
// language's data name the component that implements this table.
//
// Order of life: ObjOpen, Init; for each request ProcessStart, any number of Normalize, Spell and
// Latin calls, ProcessEnd; End, ObjClose. fe/wordparsers/core/implementation.h builds the table.
#pragma once

#include "common/base/mrblstring.h"
#include "interfaces/component_interface.h"

namespace kx {

class Dictionaries;  // fe/support/dictionaries.h
class RegionEditor;  // fe/wordparsers/core/region_editor.h

// The bytes that frame a word in normalised text.
inline constexpr char kWordBegin = '\x10';
inline constexpr char kWordEnd = '\x11';

// How to reach the language's dictionaries. The service stays open until End.
struct WparserDctAccess {
  const Dictionaries* dictionaries = nullptr;
  u16 dictionary_count = 0;  // the parts of "word", or with back-transcription those of "g2p"
  bool new_format = false;
  bool back_transcription = false;
};

// The names last for the call of Init.
struct WparserSetup {
  static constexpr std::string_view kNoTransliteration = "null";

  WparserDctAccess access;
  std::string_view transliteration;  // the name of a data block, or kNoTransliteration
  std::string_view transcoder;       // a code page, such as "win936"
  bool use_domains = false;
  std::string_view extensions;  // the name of the code page's extension data, or empty
};

// Where the pieces of a region's text went when it was replaced.
struct WordAlignment {
  struct Entry {
    u16 input_position = 0;  // in the region's text before the replacement
    u16 input_length = 0;    // implementations leave it 0
    bool deleted = false;    // yields no word of its own and belongs to the piece before
    u16 new_position = 0;    // in the replacement
  };

  explicit WordAlignment(Heap heap) : entries(heap) {}

  Vector<Entry> entries;  // in text order
  bool unaligned = true;  // words without an entry get an estimated length
  bool enabled = true;
};

struct NormalizeRequest {
  std::string_view text;  // a copy of the region's text, with a NUL behind it
  RegionEditor& region;   // its scratch block is empty
  bool word_mode;
  Vector<u16>& parts_of_speech;  // empty; may take one class code for each word
  WordAlignment& alignment;      // without entries, and with both flags set
};

struct IWparserImpl : ObjectInterface {
  static constexpr std::string_view kType = "IWparserImpl";

  ErrorCode (*Init)(SafeHandle object, const WparserSetup& setup) = nullptr;

  // Segments a region: writes its replacement to the scratch block, in word mode with each word
  // framed, appends one string for each framed word to the string pool, and ends with
  // RegionEditor::IncrReplaceCurrentRegion.
  ErrorCode (*Normalize)(SafeHandle object, const NormalizeRequest& request) = nullptr;

  // Writes the spelled form of `text` to the scratch block; the caller replaces the region.
  ErrorCode (*Spell)(SafeHandle object, std::string_view text, RegionEditor& region,
                     bool alphanumeric) = nullptr;

  // What a character other than an ASCII letter, digit or blank becomes in Latin text.
  // `replacement` is empty on entry; left so, the character is dropped.
  ErrorCode (*Latin)(SafeHandle object, std::string_view character,
                     mrblstring& replacement) = nullptr;

  ErrorCode (*End)(SafeHandle object) = nullptr;
  ErrorCode (*ProcessStart)(SafeHandle object) = nullptr;
  ErrorCode (*ProcessEnd)(SafeHandle object) = nullptr;
};

}  // namespace kx
