// The buffer converters against a plain reference of their rules, on random sources of every
// length up to 8 and destinations of every size up to 10, with and without offset records.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/text/utf8_convert.h"
#include "tests/support/test_heap.h"

namespace kx {
namespace {

// In order: the destination is too small, the source is malformed, the source ends inside a
// character.
constexpr u32 kFull = 0x8bc02009, kBad = 0x8bc02105, kCut = 0x8bc02007;

// The code point of each depes code: ASCII, with the graphic characters of code page 437 from 1 to
// 31 and its letters and signs from 128 on.
const std::array<u32, 176> kDepes = [] {
  std::array<u32, 176> table{};
  const u32 graphics[] = {0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
                          0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
                          0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
                          0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  const u32 upper_half[] = {0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
                            0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
                            0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
                            0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
                            0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
                            0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB};
  // Codes 1 to 31 first get their ASCII value and are replaced by the next loop, so the order
  // matters; 0 and 127 stay as they are.
  for (u32 i = 0; i < 176; ++i) table[i] = i < 128 ? i : upper_half[i - 128];
  for (u32 i = 1; i < 32; ++i) table[i] = graphics[i - 1];
  return table;
}();

// A character read from the front of a source.
struct Dec {
  u32 status;  // 0, kBad or kCut
  u32 value;
  size_t len;  // in bytes
};

// Mode 'A' (to UTF-16), 'B' (to UTF-32), 'C' (to depes; value ~0 means dropped).
Dec RefUtf8(const std::string& s, size_t at, char mode) {
  const u8 b0 = u8(s[at]);
  const size_t n = s.size() - at;
  if (b0 < 0x80) return {0, b0, 1};
  if (b0 < 0xc0) return {kBad, 0, 0};
  // The counts 4 and 5 stand for five- and six-byte forms and exist only to be refused on the next
  // line.
  const size_t trail = b0 < 0xe0 ? 1 : b0 < 0xf0 ? 2 : b0 < 0xf8 ? 3 : b0 < 0xfc ? 4 : 5;
  if (trail > 3) return {kBad, 0, 0};
  if (b0 == 0xc0 || b0 == 0xc1) return {kBad, 0, 0};  // overlong forms are refused here
  // Leads F5 to F7 can start no scalar value: strict readers refuse them at once.
  if (mode != 'C' && b0 >= 0xf5) return {kBad, 0, 0};
  // Checked before the continuation bytes are looked at: E2 41 at the end of a source is cut, not
  // malformed. Leads refused above are malformed even as the last byte.
  if (n < trail + 1) return {kCut, 0, 0};
  for (size_t i = 1; i <= trail; ++i) {
    const u8 b = u8(s[at + i]);
    if (b < 0x80 || b > 0xbf) return {kBad, 0, 0};
  }
  const u8 b1 = u8(s[at + 1]);
  // These second bytes would make a form longer than needed (E0 below A0, F0 below 90) or a value
  // above 10FFFF (F4 from 90 on). They are refused in mode 'C' too.
  if (b0 == 0xe0 && b1 < 0xa0) return {kBad, 0, 0};
  if (b0 == 0xf0 && b1 < 0x90) return {kBad, 0, 0};
  if (b0 == 0xf4 && b1 >= 0x90) return {kBad, 0, 0};
  const u32 marks[] = {0, 0xc0, 0xe0, 0xf0};
  u32 v = b0 - marks[trail];
  // Each byte adds six bits: E2 82 AC starts as 2, becomes 82 and then 20AC.
  for (size_t i = 1; i <= trail; ++i) v = v << 6 | (u8(s[at + i]) - 0x80);
  const bool surrogate = v >= 0xd800 && v <= 0xdfff;
  if (mode == 'C') {
    // Mode 'C' skips such values instead of stopping: F5 80 80 80 decodes to 140000 and ED A0 80
    // to D800, and both are consumed as dropped characters.
    if (surrogate || v > 0x10ffff) return {0, ~0u, trail + 1};
  } else if (surrogate || v > 0x10ffff) {
    return {kBad, 0, 0};
  }
  return {0, v, trail + 1};
}

// Splits the value into groups of six bits behind a lead byte: E9 gives C3 A9. The value is not
// checked, so a surrogate comes out as three bytes, which the UTF-32 to UTF-8 reference relies on.
std::vector<u8> Utf8Of(u32 v) {
  if (v < 0x80) return {u8(v)};
  if (v < 0x800) return {u8(0xc0 | v >> 6), u8(0x80 | (v & 63))};
  if (v < 0x10000) return {u8(0xe0 | v >> 12), u8(0x80 | (v >> 6 & 63)), u8(0x80 | (v & 63))};
  return {u8(0xf0 | v >> 18), u8(0x80 | (v >> 12 & 63)), u8(0x80 | (v >> 6 & 63)),
          u8(0x80 | (v & 63))};
}

// What a conversion returns and leaves in memory. The defaulted comparison covers the guard units
// and unused offsets as well, so a stray write makes a mismatch even when code and counts agree.
template <class Out>
struct Result {
  u32 code;
  size_t consumed, produced;
  std::vector<Out> out;      // the whole destination, guard included
  std::vector<u32> offsets;  // the whole record
  bool operator==(const Result&) const = default;
};

// The common loop: `step` gives (status, units, source length) for the character at a position.
template <class Out, class Step>
Result<Out> RefConvert(size_t source_units, size_t cap, size_t record, bool with_offsets,
                       size_t consumed_scale, Step step, size_t guard) {
  // The tested converters' buffers start with the same fill values, so places that neither side
  // touches compare equal.
  Result<Out> r{0, 0, 0, std::vector<Out>(cap + guard, Out(0x55)), std::vector<u32>(record, 99)};
  with_offsets = with_offsets && record > 0;  // an empty record is no record
  // Offsets are kept per output byte, so the record can limit the output: 5 entries have room for
  // only 2 UTF-16 units, even if the capacity is larger.
  if (with_offsets) cap = std::min(cap, record / sizeof(Out));
  size_t at = 0;
  while (at < source_units) {
    u32 status;
    std::vector<Out> units;
    size_t len;
    step(at, status, units, len);
    if (status) {
      // On malformed or cut input a zero ends the output if there is room; it is not counted in
      // produced. A full destination gets none.
      if (r.produced < cap) r.out[r.produced] = 0;
      r.code = status;
      break;
    }
    // A character is written whole or not at all. The subtraction cannot wrap, since produced
    // stays at or below cap, and a dropped character with no units fits even a full destination.
    if (units.size() > cap - r.produced) {
      r.code = kFull;
      break;
    }
    for (size_t i = 0; i < units.size(); ++i) {
      r.out[r.produced + i] = units[i];
      // Each byte of a character gets the source position where that character starts. For the
      // UTF-16 units 'A' and E9, the two bytes C3 A9 fill entries 1 and 2 with 2.
      if (with_offsets)
        for (size_t k = 0; k < sizeof(Out); ++k)
          r.offsets[(r.produced + i) * sizeof(Out) + k] = u32(at * consumed_scale);
    }
    r.produced += units.size();
    at += len;
  }
  // After a break, at still points to the character that stopped the loop, so that one is not
  // counted. The scale turns UTF-16 units into bytes; the UTF-32 source is counted in units.
  r.consumed = at * consumed_scale;
  return r;
}

// Bytes of every kind: lead, continuation, never valid, or any at all.
std::string RandomBytes(std::mt19937& rng, size_t length) {
  static const u8 kBytes[] = {0x00, 'A',  0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                              0xc0, 0xc1, 0xc2, 0xc3, 0xdf, 0xe0, 0xe2, 0xec, 0xed,
                              0xee, 0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
                              0xfb, 0xfc, 0xfe, 0xff, 0x01, 0xb0, 0xaf};
  std::string s;
  // About half of the bytes come from the table, since plain random bytes would seldom hit the
  // borders of the valid ranges in so short a source.
  for (size_t i = 0; i < length; ++i)
    s += char(rng() % 2 ? kBytes[rng() % std::size(kBytes)] : u8(rng()));
  return s;
}

TEST(Utf8, ConvertersAgreeWithAPlainReference) {
  // The fixed seed gives the same sources on every run, so a mismatch can be repeated.
  std::mt19937 rng(7);
  const size_t kGuard = 3;  // units behind the destination that must stay untouched
  size_t failures = 0;
  auto report = [&](const char* what, const std::string& src, size_t cap, bool off) {
    // Only the first 20 mismatches are described, but all are counted for the check at the end.
    if (++failures > 20) return;
    std::string hex;
    for (char c : src) {
      char b[4];
      // The cast to u8 stops a negative char from being printed with more than two digits; b holds
      // two digits, a blank and the terminator.
      std::snprintf(b, sizeof b, "%02x ", u8(c));
      hex += b;
    }
    ADD_FAILURE() << what << " source " << hex << " capacity " << cap << " offsets " << off;
  };
  constexpr int kPerLength = 400;
  for (size_t length = 0; length <= 8; ++length) {
    for (int sample = 0; sample < kPerLength; ++sample) {
      const std::string src = RandomBytes(rng, length);
      // UTF-16 and UTF-32 sources built from the same bytes, two or four at a time, plus picks.
      static const char16_t kUnits[] = {0,      'A',    0x7f,   0x80,   0x7ff,  0x800,
                                        0xe9,   0x263a, 0xd7ff, 0xd800, 0xdbff, 0xdc00,
                                        0xdfff, 0xe000, 0xfffd, 0xffff};
      static const char32_t kPoints[] = {
          0,      'A',    0x7f,    0x80,     0x7ff,    0x800,      0xe9,       0x263a, 0xd800,
          0xdfff, 0xffff, 0x10000, 0x10ffff, 0x110000, 0x7fffffff, 0xffffffff, 0xb0};
      std::u16string src16;
      std::u32string src32;
      for (size_t i = 0; i < length; ++i) {
        src16 += rng() % 2 ? kUnits[rng() % std::size(kUnits)] : char16_t(rng());
        // Random values go up to 11FFFF, so some lie above the last code point and must be
        // refused.
        src32 += rng() % 2 ? kPoints[rng() % std::size(kPoints)] : char32_t(rng() % 0x120000);
      }
      for (size_t cap = 0; cap <= 10; ++cap) {
        for (int off = 0; off < 2; ++off) {
          // A record that is exactly large enough, or a random size up to that.
          auto record_for = [&](size_t unit) {
            // About one record in four is of random size; adding 1 lets it reach cap * unit and
            // avoids a division by zero at capacity 0.
            return off ? (rng() % 4 ? cap * unit : rng() % (cap * unit + 1)) : 0;
          };
          {  // UTF-8 to UTF-16
            const size_t record = record_for(2);
            auto ref = RefConvert<char16_t>(
                src.size(), cap, record, off, 1,
                [&](size_t at, u32& st, std::vector<char16_t>& u, size_t& len) {
                  const Dec d = RefUtf8(src, at, 'A');
                  st = d.status, len = d.len;
                  if (st) return;
                  // Above FFFF a pair is made: 1F600 less 10000 is F600, whose upper bits 3D give
                  // D83D and lower ten bits 200 give DE00.
                  if (d.value < 0x10000)
                    u = {char16_t(d.value)};
                  else
                    u = {char16_t(0xd800 + ((d.value - 0x10000) >> 10)),
                         char16_t(0xdc00 + ((d.value - 0x10000) & 0x3ff))};
                },
                kGuard);
            Result<char16_t> got{0, 0, 0, std::vector<char16_t>(cap + kGuard, 0x55),
                                 std::vector<u32>(record, 99)};
            // Only cap units are handed over; the guard lies behind the span.
            const Conversion c = tts_kx_utf8_Utf8ToUtf16(src, std::span(got.out.data(), cap),
                                                         std::span(got.offsets));
            got.code = c.code.value(), got.consumed = c.consumed, got.produced = c.produced;
            if (!(got == ref)) report("Utf8ToUtf16", src, cap, off);
          }
          {  // UTF-16 to UTF-8
            const size_t record = record_for(1);
            auto ref = RefConvert<char>(
                src16.size(), cap, record, off, 2,
                [&](size_t at, u32& st, std::vector<char>& u, size_t& len) {
                  const char16_t w = src16[at];
                  st = 0, len = 1;
                  u32 v = w;
                  if (w >= 0xdc00 && w <= 0xdfff) {
                    st = kBad;
                    return;
                  }  // a lone low surrogate is refused here
                  if (w >= 0xd800 && w <= 0xdbff) {
                    // A high surrogate at the end is cut, since its partner may still come; one
                    // followed by anything but a low surrogate is malformed.
                    if (at + 1 >= src16.size()) {
                      st = kCut;
                      return;
                    }
                    const char16_t w2 = src16[at + 1];
                    if (w2 < 0xdc00 || w2 > 0xdfff) {
                      st = kBad;
                      return;
                    }
                    // The reverse of the split into a pair: D83D DE00 gives 10000 + F400 + 200 =
                    // 1F600.
                    v = 0x10000 + ((w - 0xd800) << 10) + (w2 - 0xdc00);
                    len = 2;
                  }
                  for (u8 b : Utf8Of(v)) u.push_back(char(b));
                },
                kGuard);
            Result<char> got{0, 0, 0, std::vector<char>(cap + kGuard, 0x55),
                             std::vector<u32>(record, 99)};
            const Conversion c = tts_kx_utf8_Utf16ToUtf8(src16, std::span(got.out.data(), cap),
                                                         std::span(got.offsets));
            got.code = c.code.value(), got.consumed = c.consumed, got.produced = c.produced;
            if (!(got == ref)) report("Utf16ToUtf8", src, cap, off);
          }
          // The remaining converters are called without an offset record, so a second pass would
          // only repeat them.
          if (off) continue;
          {  // UTF-8 to UTF-32
            auto ref = RefConvert<char32_t>(
                src.size(), cap, 0, false, 1,
                [&](size_t at, u32& st, std::vector<char32_t>& u, size_t& len) {
                  const Dec d = RefUtf8(src, at, 'B');
                  st = d.status, len = d.len;
                  if (!st) u = {d.value};
                },
                kGuard);
            Result<char32_t> got{0, 0, 0, std::vector<char32_t>(cap + kGuard, 0x55), {}};
            const Conversion c = tts_kx_utf8_Utf8ToUtf32(src, std::span(got.out.data(), cap));
            got.code = c.code.value(), got.consumed = c.consumed, got.produced = c.produced;
            if (!(got == ref)) report("Utf8ToUtf32", src, cap, off);
          }
          {  // UTF-8 to depes
            auto ref = RefConvert<char>(
                src.size(), cap, 0, false, 1,
                [&](size_t at, u32& st, std::vector<char>& u, size_t& len) {
                  const Dec d = RefUtf8(src, at, 'C');
                  st = d.status, len = d.len;
                  if (st) return;
                  // A value without a depes code, ~0 included, leaves u empty: nothing is written,
                  // but the source position moves on.
                  for (u32 code = 0; code < 176; ++code) {
                    if (kDepes[code] == d.value) {
                      u = {char(code)};
                      break;
                    }
                  }
                },
                kGuard);
            Result<char> got{0, 0, 0, std::vector<char>(cap + kGuard, 0x55), {}};
            const Conversion c = tts_kx_utf8_Utf8ToDepes(src, std::span(got.out.data(), cap));
            got.code = c.code.value(), got.consumed = c.consumed, got.produced = c.produced;
            if (!(got == ref)) report("Utf8ToDepes", src, cap, off);
          }
          {  // depes to UTF-8
            auto ref = RefConvert<char>(
                src.size(), cap, 0, false, 1,
                [&](size_t at, u32& st, std::vector<char>& u, size_t& len) {
                  st = 0, len = 1;
                  const u8 b = u8(src[at]);
                  // Codes from 176 on have no character and are skipped; 175 gives BB, written as
                  // C2 BB.
                  if (b < 176)
                    for (u8 x : Utf8Of(kDepes[b])) u.push_back(char(x));
                },
                kGuard);
            Result<char> got{0, 0, 0, std::vector<char>(cap + kGuard, 0x55), {}};
            const Conversion c = tts_kx_utf8_DepesToUtf8(src, std::span(got.out.data(), cap));
            got.code = c.code.value(), got.consumed = c.consumed, got.produced = c.produced;
            if (!(got == ref)) report("DepesToUtf8", src, cap, off);
          }
          {  // UTF-32 to UTF-8
            auto ref = RefConvert<char>(
                src32.size(), cap, 0, false, 1,
                [&](size_t at, u32& st, std::vector<char>& u, size_t& len) {
                  // Only values above 10FFFF are refused. Surrogates pass: D800 becomes ED A0 80.
                  st = src32[at] > 0x10ffff ? kBad : 0, len = 1;
                  if (!st)
                    for (u8 x : Utf8Of(src32[at])) u.push_back(char(x));
                },
                kGuard);
            Result<char> got{0, 0, 0, std::vector<char>(cap + kGuard, 0x55), {}};
            const Conversion c = tts_kx_utf8_Utf32ToUtf8(src32, std::span(got.out.data(), cap));
            got.code = c.code.value(), got.consumed = c.consumed, got.produced = c.produced;
            if (!(got == ref)) report("Utf32ToUtf8", src, cap, off);
          }
          {  // tolerant UTF-8 to UTF-32
            std::vector<char32_t> ref(cap + kGuard, 0x55), got(cap + kGuard, 0x55);
            size_t made = 0;
            // Nothing is an error here: each round takes a first byte and its trail and makes one
            // value, until the source or the destination ends.
            for (size_t at = 0; at < src.size() && made < cap;) {
              const u8 b0 = u8(src[at++]);
              const size_t trail = b0 < 0xc0   ? 0
                                   : b0 < 0xe0 ? 1
                                   : b0 < 0xf0 ? 2
                                   : b0 < 0xf8 ? 3
                                   : b0 < 0xfc ? 4
                                               : 5;
              const u32 marks[] = {0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc};
              u32 v = b0 & ~marks[trail];
              // Bytes below C2 take no trail, so C0 and C1 give 0 and 1. Trail bytes are not
              // checked and missing ones count as 0: C3 41 gives C1, and C3 at the end gives C0.
              if (b0 >= 0xc2)
                for (size_t i = 0; i < trail; ++i, ++at)
                  v = v << 6 | (at < src.size() ? u8(src[at]) & 0x3f : 0);
              ref[made++] = v;
            }
            const size_t produced =
                tts_kx_utf8_Utf8ToUtf32_Tolerant(src, std::span(got.data(), cap));
            if (produced != made || got != ref) report("Tolerant", src, cap, off);
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace kx
