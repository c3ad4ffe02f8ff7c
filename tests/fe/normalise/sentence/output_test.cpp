/*
 * Runs the last rewriting of a sentence's text by the "normout" grammar and checks that word
 * records and markers keep pointing at their words. The rules may change, split, empty or join
 * words. For the grammar the stage lays text, tags and token borders out in parallel layers, and
 * afterwards it carries the changes back into the records. Each test opens the stage with the same
 * grammar, after any settings have been made.
 */
#include "fe/normalise/output/fe_normout.h"
#include "tests/fe/normalise/sentence/stage_fixture.h"

namespace kx::test {
namespace {

// The rules are picked for their side effects: "2a" splits a word, "um " and " er" empty one, and
// the blank between n and t joins two. The rules for "bad" and "?" break the pairing of the
// annotation signs on purpose.
constexpr std::string_view kGrammar = R"(
  layers 5
  module normout
    "colour" -> "hue"
    "2a" -> "2 a"
    "um " -> ""
    " er" -> ""
    "▲sg" -> "▲dual"
    "▼" -> "" / "bad" _
    "?" -> "▲x▼"
    " " -> <3: "▬"> / "n" _ "t"
)";

class Output : public StageFixture {
 protected:
  void OpenStage() { Open(tts_kx_fe_normout_GetInterface, kGrammar); }

  // A record, transcribed as it is written, and a marker for each word.
  static SentenceSpec Words(const std::string& text) {
    SentenceSpec spec{.text = text};
    for (const std::string_view word : Tokens(text, " _")) {
      spec.words.push_back({std::string(word), {{LD_W_PHON, std::string(word)}}});
      // The views point into the text itself, so subtracting the two addresses yields the word's
      // byte position.
      spec.markers.push_back(WordAt(u32(word.data() - text.data())));
    }
    return spec;
  }

  // The text with brackets around the records and "^" at the markers.
  std::string Outline() const {
    std::map<size_t, std::string> marks;
    for (const Word word : sentence().SpokenWords()) {
      marks[word.From()] += "[";
      marks[word.To()] += "]";
    }
    // Skips the sentence marker. At a shared position the carets come behind the brackets, because
    // these were collected first.
    for (const MarkerT& marker : sentence().Markers().subspan(1)) marks[marker.cur_pos] += "^";
    std::string text(sentence().Text());
    // Inserts from the back, so that the positions still to come are not shifted.
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark)
      text.insert(mark->first, mark->second);
    return text;
  }
};

TEST_F(Output, RecordsAndMarkersFollowTheirWords) {
  OpenStage();
  // "12 a" stays one record despite its new blank. A word that is deleted keeps an empty record,
  // and its marker goes to the word behind it or, when there is none, to the end of the text.
  const std::pair<std::string, std::string> kCases[] = {
      {"a~b ~ é_d", "[^a~b] [^~] [^é]_[^d]"},
      {"é colour is", "[^é] [^hue] [^is]"},
      {"go 12a b colour c", "[^go] [^12 a] [^b] [^hue] [^c]"},
      {"a um u b", "[^a] [][^^u] [^b]"},
      {"a b er", "[^a] [^b][]^"},
      {"in to x", "[^in-^to] [^x]"},
      {"on tin tan colour x", "[^on-^tin-^tan] [^hue] [^x]"},
      {"12a in to", "[^12 a] [^in-^to]"},
  };
  for (const auto& [text, outline] : kCases) {
    const i32 growth_before = growth();
    ASSERT_OK(Process(Words(text)));
    EXPECT_EQ(Outline(), outline);
    EXPECT_EQ(sentence().Markers()[0].cur_len, sentence().Text().size());
    EXPECT_EQ(growth() - growth_before, i32(sentence().Text().size() - text.size()));
  }

  // Two records cover the b, and the outline shows it once.
  ASSERT_OK(
      Process({.text = "ab - colour", .words = {{"a"}, {"b"}, {WORD_DCT, 1, 2}, {"colour"}}}));
  EXPECT_EQ(Outline(), "[a][b] - [hue]");
}

TEST_F(Output, JoinsWordsUnlessSomethingLiesBetweenThem) {
  OpenStage();
  SentenceSpec spec = Words("in to");
  // The joined record links both transcriptions with a hyphen and takes the silence of its second
  // word.
  spec.words[1].fields = {{LD_W_PHON, "*tu"}, {LD_W_SILDUR, 30}};
  ASSERT_OK(Process(spec));
  EXPECT_EQ(DescribeWords(sentence(), {LD_W_PHON, LD_W_SILDUR}),
            Lines{"DCT[in_to] PHON=in-*tu SILDUR=30"});

  // A pause, an NLU marker or a bookmark strictly inside the five bytes keeps the words apart,
  // even in the middle of one. At 0 or 5 a pause lies outside, and a change of rate does not
  // separate.
  const struct {
    MarkerType type;
    u32 position;
    size_t words;
  } kCases[] = {{MARKER_INSERT_PAUSE, 3, 2},    {MARKER_NLU, 4, 2},
                {MARKER_INSERT_BOOKMARK, 1, 2}, {MARKER_INSERT_PAUSE, 0, 1},
                {MARKER_INSERT_PAUSE, 5, 1},    {MARKER_SET_RATE_100, 3, 1}};
  for (const auto& [type, position, words] : kCases) {
    spec.markers = {{.type = type, .cur_pos = position}};
    ASSERT_OK(Process(spec));
    EXPECT_EQ(sentence().SpokenWords().Count(), words) << type << " at " << position;
  }

  // The rate marker of the last case is still in place and would allow the join, so it is the
  // prompt record that prevents it.
  spec.words.insert(spec.words.begin() + 1, {WORD_USER_TN, "to", {{LD_W_TNTAG, "prompt"}}});
  ASSERT_OK(Process(spec));
  EXPECT_EQ(sentence().Text(), "in to");

  std::string lead;
  // After 254 words, "in" and "tin" are numbers 255 and 256 and still join. "to" is number 257 and
  // stays apart.
  for (int word = 0; word < 254; ++word) lead += "a ";
  ASSERT_OK(Process(Words(lead + "in tin to")));
  EXPECT_EQ(sentence().Text(), lead + "in-tin to");
}

TEST_F(Output, TheRulesSeeTagsAndTokensAndMayChangeTheTags) {
  language.Setting("usetntag", "1")
      .Setting("mosynt_usemosynt", "yes")
      .Setting("backtrans_NOUN", "n");
  OpenStage();
  ASSERT_OK(Process({.text = "one, € a b",
                     .words = {{"one,", {{LD_W_POS, "CARD"}, {LD_W_CGN, "m"}}},
                               {WORD_INT_TN, 0, 8, {{LD_W_TNTAG, "_C_"}}},
                               {WORD_CASEGENDER, 3, 3, {{LD_W_TNTAG, "sg_m"}}},
                               {"€", {{LD_W_POS, "NOUN(x)"}}},
                               {WORD_INT_TN, 9, 10, {{LD_W_TNTAG, "_D_"}}},
                               {"a"},
                               {"b"}}}));
  // The fifth layer opens a record with X and its letter and closes it with Y. Around "a" this
  // takes the four letters XDYD, so the text is padded with three fillers. The n under € comes
  // from the setting for NOUN.
  for (const char* line :
       {"L1: one▲sg_m▼, € a~~~ b", "L2: CCC      C n  ~~~  ", "L3: mmm      m    ~~~  ",
        "L4: one~~~~~~, € a~~~ b", "L5: XC~~~~~~~~YC XDYD  "}) {
    EXPECT_TRUE(harness.log.HasLine(line)) << line;
  }
  EXPECT_EQ(sentence().Text(), "one, € a b");
  // The rule changed "sg" to "dual" between the signs. That lands in the record's tag and leaves
  // the text untouched.
  EXPECT_EQ(DescribeWords(sentence(), {LD_W_TNTAG})[2], "CASEGENDER[] TNTAG=dual_m");

  // The first text gains an annotation that no record stands for, the second loses a closing sign.
  // Neither can be carried back into the records.
  EXPECT_EQ(Process(Words("what?")), 0x8b802007);
  EXPECT_EQ(Process({.words = {{"a"}, {WORD_CASEGENDER, 1, 1, {{LD_W_TNTAG, "bad"}}}}}),
            0x8b802007);
  EXPECT_EQ(harness.log.FindEvent(43001)->Value("message"), "Wrong normout depes grammar");
}

TEST_F(Output, SurvivesEachRefusedAllocation) {
  language.Setting("usetntag", "1");
  OpenStage();
  // The sentence splits a word, joins two and replaces one, so a refused allocation can strike in
  // each of these edits.
  ProcessWithEachAllocationRefused(tts_kx_fe_normout_GetInterface, Words("12a in to colour"),
                                   [&] { EXPECT_EQ(Outline(), "[^12 a] [^in-^to] [^hue]"); });
}

}  // namespace
}  // namespace kx::test
