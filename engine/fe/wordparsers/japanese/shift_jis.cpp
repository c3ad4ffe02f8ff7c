/*
 * Turns UTF-16 units and UTF-8 text into code page 932 bytes. Both conversions go unit by unit
 * through one encoder, which tries the fixed ranges first, then a binary search of the sorted
 * built-in pairs, and last a linear scan of the caller's extension pairs. A unit without a code
 * gives zero bytes and simply disappears from the output. The UTF-8 conversion also records the
 * source of each output character, so that a place in the Shift-JIS text can be traced back.
 */
#include "fe/wordparsers/japanese/shift_jis.h"

#include <algorithm>
#include <array>

#include "common/base/byte_reader.h"
#include "common/text/utf8_convert.h"

namespace kx {
namespace {

struct Pair {
  u16 point;
  u16 code;
};

// Every code point that the JIS X 0208 rows of the code page hold, kana and ideographs among them.
constexpr Pair kPairs[] = {
#include "fe/wordparsers/japanese/shift_jis_table.inc"
};
// Encode finds pairs by binary search on the code point, so an entry out of order in the included
// table has to stop the build.
static_assert(std::ranges::is_sorted(kPairs, {}, &Pair::point));

constexpr bool IsIdeograph(u16 unit) { return unit >= 0x4e00 && unit <= 0x9fa5; }

// Two-byte codes go out high byte first, so 0x824f becomes 0x82 0x4f. No terminator is written.
size_t Store(u16 code, char (&out)[2]) {
  if (code <= 0xff) {
    out[0] = char(code);
    return 1;
  }
  out[0] = char(code >> 8);
  out[1] = char(code & 0xff);
  return 2;
}

}  // namespace

size_t ShiftJis::Encode(u16 unit, char (&out)[2]) const {
  if (unit == 0xfffe || unit == 0xffff || unit == 0xfeff) return 0;
  if (unit <= 0x7e) return Store(unit, out);
  // Half-width katakana map by offset: 0xff61 gives 0x61 + 0x40 = 0xa1, and 0xff9f gives 0xdf.
  if (unit >= 0xff61 && unit <= 0xff9f) return Store(u16((unit & 0xff) + 0x40), out);
  // The code page's codes for these two lie outside the built-in rows.
  if (unit == 0xff02 || unit == 0xff07) return 0;
  const Pair* pair = std::ranges::lower_bound(kPairs, unit, {}, &Pair::point);
  if (pair != std::end(kPairs) && pair->point == unit) return Store(pair->code, out);
  u16 code = 0;
  // Extensions come last, so they can't override a built-in pair, and an ideograph that the table
  // lacks is dropped even if an extension lists it.
  if (!IsIdeograph(unit) && FindExtension(unit, code)) return Store(code, out);
  return 0;
}

// The first matching pair wins. The scan stops at code point 0 or when fewer than four bytes
// remain, and `code` is left alone when nothing matches.
bool ShiftJis::FindExtension(u16 unit, u16& code) const {
  ByteReader in(extensions_);
  while (in.remaining() >= 4) {
    const u8 high = in.U8();
    const u8 low = in.U8();
    const u16 point = in.U16();
    if (point == 0) break;
    if (point == unit) {
      code = u16(high << 8 | low);
      return true;
    }
  }
  return false;
}

ErrorCode ShiftJis::Transcode(std::span<const char16_t> units, char* out, u16& length) const {
  if (units.empty()) {
    length = 0;
    return kOk;
  }
  if (out == nullptr) return kShiftJisModule.Error(Reason::kBadArgument);
  size_t written = 0;
  for (const char16_t unit : units) {
    char bytes[2];
    const size_t count = Encode(unit, bytes);
    // The sum never passes `length`, which is why the narrowing to u16 at the end loses nothing.
    if (written + count > length) return kShiftJisModule.Error(Reason::kNoRoom);
    std::copy_n(bytes, count, out + written);
    written += count;
  }
  length = u16(written);
  return kOk;
}

ErrorCode ShiftJis::FromUtf8(std::string_view text, size_t capacity, mrblstring& out,
                             Vector<Source>& sources) const {
  out.Clear();
  sources.Clear();
  for (size_t at = 0; at < text.size();) {
    const DecodedChar decoded = DecodeUtf8(text.substr(at));
    // A malformed byte is skipped alone, and decoding starts again at the byte after it.
    const size_t length = decoded.code.ok() ? decoded.length : 1;
    char16_t units[2];
    const size_t unit_count = decoded.code.ok() ? EncodeUtf16(decoded.value, units) : 0;
    // The halves of a pair are converted one by one, and normally give nothing.
    for (size_t unit = 0; unit < unit_count; ++unit) {
      char bytes[2];
      const size_t count = Encode(units[unit], bytes);
      if (count == 0) continue;
      if (out.size() + count > capacity) return kShiftJisModule.Error(Reason::kNoRoom);
      KX_TRY(out.Append({bytes, count}));
      // One source for each character of the Shift-JIS text, as its reader cuts it.
      const u8 lead = u8(bytes[0]);
      const bool pair = (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc);
      // Sources must stay in step with the cells that Parser::Parse cuts. A two-byte code whose
      // first byte is outside the lead ranges, such as 0xa141, is read there as two characters, so
      // the same source is added twice.
      for (size_t cell = 0; cell < (count == 2 && !pair ? 2 : 1); ++cell) {
        KX_TRY(sources.Add({u16(at), u16(length)}));
      }
    }
    at += length;
  }
  return kOk;
}

}  // namespace kx
