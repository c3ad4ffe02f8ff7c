
/*
 * Checks how prominences are predicted from the annotations of the words. The fixture stores a
 * small decision tree under the name that the parameters lead to; the stage loads it when it
 * starts or reopens, and Prominences() then runs one sentence and strings the values together.
 * Where no model is loaded, the stage fills in a default or leaves the words alone. The last test
 * skips the stage and reads the features that the tree can ask for, one column per feature.
 */
#include "datakit/classifiers/igtree_writer.h"
#include "datakit/objects/block_stream.h"
#include "fe/prosody/prominence/fe_prmfx.h"
#include "fe/prosody/prominence/features.h"
#include "tests/support/stage_harness.h"

namespace kx::prosody {
namespace {

using namespace test;

WordSpec Annotated(const char* text, const char* nlu) { return {text, {{LD_W_NLU, nlu}}}; }

struct ProminenceTest : testing::Test {
  ProminenceTest() {
    // Language, voice and configuration make up the name of the data, with the voice in lower
    // case: "enu", "Ann" and "std" lead to clc/enu/ann/std. A test that changes one of them has to
    // reopen the stage to see the effect.
    for (const auto& [name, value] :
         {std::pair{"langcode", "enu"}, {"voice", "Ann"}, {"fecfg", "std"}, {"prmigactive", "1"}}) {
      EXPECT_OK(harness.params().ParamSetStr(name, value));
    }
    // The last accentable word has the main accent, and another one an accent unless it follows
    // one.
    const datakit::IgTree tree{
        .feature_names = {"accentable", "prm_previous_word", "unknown", "class"},
        .root = {"0", {{"L", {"2"}}, {"A", {"1", {{"1", {"0"}}}}}}},
        .parameters = {{"accentable_pos", " NN JJ "}},
        .accentable_pos = " DT "};
    harness.AddData("clc/enu/ann/std",
                    datakit::WriteArchive({{"igtree", datakit::WriteIgTree(tree)}}));
  }

  // The sentence is written anew on every call, so prominences of an earlier run do not count as
  // given by the input.
  std::string Prominences(const SentenceSpec& spec) {
    EXPECT_OK(harness.Start());
    WriteSentence(harness.sentence(), spec);
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    std::string text;
    for (const Word word : harness.sentence().SpokenWords()) text += word.Text(LD_W_PRM);
    return text;
  }
  ErrorCode Reopen() { return harness.stage().Call(&ComponentInterface::ObjReopen); }

  StageHarness harness;
  SentenceSpec phrase{.words = {{WORD_PHRASE, "the"},
                                Annotated("the", "POS:DT"),
                                Annotated("big", "POS:JJ"),
                                Annotated("red", "POS:JJ"),
                                Annotated("old", "POS:JJ"),
                                Annotated("hat", "POS:NN")}};
};

TEST_F(ProminenceTest, TheModelPredictsWhatTheInputDoesNotSay) {
  ASSERT_OK(harness.AddStage(tts_kx_fe_prmfx_GetInterface));
  harness.heap.FailEachAllocation([&] { return Reopen(); });
  EXPECT_EQ(harness.params().TextOr("prmigexists"), "1");
  // "NN JJ" from the tree's parameters is in force, not its own "DT", so "the" is not accentable
  // and gets 0. "big" gets 1, "red" follows a 1 and gets 0, "old" gets 1 again, and "hat", the
  // last accentable word, gets 2.
  EXPECT_EQ(Prominences(phrase), "01012");
  phrase.words[1] = Annotated("the", "POS:DT;PRM:19");
  // The given 19 is cut to 1, and the prediction goes on from it: "big" now follows an accent and
  // gets 0, which shifts the pattern of the words behind it.
  EXPECT_EQ(Prominences(phrase), "10102");
  EXPECT_TRUE(harness.log.HasLine("PRMFX: reference PRM 19 truncated"));
}

TEST_F(ProminenceTest, WithoutItsModelTheStageOnlyFillsInDefaults) {
  ASSERT_OK(harness.AddStage(tts_kx_fe_prmfx_GetInterface));
  ASSERT_OK(harness.params().ParamSetStr("prmigactive", "0"));
  EXPECT_EQ(Prominences(phrase), "11111");
  ASSERT_OK(Reopen());
  EXPECT_EQ(harness.params().TextOr("prmigexists"), "0");

  ASSERT_OK(harness.params().ParamSetStr("prmigactive", "1"));
  // No data is stored for this voice. Reopening still succeeds, and the stage goes on with the
  // default of 1.
  ASSERT_OK(harness.params().ParamSetStr("voice", "enuuni"));
  ASSERT_OK(Reopen());
  EXPECT_EQ(harness.params().TextOr("prmigexists"), "0");
  EXPECT_EQ(Prominences(phrase), "11111");
  // This parameter works without reopening and makes the stage leave the prominences empty.
  ASSERT_OK(harness.params().ParamSetStr("basicclcprosody", "yes"));
  EXPECT_EQ(Prominences(phrase), "");

  // Without this parameter reopening fails, unlike the case above where just the data is absent.
  ASSERT_OK(harness.params().ParamRemove("fecfg"));
  EXPECT_TRUE(Reopen().Is(Reason::kNotFound));
}

TEST_F(ProminenceTest, FeaturesDescribeTheWordItsNeighboursAndItsPhrase) {
  ASSERT_OK(harness.Start());
  WriteSentence(
      harness.sentence(),
      {.words = {
           {WORD_PHRASE, "a", {{LD_W_TNTAG, "P"}}},
           {WORD_USER_TN, "a b", {{LD_W_TNTAG, "date"}}},
           {"a",
            {{LD_W_NLU, "POS:NN;PHR:B-NP;S_COMP:x;COMP:c"}, {LD_W_PRM, "2"}, {LD_W_LNG, "enu"}}},
           {"b", {{LD_W_NLU, "POS:NN;E_COMP:x;E_CLASS:old;I_CLASS:news"}, {LD_W_PHON, "a.b.c.d"}}},
           Annotated("c", "POS:N;E_PUNC:r;S_PUNC:p;S_PUNC:q"),
           {WORD_INT_TN, 4, 7, {{LD_W_TNTAG, "num"}}},
           {WORD_PROMPT, "d"},
           {"e", {{LD_W_PHON, "a-b-c-d"}}},
           {WORD_PHRASE, "f", {{LD_W_TNTAG, "T"}}},
           Annotated("f", "POS:NN")}});
  PrmfxResults results(harness.heap);
  const auto column = [&](const char* name) {
    std::string text;
    // Six words come out: the prompt counts as one, while the phrase and region records only lend
    // their values to the words that they cover.
    for (const PrmfxWord& word : results.words()) {
      const std::string_view value = word.Get(FindPrmFeature(name).value());
      text.append(" ").append(value == "null" ? "-" : value);
    }
    return text.substr(1);
  };
  // Some values are coarse classes. Phrases of five words and of one word have the lengths 1 and
  // 0, and positions run from 0 for the first word to 3 for the last. Dots separate the syllables
  // that count for the word length, so "a.b.c.d" gives 2 but "a-b-c-d" gives 0. "L" goes to the
  // last accentable word of each phrase.
  ASSERT_OK(results.OfflineProcess(harness.sentence(), " NN NNS ", harness.params()));
  const std::pair<const char*, const char*> columns[] = {
      {"prm", "2 - - - - -"},
      {"prm_previous_word", "- 2 - - - -"},
      {"pos_previous_word", "- NN NN N - -"},
      {"pos_current_word", "NN NN N - - NN"},
      {"pos_next_word", "NN N - - NN -"},
      {"phr_previous_word", "- B-NP - - - -"},
      {"phrase_type", "P P P P P T"},
      {"language_tag", "en - - - - -"},
      {"word_length", "0 2 0 0 0 0"},
      {"phrase_length", "1 1 1 1 1 0"},
      {"position", "0 1 1 2 3 3"},
      {"domain", "date date - - - -"},
      {"tn", "- - num num - -"},
      {"accentable", "A L F F F L"},
      {"compound", "c - - - - -"},
      {"doc_class", "- news - - - -"},
      {"doc_punc", "- - S_PUNC:p;S_PUNC:q;E_PUNC:r - - -"}};
  for (const auto& [name, expected] : columns) EXPECT_EQ(column(name), expected) << name;
  // The wide scope reads the S_COMP and E_COMP marks, so "a" and "b" form one compound, where the
  // run above took the plain COMP of "a".
  ASSERT_OK(results.CommonProcess(harness.sentence(), "", CompoundScope::kWide));
  EXPECT_EQ(column("compound"), "B-x I-x - - - -");
}

}  // namespace
}  // namespace kx::prosody
