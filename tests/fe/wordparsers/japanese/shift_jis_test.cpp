// The Shift-JIS transcoder against the C library's converter for code page 932.
#include <gmock/gmock.h>

#include "fe/wordparsers/japanese/shift_jis.h"
#include "tests/support/iconv_reference.h"
#include "tests/support/results.h"
#include "tests/support/test_heap.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;

std::string Unit(u16 unit) { return {char(unit & 0xff), char(unit >> 8)}; }

std::string Encode(const ShiftJis& transcoder, u16 unit) {
  char bytes[2];
  return {bytes, transcoder.Encode(unit, bytes)};
}

// Codes outside the single-byte ranges and the JIS X 0208 rows are not the transcoder's.
bool InBuiltInRows(const std::string& code) {
  if (code.size() == 1) return u8(code[0]) <= 0x7e || (u8(code[0]) >= 0xa1 && u8(code[0]) <= 0xdf);
  const u8 lead = u8(code[0]);
  return (lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0x9f) ||
         (lead >= 0xe0 && lead <= 0xea);
}

TEST(ShiftJis, AgreesWithTheConverterOnEveryCodePoint) {
  const ShiftJis transcoder;
  int mapped = 0;
  for (u32 unit = 1; unit <= 0xffff; ++unit) {
    if (unit >= 0xd800 && unit <= 0xdfff) continue;
    const std::string ours = Encode(transcoder, u16(unit));
    const std::string theirs = TryIconv("CP932", "UTF-16LE", Unit(u16(unit)));
    const std::string back = TryIconv("UTF-16LE", "CP932", theirs);
    if (!ours.empty()) {
      ++mapped;
      EXPECT_EQ(ours, theirs) << std::hex << unit;
    } else if (!theirs.empty() && InBuiltInRows(theirs)) {
      // The converter also writes some code points that its own reading gives back differently.
      EXPECT_NE(back, Unit(u16(unit))) << std::hex << unit;
    }
  }
  EXPECT_GT(mapped, 7000);
}

TEST(ShiftJis, ReadsBackEveryCodeOfItsRows) {
  const ShiftJis transcoder;
  std::vector<std::string> codes;
  for (u32 byte = 0x01; byte <= 0xff; ++byte) codes.push_back({char(byte)});
  for (u32 lead = 0x81; lead <= 0xfc; ++lead) {
    for (u32 trail = 0x40; trail <= 0xfc; ++trail) codes.push_back({char(lead), char(trail)});
  }
  for (const std::string& code : codes) {
    if (!InBuiltInRows(code)) continue;
    const std::string text = TryIconv("UTF-16LE", "CP932", code);
    if (text.size() != 2) continue;
    const u16 unit = u16(u8(text[0]) | u8(text[1]) << 8);
    // Where two codes read as one code point, the converter writes one of them.
    if (TryIconv("CP932", "UTF-16LE", text) != code) continue;
    EXPECT_EQ(Encode(transcoder, unit), code) << std::hex << unit;
  }
}

TEST(ShiftJis, ExtensionsServeOnlyCodePointsOutsideTheIdeographs) {
  // {0x8740, U+2460}, {0xED4C, U+4E28}, {0xEEFC, U+FF02}, then the end.
  const std::vector<u8> extensions{0x87, 0x40, 0x60, 0x24, 0xed, 0x4c, 0x28, 0x4e,
                                   0xee, 0xfc, 0x02, 0xff, 0x00, 0x00, 0x00, 0x00};
  const ShiftJis plain;
  const ShiftJis extended(extensions);
  EXPECT_EQ(Encode(plain, 0x2460), "");
  EXPECT_EQ(Encode(extended, 0x2460), "\x87\x40");
  EXPECT_EQ(Encode(extended, 0x4e28), "");
  EXPECT_EQ(Encode(extended, 0xff02), "");
  EXPECT_EQ(Encode(extended, 0xd83d), "");
}

TEST(ShiftJis, RefusesAUnitThatDoesNotFit) {
  const ShiftJis transcoder;
  const std::u16string ideographs = u"亜亜";
  char out[4] = {};
  u16 length = 3;
  EXPECT_EQ(transcoder.Transcode(ideographs, out, length), 0x8d502009u);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(out, 2), "\x88\x9f");
  length = 4;
  EXPECT_OK(transcoder.Transcode(ideographs, out, length));
  EXPECT_EQ(length, 4);
  length = 9;
  EXPECT_OK(transcoder.Transcode({}, out, length));
  EXPECT_EQ(length, 0);
}

TEST(ShiftJis, KeepsWhereEachCharacterCameFrom) {
  TestHeap heap;
  const ShiftJis transcoder;
  mrblstring out(heap);
  Vector<ShiftJis::Source> sources(heap);
  // The snowman and the emoji have no code; the half-width katakana takes one byte.
  ASSERT_OK(transcoder.FromUtf8("a☃亜😀ｱ", 32, out, sources));
  EXPECT_EQ(out.view(), "a\x88\x9f\xb1");
  std::vector<std::pair<int, int>> spans;
  for (const ShiftJis::Source& source : sources) spans.push_back({source.offset, source.length});
  EXPECT_THAT(spans, ElementsAre(std::pair(0, 1), std::pair(4, 3), std::pair(11, 3)));
  EXPECT_EQ(transcoder.FromUtf8("亜亜", 3, out, sources), 0x8d502009u);
}

}  // namespace
}  // namespace kx::test
