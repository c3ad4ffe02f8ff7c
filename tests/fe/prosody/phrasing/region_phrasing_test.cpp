/*
 * Runs sentences through the phrasing stage with a small grammar and compares the phrase records
 * and pauses that come out. A region record stands before its words and hands their text to the
 * grammar; its type chooses the module, and the module's marks become pauses on words and new
 * phrase records. Pauses and types given by markers take precedence over that. The last cases
 * cover errors, refused memory and the part-of-speech map, which is called without the stage.
 */
#include "fe/prosody/phrasing/nlu_pos_map.h"
#include "tests/fe/prosody/phrasing/phrasing_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

// "#" marks a boundary. With 300 the word and the new phrase get that pause; with 1 the phrase
// gets priority 2 and no pause; a bare one has no effect until tnpausedurnormal supplies a length.
// In the date module the mark stands before "m", so its 80 falls on the word in front.
constexpr char kGrammar[] = R"(
  layers words tags question
  module phrasing
    "," -> ",#[300]"
    ";" -> ";#"
    ":" -> ":#[1]"
    "why" -> <question: "W" ~>
  module phrasing_date
    "m" -> "#[80]m" / ^ _
    "y" -> "y#[50]"
)";

WordSpec Region(const char* text, const char* type = "normal") {
  return {WORD_USER_TN, text, {{LD_W_TNTAG, type}}};
}

TEST_F(PhrasingTest, BoundariesOfTheGrammarGivePausesAndPhrases) {
  Open(kGrammar);
  EXPECT_EQ(harness.params().UIntOr("prmigactive", 0), 1u);
  const SentenceSpec spec{
      .words = {Region("Well, so; this: ok."), {"Well,"}, {"so;"}, {"this:"}, {"ok."}}};
  EXPECT_EQ(Phrase(spec), "(P 0 200) Well,/300 (P 1 300) so; this: (T 2 0) ok.");
  // This length replaces the grammar's own: the comma's 300 and the colon's 1 both become 40, and
  // the bare mark behind "so;" now counts too.
  ASSERT_OK(harness.params().ParamSetUInt("tnpausedurnormal", 40));
  EXPECT_EQ(Phrase(spec), "(P 0 200) Well,/40 (P 1 40) so;/40 (P 1 40) this:/40 (T 1 40) ok.");
  // Without a region record the grammar does not run, so the comma brings no boundary.
  EXPECT_EQ(Phrase({.words = {{"No,"}, {"region."}}}), "(T 0 200) No, region.");
  EXPECT_EQ(Phrase({}), "");
}

TEST_F(PhrasingTest, PausesOfTheInputAddUpAndOutlastTheGrammar) {
  Open(kGrammar);
  // Bytes 2 and 3 both lie between "a," and "b,", so 10 and 5 add up to 15 and replace the comma's
  // 300. The external 9 on "b," also wins over 300. Byte 8 is where "d" starts, behind the region,
  // and its 700 goes to "c".
  EXPECT_EQ(Phrase({.words = {Region("a, b, c"),
                              {"a,"},
                              {"b,", {{LD_W_SILDUR, 9}, {LD_W_SILTYPE, "external"}}},
                              {"c"},
                              {"d"}},
                    .markers = {{.type = MARKER_INSERT_PAUSE, .cur_pos = 2, .arg = 10},
                                {.type = MARKER_INSERT_PAUSE, .cur_pos = 3, .arg = 5},
                                {.type = MARKER_INSERT_PAUSE, .cur_pos = 8, .arg = 700}}}),
            "(P 0 200) a,/15 (P 1 15) b,/9 (P 1 9) c/700 (T 1 700) d");
  EXPECT_EQ(Phrase({.words = {Region("a, b", "spell"), {"a,"}, {"b"}},
                    .markers = {{.type = MARKER_SET_SPELL_PAUSE, .arg = 66}}}),
            "(P 0 200) a,/66 (T 1 66) b");
}

TEST_F(PhrasingTest, AQuestionRisesUnlessTheGrammarSaysThatItFalls) {
  Open(kGrammar);
  EXPECT_EQ(Phrase({.words = {Region("Is it?"), {"Is"}, {"it?"}}}), "(Y 0 200) Is it?");
  // The "W" on the question layer turns Y into T and the question mark into a full stop. The next
  // two cases keep the rise: there the mark is a word of its own, or another word precedes the
  // region.
  EXPECT_EQ(Phrase({.words = {Region("Why not?"), {"Why"}, {"not?"}}}), "(T 0 200) Why not.");
  EXPECT_EQ(Phrase({.words = {Region("Why ?"), {"Why"}, {"?"}}}), "(Y 0 200) Why ?");
  EXPECT_EQ(Phrase({.words = {{"And"}, Region("why?"), {"why?"}}}), "(Y 0 200) And why?");
}

TEST_F(PhrasingTest, ARegionRunsTheModuleOfItsType) {
  Open(kGrammar);
  SentenceSpec spec{.words = {{"in"}, Region("may six, too", "date"), {"may"}, {"six,"}, {"too"}}};
  const char* as_date = "(P 0 200) in/80 (P 1 80) may/50 (T 1 50) six, too";
  EXPECT_EQ(Phrase(spec), as_date);
  // No module is named for "phon", so the plain one runs and the comma counts again. The marker at
  // byte 3, the start of "may", then makes the region a date despite its own type.
  spec.words[1] = Region("may six, too", "phon");
  EXPECT_EQ(Phrase(spec), "(P 0 200) in may six,/300 (T 1 300) too");
  spec.markers = {{.type = MARKER_SET_TN, .cur_pos = 3, .arg = "date"}};
  EXPECT_EQ(Phrase(spec), as_date);
}

TEST_F(PhrasingTest, RegionsOfOneClassShareAlignedLayers) {
  language.Setting("phrasing_time", "normal").Setting("phrasing_a", "x").Setting("phrasing_b", "x");
  Open(kGrammar);
  harness.log.SetLevel(kLogDetail);
  Phrase({.text = "É_I go_now on",
          .words = {Region("É"),
                    {"É", {{LD_W_POS, "N"}}},
                    Region("I", "time"),
                    {"I", {{LD_W_POS, "PRO"}}},
                    Region("go", "a"),
                    {"go", {{LD_W_POS, "V"}}},
                    Region("now", "b"),
                    {"now", {{LD_W_POS, "A"}}},
                    Region("on", "c"),
                    {"on"}}});
  std::vector<std::string> layers;
  for (const std::string& line : harness.log.lines) {
    // Skipping the nine characters of "phrasing " leaves the layer's name at the front.
    if (const size_t at = line.find("phrasing L"); at != line.npos)
      layers.push_back(line.substr(at + 9));
  }
  // Both layers of a pair have the same length: "PRO" starts under "i", which is padded to three
  // characters, and "A" is padded under "now". The settings put "normal" and "time" in one class
  // and "a" and "b" in another, while "c" has none and stays alone.
  EXPECT_THAT(layers, ElementsAre("L1: é_i~~", "L2: N PRO", "L1: go_now", "L2: V~ A~~", "L1: on",
                                  "L2: ~~"));
}

TEST_F(PhrasingTest, OnlyAMissingModuleIsNoFailure) {
  Open();
  const SentenceSpec spec{.words = {Region("a, b", "time"), {"a,"}, {"b"}}};
  EXPECT_EQ(Phrase(spec), "(T 0 200) a, b");

  // The rule calls its own module, and the error keeps the id of the module that raised it.
  rules->Reload("layers 3\nmodule phrasing\n \"a\" -> call phrasing\n");
  WriteSentence(harness.sentence(), spec);
  EXPECT_EQ(Process().module_id(), kFeDepesModule.id);
  // The record ends at byte 1, before its start at byte 2.
  WriteSentence(harness.sentence(), {.text = "ab", .words = {{WORD_DCT, 2, 1}}});
  EXPECT_EQ(Process(), 0x8a003eb1);
}

TEST_F(PhrasingTest, RefusedMemoryIsReportedAndLeaksNothing) {
  language.Setting("nluposmap", "yes").Setting("nluposmapcounter", "1");
  language["fecfg"].AddFields("nluposmap0", {"NN|NNS", "N"});
  Open(kGrammar);
  harness.heap.FailEachAllocation(
      [&] { return harness.stage().Call(&ComponentInterface::ObjReopen); });
  WriteSentence(harness.sentence(), {.words = {Region("a, b"), {"a,"}, {"b"}}});
  harness.heap.FailEachAllocation([&] { return Process(); });
  EXPECT_TRUE(harness.log.HasEvent(37000));
}

TEST_F(PhrasingTest, AnnotatedPartsOfSpeechAreMapped) {
  const std::string long_tag(200, 'L');
  language.Setting("nluposmap", "YES").Setting("nluposmapcounter", "5");
  language["fecfg"]
      .Add("nluposmap0", "JJ")
      .Add("nluposmap1", "NN|NNS\tn")
      .Add("nluposmap3", long_tag);
  // Entries 2 and 4 are absent although the counter says 5, which must not stop the loading.
  Open();
  prosody::NluPosMap map(harness.heap, Log(harness.rsrc(), kLingdbModule));
  ASSERT_OK(map.Load(dictionaries->view()));
  const auto word = [](const char* pos, const std::string& nlu) {
    return WordSpec("w", {{LD_W_POS, pos}, {LD_W_NLU, nlu}});
  };
  WriteSentence(harness.sentence(), {.words = {word("xx", "PHR:O;POS:NNS"),
                                               word("xx", "POS:" + long_tag),
                                               word("xx", "POS:JJ"),
                                               word("xy", ""),
                                               word("v", "POS:NN"),
                                               {"w", {{LD_W_POS, "xx"}}}}});
  ASSERT_OK(map.hlp_setNLUPOSMappings(harness.sentence()));
  // "JJ" has no target and yields its own first letter. The single "v" stays although NN maps to
  // "n"; an empty annotation cuts "xy" to "x", and a word without the field keeps "xx".
  EXPECT_THAT(DescribeWords(harness.sentence(), {LD_W_POS}),
              ElementsAre("DCT[w] POS=n", "DCT[w] POS=n", "DCT[w] POS=J", "DCT[w] POS=x",
                          "DCT[w] POS=v", "DCT[w] POS=xx"));
}

}  // namespace
}  // namespace kx::test
