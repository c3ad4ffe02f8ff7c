// Phrasing by the rule file, through the stage.
#include <ctime>
#include <limits>
#include <random>

#include "tests/fe/prosody/pandp/pandp_fixture.h"

namespace kx::test {
namespace {

struct RulePhrasingTest : PandPTest {
  // The rules are in place before the test's body runs, so a test can change single tables and
  // then open the stage.
  RulePhrasingTest() { file = EnglishRules(); }

  std::string Chunks(std::string_view words) {
    Phrase(Tagged(words));
    return Annotations("PHR");
  }
};

constexpr char kSentence[] =
    "Well,/UH/O the/DT/B-NP/S_CLASS:news wa.ter/NN/I-NP walk/VB/I-NP has/VB/B-VP "
    "o.pened/VB/I-VP a/DT/B-NP new/JJ/I-NP path./NN/I-NP";

// Behind "walk" the value is 10 * (4 + 7.5 + 4) / 3, between the two thresholds.
TEST_F(RulePhrasingTest, ATaggedSentenceGetsPhrasesPausesAndAccents) {
  // The lines looked up below are written at this level of detail.
  harness.log.SetLevel(kLogDetail);
  OpenWithRules();
  // The middle number tells the boundary before the phrase: 1 is a strong one, here with a pause,
  // 2 a weak one without. A number behind a slash is the pause after that word.
  EXPECT_EQ(Phrase(Tagged(kSentence)),
            "(P 0 0) Well,/200 (P 1 200) the wa.ter walk (T 2 0) has o.pened a new path.");
  // "walk" follows an NN, so the stress shift rule leaves the 2 to "wa.ter" and gives "walk" 1.
  // "path." has no such neighbour and takes the 2 as the last accentable word of its phrase.
  EXPECT_EQ(Prominences(), "0 0 2 1 0 1 0 1 2");
  EXPECT_EQ(Annotations("POS"), "UH DT NN VB VB VB DT JJ NN");
  EXPECT_EQ(Annotations("S_CLASS"), ". news . . . . . . .");
  EXPECT_OK(
      harness.sentence().CheckConsistency(kCheckProminence | kCheckAnnotation | kCheckPhrases, 0));
  // The 7.5 in the value comes from "has o.pened a new path.": 6 syllables and 1.5 for the JJ. The
  // quotient 51.666 is cut, not rounded.
  EXPECT_TRUE(harness.log.HasLine("bndVal = 51.66 (thisphraseWeight=4.0 thisBndWeight=4.0"));
  EXPECT_TRUE(harness.log.HasLine("FEPHRRES: Well,_0 || the_0 wa.ter_2 walk_1 | has_0 "));
  EXPECT_TRUE(harness.log.HasLine("[VP has_VB o.pened_VB ] "));
  EXPECT_TRUE(harness.log.HasLine("Phrase lingdb=6,22 PHRTYPE=P BNDTYPE=1 internal word 1,3"));

  // "walk" now stands behind a DT, so the retagging rule makes it an NN. In the sentence above it
  // stood behind an NN and stayed a VB.
  Phrase(Tagged("a/DT/B-NP walk/VB/I-NP on/X/O/POS:IN it/PR"));
  EXPECT_EQ(Annotations("POS"), "DT NN IN IN");
  Phrase(Tagged("on/X//POS:IN it/PR"));  // an annotated part of speech stays with its word
  EXPECT_EQ(Annotations("POS"), "IN PR");
  EXPECT_EQ(Phrase({}), "");
}

TEST_F(RulePhrasingTest, ParametersOverrideTheThresholdsAndPauses) {
  OpenWithRules();
  // Parameters are read when the harness starts, hence the start after each change. The settings
  // add up: each call keeps those of the calls before it.
  const auto phrases = [&](const char* parameter, const char* value) {
    Set(parameter, value);
    EXPECT_OK(harness.Start());
    return Phrase(Tagged("the/DT/B-NP cat/NN/I-NP sits/VB/B-VP"));
  };
  const char kWhole[] = "(T 0 0) the cat sits";
  // The value is 10 * (2 + 1 + 4) / 3: two syllables, one syllable, and 4 for an NP before a VP.
  // It stays below the default threshold of 30, so the phrases are merged even if a fragment may
  // weigh 1.
  EXPECT_EQ(phrases("pandpthresholdweakfrag", "1"), kWhole);  // the value is 23.33
  EXPECT_EQ(phrases("pandpphrasesize", "min"), "(P 0 0) the cat (T 2 0) sits");
  // 23.33 is above 23, so the weak boundary becomes a strong one and gets a pause.
  EXPECT_EQ(phrases("pandpthresholdbndvalstrong", "23"), "(P 0 0) the cat/200 (T 1 200) sits");
  EXPECT_EQ(phrases("tnpausedurnormal", "70"), "(P 0 0) the cat/70 (T 1 70) sits");
  // The boundary's weight is 4 too. One that equals this threshold is neither weighed nor kept as
  // strong, so no phrase starts there; with 3 in the next line it lies above and is strong at
  // once.
  EXPECT_EQ(phrases("pandpthresholdweakbnd", "4"), kWhole);  // neither below nor above
  EXPECT_EQ(phrases("pandpthresholdweakbnd", "3"), "(P 0 0) the cat/70 (T 1 70) sits");
  // The strong threshold is still 23, but the boundary falls below the weak one again and is
  // merged before that counts.
  EXPECT_EQ(phrases("pandpphrasesize", "default"), kWhole);
}

TEST_F(RulePhrasingTest, PausesOfTheInputSplitPhrasesAndSurvive) {
  harness.log.SetLevel(kLogDetail);
  OpenWithRules();
  // The words start at 0, 3, 5, 8 and 10. The markers below therefore stand at "b", "c,", "d" and
  // "e", and the inserted pause falls between "d" and "e".
  SentenceSpec spec = Tagged("a,/X/B-A b/X/B-B c,/X/I-B d/X/B-D e/X/I-D");
  // A pause that the word brings along wins: the result shows 33, although the rules set 250 in
  // the log.
  spec.words[0].fields.push_back({LD_W_SILDUR, 33});
  spec.markers = {{.type = MARKER_SET_TN, .cur_pos = 3, .arg = "address"},
                  {.type = MARKER_SET_TN, .cur_pos = 5, .arg = "address"},
                  {.type = MARKER_SET_TN, .cur_pos = 8, .arg = "other"},
                  {.type = MARKER_INSERT_PAUSE, .cur_pos = 10, .arg = 90}};
  EXPECT_EQ(Phrase(spec), "(P 0 0) a,/33 (P 1 33) b c,/200 (P 1 200) d/90 (T 1 90) e");
  // Before the first marker the "normal" domain holds, and from "b" on the "address" domain, so
  // word 2 is given 400.
  EXPECT_TRUE(harness.log.HasLine("word[0] LD_W_PRM -> 0 dur=250"));
  EXPECT_TRUE(harness.log.HasLine("word[2] LD_W_PRM -> 0 dur=400"));
}

TEST_F(RulePhrasingTest, WithoutPauseDomainsAStrongBoundaryHasNoPauseOfItsOwn) {
  harness.log.SetLevel(kLogDetail);
  file.pause_domains.clear();
  OpenWithRules();
  EXPECT_EQ(Phrase(Tagged("a,/X/B-A b/X/B-B")), "(P 0 0) a,/200 (T 1 200) b");
  // The rules add no pause here, so the 200 in the result does not depend on the pause domains.
  EXPECT_TRUE(harness.log.HasLine("word[0] LD_W_PRM -> 0 dur=0"));
}

TEST_F(RulePhrasingTest, OnlyARisingQuestionKeepsItsMark) {
  OpenWithRules();
  EXPECT_EQ(Phrase(Tagged("Is/VB it?/PR")), "(Y 0 0) Is it?");
  // Both sentences end in a question mark, but in type W it is replaced by a full stop.
  EXPECT_EQ(Phrase(Tagged("Who/WP is?/VB")), "(W 0 0) Who is.");
}

TEST_F(RulePhrasingTest, TagsAreCompletedRepairedAndCutAtCommas) {
  OpenWithRules();
  // A word without a tag continues the chunk before it, so "f" becomes I-VP.
  EXPECT_EQ(Chunks("a/X/B-NP b/X/I-NP c/X/O d/X/O e/X/B-VP f/X"), "B-NP I-NP O O B-VP I-VP");
  EXPECT_EQ(Chunks("a/X/I-NP b/X/I-VP c/X/I-VP"), "B-NP B-VP I-VP");
  // Without a single tag in the sentence, each word becomes a chunk of its own.
  EXPECT_EQ(Chunks("a/X b/X"), "B-NIL B-NIL");
  // The comma behind "b" ends the chunk, and so does the opening bracket before "d", so "c" and
  // "d" both start anew.
  EXPECT_EQ(Chunks("a/X/B-NP b,/X/I-NP c/X/I-NP d/X/I-NP/S_PUNC:("), "B-NP I-NP B-NP B-NP");
  EXPECT_EQ(Chunks("a/X/O/E_PUNC:) b/X/O"), "O O");
  // Long enough to show that a chunk's name is not cut to a short fixed length.
  const std::string name(300, 'N');
  EXPECT_EQ(Chunks("a/X/B-" + name + " b/X"), "B-" + name + " I-" + name);
}

TEST_F(RulePhrasingTest, CompoundsNeedAStartWithAnAccentAndASecondWord) {
  OpenWithRules();
  // "b" starts a compound, and "c" and "d" take over its ACC1. "a" has no start before it, "e" is
  // followed by another start instead of a second word, and "f" has no accent, which leaves "g"
  // without a start.
  Phrase(Tagged("a/N,last b/N,ACC1,first c/N,last d/N,last e/N,ACC2,first f/N,x,first g/N,last"));
  EXPECT_EQ(Annotations("COMP"), ". S-ACC1 E-ACC1 E-ACC1 . . .");
  EXPECT_EQ(harness.params().TextOr("statcompwidescope"), "0");

  harness.log.SetLevel(kLogDetail);
  Set("statcompwidescope", "1");
  ASSERT_OK(harness.Start());
  // Under the wide scope the annotations themselves open and close the compound. The log shows its
  // tags, but no COMP annotation is written.
  Phrase(Tagged("a/X//S_COMP:x b/X//E_COMP:x"));
  EXPECT_EQ(Annotations("COMP"), ". .");
  EXPECT_TRUE(harness.log.HasLine("compoundTag=B-x") && harness.log.HasLine("compoundTag=I-x"));
}

TEST_F(RulePhrasingTest, WeightsAreSummedWithOrWithoutTheirFactors) {
  harness.log.SetLevel(kLogDetail);
  file.pos_weight_factor = {2};
  file.syllable_weight_factor = {3};
  // The phrase has three syllables, so the first rule makes them 5. The second does not apply to
  // that result, or the sum below would be higher.
  file.syllable_weight_rules = {{{3}, {PandPFile::Operator::kAdd, {2}}},
                                {{5}, {PandPFile::Operator::kIncrement}}};
  const SentenceSpec spec = Tagged("old/JJ/B-NP Ann/NN/B-X/S_NAME:x too/RB/O");
  OpenWithRules();
  Phrase(spec);
  // By default the factors are left out: 1.5 for the JJ, 5 for the syllables and 8 for the name.
  EXPECT_TRUE(harness.log.HasLine("  final phraseweight = 14.5"));  // 1.5 + 5 + 8
  // This setting brings the factors in: 1.5 * 2, 5 * 3 and 8 * 0.5.
  file.string_settings.push_back({"PHRASE_WEIGHT_ALG", "AVERAGE"});
  harness.AddData("pandp/enu", datakit::WritePandP(file));
  // The new data count only after the stage has been reopened.
  ASSERT_OK(harness.stage().Call(&ComponentInterface::ObjReopen));
  Phrase(spec);
  EXPECT_TRUE(harness.log.HasLine("  final phraseweight = 22.0"));  // 3 + 15 + 4
}

TEST_F(RulePhrasingTest, TokensGrowToTheirChunkAndAreCutByTheirRules) {
  harness.log.SetLevel(kLogDetail);
  OpenWithRules();
  // The token covers just "May 5th" but grows to the whole PP chunk, and the DAY rule then cuts it
  // behind "5th". The value there is 10 * (5 + 3 + 3) / 3, or 36.66, which makes a weak boundary.
  EXPECT_EQ(
      Phrase(Tagged("on/IN/B-PP <date May/X/I-PP 5th/X/I-PP > in/Y/I-PP win.ter-time/Z/I-PP")),
      "(P 0 0) on May 5th (T 2 0) in win.ter-time");
  EXPECT_EQ(Annotations("POS"), "IN NN X Y Z");
  EXPECT_TRUE(harness.log.HasLine("Extend token at 1 to Left and Right"));
  EXPECT_TRUE(harness.log.HasLine(
      "[  0] (T) NODE <  0,  3 > on_0 May_0 5th_0 phraseWeight=5.0 bndWeight=3.0 bndType=U "));
  // The hyphen adds no syllable, so "in" and "win.ter-time" weigh 1 + 2.
  EXPECT_TRUE(
      harness.log.HasLine("<  3,  5 > in_0 win.ter-time_0 phraseWeight=3.0 bndWeight=5.0 "));

  // Two tokens share one chunk that runs from "a" to "e". The first grows to the left as far as
  // "a", the second to the right as far as "e", and "c" remains as a node in between. Ranges leave
  // out their end.
  Phrase(Tagged("z/X/O a/X/B-N <date b/X > c/X <date d/X > e/X f/X/O"));
  for (const char* line : {"get phrasing for token (1,3)", "handle in between node (3,4)",
                           "get phrasing for token (4,6)", "adding (S) node before"}) {
    EXPECT_TRUE(harness.log.HasLine(line)) << line;
  }
}

TEST_F(RulePhrasingTest, AFailingRunFallsBackToTheGrammar) {
  OpenWithRules();
  // Each round also phrases a good sentence, which shows that a failure lasts for that one
  // sentence and that the parameter is set back.
  for (const char* words : {"so,/X <time now/X >", "so,/X now/"}) {  // no rule set; an empty string
    EXPECT_EQ(Phrase(Tagged(words)), "(T 0 200) so, now");
    EXPECT_TRUE(FellBack());
    EXPECT_EQ(Prominences(), ". .");
    EXPECT_EQ(Phrase(Tagged("so,/X now/X")), "(P 0 0) so,/200 (T 1 200) now");
    EXPECT_FALSE(FellBack());
  }
}

// While a sentence is phrased, the next method takes over.
TEST_F(RulePhrasingTest, RefusedMemoryIsReportedAndLeaksNothing) {
  file = {};
  file.general_rules = EnglishRules().general_rules;
  OpenWithRules();
  harness.heap.FailEachAllocation(
      [&] { return harness.stage().Call(&ComponentInterface::ObjReopen); });
  harness.log.Clear();
  // The sentence is written before memory is refused, so the refusal strikes in the stage and not
  // in the test's own setup.
  WriteSentence(harness.sentence(), Tagged(kSentence));
  harness.heap.FailAllocation(1);
  // The call succeeds because the other method takes over. The refusal shows only in the parameter
  // and the logged event.
  EXPECT_OK(Process());
  EXPECT_TRUE(FellBack() && harness.log.HasEvent(37000));
  harness.heap.FailEachAllocation([&] { return Process(); });
  EXPECT_FALSE(FellBack());
}

// Rules that read the parts of speech from each word to the sentence's end must not make a long
// sentence cost more for each of its words than a short one.
TEST_F(RulePhrasingTest, ALongSentenceCostsNoMoreForEachWord) {
  // None of the words has a part of speech that starts with Q, so no rule is ever done early by a
  // match.
  for (int i = 0; i < 20; ++i) file.retagging_rules.push_back({"X", {.current = {{"POS", "^Q"}}}});
  OpenWithRules();
  // The processor time of the fastest of three runs, which other programs hardly change.
  const auto cost = [&](int words) {
    std::string description;
    const std::string pos = "/NOUN-SINGULAR-COMMON/";  // a long one, for the rules to read
    // Every eighth word has a comma, so the phrases stay equally short however long the sentence
    // is.
    for (int i = 0; i < words; ++i) description += (i % 8 == 7 ? " w," : " w") + pos + "B-NP";
    const SentenceSpec spec = Tagged(Trim(description));
    std::clock_t fastest = std::numeric_limits<std::clock_t>::max();
    for (int round = 0; round < 3; ++round) {
      // Each run needs a fresh sentence, and writing it is kept out of the measured time.
      WriteSentence(harness.sentence(), spec);
      const std::clock_t start = std::clock();
      EXPECT_OK(Process());
      fastest = std::min(fastest, std::clock() - start);
    }
    return double(fastest);
  };
  const double short_sentence = cost(100);
  // Eight times the words would cost 64 times as much if the cost were quadratic, so 20 tells the
  // two apart and leaves room for noise.
  EXPECT_LT(cost(800), 20 * short_sentence);  // 8 if the cost is linear
}

// A phrase with the weight of the boundary behind it. The last field is 0 until that boundary has
// been kept, then 'W' for weak or 'S' for strong.
struct Part {
  int weight;
  int boundary;
  std::string words;
  char decided = 0;
};

// With the default thresholds, and factors that add up to 10.
std::string MergeByBruteForce(std::vector<Part> parts) {
  // Lighter boundaries are settled first, since each merge changes the weights that heavier ones
  // are judged by. Those of 10 and more are never merged.
  for (int lightest = 0; lightest < 10; ++lightest) {
    for (size_t i = 0; i + 1 < parts.size();) {
      Part &part = parts[i], &next = parts[i + 1];
      const int value = 4 * part.weight + 3 * next.weight + 3 * part.boundary;
      // Weights 2 and 2 with boundary 5 give 8 + 6 + 15 = 29 and are merged; boundary 6 gives 32
      // and is kept as weak. Weights 5 and 5 with boundary 9 give 62, a strong one. A part that
      // weighs 1 is merged whatever the value.
      if (part.boundary != lightest || (value >= 30 && part.weight >= 2 && next.weight >= 2)) {
        if (part.boundary == lightest) part.decided = value < 60 ? 'W' : 'S';
        ++i;
        continue;
      }
      // The inner boundary is gone, so the merged part takes over the boundary and the decision of
      // its right half. The index stays, as the new part has to be weighed against its next
      // neighbour.
      next = {part.weight + next.weight, next.boundary, part.words + next.words, next.decided};
      parts.erase(parts.begin() + std::ptrdiff_t(i));
    }
  }
  std::string text;
  for (const Part& part : parts) {
    // A boundary above 10 is strong without being weighed. One of exactly 10 is neither merged nor
    // decided and leaves no mark.
    text += part.words + (part.boundary > 10 || part.decided == 'S' ? "|"
                          : part.decided                            ? "/"
                                                                    : "");
  }
  // Cuts the mark of the last part, which therefore needs a boundary above 10.
  return text.substr(0, text.size() - 1);
}

TEST_F(PandPTest, BoundariesAreMergedAsByBruteForce) {
  for (u16 weight = 0; weight < 13; ++weight) {
    // The part of speech carries the weight as a number. The blank in the expression keeps "1"
    // from also matching "10", "11" and "12".
    file.general_rules.push_back(
        {{.current = {{"POS", "^" + std::to_string(weight) + " "}}}, {weight}});
  }
  // These must agree with the factors in the brute force above.
  Set("pandpprevfactor", "4");
  Set("pandpnextfactor", "3");
  Set("pandpbndfactor", "3");
  OpenWithRules();
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<Part> parts(1 + random() % 10);
    std::string description;
    for (Part& part : parts) {
      // The values in braces are computed from left to right, so the fixed seed gives the same
      // parts in each run. A part of weight 3 is written as "w.w.w", one syllable for each unit.
      part = {int(1 + random() % 5), int(random() % 13), "w"};
      for (int i = 1; i < part.weight; ++i) part.words += ".w";
      description += " " + part.words + "/" + std::to_string(part.boundary);
    }
    // Set after the description is written: the stage sees the random weight, while the brute
    // force needs a strong end.
    parts.back().boundary = 50;
    Phrase(Tagged(description));
    std::string text;
    for (const Word record : harness.sentence().Words()) {
      // A record that is not a word opens a phrase, and its priority picks the mark: none at the
      // start, "|" for strong, "/" for weak.
      text += record.IsSpoken() ? record.Orthography()
                                : std::array{"", "|", "/"}.at(record.Get(LD_W_PRIORITY));
    }
    ASSERT_EQ(text, MergeByBruteForce(parts)) << description;
  }
}

}  // namespace
}  // namespace kx::test
