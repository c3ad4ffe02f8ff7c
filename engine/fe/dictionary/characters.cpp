/*
 * Decodes UTF-8 one character at a time to cut a text into basic tokens and to bring characters
 * into canonical form. CreateBasicTokens takes the type of the first character at a position and
 * lets RunEnd extend the token while the characters agree with it, but not across the start of a
 * region. A byte that cannot be decoded has the value 0 throughout: it counts as a letter and is
 * copied unchanged.
 */
#include "fe/dictionary/characters.h"

#include "common/sentence/text_edit.h"
#include "common/text/char_class.h"

namespace kx {
namespace {

constexpr char32_t kFirstNonAscii = 0x80;
constexpr char32_t kLastOfBasicPlane = 0xffff;
// It stands for a word whose pronunciation is given, so it counts as a letter.
constexpr char32_t kPhoneticPlaceholder = U'§';

// A byte that starts no character is one of its own, with the value 0.
DecodedChar FirstCharacter(std::string_view text) {
  const DecodedChar decoded = DecodeUtf8(text);
  return decoded.code.ok() ? decoded : DecodedChar{decoded.code, 0, 1};
}

// The classes know 16-bit characters. Without the check of the range, U+1F600 would be cut down to
// 0xF600 and be judged as that character.
bool IsIn(CharClass set, char32_t ch) {
  return ch != 0 && ch <= kLastOfBasicPlane && IsInClass(set, char16_t(ch));
}

bool IsPunctuation(char32_t ch, std::string_view listed) {
  if (!listed.empty()) return ch != 0 && Contains(listed, Utf8Char(ch));
  if (ch < kFirstNonAscii) return ch != '_' && tts_kx_cstdlib_ispunct(int(ch));
  return ch != kPhoneticPlaceholder && IsIn(CharClass::kPunctuation, ch);
}

TokenType TypeOf(char32_t ch, std::string_view punctuation) {
  // White space is tested first, so "_" separates words whatever the punctuation list says. What
  // fits no class, undecodable bytes included, is a letter.
  if (IsIn(CharClass::kBlankOrUnderscore, ch)) return TOKEN_WSPACE;
  if (IsIn(CharClass::kDigit, ch)) return TOKEN_DIGIT;
  return IsPunctuation(ch, punctuation) ? TOKEN_PUNCT : TOKEN_ALPHA;
}

// Different marks are kept apart, because a normalisation rule cannot match a part of a token: the
// "%" of "50%." has to end one.
size_t RunEnd(std::string_view text, size_t from, size_t limit, std::string_view punctuation) {
  // The first character is taken without a look at the limit, so a token is never empty and the
  // caller's loop moves on. "ab12..%" gives "ab", "12", ".." and "%".
  const DecodedChar first = FirstCharacter(text.substr(from));
  const TokenType type = TypeOf(first.value, punctuation);
  size_t end = from + first.length;
  while (end < limit) {
    const DecodedChar next = FirstCharacter(text.substr(end));
    if (type == TOKEN_PUNCT ? next.value != first.value : TypeOf(next.value, punctuation) != type) {
      break;
    }
    end += next.length;
  }
  return end;
}

char32_t CanonicalOf(char32_t ch, PackedArray<u32> map) {
  // Binary search over pairs: entry 2 * middle is the character, the one behind it its canonical
  // form. The map has to be sorted by the first of each pair.
  for (size_t low = 0, high = map.size() / 2; low < high;) {
    const size_t middle = (low + high) / 2;
    if (map[2 * middle] == ch) return map[2 * middle + 1];
    if (map[2 * middle] < ch) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return ch <= kLastOfBasicPlane ? tts_kx_mrbl_towlower(char16_t(ch)) : ch;
}

}  // namespace

bool StartsWithPunctuation(std::string_view text, std::string_view listed) {
  return IsPunctuation(FirstCharacter(text).value, listed);
}

ErrorCode CreateBasicTokens(const Sentence& sentence, std::span<const MarkerT> markers,
                            std::string_view punctuation) {
  const std::string_view text = sentence.Text();
  const size_t base = BasePosition(markers);
  auto region = markers.begin();
  Token token;
  for (size_t from = 0; from < text.size(); from = token.To()) {
    // The search resumes at the marker found last instead of at the front, which needs sorted
    // markers. With a region marker at offset 3, "abcdef" becomes "abc" and "def".
    region = std::find_if(region, markers.end(), [&](const MarkerT& marker) {
      return marker.StartsRegion() && marker.cur_pos > base + from;
    });
    const size_t limit =
        region != markers.end() ? std::min(region->cur_pos - base, text.size()) : text.size();
    const TokenType type = TypeOf(FirstCharacter(text.substr(from)).value, punctuation);
    KX_TRY(sentence.Append(token, type, from, RunEnd(text, from, limit, punctuation)));
  }
  return kOk;
}

ErrorCode AppendCanonical(std::string_view text, PackedArray<u32> map, mrblstring& out) {
  while (!text.empty()) {
    const DecodedChar ch = FirstCharacter(text);
    const Utf8Char canonical(CanonicalOf(ch.value, map));
    // The original bytes stay if they could not be decoded, or if the canonical form is itself no
    // usable character.
    const bool usable = ch.value != 0 && FirstCharacter(canonical).value != 0;
    KX_TRY(out.Append(usable ? canonical.view() : text.substr(0, ch.length)));
    text.remove_prefix(ch.length);
  }
  return kOk;
}

}  // namespace kx
