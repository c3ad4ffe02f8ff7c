// Numbers, the rule file and the matching of rules.
#include <random>

#include "fe/prosody/pandp/rules/rule_file.h"
#include "fe/prosody/pandp/sentence/matcher.h"
#include "fe/prosody/pandp/sentence/passes.h"
#include "tests/fe/prosody/pandp/pandp_fixture.h"

namespace kx::test {
namespace {

using namespace prosody::pandp;

TEST(FloatsurTest, ArithmeticGivesTheDigitsThatRuleFilesExpect) {
  using F = FLOATSUR;
  // The second number holds the digits behind the point as an integer, so a leading zero is lost:
  // 1.25 + 1.8 is 3.05 and becomes {3, 5}. Sums keep two digits at most, a negative result becomes
  // 0, a product too large stops at 65535, and division by zero gives 0.
  const std::pair<F, F> cases[] = {
      {F{1, 5} + F{1, 5}, {3, 0}},
      {F{1, 25} + F{1, 8}, {3, 5}},
      {F{1, 25} + F{1, 25}, {2, 5}},
      {F{0, 123} + F{1}, {1, 12}},
      {F{2, 5} - F{1, 25}, {1, 25}},
      {F{1} - F{2}, {0, 0}},
      {F{1, 5} * F{1, 5}, {2, 25}},
      {F{1} * F{0, 5}, {0, 50}},
      {F{0, 5} * F{0, 1}, {0, 0}},
      {F{0, 8} * F{0, 1}, {0, 10}},
      {F{300} * F{300}, {65535, 0}},
      {F{1} / F{3}, {0, 33}},
      {F{1} / F{20}, {0, 50}},
      {F{7} / F{0}, {0, 0}},
      {F{700, 25} + F{800, 55}, {1500, 7}}};  // large operands lose a digit
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << i;
  // Fractions are compared as integers: 5 is less than 25, so 1.5 counts as less than 1.25.
  EXPECT_LT((F{1, 5}), (F{1, 25}));
  EXPECT_GT((F{1, 50}), (F{1, 25}));
}

TEST_F(PandPTest, TheVoicesFileGoesBeforeTheLanguages) {
  OpenServices();
  const auto found = [&] {
    mrblstring name(harness.rsrc().heap);
    EXPECT_OK(tts_kx_usePandP(harness.rsrc(), name));
    return std::string(name.view());
  };
  EXPECT_EQ(found(), "");
  // The earlier files stay in place, so each name in this list wins over those before it.
  for (const char* name : {"pandp/enu", "pandp/ms/enu/ann", "pandp/enu/ann"}) {
    harness.AddData(name, "rules");
    EXPECT_EQ(found(), name);
  }
  // The files of the voice are still there but are passed over.
  Set("basicclcprosody", "yes");
  EXPECT_EQ(found(), "pandp/enu");
  Set("basicclcprosody", "no");
  Set("fedatapackaging", "clc");
  // With this packaging the file is looked up inside an archive, and the name joins the archive
  // and its entry with a colon.
  harness.AddData("clc/enu/ann/std", datakit::WriteArchive({{"pandp/ms/enu/ann", {1}}}));
  EXPECT_EQ(found(), "clc/enu/ann/std:pandp/ms/enu/ann");
  // Finding no file, as in the first lookup, is not reported as an error.
  EXPECT_TRUE(harness.log.events.empty());
}

TEST_F(PandPTest, ChunksLoadInAnyOrderAndTheLaterOfTwoCounts) {
  OpenServices();
  datakit::PandPChunks chunks = datakit::EncodePandP(EnglishRules());
  // An additional chunk of three bytes must not keep the file from loading.
  chunks.push_back({"MRTG", {1, 2, 3}});
  std::mt19937 random(1);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(chunks.begin(), chunks.end(), random);
    datakit::PandPChunks doubled = chunks;
    // The second GENR chunk goes to the very front, so the full one always comes later and has to
    // count. Otherwise the comma would lose its weight of 20 and the break behind "So," with it.
    doubled.insert(doubled.begin(), {"GENR", {0, 0}});
    harness.AddData("pandp/enu", datakit::WritePandP(doubled));
    ASSERT_OK(Restart());
    EXPECT_EQ(Phrase(Tagged("So,/RB/O it/PR/B-NP is/VB/B-VP")), "(P 0 0) So,/200 (T 1 200) it is");
  }
}

// Laid out by hand, so that reader and writer cannot agree on a mistake.
TEST_F(PandPTest, TheFieldsOfAChunkHaveTheirPlaces) {
  file = EnglishRules();
  datakit::PandPChunks chunks = datakit::EncodePandP(file);
  datakit::ByteWriter weights;
  weights.U16(1).U32(0).U16(2).U16(5).U16(0).U16(1);                           // a group
  weights.U16(1).U16(0).U16(1).U16(4).U16(1).U16(0x101).U16(0).U16(7).U16(0);  // its rule
  weights.U16(3).U16(0).U16(0).U16(4).U16(0);                                  // the factors
  weights.U16(1).U16(6).U16(0).U16(9).U16(25).U16(3);                          // a syllable rule
  // The encoded rules already hold a chunk of this name. This one is appended and so replaces it.
  chunks.push_back({"PWGT", weights.Take()});
  harness.AddData("rules", datakit::WritePandP(chunks));
  PandPRules rules(harness.rsrc());
  ASSERT_OK(tts_kx_readPandPRules(harness.rsrc(), "rules", rules));
  EXPECT_EQ(rules.weight_groups[0].factor, (FLOATSUR{2, 5}));
  EXPECT_EQ(rules.group_weight_rules[0].value, FLOATSUR{7});
  // A condition holds just a range, and its items lie in one list shared by the rules.
  const RegexItem item = rules.group_weight_rules[0].condition.current.In(rules.items)[0];
  EXPECT_EQ(std::tuple(item.domain, item.regex, item.flags), std::tuple(4, 1, kNegate));
  EXPECT_EQ(rules.syllable_weight_factor, FLOATSUR{4});
  // The rule's last number selects subtraction: 10 - 9.25 is 0.75.
  EXPECT_EQ(rules.syllable_weight_rules[0].value.ApplyTo({10}), (FLOATSUR{0, 75}));
}

TEST_F(PandPTest, MissingSettingsFailTheOpen) {
  OpenServices();
  const std::pair<u32, void (*)(PandPFile&)> cases[] = {
      {62004, [](PandPFile& f) { f.numeric_settings.pop_back(); }},
      {62000, [](PandPFile& f) { f.string_settings.pop_back(); }},
      {11006, [](PandPFile& f) { f.string_settings[0].second = "("; }}};
  for (const auto& [event, damage] : cases) {
    // Each case starts from a file with the default settings, so the damages do not add up.
    damage(file = {});
    harness.AddData("pandp/enu", datakit::WritePandP(file));
    EXPECT_EQ(Restart(), 0x8a002000);
    EXPECT_TRUE(harness.log.HasEvent(event)) << event;
  }
  // The file with the bad expression is still in place, but with this parameter the stage opens
  // all the same.
  Set("statpos_do_corpus_alignment", "1");
  EXPECT_OK(Restart());
}

TEST_F(PandPTest, ADamagedFileIsRefusedOrHarmless) {
  OpenServices();
  harness.log.SetLevel(kLogDetail);
  // Tracing prints the rules as well, so that code also has to cope with the damaged ones.
  Set("pandpdetailtrace", "2");
  const datakit::PandPChunks sound = datakit::EncodePandP(EnglishRules());
  const SentenceSpec spec = Tagged("So,/RB/O on/IN/B-NP <date May/X/I-NP 5th/X/I-NP > is/VB/B-VP");
  std::mt19937 random(2);
  for (size_t i = 0; i < sound.size(); ++i) {
    datakit::PandPChunks chunks = sound;
    // A chunk that is one byte short must be refused, whichever chunk it is.
    chunks[i].second.pop_back();
    harness.AddData("pandp/enu", datakit::WritePandP(chunks));
    EXPECT_EQ(Restart(), 0x8a002004) << sound[i].first;
    for (int round = 0; round < 15; ++round) {
      // The chunk is restored first, so exactly one byte is overwritten in each round. Half of the
      // new values are below 6, to hit small counts and codes more often.
      datakit::Bytes& bytes = chunks[i].second = sound[i].second;
      bytes[random() % bytes.size()] = u8(random() % 2 ? random() : random() % 6);
      harness.AddData("pandp/enu", datakit::WritePandP(chunks));
      // Either outcome is accepted. The test is that neither loading nor phrasing breaks down.
      if (Restart().ok()) Phrase(spec);
      harness.log.Clear();
    }
  }
}

TEST_F(PandPTest, RulesMatchByScopeContextFlagAndNegation) {
  using enum Scope;
  const PandPFile::Item next{"", "", kMoveToNext};
  const PandPFile::Item comma{"", "", kHasComma};
  struct Case {
    Scope scope;
    PandPFile::Rule rule;
    std::string_view words;  // "x" where it matches
  };
  // A position outside the sentence fails even a negated item: the left "not N" rule does not
  // match at "a". Further items on the left lead away from the word, so at "d" the rule reads V at
  // "c" and then N at "b". In the phrase scope a match can only fall on the first word of a
  // phrase, here "a", "c" and "d".
  const Case cases[] = {
      {kSingleWord, {}, "xxxxx"},
      {kSingleWord, {.current = {{"POS", "^N$"}}}, ".x..x"},
      {kSingleWord, {.current = {{"POS", "^N$"}, {"ORT", "^b", kNegate}}}, "....x"},
      {kSingleWord, {.current = {{"TOK", "."}}}, "....."},
      {kSingleWord, {.current = {{"TOK", ".", kNegate}}}, "xxxxx"},
      {kSingleWord, {.left = {{"POS", "N", kNegate}}}, ".x.xx"},
      {kSingleWord, {.left = {{"POS", "V"}, next, {"POS", "N"}}}, "...x."},
      {kSingleWord, {.left = {next}, .right = {{"POS", "N"}}}, "x..x."},
      {kSingleWord, {.right = {next, {"POS", "D"}}}, ".x..."},
      {kSingleWord, {.right = {comma}}, ".x..."},
      {kSingleWord, {.current = {{"", "", kIsFirstInPhr | kNegate}}}, ".x..x"},
      {kSingleWord, {.current = {{"", "", kIsLastInPhr | kIsFirstInPhr}}}, ".xx.x"},
      {kSingleWordSpan, {.current = {{"TOKT", "^num$"}}}, "...x."},
      {kSingleWordSpan, {.right = {{"NAME", "^Cy$"}}}, ".x..."},
      {kSingleWordAndPosWindow, {.current = {{"POS", "^D N V"}}}, "x...."},
      {kSingleWordAndPosWindow, {.left = {{"POS", "^D N$"}}, .current = {{"ORT", "^e$"}}}, "....x"},
      {kPhrase, {.current = {{"POS", "^D N $"}, {"PHR", "^NP $"}}}, "x..x."},
      {kPhrase, {.current = {{"TOKT", ".", kNegate}}}, "x.x.."},
      {kPhrase, {.left = {{"ORT", "^a b, $"}}}, "..x.."},
      {kPhrase, {.left = {next, {"ORT", "z", kNegate}}}, "...x."},
      {kPhrase, {.right = {{"PHR", "VP"}, next, {"TOKT", "num"}}}, "x...."},
      {kPhrase, {.right = {{"PHR", "z", kNegate}}}, "x.x.."},
      {kPhraseTypePosAndOrt, {{{"POS", "^D N V D N$"}}, {{"PHR", "^a b, c d e$"}}}, "xxxxx"}};
  file.marker_domains = {{"WHO", "NAME"}};
  // One table serves for all scopes, because the matcher is told the scope separately. Rule and
  // case share their index.
  for (const Case& test : cases) file.stress_shift_rules.push_back(test.rule);
  harness.AddData("rules", datakit::WritePandP(file));
  harness.log.SetLevel(kLogDetail);
  Open();

  PandPWork work(harness.rsrc());
  ASSERT_OK(tts_kx_readPandPRules(harness.rsrc(), "rules", work.rules));
  work.rules.detail_trace = kTraceSteps;
  WriteSentence(harness.sentence(),
                Tagged("a/D/B-NP b,/N/I-NP c/V/B-VP/WHO:Cy <num d/D/B-NP e/N/I-NP >"));
  bool has_nlu_pos = false;
  // The steps build on each other: the words are read, their chunks completed, and the strings and
  // lists made that the matcher reads.
  ASSERT_OK(ReadSentence(work, harness.sentence(), has_nlu_pos));
  ASSERT_OK(tts_kx_resolvePHR(work));
  ASSERT_OK(work.sentence.CreatePOSString());
  ASSERT_OK(tts_kx_createLists(work));
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string words;
    for (size_t word = 0; word < work.sentence.size(); ++word) {
      bool matched = false;
      ASSERT_OK(
          Matcher(work, cases[i].scope, word).Match(work.rules.stress_shift_rules[i], matched));
      words += matched ? 'x' : '.';
    }
    EXPECT_EQ(words, cases[i].words) << "case " << i;
  }
  // The numbers are those of the stored expressions. "^N$" is still 0 although the case before
  // uses it too, so equal expressions are stored once.
  EXPECT_TRUE(harness.log.HasLine("       < _ [POS 0(^N$)] ![ORT 1(^b)]  _ >"));
}

}  // namespace
}  // namespace kx::test
