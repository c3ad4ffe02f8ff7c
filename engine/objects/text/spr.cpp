/*
 * Turns one value into a sign and a text, then pads both to the width of the specifier. Parse
 * reads the specifier, FormatInteger makes the digits or the character, and LayOut alone measures
 * or writes. Lengths and failures share one u32, with the failures at its upper end.
 */
#include "objects/text/spr.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "common/base/numbers.h"
#include "common/base/strings.h"

namespace kx::ooc {
namespace {

constexpr size_t kMaxSpecifierLength = 12;
constexpr size_t kPointerDigits = 8;

struct Specifier {
  char fill = ' ';
  u64 width = 0;
  char type = '\0';  // stays so for a bad specifier
};

Specifier Parse(std::string_view text) {
  if (text.empty() || text.size() > kMaxSpecifierLength || Contains("-+#", text[0])) return {};
  // Starts at the first nonzero digit, past the fill: "08d" has fill "0" and width 8.
  const u64 width =
      tts_kx_cstdlib_strtoul(Slice(text, text.find_first_of("123456789")), nullptr, 10);
  return {text[0] == '0' ? '0' : ' ', width, text.back()};
}

// Zeros stand behind the sign, blanks before it.
u32 LayOut(std::span<char> out, Specifier specifier, std::string_view sign, std::string_view text) {
  const u64 length = std::max<u64>(specifier.width, sign.size() + text.size());
  // A length this large would read as one of the failure values.
  if (length >= kSprBadCharacter) return kSprBadSpecifier;
  if (out.data() == nullptr) return u32(length);
  if (length >= out.size()) return kSprTooSmall;
  // For -5, "04d" puts three zeros before the digit and the sign over the first, giving "-005"; "
  // 4d" puts the sign at 3 - 1 = 2, giving two blanks and "-5".
  const size_t text_start = length - text.size();
  std::fill_n(out.begin(), text_start, specifier.fill);
  sign.copy(&out[specifier.fill == '0' ? 0 : text_start - sign.size()], sign.size());
  CopyCut(text, out.subspan(text_start));
  return u32(length);
}

u32 FormatInteger(std::span<char> out, Specifier specifier, std::string_view sign, u64 magnitude) {
  if (specifier.type == 'c') {
    const char character = char(magnitude);
    return magnitude < 0x80 ? LayOut(out, specifier, sign, {&character, 1}) : kSprBadCharacter;
  }
  if (!Contains("dxX", specifier.type)) return kSprBadSpecifier;
  // The largest u64 has 20 decimal digits.
  std::array<char, 20> digits{};
  const char* end =
      std::to_chars(digits.begin(), digits.end(), magnitude, specifier.type == 'd' ? 10 : 16).ptr;
  if (specifier.type == 'X') MakeUpper(digits);
  return LayOut(out, specifier, sign, {digits.data(), end});
}

}  // namespace

u32 tts_kx_spr_lcat(std::span<char> out, std::string_view specifier, i64 value) {
  // Negating as unsigned also holds for the smallest i64, whose magnitude no i64 can hold.
  // Hexadecimal gets a sign too: -255 as "x" is "-ff".
  return FormatInteger(out, Parse(specifier), value < 0 ? "-" : "",
                       value < 0 ? 0 - u64(value) : u64(value));
}

u32 tts_kx_spr_ulcat(std::span<char> out, std::string_view specifier, u64 value) {
  return FormatInteger(out, Parse(specifier), "", value);
}

u32 tts_kx_spr_pcat(std::span<char> out, std::string_view specifier, const void* pointer) {
  const Specifier parsed = Parse(specifier);
  if (parsed.type == 's') return LayOut(out, parsed, "", ViewOf(static_cast<const char*>(pointer)));
  if (parsed.type != 'p') return kSprBadSpecifier;
  // The caller's fill and width are dropped. Eight digits are a minimum, so a longer address is
  // written whole.
  return FormatInteger(out, {'0', kPointerDigits, 'X'}, "",
                       reinterpret_cast<std::uintptr_t>(pointer));
}

u32 tts_kx_spr_cat_noerr(std::span<char> out, std::string_view specifier, const void* value) {
  if (specifier.empty() || specifier.size() >= kMaxSpecifierLength) return 0;
  const u32 result = Contains("cdxX", specifier.back())
                         ? tts_kx_spr_lcat(out, specifier, *static_cast<const i32*>(value))
                         : tts_kx_spr_pcat(out, specifier, value);
  return result < kSprBadCharacter ? result : 0;
}

size_t tts_kx_spr_parse_formatspecifier(std::string_view text) {
  constexpr size_t kMaxBeforeType = 13;
  const size_t type_at = text.find_first_not_of("0123456789", text.starts_with(' ') ? 1 : 0);
  // The bound also turns npos away before it can be used as an index. "08dogs" gives 3.
  return type_at <= kMaxBeforeType && Contains("cdxXsp", text[type_at]) ? type_at + 1 : 0;
}

}  // namespace kx::ooc
