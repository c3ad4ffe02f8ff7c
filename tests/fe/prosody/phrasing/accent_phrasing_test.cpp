// The phrasing stage with the analyser's rule-based accent phrasing.
#include "datakit/mosynt/accent_rules_writer.h"
#include "datakit/mosynt/lexicon_writer.h"
#include "tests/fe/prosody/phrasing/phrasing_fixture.h"
#include "tests/support/mosynt/noun_phrase_rules.h"

namespace kx::test {
namespace {

namespace acc = datakit::accent;
using testing::ElementsAre;

// The analyser's rule on NP, which puts a boundary behind it.
struct AccentPhrasingTest : PhrasingTest {
  AccentPhrasingTest() {
    symbols.Constituent("S");
    for (char letter = 'a'; letter <= 'z'; ++letter) symbols.Phone({letter});
    const acc::AccentRules rules = NounPhraseRules(symbols);
    for (const datakit::AnalyserFile& file : symbols.Write()) Install(file);
    Install(acc::WriteAccentRules(rules));
    language.Setting("mosynt_usemosynt", "yes");
  }

  void Install(const datakit::AnalyserFile& file) {
    harness.AddData(file.BrokerString("enu"), file.bytes);
  }

  // The tree's terminals end a byte behind their words.
  SentenceSpec Sentence(const std::string& last) {
    const std::string end = std::to_string(8 + last.size() + 1);
    return {.words = {{"the", {{LD_W_PHON, "ta"}}},
                      {"cat", {{LD_W_PHON, "kat"}}},
                      {last, {{LD_W_PHON, "sat"}}}},
            .fields = {{LD_SE_SYNTAX, "S()[NP()[DET()<0,4>,N()<4,8>],V()<8," + end + ">]"}}};
  }

  std::vector<std::string> Prominences() {
    std::vector<std::string> prominences;
    for (const Word word : harness.sentence().Words()) {
      if (word.IsSpoken()) prominences.push_back(std::string(word.Text(LD_W_PRM)));
    }
    return prominences;
  }

  datakit::SymbolTables symbols;
};

// As the analyser's own test works it out: a boundary behind "cat", the accents on "cat" and
// "sat". The sentence's last word is followed by a full stop, or by the mark that it ends with. A
// strong boundary gets the pause of its domain.
TEST_F(AccentPhrasingTest, PhrasesBoundariesAndProminencesOfTheAnalyser) {
  Open();
  EXPECT_EQ(Phrase(Sentence("sat")), "(P 0 0) the cat/200 (T 1 200) sat");
  EXPECT_THAT(Prominences(), ElementsAre("0", "2", "2"));
  EXPECT_EQ(Phrase(Sentence("sat?")), "(P 0 0) the cat/200 (Y 1 200) sat?");
}

// The analyser takes the pause for a comma, which makes a phrase of the article alone; the default
// emphasis then accents it.
TEST_F(AccentPhrasingTest, APauseOfTheInputIsACommaToTheAnalyser) {
  Open();
  SentenceSpec spec = Sentence("sat");
  spec.markers = {{.type = MARKER_INSERT_PAUSE, .cur_pos = 4, .arg = 300}};
  const std::string phrased = Phrase(spec);
  EXPECT_THAT(phrased, testing::StartsWith("(P 0 0) the/300 (P 1 300) cat"));
  EXPECT_THAT(Prominences(), ElementsAre("2", "2", "2"));
}

// One letter is a sentence too: the noun alone is one phrase, accented like "cat" above.
TEST_F(AccentPhrasingTest, ASentenceOfOneLetterIsPhrased) {
  Open();
  const SentenceSpec spec{.words = {{"a", {{LD_W_PHON, "a"}}}},
                          .fields = {{LD_SE_SYNTAX, "S()[NP()[N()<0,2>]]"}}};
  EXPECT_EQ(Phrase(spec), "(T 0 0) a");
  EXPECT_THAT(Prominences(), ElementsAre("2"));
}

TEST_F(AccentPhrasingTest, CompoundsBarTheAnalyser) {
  language.Setting("usecompound", "yes");
  Open();
  Phrase(Sentence("sat"));
  EXPECT_THAT(Prominences(), ElementsAre("", "", ""));
}

}  // namespace
}  // namespace kx::test
