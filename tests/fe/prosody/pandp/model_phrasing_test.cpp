// Phrasing by decision trees and by the CRF model, through the stage.
#include "datakit/classifiers/crf_writer.h"
#include "datakit/classifiers/igtree_writer.h"
#include "tests/fe/prosody/pandp/pandp_fixture.h"

namespace kx::test {
namespace {

using datakit::ArchiveFile;
using datakit::IgTree;

// Answers `yes` behind a word of one part of speech.
IgTree TreeFor(const char* pos, const char* yes, const char* no) {
  // The node's own class, `no`, answers for the parts of speech that have no branch.
  return {{"pos_current", "class"}, {no, {{pos, {yes}}}}};
}

struct ModelPhrasingTest : PandPTest {
  ModelPhrasingTest() { file = EnglishRules(); }

  // The voice brings its own slash: "ann/" gives "igtree/bnd/enu/ann/std/" and the name.
  static ArchiveFile Model(const char* name, const IgTree& tree, const char* voice = "") {
    return {std::string("igtree/bnd/enu/") + voice + "std/" + name, datakit::WriteIgTree(tree)};
  }
  // The pattern takes column 2 of the current row, which holds the part of speech here: n gives E,
  // which ends a phrase, and v gives B.
  static ArchiveFile CrfModel() {
    datakit::Crf model{.labels = {"B", "E"}, .patterns = {"u:%x[0,2]"}};
    model.AddUnigram("u:n", "E", 1);
    model.AddUnigram("u:v", "B", 1);
    return {"crfphrase_mnc_cfg4", datakit::WriteCrf(model)};
  }
  void Install(const std::vector<ArchiveFile>& models, const char* archive = "clc/enu/std") {
    harness.AddData(archive, datakit::WriteArchive(models));
  }
};

TEST_F(ModelPhrasingTest, OneModelDecidesUnlessTheInputDoes) {
  // Class 1 is a strong boundary, written as priority 1 with a pause of 200, and class 2 a weak
  // one with priority 2 and no pause. Behind "c," the tree answers ".", so there is no boundary
  // despite the comma.
  Install({Model("igtree1p", {{"pos_current", "class"}, {".", {{"S", {"1"}}, {"W", {"2"}}}}})});
  OpenWithRules();
  EXPECT_EQ(Phrase(Tagged("a/S b/W c,/NN d/S")), "(P 0 0) a/200 (P 1 200) b (T 2 0) c, d");
  EXPECT_EQ(Prominences(), "0 0 0 0");
  // BND:S and BND:W set a boundary against the model, BND:N removes the one it wants behind "a",
  // and so does BND:? behind "d".
  EXPECT_EQ(Phrase(Tagged("a/S//BND:N b/W//BND:S c/X//BND:W d/S//BND:? e/X")),
            "(P 0 0) a b/200 (P 1 200) c (T 2 0) d e");
  // Inside a token the weights decide: 10 * (4 + 2 + 3) / 3 is just enough.
  EXPECT_EQ(Phrase(Tagged("<date May/X 5th/X a.b/X >")), "(P 0 0) May 5th (T 2 0) a.b");
  EXPECT_EQ(Phrase(Tagged("<date May/X 5th/X a/X >")), "(T 0 0) May 5th a");
}

// A classification that fails sends the sentence to the next method, though later ones succeed.
TEST_F(ModelPhrasingTest, EveryRefusedAllocationIsReported) {
  Install({Model("igtree1p", TreeFor("S", "1", "."))});
  OpenWithRules();
  const SentenceSpec spec = Tagged("a/S b/W c/X d/S");
  for (size_t n = 1;; ++n) {
    ASSERT_OK(Restart());  // with buffers that have yet to grow
    WriteSentence(harness.sentence(), spec);
    // Armed after the sentence is written, so that just the allocations of the stage are counted.
    harness.heap.FailAllocation(n);
    ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
    const ErrorCode processed = harness.Process(result);
    if (!harness.heap.has_failed()) break;
    // A refusal has to show in one of two ways: as an error, or as the fallback to the other
    // method. A quiet success would hide a lost classification.
    EXPECT_TRUE(FellBack() || processed.Is(Reason::kOutOfMemory)) << "allocation " << n;
  }
  // The last round had no refusal, so here the model itself must have decided.
  EXPECT_FALSE(FellBack());
}

TEST_F(ModelPhrasingTest, TwoModelsDecideInTurnAndTheVoicesGoFirst) {
  // One tree of the pair decides on strong boundaries and the other on weak ones. The third model
  // would put a strong boundary behind "b/X"; none appears, so it is not asked while the pair is
  // there.
  Install({Model("igtree2ps", TreeFor("S", "+", "-")), Model("igtree2pw", TreeFor("X", "-", "+")),
           Model("igtree1p", TreeFor("X", "1", "."))});
  Install({Model("igtree2ps", TreeFor("V", "+", "-"), "ann/")}, "clc/enu/ann/std");
  OpenWithRules();
  const SentenceSpec spec = Tagged("a/S b/X c/V d/X");
  // The voice's tree makes the boundary behind "c/V" strong. Behind "a/S" it says no, and the weak
  // tree then says yes.
  EXPECT_EQ(Phrase(spec), "(P 0 0) a (P 2 0) b c/200 (T 1 200) d");
  EXPECT_EQ(Phrase(Tagged("a/V//BND:W b/X//BND:S c/S//BND:N d/X")),
            "(P 0 0) a (P 2 0) b/200 (T 1 200) c d");
  // With this setting the strong tree of the language decides instead: S becomes strong, and V is
  // left to the weak tree. The restart is needed for the setting to take effect.
  Set("compatstrongbnd", "yes");
  ASSERT_OK(Restart());
  EXPECT_EQ(Phrase(spec), "(P 0 0) a/200 (P 1 200) b c (T 2 0) d");
}

TEST_F(ModelPhrasingTest, AnUnknownFeatureFailsTheOpenButADamagedModelDoesNot) {
  // Three bytes are no tree, yet the open succeeds and the rules place the boundary behind the
  // comma.
  Install({{"igtree/bnd/enu/std/igtree2ps", {1, 2, 3}}});
  OpenWithRules();
  EXPECT_EQ(Phrase(Tagged("a,/X b/X")), "(P 0 0) a,/200 (T 1 200) b");
  // This tree is well formed but asks for a feature that the stage does not know. The new "fecfg"
  // selects it by archive and path.
  Install({{"igtree/bnd/enu/new/igtree1p",
            datakit::WriteIgTree({{"colour", "class"}, {".", {{"red", {"1"}}}}})}},
          "clc/enu/new");
  Set("fecfg", "new");
  EXPECT_EQ(Restart(), 0x8a002019);
  EXPECT_TRUE(harness.log.HasEvent(37001));
}

TEST_F(ModelPhrasingTest, FeaturesDescribeTheBoundary) {
  // The feature values are read from the log, so the detailed level has to be set before the stage
  // runs.
  harness.log.SetLevel(kLogDetail);
  Install({Model(
      "igtree1p",
      {.feature_names = {"pos_prev", "pos_current", "pos_next", "syn_boundary_current",
                         "syn_boundary_next", "orth_uni200", "orth_uni200_next", "punct_current",
                         "trailpunct", "phr1_dist", "phr1_dist3", "phr1_dist3_fwd", "phr2_dist",
                         "bnd1_dist_min_passed", "doc_class", "doc_punc", "class"},
       .root = {".", {{"none", {"."}}}},
       .parameters = {{"orth_top200", "a hello"}, {"bnd1_dist_min", "2"}}})});
  OpenWithRules();
  Phrase(
      Tagged("Hello/UH/O/BND:S;S_CLASS:news (e.g.),/FW/B-NP/S_PUNC:( A/DT/I-NP/E_PUNC:);BND:W "
             "<date May/X/B-T one/X/I-T > is/VB/B-VP so/RB/O"));
  // A line lists the values for one boundary in the order of feature_names. The date counts as one
  // unit, so 7 words make 6 units and 5 boundaries. Its name stands in for the part of speech,
  // while the chunk tags come from its nearest word: B-T seen from before, I-T seen from behind.
  for (const char* line : {"% UH FW O B-NP hello ? _ _ 1 1 3 1 - news S_PUNC:(",
                           "UH FW DT B-NP B-NP ? ? (_._.), _, 1 1 3 2 - % I_PUNC:(",
                           "FW DT _date_ B-NP B-T ? _date_ _ _ 2 2 3 2 - % E_PUNC:)",
                           "DT _date_ VB I-T B-VP _date_ ? _ _ 2 3 2 1 + % %",
                           "_date_ VB RB B-VP O ? ? _ _ 2 3 1 2 + % %"}) {
    EXPECT_TRUE(harness.log.HasLine(line)) << line;
  }
}

TEST_F(ModelPhrasingTest, TheCrfModelPhrasesAndSplitsWords) {
  Install({CrfModel()});
  language.Setting("statbnd_include", "crf");
  Open();
  EXPECT_EQ(Phrase(Tagged("我们/n 喜欢/v 茶,/n 很/v 好/v")),
            "(P 0 0) 我们 (P 2 0) 喜欢 茶,/300 (T 1 300) 很 好");
  EXPECT_EQ(Annotations("POS"), "n v n v v");
  EXPECT_EQ(Phrase(Tagged("§§/n §/n")), "(T 0 0) §§ §");  // prepared by hand
  EXPECT_EQ(Phrase(Tagged("§/n §/n")), "(P 0 0) § (T 2 0) §");

  // The word is cut into "ab" and "cd,", and the marker's 40 stands where the comma alone gave 300
  // above. The space added at the cut moves the marker from 6 to 7.
  SentenceSpec spec = Tagged("abcd,/n e/v");
  spec.words[0].fields.push_back({LD_W_PHON, "ab{SEP2}cd"});
  spec.markers = {{.type = MARKER_INSERT_PAUSE, .cur_pos = 6, .arg = 40}};
  EXPECT_EQ(Phrase(spec), "(P 0 0) ab cd,/40 (T 1 40) e");
  EXPECT_EQ(harness.sentence().Markers().back().cur_pos, 7u);
}

TEST_F(ModelPhrasingTest, TheCrfModelTakesOverFromFailingRules) {
  Install({CrfModel()});
  language.Setting("statbnd_include", "CRF");
  OpenWithRules();
  EXPECT_EQ(Phrase(Tagged("a/n b/v")), "(T 0 0) a b");
  // The rules do not get through with the time token, and the boundary behind "a/n" is the
  // model's. The sentence above has the same tags, but there the rules decided and set none.
  EXPECT_EQ(Phrase(Tagged("a/n <time b/v >")), "(P 0 0) a (T 2 0) b");
  EXPECT_TRUE(FellBack());
}

}  // namespace
}  // namespace kx::test
