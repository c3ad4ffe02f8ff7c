/*
 * Tests the helpers that give words their pauses and turn pauses into phrase records. A test
 * writes a sentence into the database, runs a helper on it and reads the pauses of the real words
 * and the phrase records back. Pauses are either external, as those from markers, or internal, as
 * those computed at phrase boundaries, and much of what is expected turns on this difference.
 */
#include "fe/prosody/common/pauses.h"

#include <gmock/gmock.h>

#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_install.h"

namespace kx::prosody {
namespace {

using namespace test;
using testing::ElementsAre;

MarkerT Pause(u32 position, u32 length) {
  return {.type = MARKER_INSERT_PAUSE, .cur_pos = position, .arg = length};
}
WordSpec Region(const char* text, const char* type) {
  return {WORD_USER_TN, text, {{LD_W_TNTAG, type}}};
}
WordSpec Phrase(const char* text, u16 priority, const char* type = "P") {
  return {WORD_PHRASE, text, {{LD_W_TNTAG, type}, {LD_W_PRIORITY, priority}}};
}
WordSpec Paused(const char* text, u16 pause, const char* type = "") {
  return {text, {{LD_W_SILDUR, pause}, {LD_W_SILTYPE, type}}};
}

// The database is built from the installation, so the installation has to be declared first.
struct PausesTest : testing::Test {
  // The pause behind each real word; an external one is negative.
  std::vector<int> Pauses() const {
    std::vector<int> pauses;
    for (const Word word : RealWords(db.sentence())) {
      // The sign cannot mark a pause of 0, so an external 0 looks like an internal one in the
      // expected lists.
      pauses.push_back(word.Get(LD_W_SILDUR) * (HasExternalPause(word) ? -1 : 1));
    }
    return pauses;
  }
  std::vector<std::string> Phrases() const {
    // A field that a record lacks is left out of its line, which lets a test tell a missing SILDUR
    // from SILDUR=0.
    auto lines = DescribeWords(db.sentence(), {LD_W_TNTAG, LD_W_PRIORITY, LD_W_SILDUR});
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("PHRASE"); });
    return lines;
  }

  TestInstall install;
  TestLingdb db{install.rsrc()};
};

TEST_F(PausesTest, MarkerPausesAddUpAndBelongToTheWordBeforeThem) {
  // The words begin at 100, 104, 108, 114, 119 and 121. The pauses at 103 and 104 both fall
  // between "one" and "two" and add up to 120. The one at 111 is inside "three" and goes to "two".
  // The two at 121 make 120000, which is held at 65535, the largest value of 16 bits.
  const Sentence sentence =
      db.Write({.words = {{"one"}, {"two"}, {"three"}, {"four"}, {"a"}, {"b"}},
                .markers = {{.type = MARKER_SYNC, .cur_pos = 100},
                            Pause(100, 50),  // before the first word: lost
                            Pause(103, 100),
                            Pause(104, 20),
                            Pause(111, 7),  // inside "three"
                            Pause(112, 9),  // at its last byte
                            Pause(121, 60000),
                            Pause(121, 60000)}});
  ASSERT_OK(hlp_SetExternalSildurs(sentence, install.params()));
  EXPECT_THAT(Pauses(), ElementsAre(-120, -7, -9, 0, -65535, 0));
}

TEST_F(PausesTest, SpelledTextHasPausesAroundItAndBehindItsPunctuation) {
  SentenceSpec spec{
      .words = {{"say"}, Region("a b, c", "spell:strict"), {"a"}, {"b,"}, {"c"}, {"now"}}};
  const auto run = [&] {
    EXPECT_OK(hlp_SetExternalSildurs(db.Write(spec), install.params()));
    return Pauses();
  };
  // By default 200 stands before and behind the spelled text and 100 behind its punctuation. The
  // parameter set to 70 below replaces all three.
  EXPECT_THAT(run(), ElementsAre(-200, 0, -100, -200, 0));
  ASSERT_OK(install.params().ParamSetUInt("tnpausedurspell", 70));
  EXPECT_THAT(run(), ElementsAre(-70, 0, -70, -70, 0));
  // The value 33 set at "b," governs the pause behind "say" as well. Behind "c" the explicit pause
  // of 500 stands alone, with neither 33 nor 44 added to it.
  spec.markers = {{.type = MARKER_SET_SPELL_PAUSE, .cur_pos = 6, .arg = 33},
                  {.type = MARKER_SET_SPELL_PAUSE, .cur_pos = 11, .arg = 44},
                  Pause(11, 500)};
  EXPECT_THAT(run(), ElementsAre(-33, 0, -33, -500, 0));

  // The region itself is no longer one for spelling; the markers make the text spelled. Their
  // "date" at 5 does not undo this, and with the spell pauses gone the parameter's 70 applies
  // again.
  spec.words[1] = Region("a b, c", "phon");
  spec.markers = {{.type = MARKER_SET_TN, .cur_pos = 4, .arg = "spell"},
                  {.type = MARKER_SET_TN, .cur_pos = 5, .arg = "date"}};
  EXPECT_THAT(run(), ElementsAre(-70, 0, -70, -70, 0));
}

TEST_F(PausesTest, StrongBoundariesGetThePauseOfTheDomainBeforeThem) {
  ASSERT_OK(install.params().ParamSetUInt("tnpausedurdate", 310));
  // A phrase of priority 1 is a strong boundary, so the word before it gets a pause: 310 behind
  // the date, 200 behind plain text. The phrase "d" has priority 2 and leaves "c" at 0.
  const SentenceSpec spec{.words = {Phrase("a", 0),
                                    Region("a", "date"),
                                    {"a"},
                                    Phrase("b", 1),
                                    {"b"},
                                    Phrase("c", 1),
                                    {"c"},
                                    Phrase("d", 2),
                                    Paused("d", 40),
                                    Paused("e", 15, "external"),
                                    Phrase("f", 1),
                                    Paused("f", 90, "external")}};
  // With kKeep the 40 of "d" survives although no boundary follows; with kReplace it is cleared.
  // The external 15 outlasts both, but the 90 on the last word is dropped even though it is
  // external.
  ASSERT_OK(hlp_SetInternalSildurs(db.Write(spec), install.params(), ComputedPauses::kKeep));
  EXPECT_THAT(Pauses(), ElementsAre(310, 200, 0, 40, -15, 0));
  ASSERT_OK(hlp_SetInternalSildurs(db.Write(spec), install.params(), ComputedPauses::kReplace));
  EXPECT_THAT(Pauses(), ElementsAre(310, 200, 0, 0, -15, 0));
  EXPECT_THAT(Phrases(), ElementsAre("PHRASE[a] TNTAG=P PRIORITY=0 SILDUR=0",
                                     "PHRASE[b] TNTAG=P PRIORITY=1 SILDUR=310",
                                     "PHRASE[c] TNTAG=P PRIORITY=1 SILDUR=200",
                                     "PHRASE[d] TNTAG=P PRIORITY=2 SILDUR=0",
                                     "PHRASE[f] TNTAG=P PRIORITY=1 SILDUR=15"));
  // Works on the sentence as the second run left it, and turns the sign of the pauses that are not
  // 0.
  ASSERT_OK(hlp_MarkSildursExternal(db.sentence()));
  EXPECT_THAT(Pauses(), ElementsAre(-310, -200, 0, 0, -15, 0));
}

TEST_F(PausesTest, PausesBecomePhrases) {
  // The limit is 30: the 29 behind "b" is cleared and leaves a weak boundary of priority 2, while
  // 30 makes a strong one. The external 5 makes a strong one too, however short. A phrase's SILDUR
  // is the pause before it, with 200 for the first.
  ASSERT_OK(hlp_InsertWordPhraseBoundaries(
      db.Write({.words = {Paused("a", 0), Paused("b", 29), Paused("c", 30),
                          Paused("d", 5, "external"), Paused("e.", 20)}})));
  EXPECT_THAT(Pauses(), ElementsAre(0, 0, 30, -5, 20));
  EXPECT_THAT(Phrases(), ElementsAre("PHRASE[a b] TNTAG=P PRIORITY=0 SILDUR=200",
                                     "PHRASE[c] TNTAG=P PRIORITY=2 SILDUR=0",
                                     "PHRASE[d] TNTAG=P PRIORITY=1 SILDUR=30",
                                     "PHRASE[e.] TNTAG=T PRIORITY=1 SILDUR=5"));

  ASSERT_OK(hlp_InsertWordPhraseBoundaries(db.Write(
      {.words = {
           {"a", {{LD_W_SILDUR, 90}, {LD_W_PHON, "a*?"}}}, Phrase("b", 2), Paused("b", 0)}})));
  // The phrase that was already there keeps its priority and gets no SILDUR despite the 90 before
  // it, but its type changes from P to Y.
  EXPECT_THAT(Phrases(), ElementsAre("PHRASE[a] TNTAG=P PRIORITY=0 SILDUR=200",
                                     "PHRASE[b] TNTAG=Y PRIORITY=2"));

  // The word here has no LD_W_SILDUR field; the second sentence has a word that ends before it
  // begins.
  EXPECT_EQ(hlp_InsertWordPhraseBoundaries(db.Write({.words = {{"a"}}})), 0x89203e0e);
  EXPECT_EQ(hlp_InsertWordPhraseBoundaries(db.Write({.text = "ab", .words = {{WORD_DCT, 2, 1}}})),
            0x8a003eb1);
}

TEST_F(PausesTest, APauseMarkerSplitsAPhraseOrStrengthensItsBoundary) {
  // The pause at 0 has no word before it and is lost. The one at 2 meets an existing boundary and
  // raises its priority from 2 to 1. The one at 6 splits the phrase: the front part becomes P, and
  // the type Y stays with the part that ends the sentence.
  ASSERT_OK(SplitPhrasesAtPauseMarkers(
      db.Write({.words = {Phrase("a", 0), {"a"}, Phrase("b c d", 2, "Y"), {"b"}, {"c"}, {"d"}},
                .markers = {Pause(0, 10), Pause(2, 20), Pause(6, 30)}})));
  EXPECT_THAT(Pauses(), ElementsAre(-20, 0, -30, 0));
  EXPECT_THAT(Phrases(), ElementsAre("PHRASE[a] TNTAG=P PRIORITY=0",
                                     "PHRASE[b c ] TNTAG=P PRIORITY=1 SILDUR=20",
                                     "PHRASE[d] TNTAG=Y PRIORITY=1 SILDUR=30"));
}

}  // namespace
}  // namespace kx::prosody
