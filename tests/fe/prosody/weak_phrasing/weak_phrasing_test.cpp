/*
 * Checks how weak and strong boundaries are set behind Mandarin words. A CRF model marks weak
 * boundaries; punctuation and phrase lengths then turn some places into strong ones, where a rule
 * about the words does not forbid it, and a search weighs the candidates of longer stretches. The
 * tests take these parts one by one and then together in WeakPhrasing, which has to load its model
 * and settings before it processes words. The search is compared with all combinations.
 */
#include "fe/prosody/weak_phrasing/weak_phrasing.h"

#include <deque>
#include <random>

#include "datakit/classifiers/crf_writer.h"
#include "datakit/objects/block_stream.h"
#include "datakit/prosody/mandarin_writers.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx::prosody {
namespace {

using namespace test;
using enum BoundaryType;

// One character for the boundary behind each word: "|" strong, "/" weak, "." any other.
std::string Boundaries(std::span<const WeakWord> words) {
  std::string text;
  for (const WeakWord& word : words) {
    text += word.boundary == kStrong ? '|' : word.boundary == kWeak ? '/' : '.';
  }
  return text;
}

struct WeakPhrasingTest : testing::Test {
  // "3 4v/ 2,": words of so many characters, with a part of speech, punctuation or a weak boundary.
  std::vector<WeakWord> Words(std::string_view description) {
    std::vector<WeakWord> words;
    for (const std::string_view item : Tokens(description, " ")) {
      // Adding at the end of a deque leaves the earlier strings in place, so words that refer to
      // them stay valid.
      std::string& text = texts.emplace_back();
      // atoi stops at the first character that is no digit, so "4v/" gives four characters. The
      // comma is added to the text and not to this number.
      for (int i = std::atoi(item.data()); i > 0; --i) text += "字";
      if (Contains(item, ',')) text += ',';
      words.push_back(
          {text, Contains(item, 'v') ? "v" : "n", item.ends_with('/') ? kWeak : kUndecided});
    }
    return words;
  }

  // Must run before the dictionaries are made from `language`, since it also sets the switch for
  // the model. The parameter is "MNC", but the data's names have it in lower case.
  void InstallModel(std::vector<datakit::ArchiveFile> files = {}) {
    for (const auto& [name, value] :
         {std::pair{"langcode", "MNC"}, {"voice", "li"}, {"fecfg", "cfg4"}}) {
      ASSERT_OK(install.params().ParamSetStr(name, value));
    }
    // The pattern reads field 2 of the current word, its part of speech: "n" votes for E, which
    // puts a weak boundary behind the word, and "v" for B.
    datakit::Crf model{.labels = {"B", "E"}, .patterns = {"u:%x[0,2]"}};
    model.AddUnigram("u:n", "E", 1);
    model.AddUnigram("u:v", "B", 1);
    files.push_back({"crfphrase_mnc_cfg4", datakit::WriteCrf(model)});
    install.AddData("clc/mnc/cfg4", datakit::WriteArchive(files));
    language.Setting("statbnd_include", "CRF");
  }

  TestInstall install;
  datakit::DictionaryWriter language;
  std::deque<std::string> texts;
};

TEST_F(WeakPhrasingTest, RulesTestTheWordsFromTheCurrentOneOn) {
  // The number in front of a condition counts words from the current one, and "^" joins conditions
  // that must all hold. first-pos and last-pos compare a whole part of "vn-adv", so first-pos(v)
  // fails, while has-pos(v) also finds the letter inside "vn". An offset outside the words makes
  // the rule fail.
  const WeakWord words[] = {{"研究", "vn-adv"}, {"的确", "u"}};
  const std::pair<const char*, bool> cases[] = {
      {"0_last-pos(adv)-->", true},
      {"0_last-pos(vn)-->", false},
      {"0_first-pos(a|vn)-->x", true},
      {"0_first-pos(v)-->", false},
      {"0_has-pos(v)^ 1_ first-character(了|的)-->", true},
      {"0_has-pos(v)^1_has-pos(v)-->", false},
      {"0_last-character(究)-->", true},
      {"0_last-character(研)-->", false},
      {"2_has-pos(u)-->", false},
      {"-1_has-pos(u)-->", false},
      // Malformed ones:
      {"0_has-pos(v)", false},
      {"0_has-pos(v)-->^", false},
      {"0_has-pos(v-->", false},
      {"has-pos(v)-->", false},
      {"0_has-pos(v)^0_other(v)-->", false},
      {"-->", false}};
  for (const auto& [line, holds] : cases) {
    SpRules rules(install.heap);
    ASSERT_OK(rules.AddPhrasingRule(line));
    EXPECT_EQ(rules.ApplyRules(words, 0), holds) << line;
    ASSERT_OK(rules.AddPhrasingRule("0_first-pos(u)-->"));
    EXPECT_TRUE(rules.ApplyRules(words, 1)) << line;
    // The last argument limits how many rules are tried. With a limit of 1 the rule just added is
    // reached only if the line before it was dropped as malformed.
    EXPECT_EQ(rules.ApplyRules(words, 1, 1), rules.size() == 1) << line;
  }
}

TEST_F(WeakPhrasingTest, PunctuationAndLengthsDecideOnStrongBoundaries) {
  SpRules rules(install.heap);
  ASSERT_OK(rules.AddPhrasingRule("0_last-pos(v)-->"));
  PunctuationPhrasing phrasing(install.heap, Log(install.rsrc(), kPhrasingModule), rules);
  // A weak boundary turns strong from 9 characters on if at least 6 follow: "9/ 6" does, "8/ 6"
  // and "9/ 5" do not. At 19 characters, as in "10 9/ 6", it still turns strong itself; at 20, in
  // "10 10/ 6", a strong one is set in the middle and it stays weak. The last word keeps its
  // undecided boundary.
  const std::pair<const char*, const char*> cases[] = {
      {"2, 1 2,", "|.."},
      {"8/ 6", "/."},
      {"9/ 6", "|."},
      {"9/ 5", "/."},  // too little follows
      {"10 9/ 6", ".|."},
      {"10 10/ 6", "|/."},   // split in the middle
      {"10v 10/ 6", "./."},  // but not where a rule holds
      {"12 8/ 6", "./."},    // nor into a short part
      {"9 9 9 9/ 6", "|||/."},
      {"4v/ 6/ 6", "/|."},     // little more than the joined phrase
      {"4v/ 1 7/ 6", "/./."},  // more: the rest is too short on its own
      {"4v/ 1 9/ 6", "/.|."},
      {"7/ 7/ 6", "//."},      // too short for the search
      {"5/ 6/ 5/ 5", "/|/."},  // the search breaks in the middle
      {"1/ 1/ 1/ 1/ 1/ 1/ 1/ 1/ 1/ 1/ 6", "////////|/."}};
  for (const auto& [description, expected] : cases) {
    std::vector<WeakWord> words = Words(description);
    ASSERT_OK(phrasing.PuncPhrasing(words, {}));
    EXPECT_EQ(Boundaries(words), expected) << description;
  }
}

// Restates the score that the search should maximise; bit i of the set makes candidate i strong.
// With 21 characters in all, a strong boundary after 11 leaves 10, a share of 476, and earns 5 for
// its length and 5 for lying near the middle.
int ScoreOf(const std::vector<BoundaryCandidate>& candidates, int total, unsigned strong_set) {
  int score = 0, length = 0, remaining = total;
  // The start counts as a break, so a strong boundary at the first candidate costs 10, just like
  // one directly behind another.
  bool after_break = true;
  for (const BoundaryCandidate& candidate : candidates) {
    length += int(candidate.length);
    remaining -= int(candidate.length);
    const int share = remaining * 1000 / total;
    const bool strong = strong_set & 1;
    score += strong ? 5 * (length >= 8) + 5 * (share >= 400 && share <= 600) - 10 * after_break
                    : 5 * (length < 6) + 10 * (remaining < 6) + 20 * candidate.rules_hold;
    // The length is counted from the last strong boundary, while the remaining characters run on
    // to the end.
    if ((after_break = strong)) length = 0;
    strong_set >>= 1;
  }
  return score;
}

TEST_F(WeakPhrasingTest, TheSearchFindsTheBestScoreOfAllCombinations) {
  std::mt19937 random(1);
  BoundarySearch search(install.heap);
  for (int round = 0; round < 200; ++round) {
    // At most nine candidates give 512 combinations, few enough to try all of them in each round.
    std::vector<BoundaryCandidate> candidates(1 + random() % 9);
    int total = 0;
    for (BoundaryCandidate& candidate : candidates) {
      candidate = {1 + random() % 9, random() % 4 == 0};
      total += int(candidate.length);
    }
    ASSERT_OK(search.Search(candidates, u16(total)));
    unsigned chosen = 0;
    for (size_t i = 0; i < candidates.size(); ++i) chosen |= unsigned{candidates[i].strong} << i;
    for (unsigned other = 0; other < 1u << candidates.size(); ++other) {
      // Combinations can tie, so the chosen one has to be no worse than the others, not the same
      // as a certain one.
      ASSERT_GE(ScoreOf(candidates, total, chosen), ScoreOf(candidates, total, other));
    }
  }
}

TEST_F(WeakPhrasingTest, TheModelSeesNineFieldsOfEachWord) {
  InstallModel();
  const TestDictionaries dictionaries(install, language);
  WeakPhrasing phrasing(install.rsrc());
  ASSERT_OK(phrasing.Load(dictionaries.view()));
  install.log.SetLevel(kLogDetail);
  WeakWord words[] = {{"很-好看", "v", kUnset, "h@n214{SEP1}hau35.k5.kan51"},
                      {"-", "n"},
                      {"啊", "{T:comma}", kUnset, "a"}};
  // With true the model's labels are not applied and the unset boundaries stay open; with false
  // the "n" of the second word brings a weak one.
  phrasing.Process(words, true);
  EXPECT_EQ(Boundaries(words), "...");
  phrasing.Process(words, false);
  // The third word is left out of the comparison: its part of speech becomes "g", for which the
  // model has no weight.
  EXPECT_EQ(Boundaries(words).substr(0, 2), "./");
  EXPECT_EQ(words[0].orthography, "很好看");
  // Behind the text and its length come the part of speech and the tones, where 214, 35 and 51 are
  // 3, 2 and 4. The last four fields are the first and last character and the first and last pair;
  // a word of one character has NULL for the pairs.
  EXPECT_TRUE(install.log.HasLine("Obversation: 很好看 3 v 3-2-4 2 很 看 很好 好看"));
  EXPECT_TRUE(install.log.HasLine("Obversation: 啊 1 g 0 1 啊 啊 NULL NULL"));
}

TEST_F(WeakPhrasingTest, TheDocumentClassChoosesLimitsAndRules) {
  InstallModel(
      {{"sprules_mnc_cfg4",
        datakit::WriteSpRules({" # note", "broken", "", "0_has-pos(x)-->", "0_has-pos(v)--> # ^"},
                              {.scrambled = true})}});
  language.Setting("statbnd_JOY_KEYS", "three").Setting("statbnd_NEU_KEYS", "five");
  // Keys are names of further settings: "three" leads to statbnd_three and so to 3. "no" has no
  // such setting.
  language.Setting("statbnd_DID_KEYS", "three,no,no,no,no,no,one");
  language.Setting("statbnd_one", "1").Setting("statbnd_three", "3").Setting("statbnd_five", "5");
  const TestDictionaries dictionaries(install, language);
  WeakPhrasing phrasing(install.rsrc());
  install.heap.FailEachAllocation([&] { return phrasing.Load(dictionaries.view()); });

  // "5/" turns strong in the joyful style, whose key leads to 3, but stays weak in the neutral one
  // with 5. "9v/" is long enough in all of them, yet the rule on "v" holds it back except with the
  // didactic keys. A style is also found inside a longer text.
  for (const auto& [style, expected] : {std::pair{"", "/.|/.|/."},
                                        {"neutralstyle", "/.|/.|/."},
                                        {"a joyfulstyle", "/.||.|/."},
                                        {"didacticstyle", "|.||.||."}}) {
    std::vector<WeakWord> words = Words("3/ 6 1, 5/ 6 1, 9v/ 6");
    words[1].document_class = style;
    phrasing.Process(words, true);
    EXPECT_EQ(Boundaries(words), expected) << style;
  }
}

TEST_F(WeakPhrasingTest, OnlyTheModelMustExist) {
  InstallModel();
  const TestDictionaries dictionaries(install, language);
  WeakPhrasing phrasing(install.rsrc());
  ASSERT_OK(phrasing.Load(dictionaries.view()));
  EXPECT_TRUE(phrasing.enabled());
  EXPECT_TRUE(install.log.HasLine("no sp rules"));

  // No data is stored for this configuration. The failed load also disables the object, although
  // the one before it had succeeded.
  ASSERT_OK(install.params().ParamSetStr("fecfg", "other"));
  // The platform's own code for the missing model.
  EXPECT_TRUE(phrasing.Load(dictionaries.view()).is_platform_failure());
  EXPECT_FALSE(phrasing.enabled());
}

}  // namespace
}  // namespace kx::prosody
