// What the stages that normalise a sentence have in common.
#pragma once

#include "common/runtime/log.h"
#include "common/sentence/sentence.h"
#include "common/text/utf8.h"
#include "fe/core/depes_client/rule_engine.h"
#include "fe/support/normalised_text.h"
#include "interfaces/markers.h"

namespace kx {

inline size_t CountCharacters(std::string_view text) { return tts_kx_Utf8_LengthInUtf8chars(text); }

// The text from `from` up to `to`, as far as there is any.
constexpr std::string_view Between(std::string_view text, size_t from, size_t to) {
  return Slice(text, from, to > from ? to - from : 0);
}

// A token's tag without the characters that enclose it: "_NUM_" gives "NUM".
constexpr std::string_view InnerTag(std::string_view tag) {
  return tag.size() > 2 ? tag.substr(1, tag.size() - 2) : "";
}

// The rules see the extent of a normalised token as "XNUM~~~YNUM" on a layer of their own.
inline constexpr char kTokenStart = 'X';
inline constexpr char kTokenEnd = 'Y';
// Appends that for a token of `columns` characters. `missing` is how many it is too short.
ErrorCode AppendTokenExtent(mrblstring& layer, std::string_view tag, size_t columns,
                            size_t& missing);

// A rule module that may have a variant for the tag of a region.
struct TaggedModule {
  const char* name;
  size_t max_name_length;

  // Runs the variant, or the module itself where the grammar lacks it. `asked` receives the name
  // that was tried first.
  ErrorCode Run(const RuleEngine& rules, std::string_view tag, mrblstring& asked) const;
};

// "Marker [type=    1] Ref (0,5) Cur(0,5)"
void LogMarker(const Log& log, const MarkerT& marker);
void LogMarkers(const Log& log, const char* title, std::span<const MarkerT> markers);

// What a dump of the token records shows beyond a line for each record.
enum class TokenDetail {
  kSpans,
  // Also the written text of a normalised token, with its language map labelled; and a region's
  // line ends with a blank.
  kWrittenText,
};
// "[dbId=4]   0,  5 TOKEN_WORD      "Hello"", each line behind `prefix`. `text` is the text that
// the spans refer to.
void LogTokenRecords(const Log& log, const Sentence& sentence, std::string_view text,
                     TokenDetail detail, const char* prefix = "");

}  // namespace kx
