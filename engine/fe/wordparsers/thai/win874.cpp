/*
 * Turns UTF-16 or UTF-8 text into Windows-874 bytes through one shared unit lookup, dropping what
 * has no byte. Assign also records where the source character of each kept byte begins and ends.
 * Source maps a byte range back through these offsets, so it needs the same UTF-8 text that Assign
 * got.
 */
#include "fe/wordparsers/thai/win874.h"

#include "common/base/strings.h"
#include "common/text/utf8_convert.h"

namespace kx {
namespace {

constexpr ModuleInfo kTranscoderModule{"PP_WORD_PARSER", "5.0", 0xd5};

constexpr std::pair<char16_t, u8> kPunctuation[] = {
    {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92},
    {0x201c, 0x93}, {0x201d, 0x94}, {0x2022, 0x95}, {0x20ac, 0x80},
};

}  // namespace

std::optional<u8> Win874Byte(char16_t unit) {
  if (unit < 0x100) return u8(unit);
  // U+0E01 gives 0xa1 and U+0E5B gives 0xfb.
  if (unit >= 0x0e01 && unit <= 0x0e5b) return u8(unit - 0x0e01 + 0xa1);
  for (const auto& [from, to] : kPunctuation) {
    if (from == unit) return to;
  }
  return std::nullopt;
}

ErrorCode tts_kx_xcode_Utf16leToWin874(std::u16string_view text, std::span<char> out, u16& length) {
  const size_t room = std::min<size_t>(length, out.size());
  length = 0;
  for (const char16_t unit : text) {
    const std::optional<u8> byte = Win874Byte(unit);
    if (!byte) continue;
    // Tested after the drop, so a full buffer fails only when another byte must be written.
    if (length == room) return kTranscoderModule.Error(Reason::kNoRoom);
    out[length++] = char(*byte);
  }
  return kOk;
}

ErrorCode Win874Text::Assign(std::string_view utf8) {
  bytes.Clear();
  begins.Clear();
  ends.Clear();
  source_size = u16(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const DecodedChar decoded = DecodeUtf8(Slice(utf8, at));
    // Where decoding yields no length, one byte is skipped so that the loop still advances.
    const size_t length = decoded.length > 0 ? decoded.length : 1;
    std::array<char16_t, 2> units{};
    const size_t count = decoded.length > 0 ? EncodeUtf16(decoded.value, units.data()) : 0;
    const std::optional<u8> byte = count == 1 ? Win874Byte(units[0]) : std::nullopt;
    if (byte) {
      KX_TRY(bytes.AppendChar(char(*byte)));
      KX_TRY(begins.Add(u16(at)));
      KX_TRY(ends.Add(u16(at + length)));
    }
    at += length;
  }
  return kOk;
}

std::string_view Win874Text::Source(std::string_view utf8, size_t start, size_t end) const {
  if (start >= end || end > size()) return {};
  // Dropped characters between the two ends stay in the span: for "a", U+4E00, "b", the range [0,
  // 2) gives all 5 source bytes.
  return Slice(utf8, begins[start], ends[end - 1] - begins[start]);
}

}  // namespace kx
