#include "common/base/numbers.h"

#include <charconv>
#include <limits>

#include "common/base/strings.h"

namespace kx {
namespace {

constexpr int kMaxBase = 36;

// Walks 8-bit or 16-bit text; whatever is not ASCII reads as the end.
template <class Char>
class Scanner {
 public:
  explicit Scanner(std::basic_string_view<Char> text) : text_(text) {}

  size_t position() const { return position_; }

  char Peek(size_t ahead = 0) const {
    const size_t at = position_ + ahead;
    return at < text_.size() && u32(text_[at]) < 0x80 ? char(text_[at]) : '\0';
  }

  void Advance(size_t count) { position_ += count; }

  void SkipAll(std::string_view set) {
    while (Contains(set, Peek())) Advance(1);
  }

  bool Take(char ch) {
    const bool found = Peek() == ch;
    if (found) Advance(1);
    return found;
  }

  // Takes one sign, if there is any, and tells whether it was "-".
  bool TakeMinus() { return !Take('+') && Take('-'); }

  bool TakeDigit(int base, u64& digit) {
    const char ch = tts_kx_cstdlib_tolower(Peek());
    if (!tts_kx_cstdlib_isalnum(ch)) return false;
    digit = tts_kx_cstdlib_isdigit(ch) ? ch - '0' : ch - 'a' + 10;
    if (digit >= u64(base)) return false;
    Advance(1);
    return true;
  }

  u64 TakeWrappingDecimal() {
    u64 value = 0;
    for (u64 digit = 0; TakeDigit(10, digit);) value = value * 10 + digit;
    return value;
  }

 private:
  std::basic_string_view<Char> text_;
  size_t position_ = 0;
};

template <class Char>
i64 ReadWrapping(std::basic_string_view<Char> text, std::string_view leading) {
  Scanner<Char> in(text);
  in.SkipAll(leading);
  const bool negative = in.TakeMinus();
  const u64 magnitude = in.TakeWrappingDecimal();
  return i64(negative ? 0 - magnitude : magnitude);
}

struct Number {
  u64 magnitude = 0;
  bool negative = false;
  bool overflow = false;

  u64 ToUnsigned() const {
    if (overflow) return std::numeric_limits<u64>::max();
    return negative ? 0 - magnitude : magnitude;
  }

  i64 ToSigned() const {
    using Limits = std::numeric_limits<i64>;
    if (overflow || magnitude > u64{Limits::max()}) return negative ? Limits::min() : Limits::max();
    return i64(ToUnsigned());
  }
};

template <class Char>
Number ReadInBase(std::basic_string_view<Char> text, size_t* end, int base) {
  Number number;
  if (end != nullptr) *end = 0;
  if (base < 0 || base == 1 || base > kMaxBase) return number;

  Scanner<Char> in(text);
  in.SkipAll(kWhiteSpace);
  number.negative = in.TakeMinus();
  if ((base == 0 || base == 16) && in.Peek() == '0' && tts_kx_cstdlib_tolower(in.Peek(1)) == 'x') {
    base = 16;
    in.Advance(2);
  } else if (base == 0) {
    base = in.Peek() == '0' ? 8 : 10;
  }
  for (u64 digit = 0; in.TakeDigit(base, digit);) {
    number.overflow |= number.magnitude > (std::numeric_limits<u64>::max() - digit) / base;
    number.magnitude = number.magnitude * base + digit;
    if (end != nullptr) *end = in.position();
  }
  return number;
}

constexpr std::string_view kBlankAndTab = " \t";

}  // namespace

i64 tts_kx_cstdlib_atol(std::string_view text) { return ReadWrapping(text, kWhiteSpace); }
i64 tts_kx_QZ_wtol(std::u16string_view text) { return ReadWrapping(text, kWhiteSpace); }
i32 tts_kx_QZ_atoi(std::string_view text) { return i32(ReadWrapping(text, kBlankAndTab)); }

u32 tts_kx_QZ_atou(std::string_view text) {
  Scanner<char> in(text);
  in.SkipAll(kBlankAndTab);
  in.Take('+');
  return u32(in.TakeWrappingDecimal());
}

i64 tts_kx_cstdlib_strtol(std::string_view text, size_t* end, int base) {
  return ReadInBase(text, end, base).ToSigned();
}

u64 tts_kx_cstdlib_strtoul(std::string_view text, size_t* end, int base) {
  return ReadInBase(text, end, base).ToUnsigned();
}

i64 tts_kx_QZ_wcstol(std::u16string_view text, size_t* end, int base) {
  return ReadInBase(text, end, base).ToSigned();
}

u64 tts_kx_QZ_wcstoul(std::u16string_view text, size_t* end, int base) {
  return ReadInBase(text, end, base).ToUnsigned();
}

NumberText::NumberText(i64 value, int base) {
  char* const first = digits_.data();
  size_ = std::to_chars(first, first + digits_.size() - 1, value, base).ptr - first;
}

}  // namespace kx
