// Annotation strings, as LD_W_NLU and MARKER_NLU carry them: entries separated by ";", each a key
// alone or "key:value", for example "POS:N;BND;S_CLASS:date". A key whose second character is "_"
// marks a position in a span of words (S start, I inside, E end) and may occur more than once.
//
// An `entry` argument is the text from an entry's first byte on. The editing functions fail only
// with kOutOfMemory; their other arguments must not be views of the string that they edit.
#pragma once

#include <optional>

#include "common/base/mrblstring.h"

namespace kx {

// Up to the first ";".
size_t tts_kx_hlp_NLUStrLength(std::string_view entry);
// What follows the first ";", if there is one.
std::optional<std::string_view> tts_kx_hlp_NLUStrNext(std::string_view entry);
// A key, like a value, ends at the first ":" or ";".
size_t tts_kx_hlp_NLUStrKeyLen(std::string_view entry);
size_t tts_kx_hlp_NLUStrValueLen(std::string_view value);
// What follows the ":" behind the key, if there is one.
std::optional<std::string_view> tts_kx_hlp_NLUStrKeyValue(std::string_view entry);

struct NluEntry {
  size_t offset;  // in the string
  std::string_view text;
  std::string_view key;
  std::optional<std::string_view> value;  // none: the entry has no ":"

  bool IsSpan() const { return key.size() > 1 && key[1] == '_'; }
};

// `for (const NluEntry& entry : NluEntries(nlu))`; empty entries are passed over.
class NluEntries {
 public:
  struct End {};

  explicit NluEntries(std::string_view nlu);

  NluEntries begin() const { return *this; }
  End end() const { return {}; }
  NluEntry operator*() const;
  void operator++();
  bool operator==(End) const { return offset_ == std::string_view::npos; }

 private:
  std::string_view nlu_;
  size_t offset_;
};

// The first entry with this key.
std::optional<NluEntry> tts_kx_hlp_NLUStrFind(std::string_view nlu, std::string_view key);
// Its value; empty when there is no such entry or it has none.
std::string_view NluValue(std::string_view nlu, std::string_view key);

// Replaces the key's value, or adds the entry (without ":" when the value is empty).
ErrorCode tts_kx_hlp_NLUStrSet(mrblstring& nlu, std::string_view key, std::string_view value);
// Adds `separator` and `text` to the key's value; where it has none, sets it to `text`.
ErrorCode tts_kx_hlp_NLUStrAppend(mrblstring& nlu, std::string_view key, std::string_view text,
                                  std::string_view separator);
// Adds `entries` behind a ";". Joining nothing removes a trailing ";".
ErrorCode tts_kx_hlp_NLUStrJoin(mrblstring& nlu, std::string_view entries);
// Removes the entry at `offset` with the ";" behind it; says whether there was such a ";".
bool tts_kx_hlp_NLUStrStrip(mrblstring& nlu, size_t offset);
// Adds the span entries of `source` and sets its other keys; with `boundary_only`, only "BND".
ErrorCode tts_kx_hlp_NLUStrOverride(mrblstring& nlu, std::string_view source, bool boundary_only);

// These keep the list of open spans. AddI adds the entry with "I" for its first character; the
// other two find the first entry that equals it but for that character.
ErrorCode tts_kx_hlp_NLUStrAddI(mrblstring& nlu, std::string_view entry);
bool tts_kx_hlp_NLUStrSearchI(std::string_view nlu, std::string_view entry);
void tts_kx_hlp_NLUStrRemoveI(mrblstring& nlu, std::string_view entry);

}  // namespace kx
