/*
 * Measures how many leading bytes of a phonetic text form one symbol and cuts there.
 * QzpSymbolLength tells a boundary from a chain of phones joined by '&', and gives 0 when neither
 * starts. tts_kx_str2qzps and tts_kx_QzplGetSymbol both skip gaps and rely on that length, the
 * first by advancing the caller's view, the second by reporting offsets. Symbols are views, so the
 * text must outlive them.
 */
#include "common/qzp/qzp_symbols.h"

#include "common/base/strings.h"

namespace kx {
namespace {

constexpr std::string_view kGaps = "\t\n\v\r ";
constexpr std::string_view kModifiers = "!+-0123456:<>FK\\`{}~";

bool IsBase(char ch) {
  // F and K are letters but also modifiers, so they start no phone.
  if (tts_kx_cstdlib_isalpha(ch)) return !Contains(kModifiers, ch);
  return Contains("\"#$'.789?@^_", ch);
}

bool IsItemCharacter(char ch) { return tts_kx_cstdlib_isgraph(ch) && ch != '%' && ch != '"'; }

// "*" and a punctuation mark.
size_t BoundaryLength(std::string_view text) {
  const char mark = CharAt(text, 1);
  if (mark == '!' || mark == '?') return CharAt(text, 2) == '\\' ? 3 : 2;
  return Contains(",.:;", mark) ? 2 : 0;
}

// "%" and one character, or "%" and a quoted run of them.
size_t ItemLength(std::string_view text) {
  if (CharAt(text, 0) != '%') return 0;
  if (IsItemCharacter(CharAt(text, 1))) return 2;
  if (CharAt(text, 1) != '"') return 0;
  size_t end = 2;
  while (IsItemCharacter(CharAt(text, end))) ++end;
  return end > 2 && CharAt(text, end) == '"' ? end + 1 : 0;
}

// A base character with its modifiers and items.
size_t PhoneLength(std::string_view text) {
  if (!IsBase(CharAt(text, 0))) return 0;
  // If modifiers run to the end, the search gives npos, which the minimum turns into the size: 2
  // for "a:".
  size_t length = std::min(text.find_first_not_of(kModifiers, 1), text.size());
  while (const size_t item = ItemLength(text.substr(length))) length += item;
  return length;
}

}  // namespace

Owned<Qzpu> tts_kx_QzpuCreate(Heap heap) {
  Owned<Qzpu> unit;
  unit.Create(heap).Ignore();
  return unit;
}

size_t QzpSymbolLength(std::string_view text) {
  if (text.starts_with('*')) return BoundaryLength(text);
  size_t length = PhoneLength(text);
  // For "t&S" the length grows from 1 to 3. A '&' with no phone behind it stays outside: "t&"
  // gives 1.
  while (length > 0 && CharAt(text, length) == '&') {
    const size_t joined = PhoneLength(text.substr(length + 1));
    if (joined == 0) break;
    length += 1 + joined;
  }
  return length;
}

std::string_view tts_kx_str2qzps(std::string_view& rest) {
  rest = TrimLeft(rest, kGaps);
  const std::string_view symbol = rest.substr(0, QzpSymbolLength(rest));
  // At least one byte goes, so a loop over malformed text moves on.
  rest = Slice(rest, std::max<size_t>(symbol.size(), 1));
  return symbol;
}

QzpStatus tts_kx_QzplGetSymbol(std::string_view text, Qzpu& unit, size_t& first, size_t& last) {
  const std::string_view rest = TrimLeft(text, kGaps);
  first = last = text.size() - rest.size();
  unit.symbol = rest.substr(0, QzpSymbolLength(rest));
  if (CharAt(rest, 0) == '\0') return QzpStatus::kEnd;
  if (unit.symbol.empty()) return QzpStatus::kMalformed;
  last = first + unit.symbol.size() - 1;
  return QzpStatus::kSymbol;
}

}  // namespace kx
