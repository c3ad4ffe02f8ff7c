/*
 * Reads phonetic text in place, returning views into the caller's string. SkipToPhoneme passes
 * over tags and structure characters, and both counting and matching step through the text with
 * it. The sentence type comes from the tag at the very front.
 */
#include "be/layers/phonetics.h"

namespace kx {
namespace {

constexpr char kTagDelimiter = '\\';
// The position is the value in BuiltInSentenceType, so the order must match: "TQ" is 1, kQuestion.
constexpr std::array<std::string_view, 4> kBuiltInSentenceTypes{"TM", "TQ", "TS", "TW"};

std::optional<u32> FindBuiltInSentenceType(std::string_view name) {
  const auto found = std::find(kBuiltInSentenceTypes.begin(), kBuiltInSentenceTypes.end(), name);
  if (found == kBuiltInSentenceTypes.end()) return std::nullopt;
  return u32(found - kBuiltInSentenceTypes.begin());
}

}  // namespace

size_t TagLength(std::string_view text) {
  if (!text.starts_with(kTagDelimiter)) return 0;
  const size_t end = text.find(kTagDelimiter, 1);
  return end == std::string_view::npos ? 0 : end + 1;
}

std::string_view SkipToPhoneme(const UsextractVoiceConfig& voice, std::string_view text,
                               size_t skip) {
  while (!text.empty()) {
    const size_t tag_length = TagLength(text);
    // Tags are tested first, so that letters inside one do not count as phonemes. With skip 1,
    // "a-b" uses up the skip on `a`, drops the mark and stops at `b`.
    if (tag_length == 0 && voice.IsPhoneme(u8(text.front())) && skip-- == 0) break;
    // At least one byte goes each time, so a backslash without a partner cannot stall the loop.
    text.remove_prefix(std::max<size_t>(tag_length, 1));
  }
  return text;
}

size_t usextract_nrOfValidPhonemes(const UsextractVoiceConfig& voice, std::string_view text) {
  size_t count = 0;
  for (text = SkipToPhoneme(voice, text); !text.empty(); text = SkipToPhoneme(voice, text, 1)) {
    ++count;
  }
  return count;
}

bool usextract_matchPhon(const UsextractVoiceConfig& voice, std::string_view a, size_t skip_a,
                         std::string_view b, size_t skip_b) {
  a = SkipToPhoneme(voice, a, skip_a);
  b = SkipToPhoneme(voice, b, skip_b);
  const auto begin_alike = [&] { return !a.empty() && b.starts_with(a.front()); };
  if (!begin_alike()) return false;
  while (begin_alike()) {
    a = SkipToPhoneme(voice, a, 1);
    b = SkipToPhoneme(voice, b, 1);
  }
  // Each may have one phoneme left: "kat" matches "kap" and "ka", but not "kapt", where "pt"
  // remains.
  return SkipToPhoneme(voice, a, 1).empty() && SkipToPhoneme(voice, b, 1).empty();
}

u8 usextract_GetSentType(const UsextractVoiceConfig& voice, std::string_view text, u8 default_type,
                         const Log* log) {
  const size_t length = TagLength(text);
  // No tag, an empty one, or one that starts with a slash names no type.
  if (length <= 2 || text[1] == '/') return default_type;
  const std::string_view name = text.substr(1, length - 2);

  const bool built_in = !voice.Has(PreselKind::kSentenceType);
  const std::optional<u32> type = built_in ? FindBuiltInSentenceType(name)
                                           : tts_kx_usextract_getIndex(voice.sentence_types, name);
  if (type) return u8(*type);
  if (log != nullptr) log->OutPublic(UsextractEvent::kUnknownSentenceType, {"tag", name});
  // A voice with its own list falls back on the caller's default, the built-in types on a
  // statement.
  return built_in ? u8{BuiltInSentenceType::kStatement} : default_type;
}

}  // namespace kx
