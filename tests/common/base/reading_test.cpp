/*
 * Checks the pieces that read and convert small values: error codes, module lists, binary data,
 * character classes, numbers and strings. Where a function is meant to act like the C library, the
 * library itself gives the expected value; where it has rules of its own, the results are written
 * out.
 */
#include <cctype>
#include <string>
#include <vector>

#include "common/base/byte_reader.h"
#include "common/base/cstdlib.h"
#include "common/base/module_ids.h"
#include "common/base/numbers.h"
#include "common/base/safe_handle.h"
#include "common/base/strings.h"
#include "tests/support/results.h"

namespace kx {
namespace {

using namespace std::string_view_literals;

TEST(ErrorCode, IsComposedOfModuleClassAndReason) {
  constexpr ModuleInfo kWide{"CRF", "5.0", 0x1a2};
  // The module id starts at bit 20 under the error bit: 0x80000000 + 0x1a200000 = 0x9a200000.
  EXPECT_EQ(kWide.Error(Reason::kLoopLimit), 0x9a20280d);
  // Relabel swaps the module and turns class 0x6000 into 0x2000, but keeps the reason 0x00d.
  EXPECT_EQ(kWide.Relabel(ErrorCode(0x8150600d)), 0x9a20200d);
  // Without the top bit the value is no error, so it passes unchanged and matches no reason.
  EXPECT_EQ(kWide.Relabel(ErrorCode(0x01202003)), 0x01202003);
  EXPECT_FALSE(ErrorCode(0x01202003).Is(Reason::kOpenFailed));
  EXPECT_EQ(tts_kx_safeh_HandleCheck({nullptr, 7}, 7, 8), 0x81706008);
  EXPECT_OK(tts_kx_safeh_HandleCheck({nullptr, 7}, 7, 0));
}

TEST(ModuleIds, ListsBecomeDecimalIds) {
  char out[16];
  // Names match in either case, numbers pass through and unknown names are dropped.
  EXPECT_EQ(tts_kx_QZ_MapModuleNamesToIds("BRK,heap;12  nobody", out), "21 11 12");
  EXPECT_EQ(tts_kx_QZ_MapModuleNamesToIds("ALL", out), "ALL");
  EXPECT_EQ(tts_kx_QZ_MapModuleNamesToIds("", out), "all");
  // In a buffer of 6, CRF leaves nothing, not even a cut-off number, while the shorter 7 after it
  // still goes in.
  EXPECT_EQ(tts_kx_QZ_MapModuleNamesToIds("BRK CRF 7", std::span(out, 6)), "21 7");
}

TEST(ByteReader, ReadsUnalignedAndFailsForGoodAtAnyCut) {
  const auto file = "\x01\x02\x03\xfe\xff\xff\xffname\0\x05\x00\x06\x00"sv;
  // Cuts the 16 bytes at each length. Only the whole file may read without an error, whichever
  // field the cut falls in.
  for (size_t size = 0; size <= file.size(); ++size) {
    const std::vector<u8> bytes(file.begin(), file.begin() + size);
    ByteReader in(bytes);
    const u8 first = in.U8();
    const u16 second = in.U16();
    const i32 third = in.I32();
    const std::string_view name = in.CString();
    const PackedArray<u16> pair = in.Array<u16>(2);
    ASSERT_EQ(in.ok(), size == file.size());
    // Going back does not clear a failure: U8 still gives 0, although the first byte of the file
    // is 1.
    in.Seek(0);
    if (!in.ok()) {
      EXPECT_EQ(in.U8(), 0);
      continue;
    }
    EXPECT_EQ(std::tuple(first, second, third, name, pair[1]),
              std::tuple(1, 0x0302, -2, "name", 6));
    EXPECT_FALSE(in.At(size + 1).ok());
    EXPECT_TRUE(in.Array<u64>(u64{1} << 61).empty());  // the size in bytes would wrap to 0
    EXPECT_FALSE(in.ok());
  }
}

TEST(Ascii, AgreesWithTheCLocale) {
  // From 128 up, char(ch) can be negative, which must not upset a table lookup.
  for (int ch = 0; ch < 256; ++ch) {
    EXPECT_EQ(tts_kx_cstdlib_ispunct(char(ch)), std::ispunct(ch) != 0) << ch;
    EXPECT_EQ(tts_kx_cstdlib_isspace(char(ch)), std::isspace(ch) != 0) << ch;
    EXPECT_EQ(tts_kx_cstdlib_iscntrl(char(ch)), std::iscntrl(ch) != 0) << ch;
    EXPECT_EQ(tts_kx_cstdlib_isxdigit(char(ch)), std::isxdigit(ch) != 0) << ch;
    EXPECT_EQ(tts_kx_cstdlib_tolower(ch), std::tolower(ch));
  }
  EXPECT_EQ(tts_kx_mrbl_tolower(0xc9), 0xe9);
  EXPECT_EQ(tts_kx_mrbl_tolower(0xdf), 0xdf);
  EXPECT_EQ(tts_kx_depes_tolower(0x90), 0x82);
}

TEST(Strings, CompareAndSplit) {
  EXPECT_EQ(tts_kx_QZ_stricmp("ABC", "abc"), 0);
  // Bytes compare as signed, so 0xe9 counts as -23 and comes before "a".
  EXPECT_LT(tts_kx_QZ_stricmp("\xe9", "a"), 0);
  EXPECT_LT(tts_kx_QZ_stricmp("ab", "ABC"), 0);
  std::string joined;
  for (std::string_view token : Tokens(",,a,,b,", ",")) joined += std::string(token) + "|";
  EXPECT_EQ(joined, "a|b|");
}

TEST(Numbers, ReadersInAnyBaseAgreeWithTheCLibrary) {
  for (const char* text :
       {"  -0x1A", "017", "+z", "99999999999999999999", "-9223372036854775808",
        "-9223372036854775809", "18446744073709551615", "-1", "", "+-3", "\n12.5"}) {
    for (int base : {0, 2, 10, 16, 36}) {
      SCOPED_TRACE(testing::Message() << text << " in base " << base);
      char* expected_end = nullptr;
      size_t end = 99;
      EXPECT_EQ(tts_kx_cstdlib_strtol(text, &end, base), std::strtol(text, &expected_end, base));
      // The own reader gives an index where the C library gives a pointer. Without digits both
      // point to the start, before any spaces or sign.
      EXPECT_EQ(text + end, expected_end);
      EXPECT_EQ(tts_kx_cstdlib_strtoul(text, nullptr, base), std::strtoul(text, nullptr, base));
    }
  }
}

TEST(Numbers, OwnRules) {
  size_t end = 99;
  // Here the C library would accept the "0" and stop at the "x"; this reader takes nothing.
  EXPECT_EQ(tts_kx_cstdlib_strtol("0x", &end, 16), 0);
  EXPECT_EQ(end, 0u);
  EXPECT_EQ(tts_kx_cstdlib_strtol("z", &end, 37), 0);
  // U+0633 has the low byte of "3", so reading only that byte would give 123.
  EXPECT_EQ(tts_kx_QZ_wcstol(u"12\u0633", &end, 10), 12);
  EXPECT_EQ(tts_kx_QZ_atoi(" \t-12x"), -12);
  // Spaces and tabs are skipped, a newline is not.
  EXPECT_EQ(tts_kx_QZ_atoi("\n7"), 0);
  EXPECT_EQ(tts_kx_QZ_atou("-7"), 0u);
  // The value is 2^32 + 5, and the overflow wraps.
  EXPECT_EQ(tts_kx_QZ_atou("4294967301"), 5u);
  EXPECT_EQ(tts_kx_QZ_itoa(255, 16).view(), "ff");
  // Its positive counterpart does not fit in 32 bits, so simply negating it would fail.
  EXPECT_EQ(tts_kx_QZ_itoa(INT32_MIN).view(), "-2147483648");
}

TEST(WideStrings, ChangeWidthWithinTheBuffer) {
  char16_t wide[4];
  tts_kx_QZ_wcscpy<char16_t>(wide, "\xe9"sv);
  // The emoji does not fit in one 16-bit unit and becomes "?"; the "x" is dropped to leave room
  // for the terminator.
  tts_kx_QZ_wcscat<char16_t>(wide, U"\U0001f600\u0142x"sv);
  EXPECT_EQ(wide, u"\u00e9?\u0142"sv);
  char narrow[4];
  tts_kx_QZ_wcscpy<char>(narrow, std::u16string_view(wide));
  EXPECT_STREQ(narrow, "\xe9??");
  // Unlike wcscpy, this keeps the low byte: U+0142 becomes 0x42, "B".
  tts_kx_QZ_wcsncpy<char>(narrow, std::u16string_view(wide));
  EXPECT_STREQ(narrow, "\xe9?B");
  // Gives the difference of the units, not just a sign.
  EXPECT_EQ(tts_kx_QZ_wcscmp(u"", u"a"), -97);
}

}  // namespace
}  // namespace kx
