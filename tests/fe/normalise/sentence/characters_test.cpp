/*
 * Runs the stage that maps single characters through the "utfunixlit" dictionary. Each case feeds
 * a text with markers and compares the rewritten text, the markers at their new byte positions and
 * the growth recorded for later sentences. Characters are replaced, dropped or spelled out by name
 * depending on the tag in force, and phonetic input leaves placeholders in the text while its
 * phonemes move into a marker.
 */
#include "fe/normalise/characters/fe_unixlit.h"
#include "tests/fe/normalise/sentence/stage_fixture.h"

namespace kx::test {
namespace {

MarkerT At(u32 position, MarkerType type, MarkerArg arg = {}) {
  return {.type = type, .ref_pos = position, .cur_pos = position, .arg = arg};
}
MarkerT Phonetic(u32 position) {
  return At(position, MARKER_SET_TYPE_OF_INPUT, u32(UTOI_PHON_QZP));
}
MarkerT Written(u32 position) { return At(position, MARKER_SET_TYPE_OF_INPUT, u32(UTOI_ORTH)); }

struct Case {
  std::string input;
  std::vector<MarkerT> markers;
  std::string output;
  std::string output_markers;  // behind the first
};

class Characters : public StageFixture {
 protected:
  Characters() {
    // The keys are the character's UTF-8 bytes in hexadecimal, so é is c3a9. The fields hold the
    // replacement, the name used for spelling and the script. The shaded blocks around "and" turn
    // into blanks in ordinary text.
    language["utfunixlit"]
        .AddFields("c3a9", {"e", "e acute"})
        .AddFields("2e", {".", "dot"})
        .AddFields("26", {"░and░"})
        .AddFields("e4b8ad", {"中", "", "normal"})
        .AddFields("c3b1", {"ñ", "", "latin"})
        .AddFields("9", {" "})
        .AddFields("62", {"b", "bee"});
  }

  void Check(const std::vector<Case>& cases) {
    // A copy, because the sentence marker that spans the whole input is put in front of the case's
    // own.
    for (Case row : cases) {
      row.markers.insert(row.markers.begin(),
                         {.type = MARKER_SYNC, .cur_len = u32(row.input.size())});
      ASSERT_OK(harness.RunText(row.input, row.markers));
      EXPECT_EQ(harness.TakeText(), row.output + '\0') << row.input;
      const std::vector<MarkerT> written = harness.TakeMarkers();
      EXPECT_EQ(written.at(0).cur_len, row.output.size()) << row.input;
      // The difference is unsigned and wraps when the text shrinks. The cast brings back the
      // negative number.
      EXPECT_EQ(growth(), i32(row.output.size() - row.input.size())) << row.input;
      std::string described;
      for (const std::string& line : DescribeMarkers(std::span(written).subspan(1))) {
        // Left out because it would repeat in nearly each expectation. The same marker at another
        // position is still compared.
        if (line != "SET_LANG(normal)@0") described += (described.empty() ? "" : " ") + line;
      }
      EXPECT_EQ(described, row.output_markers) << row.input;
      EXPECT_EQ(harness.Step(), RESULTS_FULL);
      EXPECT_TRUE(harness.OutputEnded());
    }
  }
};

// The leading blank and the € without an entry vanish. A lone é is spelled, but not under a date
// tag. Spelling puts each name between marks and a blank at the tag's borders: 2 bytes for "a ", 1
// for b, 9 for the dot, 15 for "and" and 1 blank place the closing tag at 28.
TEST_F(Characters, AreReplacedDroppedOrSpelled) {
  Open(tts_kx_fe_unixlit_GetInterface);
  Check({
      {" é€ x&y z", {WordAt(1), WordAt(7), WordAt(11)}, "e x and y z", "WORD@0 WORD@2 WORD@10"},
      {"\tab\tc", {}, "ab c", ""},
      {"ab", {At(1, MARKER_INSERT_PAUSE, 9)}, "a b", "INSERT_PAUSE(9)@2"},
      {" é ", {}, "◄e acute◄ ", "SET_TN(spell)@0 SET_TN(normal)@14"},
      {"é", {At(0, MARKER_SET_TN, "date")}, "e", "SET_TN(date)@0"},
      {"ab.&c",
       {At(1, MARKER_SET_TN, "spell"), At(4, MARKER_SET_TN, "normal")},
       "a b◄dot◄◄░and░◄ c",
       "SET_TN(spell)@2 SET_TN(normal)@28"},
      {"1. b", {At(0, MARKER_SET_TN, "digits")}, "1b", "SET_TN(digits)@0"},
  });
}

TEST_F(Characters, ScriptsAndLanguagesAreKeptApart) {
  // With the first setting a change of script inside a word gets a blank and a language marker.
  // With the second, plain letters are looked up too when spelling: b becomes its name, and a,
  // which has no entry, disappears.
  language.Setting("uselatin", "1").Setting("lookupa2z", "1");
  Open(tts_kx_fe_unixlit_GetInterface);
  Check({
      {"ac中 中ñ 中",
       {WordAt(6), WordAt(12)},
       "ac 中 中 ñ 中",
       "SET_LANG(latin)@0 SET_LANG(normal)@3 WORD@7 SET_LANG(latin)@11 SET_LANG(normal)@14 "
       "WORD@14"},
      {"中1a", {}, "中1a", "SET_LANG(latin)@0"},
      {"1 2 3",
       {At(2, MARKER_SET_LANG, "ENG"), At(4, MARKER_SET_LANG, "NORMAL")},
       "1 2 3",
       "SET_LANG(eng)@2 SYNC@2 SET_LANG(normal)@4 SYNC@4"},
      {"ab", {At(0, MARKER_SET_TN, "spell")}, "◄bee◄", "SET_TN(spell)@0"},
  });
}

// The phonemes "ab#cd" are two words, so two placeholders stand in the text and the date tag
// inside them is dropped. Where the phonemes come in a marker, the text must keep their number of
// words: "a_b_c_d" has four, and "a&a" therefore becomes "a-and-a", which is still one.
TEST_F(Characters, PhoneticInputLeavesAPlaceholderForEachWord) {
  Open(tts_kx_fe_unixlit_GetInterface);
  Check({
      {"yab#cdx",
       {Phonetic(1), At(2, MARKER_SET_TN, "date"), Written(6), WordAt(6)},
       "y § § x",
       "SET_PHON(ab#cd)@2 SYNC@2 SET_TN(normal)@7 WORD@8"},
      {"ab#", {Phonetic(0)}, "§ ", "SET_PHON(ab#)@0"},
      {"\\TQ\\_a_#b", {Phonetic(0)}, "§ § ", "SET_PHON(\\TQ\\_a_#b)@0"},
      {"ab  ?",
       {Phonetic(0), Written(2), WordAt(4)},
       "§?",
       "SET_PHON(ab)@0 SET_TN(normal)@3 WORD@3"},
      {"ab x", {Phonetic(0), Phonetic(2)}, "§ x", "SET_PHON(ab)@0 SET_TN(normal)@2"},
      // A region opened where the last one closed, with the blank between them in its phonemes.
      {"ab  cd x",
       {Phonetic(0), Written(3), Phonetic(3), Written(6)},
       "§ § x",
       "SET_PHON(ab )@0 SET_TN(normal)@2 SET_PHON( cd)@3 SET_TN(normal)@5"},
      {"€ § a&a €",
       {At(0, MARKER_SET_PHON, "a_b_c_d"), At(14, MARKER_SET_TN, "normal")},
       "§ § a-and-a § ",
       "SET_PHON(a_b_c_d)@0 SET_TN(normal)@17"},
      {"é€", {At(0, MARKER_SET_PHON, "e\x14")}, "é€", "SET_PHON(e)@0"},
  });
}

TEST_F(Characters, LaterSentencesMoveByTheGrowthOfEarlierOnes) {
  Open(tts_kx_fe_unixlit_GetInterface);
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  // Earlier sentences shrank by 4 bytes, so this one moves from 10 to 6. Its word was 3 bytes in
  // and is now 2 in, as é became e, which gives 8.
  ASSERT_OK(rules->view().SetInsertedBytes(InsertedBytes::kFinished, u32(-4)));
  // The explicit length keeps the closing zero byte in the text. It counts in the 5 bytes of the
  // input but not in the 3 of the result.
  ASSERT_OK(harness.FeedText(std::string("é b\0", 5)));
  ASSERT_OK(harness.FeedMarkers({{.type = MARKER_SYNC, .cur_pos = 10, .cur_len = 5}, WordAt(13)}));
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(DescribeMarkers(harness.TakeMarkers()),
            (Lines{"SYNC@6+3", "SET_LANG(normal)@6", "WORD@8"}));

  // The byte ff cannot occur in UTF-8, and the sentence is refused.
  ASSERT_OK(harness.FeedText("a\xff"));
  EXPECT_EQ(Process(), 0x8bc02105);
}

}  // namespace
}  // namespace kx::test
