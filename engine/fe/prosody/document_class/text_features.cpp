/*
 * Turns a text into one line of coded features from which its class is predicted.
 * NormalizeForFeatures has to run first, because the extractors that count or look up words rely
 * on single blanks and lower case. Capitals, punctuation and the last character are read from the
 * raw text, since normalizing removes them. tts_kx_sprop_get_features then runs the catalog row by
 * row, and the extractors append to the same string through a FeatureWriter.
 */
#include "fe/prosody/document_class/text_features.h"

#include "common/base/fix16.h"
#include "common/text/char_class.h"

namespace kx::prosody {
namespace {

constexpr size_t kLargestLogarithm = 8;
constexpr size_t kTenths = 10;

// Adds the values of one feature.
class FeatureWriter {
 public:
  FeatureWriter(mrblstring& features, std::string_view code) : features_(features), code_(code) {}

  // The separator depends on whether the string already holds something, so an extractor that adds
  // nothing leaves no double blank. The code is repeated for each value: two keywords found give
  // two "kw" entries.
  ErrorCode Add(std::string_view value) const {
    return features_.AppendAll({features_.empty() ? "" : " ", code_, value});
  }
  ErrorCode AddDigit(size_t value) const {
    const char digit = char('0' + value);
    return Add({&digit, 1});
  }
  // The cap keeps the value to one digit: 2 words give 1, and 256 words or more give 8.
  ErrorCode AddLogarithm(size_t value) const {
    return AddDigit(std::min<size_t>(tts_kx_uint32_log2(u32(value)), kLargestLogarithm));
  }

 private:
  mrblstring& features_;
  std::string_view code_;
};

bool IsBlank(std::string_view text, size_t at) {
  return tts_kx_utf8_BelongsToSet(CharClass::kBlank, text, at);
}
bool IsPunctuation(std::string_view text, size_t at) {
  return tts_kx_utf8_BelongsToSet(CharClass::kPunctuation, text, at);
}
// Only the returned flag counts here; the lower-case form is thrown away. Digits and blanks have
// none, so they are not capitals.
bool IsCapital(std::string_view text, size_t at) {
  Utf8Char small;
  return tts_kx_utf8_ToLower(text, at, small);
}

// How many tenths of the text's characters pass the test.
size_t ShareInTenths(std::string_view text, bool (*test)(std::string_view, size_t)) {
  // Characters are counted, not bytes, and blanks belong to the total.
  size_t characters = 0;
  size_t passed = 0;
  for (size_t at = 0; at < text.size(); at = tts_kx_utf8_GetNextUtf8Offset(text, at)) {
    ++characters;
    if (test(text, at)) ++passed;
  }
  // Rounds down: the 14 characters of "Hello,  World!" include 2 capitals, and 20 / 14 gives 1. An
  // empty text gives 0 and avoids a division by zero.
  return characters > 0 ? kTenths * passed / characters : 0;
}

// The result is at least 1, even for an empty text, so it can serve as a divisor. A leading blank,
// which normalizing keeps, counts as one more word.
size_t WordCount(const SpropInput& input) {
  return 1 + size_t(std::count(input.normalized.begin(), input.normalized.end(), ' '));
}

// Only blanks and the ends of the text delimit a word, which suffices for normalized text. With
// "party art", the "art" inside "party" is refused and the search goes on to the second one. The
// word must not be empty, as the search advances by its length.
bool HasWholeWord(std::string_view text, std::string_view word) {
  for (size_t at = 0; (at = text.find(word, at)) != kNoOffset; at += word.size()) {
    const size_t end = at + word.size();
    if ((at == 0 || text[at - 1] == ' ') && (end == text.size() || text[end] == ' ')) return true;
  }
  return false;
}

ErrorCode SPROP_sen_len(const SpropInput& input, FeatureWriter out) {
  return out.AddLogarithm(WordCount(input));
}

ErrorCode SPROP_avg_wrd_len(const SpropInput& input, FeatureWriter out) {
  // Keeps quarters of a character, so that short averages still differ after the logarithm. "hello
  // world" has 11 characters with its blank and 2 words: 4 * 11 / 2 is 22, whose logarithm is 4.
  constexpr size_t kScale = 4;
  return out.AddLogarithm(kScale * tts_kx_Utf8_LengthInUtf8chars(input.normalized) /
                          WordCount(input));
}

ErrorCode SPROP_freq10_caps(const SpropInput& input, FeatureWriter out) {
  // A text of nothing but capitals reaches ten tenths and is lowered to 9 to stay a digit.
  return out.AddDigit(std::min(ShareInTenths(input.raw, IsCapital), kTenths - 1));
}

// Nothing but punctuation gives ":", the character behind "9".
ErrorCode SPROP_freq10_puncs(const SpropInput& input, FeatureWriter out) {
  return out.AddDigit(ShareInTenths(input.raw, IsPunctuation));
}

// With a single word, find gives no position and substr takes the whole text. If the text is empty
// or starts with a blank, the value is empty and the bare code "1w" is written.
ErrorCode SPROP_first_wrd(const SpropInput& input, FeatureWriter out) {
  return out.Add(input.normalized.substr(0, input.normalized.find(' ')));
}

// A first character of one byte is never taken.
ErrorCode SPROP_last_char(const SpropInput& input, FeatureWriter out) {
  // Steps back from the end, one character at a time, until one is not blank. A text of blanks
  // alone adds no feature.
  for (size_t end = input.raw.size(); end > 1;) {
    const size_t start = tts_kx_utf8_GetPreviousValidUtf8Offset(input.raw, end - 1);
    if (!IsBlank(input.raw, start)) return out.Add(input.raw.substr(start, end - start));
    end = start;
  }
  return kOk;
}

// Counts only the single characters that the text begins with.
ErrorCode SPROP_freq4_singlechars(const SpropInput& input, FeatureWriter out) {
  const size_t blanks = WordCount(input) - 1;
  // A single word gives no "sc" feature at all; this also keeps the divisor below from being 0.
  if (blanks == 0) return kOk;
  size_t singles = 0;
  for (std::string_view rest = input.normalized; singles < blanks; ++singles) {
    const size_t end = tts_kx_utf8_GetNextUtf8Offset(rest, 0);
    if (CharAt(rest, end) != ' ') break;
    rest.remove_prefix(end + 1);
  }
  // Whole-number division, so the digit is 1 only if every word before the last is a single
  // character. "a b cd" gives 2 / 2, or 1, while "a bcd e" gives 1 / 2, or 0.
  return out.AddDigit(singles / blanks);
}

ErrorCode SPROP_keywords(const SpropInput& input, FeatureWriter out) {
  for (const std::string_view keyword : Tokens(input.keywords, " ")) {
    // The comparison is by bytes, so keywords must be given in normalized form to be found. They
    // come out in the order of the list, not of the text.
    if (HasWholeWord(input.normalized, keyword)) KX_TRY(out.Add(keyword));
  }
  return kOk;
}

struct Extractor {
  std::string_view code;
  ErrorCode (*extract)(const SpropInput&, FeatureWriter);
};

// The order of the rows is the order of the features in the output.
constexpr Extractor kFeatureCatalog[] = {
    {"sl", SPROP_sen_len},           {"wl", SPROP_avg_wrd_len}, {"cc", SPROP_freq10_caps},
    {"pc", SPROP_freq10_puncs},      {"1w", SPROP_first_wrd},   {"lc", SPROP_last_char},
    {"sc", SPROP_freq4_singlechars}, {"kw", SPROP_keywords}};

}  // namespace

// `raw` must not be a view of `normalized`, which is emptied before the first character is read.
ErrorCode NormalizeForFeatures(std::string_view raw, mrblstring& normalized) {
  normalized.Clear();
  for (size_t at = 0, next; at < raw.size(); at = next) {
    next = tts_kx_utf8_GetNextUtf8Offset(raw, at);
    if (IsBlank(raw, at)) {
      // Testing the output rather than the previous input character also joins blanks around
      // dropped punctuation: "a - b" becomes "a b".
      if (!normalized.view().ends_with(' ')) KX_TRY(normalized.AppendChar(' '));
    } else if (!IsPunctuation(raw, at)) {
      Utf8Char small;
      const bool capital = tts_kx_utf8_ToLower(raw, at, small);
      // `small` is used only for a capital; other characters are copied with all their bytes.
      KX_TRY(normalized.Append(capital ? small.view() : raw.substr(at, next - at)));
    }
  }
  normalized.Truncate(TrimRight(normalized, " ").size());
  return kOk;
}

ErrorCode tts_kx_sprop_get_features(const SpropInput& input, mrblstring& features) {
  features.Clear();
  for (const Extractor& row : kFeatureCatalog) KX_TRY(row.extract(input, {features, row.code}));
  return kOk;
}

}  // namespace kx::prosody
