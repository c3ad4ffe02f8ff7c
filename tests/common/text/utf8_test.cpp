/*
 * Converts text among UTF-8, UTF-16, UTF-32 and the Depes code page and compares the outcome with
 * iconv or with written-out literals, then pins the helpers that walk, classify, lower-case and
 * count words in UTF-8. For bad input, IconvVerdict turns the C library's error into the code that
 * a conversion reports. The code, the source bytes consumed and the output elements produced are
 * checked together, because after an error the two counts must cover exactly what came before the
 * offending character.
 */
#include <cerrno>
#include <string>
#include <vector>

#include "common/text/char_class.h"
#include "tests/support/iconv_reference.h"
#include "tests/support/test_heap.h"

namespace kx {
namespace {

using namespace std::string_view_literals;
using test::Iconv;

TEST(Utf8, EveryScalarConvertsAsIconvHasIt) {
  std::u32string utf32;
  // Surrogates are not scalar values, so the walk jumps from 0xd7ff to 0xe000. With them in the
  // text, iconv would refuse it and there would be no reference to compare with.
  for (char32_t ch = 0; ch <= kMaxCodePoint; ch = ch == 0xd7ff ? 0xe000 : ch + 1) utf32 += ch;
  const auto utf8 = Iconv<char>("UTF-8", "UTF-32LE", utf32);
  const auto utf16 = Iconv<char16_t>("UTF-16LE", "UTF-32LE", utf32);

  test::TestHeap heap;
  mrblstring from32(heap), from16(heap);
  Vector<char16_t> to16(heap);
  Vector<char32_t> to32(heap);
  ASSERT_OK(AppendUtf32AsUtf8(utf32, from32));
  ASSERT_OK(tts_kx_utf8_16bitToUtf8(utf16, from16));
  ASSERT_OK(tts_kx_utf8_Utf8To16bit(utf8, to16));
  ASSERT_OK(tts_kx_utf8_utf8sto_u32(utf8, to32));
  EXPECT_TRUE(from32 == utf8 && from16 == utf8);
  EXPECT_TRUE(std::u16string_view(to16.data(), to16.size()) == utf16);
  EXPECT_TRUE(std::u32string_view(to32.data(), to32.size()) == utf32);
  // to32 still has the size of the strict result, one place per scalar, so the tolerant conversion
  // has room for the whole text.
  EXPECT_EQ(tts_kx_utf8_Utf8ToUtf32_Tolerant(utf8, to32), utf32.size());
  EXPECT_TRUE(std::u32string_view(to32.data(), to32.size()) == utf32);
  // The text begins with U+0000, which is one byte, so dropping one byte still leaves a text that
  // starts on a character boundary.
  EXPECT_TRUE(tts_kx_utf8_CheckValid(utf8.substr(1)));
}

TEST(Utf8, ConversionStopsBeforeWhatIsMalformedOrCut) {
  // The 'a' is a good prefix, so the conversion must stop after one byte and one code point. The
  // first seven tails stay wrong whatever follows: overlong forms, an encoded surrogate, values
  // above 0x10ffff, a stray trailing byte, a lead byte before 'z'. The last is only cut, as one
  // more byte could complete it, and has its own code.
  const std::pair<std::string_view, u32> cases[] = {{"a\xc0\x9b", 0x8bc02105},
                                                    {"a\xe0\x80\x80", 0x8bc02105},
                                                    {"a\xed\xa0\x80", 0x8bc02105},
                                                    {"a\xf4\x90\x80\x80", 0x8bc02105},
                                                    {"a\xf5\x80\x80\x80", 0x8bc02105},
                                                    {"a\x80", 0x8bc02105},
                                                    {"a\xc3z", 0x8bc02105},
                                                    {"a\xe2\x82", 0x8bc02007}};
  for (const auto& [text, code] : cases) {
    // out[1] starts at 9, so finding 0 there proves that a terminator was written after the single
    // code point. It is not counted in produced.
    char32_t out[4] = {9, 9};
    const Conversion done = tts_kx_utf8_Utf8ToUtf32(text, out);
    EXPECT_EQ(std::tuple(done.code, done.consumed, done.produced, out[1]),
              std::tuple(code, 1u, 1u, 0u));
    EXPECT_FALSE(tts_kx_utf8_CheckValid(text));
  }
  char out[8];
  // A low surrogate alone, or a high one before something else, is malformed. A high one at the
  // very end is cut, since the next unit could still be its partner.
  EXPECT_EQ(tts_kx_utf8_Utf16ToUtf8(u"\xdc00", out).code, 0x8bc02105);
  EXPECT_EQ(tts_kx_utf8_Utf16ToUtf8(u"\xd800z", out).code, 0x8bc02105);
  EXPECT_EQ(tts_kx_utf8_Utf16ToUtf8(u"\xd800", out).code, 0x8bc02007);
}

// What the C library's converter says of a text: 0, or the code for malformed or cut input.
u32 IconvVerdict(const char* from, std::string text) {
  // n bytes of input give at most n code points of four bytes each, so the output cannot run full
  // and the converter can stop only for the text itself.
  std::string out(text.size() * 4 + 4, '\0');
  char* in = text.data();
  char* to = out.data();
  size_t in_left = text.size();
  size_t out_left = out.size();
  iconv_t converter = iconv_open("UTF-32LE", from);
  const bool failed = iconv(converter, &in, &in_left, &to, &out_left) == size_t(-1);
  // Read before iconv_close, which may change errno.
  const int error = errno;
  iconv_close(converter);
  // iconv reports EINVAL for a sequence cut off at the end and EILSEQ for an invalid one. Another
  // error gives 1, which equals no conversion code and so fails the comparison.
  return !failed ? 0 : error == EINVAL ? 0x8bc02007 : error == EILSEQ ? 0x8bc02105 : 1;
}

TEST(Utf8, AFullDestinationStillTellsWhatStoppedTheConversion) {
  const std::string_view tails[] = {"\xff", "\xc3z",        "\xe2\x82",         "\xf0\x9f\x98",
                                    "\x80", "\xe0\x80\x80", "\xf4\x90\x80\x80", "\xc3"};
  for (const std::string_view tail : tails) {
    const std::string text = "A" + std::string(tail);
    const u32 verdict = IconvVerdict("UTF-8", text);
    ASSERT_NE(verdict, 0u) << text;
    // Each destination holds the 'A' and nothing more, so it is already full when the conversion
    // meets the bad tail. The tail's own code must win over the code for a full destination,
    // 0x8bc02009.
    char16_t units[1];
    char32_t points[1];
    char depes[1];
    std::vector<u32> offsets(2, 99);
    for (const Conversion done :
         {tts_kx_utf8_Utf8ToUtf16(text, units), tts_kx_utf8_Utf8ToUtf16(text, units, offsets),
          tts_kx_utf8_Utf8ToUtf32(text, points), tts_kx_utf8_Utf8ToDepes(text, depes)}) {
      EXPECT_EQ(std::tuple(done.code, done.consumed, done.produced), std::tuple(verdict, 1u, 1u))
          << text;
    }
    EXPECT_EQ(std::tuple(units[0], points[0], depes[0]), std::tuple(u'A', U'A', 'A'));
    // An array cannot have zero elements, so an empty span over this one stands for a destination
    // with no room at all. Even then the tail's code is reported.
    char32_t none[1] = {7};
    EXPECT_EQ(tts_kx_utf8_Utf8ToUtf32(text.substr(1), std::span(none, 0)).code, verdict);
  }
  for (const std::u16string_view tail : {u"\xd800", u"\xdc00", u"\xd800z"}) {
    const std::u16string text = u"A" + std::u16string(tail);
    const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    char out[1];
    const Conversion done = tts_kx_utf8_Utf16ToUtf8(text, out);
    // The source is counted in bytes: the one unit of 'A' makes 2 consumed, against 1 byte
    // produced.
    EXPECT_EQ(std::tuple(done.code, done.consumed, done.produced),
              std::tuple(IconvVerdict("UTF-16LE", bytes), 2u, 1u));
  }
}

TEST(Utf8, PhonemeStringsDropWhatTheCodePageCannotHold) {
  // Code 0 means that the character vanishes and the conversion goes on. This conversion drops
  // surrogates and four-byte forms led by 0xf5 to 0xf7, which the others call malformed, but only
  // when their trailing bytes are all there: "a\xed\xa0\x80b" gives "ab" with 5 bytes consumed,
  // while "a\xed\xa0zb" stops after the 'a'.
  const std::pair<std::string_view, u32> cases[] = {{"\xed\xa0\x80", 0},
                                                    {"\xed\xbf\xbf", 0},
                                                    {"\xf5\x80\x80\x80", 0},
                                                    {"\xf7\xbf\xbf\xbf", 0},
                                                    {"\xe2\x82\xac", 0},
                                                    {"\xed\xa0z", 0x8bc02105},
                                                    {"\xf5\x80\x80z", 0x8bc02105},
                                                    {"\xf4\x90\x80\x80", 0x8bc02105},
                                                    {"\xe0\x9f\xbf", 0x8bc02105},
                                                    {"\xc0\x80", 0x8bc02105},
                                                    {"\xf8\x88\x80\x80\x80", 0x8bc02105},
                                                    {"\xf6\x80", 0x8bc02007}};
  for (const auto& [character, code] : cases) {
    // A cut character can only stand at the end.
    const std::string whole = "a" + std::string(character) + (code == 0x8bc02007 ? "" : "b");
    char out[4] = {9, 9, 9, 9};
    const Conversion done = tts_kx_utf8_Utf8ToDepes(whole, out);
    if (code == 0) {
      EXPECT_EQ(std::tuple(done.code, done.consumed, done.produced, std::string(out, 2)),
                std::tuple(0u, whole.size(), 2u, std::string("ab")))
          << whole;
    } else {
      EXPECT_EQ(std::tuple(done.code, done.consumed, done.produced, out[1]),
                std::tuple(code, 1u, 1u, '\0'))
          << whole;
    }
  }
}

// Every lead byte, with all its trailing bytes, with some, and with none.
TEST(Utf8, TheTolerantReadingAgreesWithThePlainRule) {
  // Indexed by sequence length. Subtracting the marker leaves the payload bits of the lead byte:
  // 0xe2 - 0xe0 is 2.
  constexpr u8 kMarker[] = {0, 0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc};
  for (int lead = 0; lead < 256; ++lead) {
    // Bytes below 0xc0, stray trailing bytes among them, stand alone. Leads from 0xf8 up count as
    // starting forms of five and six bytes.
    const size_t length = lead < 0xc0   ? 1
                          : lead < 0xe0 ? 2
                          : lead < 0xf0 ? 3
                          : lead < 0xf8 ? 4
                          : lead < 0xfc ? 5
                                        : 6;
    for (size_t given = 0; given < length; ++given) {
      std::string text(1, char(lead));
      // 0xa5 is a trailing byte with the payload 0x25, the value shifted in below.
      text.append(given, '\xa5');
      char32_t expected = length == 1 ? char32_t(lead) : char32_t(lead - kMarker[length]);
      std::u32string reference;
      if (lead >= 0xc2) {
        // A missing trailing byte counts as six zero bits. With lead 0xe2 and one byte given, 2
        // becomes 2 << 6 | 0x25 = 0xa5, then 0xa5 << 6 = 0x2940. The largest lead, 0xff, starts
        // from 3 and is shifted by 30 bits, which still fits 32.
        for (size_t i = 1; i < length; ++i) expected = expected << 6 | (i <= given ? 0x25 : 0);
        reference = std::u32string(1, expected);
      } else {
        // Leads 0xc0 and 0xc1 take no trailing byte along: 0xc1 with one byte given reads as 1 and
        // then 0xa5, two code points.
        reference = std::u32string(1, expected) + std::u32string(given, U'\xa5');
      }
      char32_t out[8] = {};
      const size_t produced = tts_kx_utf8_Utf8ToUtf32_Tolerant(text, out);
      EXPECT_EQ(std::u32string(out, produced), reference) << lead << " " << given;
    }
  }
}

TEST(Utf8, OffsetsAreRecordedOnlyForOutputThatWasWritten) {
  std::vector<u32> offsets(10, 99);
  char16_t units[4];
  const Conversion to16 = tts_kx_utf8_Utf8ToUtf16("é😀😀", units, offsets);
  // é takes one unit and the first emoji two, so one of the four is left. The second emoji needs a
  // pair and is not split: 2 + 4 bytes are consumed.
  EXPECT_EQ(std::tuple(to16.code, to16.consumed, to16.produced), std::tuple(0x8bc02009, 6u, 3u));
  // Two entries hold 0 for é and four hold 2, the byte where the first emoji starts. The entries
  // for the unconverted emoji keep their 99.
  EXPECT_EQ(offsets, (std::vector<u32>{0, 0, 2, 2, 2, 2, 99, 99, 99, 99}));

  offsets.assign(8, 99);
  char bytes[8];
  const Conversion to8 = tts_kx_utf8_Utf16ToUtf8(u"a😀é€", bytes, offsets);
  EXPECT_EQ(std::tuple(to8.code, to8.consumed, to8.produced), std::tuple(0x8bc02009, 8u, 7u));
  // One entry for each UTF-8 byte written, holding the byte offset of its character in the UTF-16
  // source: 'a' at 0, the emoji at 2, é at 6. The euro sign needs three bytes where one is left,
  // so the eighth entry stays 99.
  EXPECT_EQ(offsets, (std::vector<u32>{0, 2, 2, 2, 2, 6, 6, 99}));
}

TEST(Utf8, DepesIsCodePage437AndDropsTheRest) {
  std::string depes;
  for (int code = 32; code < 176; ++code) depes += char(code);
  test::TestHeap heap;
  mrblstring utf8(heap), back(heap);
  // 0xb0 has no counterpart and disappears. Codes 1 and 0x15 come out as symbols, not as control
  // characters, so they are compared with literals.
  ASSERT_OK(AppendDepesAsUtf8(depes + "\xb0\x01\x15", utf8));
  EXPECT_EQ(utf8, Iconv<char>("UTF-8", "CP437", depes) + "☺§");
  ASSERT_OK(AppendUtf8AsDepes(std::string(utf8) + "€", back));
  EXPECT_EQ(back, depes + "\x01\x15");
}

TEST(Utf8, WalkingStaysInsideDamagedText) {
  EXPECT_EQ(tts_kx_Utf8_Utf8NbrOfSymbols("a\xf0\x9f\0bcdef"sv), 3u);
  // Five symbols are asked for, but the text ends after é and a cut character: the answer is its 4
  // bytes, not a length beyond the end.
  EXPECT_EQ(tts_kx_Utf8_LengthInBytes("é\xe2\x82", 5), 4u);
  EXPECT_EQ(tts_kx_utf8_GetNextUtf8Offset("a€b", 1), 4u);
  EXPECT_EQ(tts_kx_utf8_GetPreviousUtf8Offset("a€b", 4), 1u);
  // Offset 2 lies inside the first character, so there is none before it to return.
  EXPECT_EQ(tts_kx_utf8_GetPreviousUtf8Offset("€b", 2), kNoOffset);
  // Offset 3 is the last byte of the euro sign; the symbol around it is returned whole. Trailing
  // bytes without a lead give an empty one.
  EXPECT_EQ(tts_kx_utf8_GetUtf8Symbol("a€b", 3), "€");
  EXPECT_EQ(tts_kx_utf8_GetUtf8Symbol("\x82\xac", 1), "");
  // The emoji needs two UTF-16 units and cannot be returned as one, so the result is 0.
  EXPECT_EQ(tts_kx_utf8_GetWCharFromUtf8("😀", 0), 0);
  char32_t tolerated[4];
  EXPECT_EQ(tts_kx_utf8_Utf8ToUtf32_Tolerant("\x80\xc1\xe2\x82", tolerated), 3u);
  // 0x80 stands for itself, 0xc1 yields 1 without taking a byte, and the cut "\xe2\x82" yields (2
  // << 6 | 2) << 6 = 0x2080.
  EXPECT_EQ(std::u32string_view(tolerated, 3), U"\x80\x01\x2080");
}

TEST(Utf8, ClassesAndLowerCase) {
  // Offset 2 is the end of "ab", which this class accepts. In the next line the same offset falls
  // inside the three-byte space that starts at 1, and the whole character is judged.
  EXPECT_TRUE(tts_kx_utf8_BelongsToSet(CharClass::kBlankOrEnd, "ab", 2));
  EXPECT_TRUE(tts_kx_utf8_BelongsToSet(CharClass::kBlank, "a\u3000", 2));
  EXPECT_FALSE(tts_kx_utf8_BelongsToSet(CharClass::kBlank, "\v", 0));
  EXPECT_TRUE(tts_kx_utf8_BelongsToSet(CharClass::kBlankOrByteOrderMark, "\ufeff", 0));
  EXPECT_TRUE(tts_kx_utf8_BelongsToSet(CharClass::kPunctuation, "\ufe70", 0));
  EXPECT_TRUE(tts_kx_utf8_BelongsToSet(CharClass::kWordChar, "£", 0));
  EXPECT_FALSE(tts_kx_utf8_BelongsToSet(CharClass(17), "A", 0));

  const std::string_view capitals = "AÉ×ĀİĹŸŽΆΈΌΏΣЀЯѠӁa😀";
  std::string lower;
  // The step is measured in capitals, not in the result, because the lengths may differ: İ takes
  // two bytes and its lower case i takes one.
  for (size_t at = 0; at < capitals.size(); at = tts_kx_utf8_GetNextUtf8Offset(capitals, at)) {
    Utf8Char ch;
    tts_kx_utf8_ToLower(capitals, at, ch);
    lower += ch;
  }
  EXPECT_EQ(lower, "aé×āiĺÿžάέόώσѐяѡӂa😀");
}

TEST(Utf8, PhonemeWordsAreCounted) {
  const PhonWords words = tts_kx_utf8_countNbrOfPhonWords("  a_b#c  ");
  // Both '_' and '#' part words. The outer blanks are left out: start is the offset of 'a' and end
  // is one past 'c'.
  EXPECT_EQ(std::tuple(words.count, words.start, words.end), std::tuple(3u, 2u, 7u));
  // A separator at the end opens no further word.
  EXPECT_EQ(tts_kx_utf8_countNbrOfPhonWords("a_").count, 1u);
  EXPECT_EQ(tts_kx_utf8_countNbrOfPhonWords("#a\\T_#\\b _ #c").count, 2u);
  EXPECT_EQ(tts_kx_utf8_countNbrOfPhonWords("  ").count, 0u);
}

}  // namespace
}  // namespace kx
