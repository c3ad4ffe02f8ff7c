/*
 * Checks the layout of numbers and strings, the conversions between UTF-8 and UTF-16, and the
 * splitting of phoneme symbols. Number layout is compared with snprintf and whole-text conversion
 * with iconv; the error cases use literals. Some calls advance the view they are given, and the
 * tests read the stopping place from what is left in it.
 */
#include <string>

#include "common/qzp/qzp_symbols.h"
#include "objects/text/encodings.h"
#include "objects/text/spr.h"
#include "tests/support/iconv_reference.h"
#include "tests/support/test_heap.h"

namespace kx::ooc {
namespace {

TEST(Spr, LaysNumbersOutAsPrintfDoes) {
  char out[32], expected[32];
  for (std::string specifier : {"d", "5d", "05d", "12d", "x", "08X"}) {
    // %x takes an unsigned int, which agrees with int only from 0 up, so the negative value goes
    // to d alone.
    for (int value : {0, 7, 255, 123456, specifier.back() == 'd' ? -42 : 42}) {
      const u32 length = std::snprintf(expected, sizeof expected, ("%" + specifier).c_str(), value);
      EXPECT_EQ(tts_kx_spr_lcat(out, specifier, value), length);
      EXPECT_STREQ(out, expected);
      EXPECT_EQ(tts_kx_spr_cat_noerr({}, specifier, &value), length);
      // Room for the digits but not for the terminating null is too small: "0" needs two chars.
      EXPECT_EQ(tts_kx_spr_lcat({out, length}, specifier, value), kSprTooSmall);
    }
  }
  EXPECT_EQ(tts_kx_spr_lcat(out, "-5d", 1), kSprBadSpecifier);
  EXPECT_EQ(tts_kx_spr_lcat(out, "c", 200), kSprBadCharacter);
  EXPECT_EQ(tts_kx_spr_pcat(out, "6s", "abc"), 6u);
  EXPECT_STREQ(out, "   abc");
  EXPECT_EQ(tts_kx_spr_parse_formatspecifier("05d apples"), 3u);
  EXPECT_EQ(tts_kx_spr_parse_formatspecifier("12"), 0u);
}

TEST(Encodings, AgreeWithIconv) {
  std::u32string utf32;
  // Starting at 1 keeps nulls out, which the c_str() comparison below relies on. The steps go past
  // 0xffff, so surrogate pairs occur.
  for (char32_t ch = 1; ch <= 0x10ffff; ch += 97) {
    if (ch < 0xd800 || ch > 0xdfff) utf32 += ch;
  }
  const auto utf8 = test::Iconv<char>("UTF-8", "UTF-32LE", utf32);
  const auto utf16 = test::Iconv<char16_t>("UTF-16LE", "UTF-32LE", utf32);

  test::TestHeap heap;
  Vector<char16_t> wide(heap);
  mrblstring narrow(heap);
  ASSERT_TRUE(tts_kx_utf8_str_to_utf16(Plane::kFull, utf8, wide).ok());
  EXPECT_TRUE(std::u16string(wide.begin(), wide.end()) == utf16);
  ASSERT_TRUE(tts_kx_utf16_str_to_utf8(Plane::kFull, utf16, narrow).ok());
  EXPECT_TRUE(narrow == utf8);
  EXPECT_EQ(tts_kx_utf16_str_to_utf8(Plane::kBasic, utf16, narrow).code(), Code::kArgument);

  // The extra char is for the terminator. Were it not written, the '?' would stay and spoil the
  // comparison.
  std::string fixed(utf8.size() + 1, '?');
  ASSERT_TRUE(tts_kx_utf16_str_to_utf8(Plane::kFull, utf16, std::span(fixed)).ok());
  EXPECT_TRUE(fixed.c_str() == utf8);
  EXPECT_EQ(tts_kx_utf16_str_to_utf8(Plane::kFull, utf16, std::span(fixed).subspan(1)).code(),
            Code::kLimit);

  std::string_view counted = utf8;
  EXPECT_EQ(tts_kx_utf8_utf16_byte_count(counted), 2 * utf16.size());
  EXPECT_EQ(tts_kx_utf16_char_count(utf16), utf32.size());
}

TEST(Encodings, StopAtTheOffendingPlace) {
  // The last column is the number of bytes left unread: "a😀" has five, and with only two units of
  // room the pair does not fit behind the a, so four remain.
  const std::tuple<Plane, std::string_view, Converted, size_t> cases[] = {
      {Plane::kBasic, "a😀", Converted::kIllegal, 4},
      {Plane::kFull, "a\xed\xa0\x80", Converted::kIllegal, 3},
      {Plane::kBasic, "\xe2\x82z", Converted::kIllegal, 3},
      {Plane::kFull, "\xe2\x82z", Converted::kIllegal, 1},
      {Plane::kFull, "a\xe2\x82", Converted::kSourceCut, 2},
      {Plane::kFull, "a😀", Converted::kTargetFull, 4},
      {Plane::kFull, "\xc1\x81", Converted::kDone, 0}};
  for (auto [plane, text, result, left] : cases) {
    char16_t units[2];
    std::span<char16_t> target = units;
    EXPECT_EQ(tts_kx_utf8_to_utf16(plane, text, &target), result);
    EXPECT_EQ(text.size(), left);
  }
  std::string_view cut = "ab\xe2\x82";
  EXPECT_EQ(tts_kx_utf8_char_count(Plane::kFull, cut), std::nullopt);
  EXPECT_EQ(cut.size(), 2u);
}

TEST(PhonemeTokenizer, TakesSymbolsUntilOneIsMalformed) {
  std::string_view rest = "a1&b2 *. a%";
  // The last, empty symbol comes from the % that is left once "a" is taken.
  for (const char* symbol : {"a1&b2", "*.", "a", ""}) EXPECT_EQ(tts_kx_str2qzps(rest), symbol);
}

}  // namespace
}  // namespace kx::ooc
