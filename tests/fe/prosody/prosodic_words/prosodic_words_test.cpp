/*
 * Checks how neighbouring Mandarin words are joined into prosodic words. Weighted patterns such as
 * v-了-n propose groups, and a graph picks the grouping with the best score; runs of single
 * characters and words that lean on the one before them are joined as well. Settings go into
 * `language` before Open(), which installs rules and dictionaries and then starts the stage.
 * Group() runs one sentence and shows the words, with "-" inside a joined one. The last test calls
 * the graph directly and compares it with a search of all groupings.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "datakit/objects/block_stream.h"
#include "datakit/prosody/mandarin_writers.h"
#include "fe/prosody/prosodic_words/fe_pw.h"
#include "fe/prosody/prosodic_words/pw_graph.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/stage_harness.h"

namespace kx::prosody {
namespace {

using namespace test;
using testing::ElementsAre;

WordSpec Zh(const std::string& text, const std::string& pos, const std::string& phonemes = "a55",
            const char* language = "mnc") {
  return {text, {{LD_W_NLU, "POS:" + pos}, {LD_W_PHON, phonemes}, {LD_W_LNG, language}}};
}

struct ProsodicWordsTest : testing::Test {
  ~ProsodicWordsTest() override { harness.CloseStages(); }

  void InstallRules(const datakit::Bytes& file) {
    harness.AddData("clc/mnc/std", datakit::WriteArchive({{"prosodyword", file}}));
  }
  void Open() {
    ASSERT_OK(harness.params().ParamSetStr("langcode", "mnc"));
    ASSERT_OK(harness.params().ParamSetStr("fecfg", "std"));
    // In a pattern one item is a word's text and the others are parts of speech. "之" is listed
    // apart from the rules: it leans on the word before it whatever its tone.
    InstallRules(datakit::WriteProsodicWordRules(
        {{{"v-了-n", 64}, {"v-了", 8}, {"不-v", 8}, {"a-不-a", 32}}, {"之"}}, {.scrambled = true}));
    dictionaries.emplace(harness, language);
    ASSERT_OK(harness.AddStage(tts_kx_fe_pw_GetInterface));
    ASSERT_OK(harness.Start());
  }
  // Runs of single characters are on by default and would join words that a test of the rules
  // expects to stay apart.
  void OpenWithRulesOnly() {
    language.Setting("fepw_enable_cscgroup", "no");
    Open();
  }
  ErrorCode Reopen() { return harness.stage().Call(&ComponentInterface::ObjReopen); }

  std::string Group(const SentenceSpec& spec) {
    WriteSentence(harness.sentence(), spec);
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    std::string text;
    for (const Word word : harness.sentence().SpokenWords())
      text.append(" ").append(word.Orthography());
    return text.substr(1);
  }

  StageHarness harness;
  datakit::DictionaryWriter language;
  std::optional<TestDictionaries> dictionaries;
};

TEST_F(ProsodicWordsTest, AGroupBecomesOneRecord) {
  OpenWithRulesOnly();
  SentenceSpec spec{.text = "吃 了 午饭 不 去",
                    .words = {Zh("吃", "v", "a"),
                              Zh("了", "u", "b"),
                              Zh("午饭", "n;BND:W", "c{SEP1}d"),
                              {WORD_DCT, 8, 11},
                              Zh("不", "d", "e"),
                              Zh("去", "v", "f")}};
  // 不, at index 4, gets no value here, and its group then shows none although 去 has a 5. In the
  // first group the three values are strung together as 012.
  for (const int i : {0, 1, 2, 5}) spec.words[i].fields.emplace_back(LD_W_HEXA, std::to_string(i));
  Group(spec);
  // Phonemes are joined by dots and parts of speech by hyphens, the BND mark behind them is kept,
  // and {SEP1} inside the group becomes {SEP3}. The record for bytes 8 to 11, which lies inside
  // 午饭, leaves no record of its own.
  EXPECT_THAT(DescribeWords(harness.sentence(), {LD_W_PHON, LD_W_NLU, LD_W_HEXA}),
              ElementsAre("DCT[吃-了-午饭] PHON=a.b.c{SEP3}d NLU=POS:v-u-n;BND:W HEXA=012",
                          "DCT[不-去] PHON=e.f NLU=POS:d-v"));
}

TEST_F(ProsodicWordsTest, RulesJoinOnlyShortChineseRunsWithoutSeparators) {
  OpenWithRulesOnly();
  const auto with_object = [&](const WordSpec& object, std::vector<MarkerT> markers = {}) {
    return Group({.words = {Zh("喜欢", "v", "a.b"), Zh("了", "u"), object}, .markers = markers});
  };
  // The group has four syllables, two of them in 喜欢. With "a.b" for 饭 it would have five, and the
  // rule no longer applies. The other variants fail on their phonemes, part of speech or language;
  // the shorter v-了 still holds in each of them.
  EXPECT_EQ(with_object(Zh("饭", "n")), "喜欢-了-饭");
  for (const WordSpec& object : {Zh("饭", "n", "a.b"), Zh("饭", "n", "comma"), Zh("饭", "nr"),
                                 Zh("饭", "n", "a", "latin"), Zh("饭", std::string(200, 'n'))}) {
    EXPECT_EQ(with_object(object), "喜欢-了 饭");
  }
  EXPECT_EQ(with_object(Zh("饭a", "n")), "喜欢-了 饭a");
  // Byte 11 is where 饭 starts, so the pause would fall inside the group and splits it. At byte 0
  // it lies in front of the group and does no harm.
  EXPECT_EQ(with_object(Zh("饭", "n"), {{.type = MARKER_INSERT_PAUSE, .cur_pos = 11}}),
            "喜欢-了 饭");
  EXPECT_EQ(with_object(Zh("饭", "n"), {{.type = MARKER_INSERT_PAUSE, .cur_pos = 0}}),
            "喜欢-了-饭");

  ProcessResult result;
  // This word lacks the fields that Zh() fills in, which is an error and not just a word left
  // alone.
  WriteSentence(harness.sentence(), {.words = {{"饭"}}});
  EXPECT_EQ(harness.Process(result), 0x9a102000);
}

TEST_F(ProsodicWordsTest, SingleCharactersFormRuns) {
  language.Setting("fepw_cscgroup_stopwords", "和与");
  Open();
  const auto group = [&](std::string_view text) {
    SentenceSpec spec;
    for (const std::string_view word : Tokens(text, " "))
      spec.words.push_back(Zh(std::string(word), "n", "a"));
    return Group(spec);
  };
  // A run holds at most eight characters, so the ninth stands alone.
  EXPECT_EQ(group("一 二 三 四 五 六 七 八 九"), "一-二-三-四-五-六-七-八 九");
  // The stop word 与 ends its run, and so does the comma behind 三. 五六 has two characters and "x" is
  // not Chinese, so their neighbours find nothing to join.
  EXPECT_EQ(group("一 与 二 三, 四 五六 七 x 八"), "一-与 二-三, 四 五六 七 x 八");
  group("一 二 三 四 五");
  // The five syllables are divided into two and three by {SEP2}.
  EXPECT_EQ(harness.sentence().FirstWord().Text(LD_W_PHON), "a.a{SEP2}a.a.a");
}

TEST_F(ProsodicWordsTest, AuxiliariesAndNeutralTonesLeanOnTheWordBeforeThem) {
  OpenWithRulesOnly();
  const WordSpec host = Zh("我们", "r", "a.b"), neutral = Zh("的", "u", "d11");
  // 的 leans because of its neutral tone, 11, and 之 because it is listed with the rules. 书 has
  // neither and starts a new word.
  Group({.words = {host, neutral, Zh("之", "y"), Zh("书", "n")}});
  EXPECT_THAT(
      DescribeWords(harness.sentence(), {LD_W_PHON, LD_W_NLU}),
      ElementsAre("DCT[我们-的-之] PHON=a.b.d11.a55 NLU=POS:r-u-y", "DCT[书] PHON=a55 NLU=POS:n"));

  // What keeps 的 apart is, in turn, the host's language, its part of speech of 61 letters, a
  // prompt region around it, and a bookmark at byte 7, where 的 starts.
  const SentenceSpec kept_apart[] = {
      {.words = {Zh("我们", "r", "a", "latin"), neutral}},
      {.words = {Zh("我们", std::string(61, 'r')), neutral}},
      {.words = {{WORD_USER_TN, "我们", {{LD_W_TNTAG, "prompt:x"}}}, host, neutral}},
      {.words = {host, neutral},
       .markers = {{.type = MARKER_INSERT_BOOKMARK, .cur_pos = 7, .arg = "b"}}}};
  for (const SentenceSpec& spec : kept_apart) EXPECT_EQ(Group(spec), "我们 的");
}

TEST_F(ProsodicWordsTest, DamagedRuleFiles) {
  Open();
  harness.heap.FailEachAllocation([&] { return Reopen(); });
  // The first file has one tab in its first record where the others have two; it is no error, but
  // gives no rules either.
  const std::pair<std::vector<const char*>, u32> cases[] = {
      {{"one\ttab", "", "1", "1", "v-了\t1"}, 0},
      {{"\t0\t", "", "1", "2", "v-了\t1", "v-的\t1"}, 0x9a10201c},
      {{"\t0\t", "", "1", "1", "v-n\t1"}, 0x9a10201c},
      {{"\t0\t", "", "4000000000", "1", "v-了\t1"}, 0x9a10201c}};
  for (const auto& [records, code] : cases) {
    datakit::RiffWriter riff("PWDT");
    riff.BeginChunk("DSTR");
    for (const char* record : records) riff.StringZ(record);
    InstallRules(riff.EndChunk().Finish());
    EXPECT_EQ(Reopen(), code);
    // The file that Open() installed has v-了 and would join these two, so nothing of it may
    // outlast a reload that brings no usable rules.
    EXPECT_EQ(Group({.words = {Zh("吃", "v"), Zh("了", "u")}}), "吃 了");
  }
}

TEST_F(ProsodicWordsTest, NoOtherGroupingScoresBetter) {
  std::mt19937 random(2);
  const Log log(harness.rsrc(), tts_kx_modInfoFePw);
  const char* const patterns[] = {"n-了",   "了-n",   "v-了", "n-了-v",
                                  "的-n-n", "v-v-的", "的-v", "n-的-n"};
  for (int round = 0; round < 100; ++round) {
    datakit::ProsodicWordRules source;
    u32 total = 0, smallest = UINT32_MAX;
    for (const char* pattern : patterns) {
      // Weights run from 2 to 2049. With at least 2, the smallest weight less one stays above 0,
      // which a single word needs for its logarithm.
      source.rules.push_back({pattern, 2 + u32(random() % (1u << random() % 12))});
      total += source.rules.back().weight;
      smallest = std::min(smallest, source.rules.back().weight);
    }
    const datakit::Bytes file = datakit::WriteProsodicWordRules(source);
    mrblriff_reader riff(harness.rsrc());
    PwRules rules(harness.heap, log);
    ASSERT_OK(riff.ObjOpenEx("rules", file, PwRules::kForm, PwRules::kVersion));
    ASSERT_OK(rules.Load(riff));
    std::vector<PwWord> words(9);
    // With two texts and two parts of speech, nearly every stretch of words has a chance to match
    // some pattern.
    for (PwWord& word : words) word = {random() % 2 ? "了" : "的", random() % 2 ? "n" : "v"};

    const auto score_of = [&](size_t first, size_t count) {
      // A single word counts a little less than the weakest rule. The whole parts of the
      // logarithms are subtracted: a weight of 8 in a total of 112 scores 3 - 6 = -3. A longer
      // group without a rule gets -1000, less than nine single words can lose together.
      u32 weight = count == 1 ? smallest - 1 : 0;
      // Each word in turn stands by its text and the others by their parts of speech. 的 as "n"
      // before 了 as "v" reads "的-v" and then "n-了"; the heavier rule counts.
      for (size_t centre = first; centre < first + count; ++centre) {
        std::string text;
        for (size_t i = first; i < first + count; ++i)
          text.append("-").append(i == centre ? words[i].text : words[i].pos);
        for (const auto& rule : source.rules) {
          if (text == "-" + rule.pattern) weight = std::max(weight, rule.weight);
        }
      }
      return weight == 0 ? -1000 : int(std::log2(weight)) - int(std::log2(total));
    };
    const std::function<int(size_t)> best_from = [&](size_t first) {
      int best = first == words.size() ? 0 : INT32_MIN;
      // Three words are the longest pattern. A count of 1 always fits, so INT32_MIN is replaced
      // before a caller adds to the result.
      for (size_t count = 1; count <= 3 && first + count <= words.size(); ++count) {
        best = std::max(best, score_of(first, count) + best_from(first + count));
      }
      return best;
    };

    Vector<PwGroup> groups(harness.heap);
    ASSERT_OK(PwGraph(harness.heap, log, rules).Process(words, {}, groups));
    int score = 0;
    for (const PwGroup& group : groups) score += score_of(group.first, group.count);
    // Different groupings can tie, so the scores are compared and not the groups.
    ASSERT_EQ(score, best_from(0));
  }
}

}  // namespace
}  // namespace kx::prosody
