/*
 * Runs sentences through the word segmentation stage under small test grammars and compares the
 * text and markers that come out. A test opens the stage with a grammar, then each Run sends the
 * words with their markers and leaves the results in `markers` and `words`, replacing those of the
 * Run before. Send alone serves the cases that expect an error. Most expected values pair a word
 * with its hex groups and its span in the source, because boundaries, readings and markers must
 * stay in step when the rules move any of them.
 */
#include <gmock/gmock.h>

#include <random>

#include "fe/wordparsers/segmentation/fe_word_seg.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx {
namespace {

using testing::ElementsAre;

// Marker positions count from here, not from zero, so an offset into the text is cur_pos - kBase.
constexpr u32 kBase = 50;

// Each hex group stands for three bytes of the input.
struct InputWord {
  // Backslashes separate the syllables' text from further annotation layers, as in "wo3\PN".
  std::string text;
  // Four digits per syllable, or empty for a word that gets no MARKER_SET_HEXA and covers no
  // source bytes.
  std::string hex;
};

const InputWord kWo{"wo3\\PN", "1162"};
const InputWord kNiHao{"ni3hao3\\V\\greeting", "604f7d59"};
const InputWord kMa{"ma5", "1754"};

// Rules for the hex layer; the pinyin layer gets the same boundaries.
std::string PinyinGrammar(const std::string& rules) {
  // The rules land in the "change" gram, which works on layer 0, the hex. The "align" gram then
  // copies each resulting space or star to layer 1; without it the two layers would disagree about
  // the boundaries.
  return "layers 4\nmodule word_segmentation = change align\ngram change\n" + rules + R"(
    gram align
    match 0 write 1
      " " -> " "
      "*" -> "*")";
}

class WordSegmentation : public testing::Test {
 protected:
  // The rules and dictionaries are declared after the harness and so destroyed before it; the
  // stages must close while both still exist.
  ~WordSegmentation() override { harness.CloseStages(); }

  // Settings in `language` have to be made before this call, which hands it to the dictionaries.
  void Open(const std::string& grammar) {
    dictionaries.emplace(harness, language);
    rules.emplace(harness, grammar);
    ASSERT_OK(harness.AddStage(tts_kx_fe_word_seg_GetInterface));
  }

  ErrorCode Send(const std::vector<InputWord>& input, std::vector<MarkerT> others = {}) {
    std::string text;
    std::vector<MarkerT> all = {{.type = MARKER_SYNC, .cur_pos = kBase}};
    all.insert(all.end(), others.begin(), others.end());
    u32 source = 0;
    for (const InputWord& word : input) {
      if (!text.empty()) text += " ";
      // Three source bytes per group: "604f7d59" gives 8 / 4 * 3 = 6. The hex marker reuses this
      // span and must follow its word marker, since Run attaches it to the last word seen.
      MarkerT marker{MARKER_WORD, source, u32(word.hex.size() / 4 * 3), u32(kBase + text.size()),
                     u32(word.text.size())};
      all.push_back(marker);
      marker.type = MARKER_SET_HEXA;
      marker.arg = word.hex.c_str();
      if (!word.hex.empty()) all.push_back(marker);
      text += word.text;
      source += marker.ref_len;
    }
    // The sync marker spans the whole text, known only now; the closing NUL is not counted.
    all[0].cur_len = text.size();
    return harness.RunText(text + '\0', all);
  }

  // Gives the text; `words` describes each word marker as "text hex source+length".
  std::string Run(const std::vector<InputWord>& input, std::vector<MarkerT> others = {}) {
    harness.log.Clear();
    EXPECT_OK(Send(input, std::move(others)));
    const std::string text(UpToNul(harness.TakeText()));
    markers = harness.TakeMarkers();
    words.clear();
    for (const MarkerT& marker : markers) {
      if (marker.type == MARKER_WORD)
        words.push_back(text.substr(marker.cur_pos - kBase, marker.cur_len));
      if (marker.type != MARKER_SET_HEXA) continue;
      words.back() += " " + std::string(marker.text()) + " " + std::to_string(marker.ref_pos) +
                      "+" + std::to_string(marker.ref_len);
    }
    EXPECT_EQ(markers.at(0).cur_len, text.size());
    return text;
  }

  test::StageHarness harness;
  datakit::DictionaryWriter language;
  std::optional<test::TestDictionaries> dictionaries;
  std::optional<test::TestRules> rules;
  std::vector<MarkerT> markers;
  std::vector<std::string> words;
};

TEST_F(WordSegmentation, AnIdentityGrammarOnlyRemovesAnnotations) {
  Open(PinyinGrammar(R"("ffff" -> "ffff")"));
  harness.log.SetLevel(kLogDetail);
  EXPECT_EQ(Run({kNiHao, {"a\\b", ""}, kWo}), "ni3hao3 a\\b wo3");
  EXPECT_THAT(words, ElementsAre("ni3hao3 604f7d59 0+6", "a\\b", "wo3 1162 6+3"));
  // Each column is as wide as its longest layer: "greeting" pads 604f and ni3 to eight characters.
  // The word without hex keeps its backslash as plain text.
  for (const char* line : {"IN  L1: 604f~~~~*7d59 ~~~ 1162", "IN  L2: ni3~~~~~*hao3 a\\b wo3~",
                           "IN  L3: V~~~~~~~~~~~~ ~~~ PN~~", "IN  L4: greeting~~~~~ ~~~ ~~~~"}) {
    EXPECT_TRUE(harness.log.HasLine(line)) << line;
  }
  EXPECT_THAT(harness.log.EventIds(), ElementsAre());

  // With a MARKER_SET_PHON the sentence passes unchanged, annotations included; a "spelling"
  // MARKER_SET_TN still lets them be removed.
  EXPECT_EQ(Run({kWo}, {{.type = MARKER_SET_PHON, .cur_pos = kBase, .arg = "x"}}), "wo3\\PN");
  EXPECT_EQ(Run({kWo}, {{.type = MARKER_SET_TN, .cur_pos = kBase, .arg = "spelling"}}), "wo3");
  // Hex, reading and three annotations would need five layers, and the grammar has four.
  EXPECT_EQ(Send({{"a1\\b\\c\\d", "1162"}}), 0x8ca02000);
  EXPECT_TRUE(harness.log.HasEvent(61013));
  EXPECT_EQ(Send({{std::string(65510, 'a'), ""}}), 0x8ca02007);
}

TEST_F(WordSegmentation, TheGrammarIsProbedForEachRequest) {
  Open("layers 4");
  EXPECT_EQ(Run({kNiHao}), "ni3hao3");
  // The stage stays open across the reload, so the new rules must be picked up by the next
  // request.
  rules->Reload(PinyinGrammar(R"("*" -> " ")"));
  EXPECT_EQ(Run({kNiHao}), "ni3 hao3");
}

TEST_F(WordSegmentation, SplitsJoinsAndNewReadingsGetTheirMarkers) {
  Open(PinyinGrammar(R"(
      "*" -> " " / "604f" _
      " " -> "*" / "7d59" _ "1754"
    match 1 write 1
      "de5" -> "di4")"));
  // The apostrophe closes a syllable too; the words behind it must keep their own groups.
  const InputWord huar{"hua1r'", "b1823f51"};
  EXPECT_EQ(Run({huar, kNiHao, kWo}), "hua1r' ni3 hao3 wo3");
  EXPECT_THAT(words,
              ElementsAre("hua1r' b1823f51 0+6", "ni3 604f 6+3", "hao3 7d59 9+3", "wo3 1162 12+3"));
  EXPECT_EQ(Run({kWo, {"hao3", "7d59"}, kMa}), "wo3 hao3ma5");
  EXPECT_THAT(words, ElementsAre("wo3 1162 0+3", "hao3ma5 7d591754 3+6"));
  // The star after 604f becomes a space and the space between 7d59 and 1754 a star, so one group
  // moves from the first word to the second: 0+6 and 6+3 become 0+3 and 3+6.
  EXPECT_EQ(Run({kNiHao, kMa, {"de5", "8476"}}), "ni3 hao3ma5 di4");
  EXPECT_THAT(words, ElementsAre("ni3 604f 0+3", "hao3ma5 7d591754 3+6", "di4 8476 9+3"));

  // This input is both split and joined, so the refused allocations fall on both paths.
  harness.heap.FailEachAllocation([&] { return Send({kNiHao, kMa}); });
}

TEST_F(WordSegmentation, ALongerReadingMovesTheLaterMarkers) {
  Open(PinyinGrammar(R"(match 1 write 1
      "ao3" -> "uang3")"));
  // The reading grows by two bytes, so wo3 moves from offset 5 to 7 while its source span stays
  // 3+3.
  EXPECT_EQ(Run({{"hao3", "7d59"}, kWo}), "huang3 wo3");
  EXPECT_THAT(words, ElementsAre("huang3 7d59 0+3", "wo3 1162 3+3"));
}

// The last word gains a syllable for which no old word has a group left: it gets a zero group.
TEST_F(WordSegmentation, ASyllableWithoutAGroupGetsAZeroGroup) {
  Open(PinyinGrammar(R"(match 1 write 1
      "hao3" -> "hao3ma5")"));
  EXPECT_EQ(Run({kWo, {"hao3", "7d59"}}), "wo3 hao3ma5");
  EXPECT_THAT(words, ElementsAre("wo3 1162 0+3", "hao3ma5 7d590000 3+3"));
  EXPECT_EQ(markers.back().cur_len, 16u);
}

// Each grammar also holds a split that would be valid alone. That ni3hao3 stays whole shows that
// one bad change discards the entire result, though the annotations are still removed.
TEST_F(WordSegmentation, AResultThatCannotBeAppliedRestoresTheSentence) {
  const std::string split = "\"*\" -> \" \"\n";
  const std::pair<std::string, std::vector<u32>> cases[] = {
      {PinyinGrammar(split + R"("1754" -> "0000")"), {61012, 61005}},
      {PinyinGrammar(split + "match 1 write 1\n\"ma5\" -> \"MA5\""), {61002, 61005}},
      {"layers 4\nmodule word_segmentation\n" + split, {61009}}};
  Open("layers 4");
  for (const auto& [grammar, events] : cases) {
    rules->Reload(grammar);
    EXPECT_EQ(Run({kNiHao, kMa}), "ni3hao3 ma5");
    EXPECT_THAT(words, ElementsAre("ni3hao3 604f7d59 0+6", "ma5 1754 6+3"));
    EXPECT_EQ(harness.log.EventIds(), events);
  }
}

TEST_F(WordSegmentation, TheCharacterFormOnlyMovesBoundaries) {
  language.Setting("backtrans", "");
  Open("layers 3\nmodule word_segmentation\n\"*\" -> \" \" / \"你\" _\n\"吗\" -> \"吗马\"");
  InputWord long_word;
  for (int i = 0; i < 70; ++i) long_word = {long_word.text + "我", long_word.hex + "1162"};
  Run({long_word, {"你好\\V", "604f7d59"}});
  EXPECT_THAT(words, ElementsAre(testing::EndsWith("0+210"), "你 604f 210+3", "好 7d59 213+3"));
  // The refused change to 吗 also undoes the split of 你好, which succeeded in the sentence before.
  EXPECT_EQ(Run({{"你好", "604f7d59"}, {"吗", "1754"}}), "你好 吗");
  EXPECT_THAT(harness.log.EventIds(), ElementsAre(61002, 61005));
}

TEST_F(WordSegmentation, OnRandomSentencesEverySyllableKeepsItsGroupAndItsSource) {
  Open(PinyinGrammar("\"*\" -> \" \" / \"604f\" _\n\" \" -> \"*\" / \"7d59\" _"));
  const InputWord syllables[] = {
      {"ni3", "604f"}, {"hao3", "7d59"}, {"ma5", "1754"}, {"r'", "3f51"}};
  std::mt19937 random(3);
  u32 expected_growth = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<InputWord> input(1), expected(1);
    size_t input_size = 0;
    for (int left = 1 + random() % 12; left > 0; --left) {
      // The fourth syllable, r', is drawn only when it begins neither an input word nor an
      // expected one.
      const InputWord& syllable =
          syllables[random() % (input.back().text.empty() || expected.back().text.empty() ? 3 : 4)];
      for (auto* list : {&input, &expected})
        list->back() = {list->back().text + syllable.text, list->back().hex + syllable.hex};
      const bool ends_word = left > 1 && random() % 2;
      if (ends_word) input.emplace_back();
      // The rules always split after ni3 and always join after hao3; elsewhere the input's
      // boundary stands. So "ni3hao3 ma5" is expected as "ni3" and "hao3ma5".
      if (left > 1 && (syllable.text == "ni3" || (ends_word && syllable.text != "hao3")))
        expected.emplace_back();
      input_size += syllable.text.size() + ends_word;
    }
    const std::string text = Run(input);
    ASSERT_EQ(words.size(), expected.size()) << text;
    // The source offset is the sum of the earlier words' spans, so the words must cover the source
    // without gaps or overlaps.
    for (size_t i = 0, source = 0; i < words.size(); source += expected[i++].hex.size() / 4 * 3) {
      const auto& [word, hex] = expected[i];
      ASSERT_EQ(words[i], word + " " + hex + " " + std::to_string(source) + "+" +
                              std::to_string(hex.size() / 4 * 3));
    }
    u32 growth = 0;
    ASSERT_OK(rules->view().GetInsertedBytes(InsertedBytes::kRunning, growth));
    // The counter runs on across requests. A split adds a byte and a join removes one, so a
    // round's difference may be negative; unsigned wraparound keeps the sum comparable.
    ASSERT_EQ(growth, expected_growth += text.size() - input_size);
  }
}

}  // namespace
}  // namespace kx
