/*
 * Checks the helpers for messages, fixed-size texts, numbers, scanning, UTF-8 and aligned text
 * layers. Results go to the shared buffer `out`, to local variables or to the log, and many cases
 * lie at the edges, where a helper cuts, returns false or reports and goes on.
 */
#include "fe/mosynt/base/scanner.h"
#include "fe/mosynt/base/text_helpers.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using Lines = std::vector<std::string>;

struct AnalyserBase : testing::Test, test::TestAnalyser {
  TextArray<100> out;
};

TEST_F(AnalyserBase, ComposesMessages) {
  // Strings and numbers are separate lists, each used up in its own order. The format holds a
  // backslash and an n, which become a line end.
  tts_kx_mosyntbase_ComposeMessage("pos %d of %s\\n", {"abc"}, {5}, out);
  EXPECT_EQ(out.view(), "pos 5 of abc\n");
  // The fourth %s has no string left and stays, while the surplus %i comes out as %d.
  tts_kx_mosyntbase_ComposeMessage("%s%s%s%s %i%d%d%i \\t 5%", {"a", "b", "c"}, {1, -2, 3}, out);
  EXPECT_EQ(out.view(), "abc%s 1-23%d \\t 5%");
}

TEST_F(AnalyserBase, WritesWholeLinesOfAtMostAThousandCharacters) {
  TakeLines();
  env.Write(std::string(1001, 'x'));
  EXPECT_EQ(TakeLines(), Lines{std::string(1000, 'x')});
  // The 1001st x still waits in the line, so it precedes the tag.
  env.TraceLn(TraceTag::kWordPhonology, "%s ", -7);
  EXPECT_EQ(TakeLines(), Lines{"x[WPHO] %s -7"});
  env.WriteMessage("%s\n", {std::string(2000, 'y')});
  EXPECT_EQ(TakeLines(), Lines{std::string(999, 'y')});
}

TEST_F(AnalyserBase, CutsTextsAtTheirCapacity) {
  TextArray<4> small;
  EXPECT_TRUE(small.App("ab"));
  EXPECT_FALSE(small.App("cd"));
  EXPECT_EQ(small.view(), "abc");
  EXPECT_TRUE(small.RemoveSubstring(0, 1));
  // Removes the c that is there, but returns false as five characters were asked for. The padding
  // then stops at three, the most that a TextArray<4> holds.
  EXPECT_FALSE(small.RemoveSubstring(1, 5));
  tts_kx_mosynt_PadWithChar(small, '-', 5);
  EXPECT_EQ(small.view(), "b--");

  size_t position = 0;
  EXPECT_TRUE(tts_kx_mosyntbase_GetStr(" \tab long", position, small));
  EXPECT_FALSE(tts_kx_mosyntbase_GetStr(" \tab long", position, small));
  EXPECT_EQ(small.view(), "lon");
}

TEST_F(AnalyserBase, ReadsOnlyWholeNumbers) {
  i32 value = 0;
  EXPECT_TRUE(tts_kx_mosyntpal_StringToInt(" -12 ", value) && value == -12);
  EXPECT_TRUE(tts_kx_mosyntpal_StringToInt("+7", value) && value == 7);
  // `value` is 7 before the loop, so a failure has to reset it to 0. The last text is one above
  // the largest i32.
  for (const char* text : {"12a", "", "+-1", "2147483648"}) {
    EXPECT_TRUE(!tts_kx_mosyntpal_StringToInt(text, value) && value == 0) << text;
  }
  u32 cardinal = 0;
  EXPECT_FALSE(tts_kx_mosyntpal_StringToCard("-1", cardinal));
}

TEST_F(AnalyserBase, ScannerReportsAndGoesOn) {
  TakeLines();
  Scanner in(env, "  noun-x_1(ab1");
  in.GetIdent(out);
  EXPECT_EQ(out.view(), "NOUN-X_1");
  in.CheckSkipChar('[');
  // The wrong character at 10 was skipped, so this reads at 11, finds a letter and stays there for
  // GetIdent1.
  EXPECT_EQ(in.GetCard(), 0);
  in.GetIdent1(out);
  EXPECT_EQ(out.view(), "AB");
  EXPECT_EQ(TakeLines(),
            (Lines{"***** error getting character '[' at position 10 in string '  noun-x_1(ab1'",
                   "***** error in getting cardinal from string '  noun-x_1(ab1' at position 11"}));
}

TEST_F(AnalyserBase, ConvertsUtf8) {
  char32_t code = 0;
  EXPECT_TRUE(tts_kx_mosyntutils_UTF32ToUTF8(env, 0x25c4, out) && out.view() == "◄");
  EXPECT_TRUE(tts_kx_mosyntutils_UTF8ToUTF32(env, "◄x", code) && code == 0x25c4);
  EXPECT_EQ(tts_kx_mosyntutils_UTF8Length(env, "a◄b"), 3u);
  // One past the last Unicode code point; below, 0x84 can continue a character but not begin one.
  EXPECT_FALSE(tts_kx_mosyntutils_UTF32ToUTF8(env, 0x110000, out));
  EXPECT_FALSE(tts_kx_mosyntutils_UTF8ToUTF32(env, "\x84x", code));
  EXPECT_TRUE(install.log.HasLine("' 132 120 to UTF32"));
}

TEST_F(AnalyserBase, EditsSubstrings) {
  tts_kx_mosynt_SubstAllSubstrOcc("a~b~", "~", "xy", out);
  EXPECT_EQ(out.view(), "axybxy");
  out.Truncate(tts_kx_mosynt_RemoveAllSubstrOcc(out.span(), "xy"));
  EXPECT_EQ(out.view(), "ab");
  // An empty search text gives an empty result, not a copy.
  tts_kx_mosynt_SubstAllSubstrOcc("ab", "", "x", out);
  EXPECT_EQ(out.view(), "");

  Lines fields;
  for (size_t at = 0; tts_kx_mosynt_GetTermSubstr("a;;b", at, ';', out);) {
    fields.emplace_back(out.view());
  }
  EXPECT_EQ(fields, (Lines{"a", "", "b"}));
}

TEST_F(AnalyserBase, KeepsLayersAligned) {
  ASSERT_OK(tts_kx_mosynt_NormalizeSpaceFields("a_b►c◄xyd▲e f▼# g", out));
  // Each replaced character leaves one space, so 17 characters remain 17.
  EXPECT_EQ(out.view(), "a b c   d     # g");
  ASSERT_OK(tts_kx_mosynt_AlignFieldsWithRef("ab  cd # e", "ä y long", out, kRepeatLast));
  // The ä is repeated to the width of "ab", "long" is cut to that of "e", and # takes no field.
  EXPECT_EQ(out.view(), "ää  yy   l");
  ASSERT_OK(tts_kx_mosynt_ReplaceNonSpaceFields("ab cd / e", "xyz w {k}", out, '-', true));
  EXPECT_EQ(out.view(), "xyz w- / e");
  EXPECT_EQ(tts_kx_mosynt_NormalizeSpaceFields("a \xff", out), 0x8bc02105);
}

}  // namespace
}  // namespace kx::mosynt
