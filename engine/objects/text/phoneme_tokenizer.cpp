/*
 * Measures the symbol at the front of the text and cuts it off. SymbolLength tells boundaries from
 * letters, LetterLength adds modifiers and then "%" items, and a length of 0 passes up as "no
 * symbol here".
 */
#include "objects/text/phoneme_tokenizer.h"

#include "common/base/strings.h"

namespace kx::ooc {
namespace {

constexpr std::string_view kBlanks = " \t\n\v\r";
constexpr std::string_view kModifiers = "!+-0123456:<>FK\\`{}~";

// The modifiers "F" and "K" start no symbol. Digits are split: 0 to 6 modify, 7 to 9 start, so
// "a27" gives "a2" and then "7".
bool IsSymbolStart(char ch) {
  return tts_kx_cstdlib_isalpha(ch) ? !Contains(kModifiers, ch) : Contains("\"#$'.789?@^_", ch);
}

bool IsItemCharacter(char ch) { return tts_kx_cstdlib_isprint(ch) && ch != '%' && ch != '"'; }

// These give the length of what stands at the front of `text`, or 0 when it is something else.

size_t BoundaryLength(std::string_view text) {
  if (!Contains("!?,.:;", CharAt(text, 1))) return 0;
  return Contains("!?", text[1]) && CharAt(text, 2) == '\\' ? 3 : 2;
}

size_t PercentItemLength(std::string_view text) {
  if (CharAt(text, 0) != '%') return 0;
  if (CharAt(text, 1) != '"') return IsItemCharacter(CharAt(text, 1)) && text[1] != ' ' ? 2 : 0;
  size_t end = 2;
  while (IsItemCharacter(CharAt(text, end))) ++end;
  return end > 2 && CharAt(text, end) == '"' ? end + 1 : 0;
}

size_t LetterLength(std::string_view text) {
  if (!IsSymbolStart(CharAt(text, 0))) return 0;
  size_t end = std::min(text.find_first_not_of(kModifiers, 1), text.size());
  while (const size_t item = PercentItemLength(text.substr(end))) end += item;
  return end;
}

size_t SymbolLength(std::string_view text) {
  if (text.starts_with('*')) return BoundaryLength(text);
  size_t end = LetterLength(text);
  while (end > 0 && CharAt(text, end) == '&') {
    const size_t joined = LetterLength(text.substr(end + 1));
    // An "&" without a letter behind it stays outside the symbol.
    if (joined == 0) break;
    end += 1 + joined;
  }
  return end;
}

}  // namespace

std::string_view tts_kx_str2qzps(std::string_view& rest) {
  rest = TrimLeft(rest, kBlanks);
  const std::string_view symbol = rest.substr(0, SymbolLength(rest));
  // At least one character goes, so a loop over `rest` ends.
  rest = Slice(rest, std::max<size_t>(symbol.size(), 1));
  return symbol;
}

}  // namespace kx::ooc
