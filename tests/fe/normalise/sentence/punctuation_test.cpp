/*
 * Runs the stage that puts the spoken forms of tokens into the text, applies the punctuation
 * grammar and normalises blanks. Regions decide by their tag which rules apply, and afterwards
 * they must again cover the text while markers follow their words. Further tests cover a trained
 * classifier for quotation marks and the handling of old data, where language maps on tokens
 * divide the regions anew. Settings, parameters and data have to be in place before the stage is
 * opened.
 */
#include <random>

#include "datakit/classifiers/igtree_writer.h"
#include "datakit/objects/block_stream.h"
#include "fe/normalise/punctuation/fe_puncsptn.h"
#include "fe/normalise/punctuation/mark_features.h"
#include "tests/fe/normalise/sentence/stage_fixture.h"

namespace kx::test {
namespace {

// The general module changes plain text. The two others are chosen by a region's tag, and the
// greedy one exists to delete characters that a token's borders depend on.
constexpr std::string_view kGrammar = R"(
  layers 2
  module disambiguate_punctuation
    "&" -> "and"
    "(" -> ""
    "!" -> "" / _ "!"
  module disambiguate_punctuation_shout
    "." -> "!"
  module disambiguate_punctuation_greedy
    "7" -> ""
)";

class Punctuation : public StageFixture {
 protected:
  void OpenStage() { Open(tts_kx_fe_puncsptn_GetInterface, kGrammar); }
  std::string Normalised(const std::string& text, const char* tag = "normal") {
    EXPECT_OK(Process({.text = text, .tokens = {Region(0, text.size(), tag)}}));
    return std::string(sentence().Text());
  }
  Lines tokens() const { return DescribeTokens(sentence(), {LD_T_TNTAG}); }
};

// Builds each sentence twice, as written and as it should be spoken, and notes where its words
// should begin. Regions, tokens and markers are laid over the written form and compared with the
// spoken one.
TEST_F(Punctuation, RandomSentencesAreSplicedWithTheirTokensAndMarkers) {
  OpenStage();
  // Written, and spoken where the rules or a token change it.
  const std::pair<std::string, std::string> kPlain[] = {
      {"cat", "cat"}, {"é", "é"}, {"&", "and"}, {"(dog", "dog"}, {"naïve!!", "naïve!"}};
  const std::pair<std::string, std::string> kTokens[] = {
      {"7", "seven"}, {"€1,000,000.00", "lots"}, {"Dr.", "doctor"}, {"½", "one half"}};
  // A fixed seed yields the same sentences in each run, so a failure can be repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    // The sentence starts somewhere within a longer text. Markers count from that text's start and
    // therefore include the base, while tokens count from the sentence.
    const u32 base = random() % 50;
    SentenceSpec spec{.markers = {{.type = MARKER_SYNC, .cur_pos = base}}};
    std::string expected;
    std::vector<u32> word_starts;
    Lines spoken_forms;
    size_t region = 0;
    for (size_t word = 0, count = 1 + random() % 12; word < count; ++word) {
      const size_t from = spec.text.size();
      const size_t kind = random() % 4;
      // Half of the words are plain. The others carry a token whose spoken form replaces the
      // written one, and just those of kind 2 are expected to keep a record afterwards.
      const auto& [written, spoken] = kind < 2 ? kPlain[random() % 5] : kTokens[random() % 4];
      if (kind >= 2) spec.tokens.push_back(Match(from, from + written.size(), spoken));
      if (kind == 2) spoken_forms.push_back(spoken);
      if (kind == 3) spec.tokens.back().type = TOKEN_DCT;
      // The first word has to open a region, because each word extends the current one.
      if (word == 0 || random() % 4 == 0) {
        // An index and not a pointer, since the list grows and may move its elements.
        region = spec.tokens.size();
        spec.tokens.push_back(Region(from, from));
      }
      spec.markers.push_back(WordAt(u32(base + from)));
      expected += word > 0 ? " " : "";
      // Taken after the blank has been added, so it is the start of the word itself.
      word_starts.push_back(u32(base + expected.size()));
      expected += spoken;
      spec.text += written + std::string(1 + random() % 3, ' ');
      // The region also takes the blanks behind its word and so meets the next region without a
      // gap.
      spec.tokens[region].span->second = spec.text.size();
    }
    const i32 growth_before = growth();
    ASSERT_OK(Process(spec));

    ASSERT_EQ(sentence().Text(), expected) << spec.text;
    Lines spans;
    size_t covered = 0;
    for (const Token token : sentence().Tokens()) {
      if (token.Is(TOKEN_INT_TN)) {
        spans.emplace_back(token.Orthography());
      } else {
        ASSERT_TRUE(token.Is(TOKEN_USER_TN));
        // Each region must begin where the one before ended. The variable holds that end, and
        // after the loop it must equal the length of the text.
        ASSERT_EQ(std::exchange(covered, token.To()), token.From()) << spec.text;
      }
    }
    EXPECT_EQ(covered, expected.size());
    EXPECT_EQ(spans, spoken_forms) << spec.text;
    for (size_t word = 0; word < word_starts.size(); ++word) {
      EXPECT_EQ(sentence().Markers()[word + 1].cur_pos, word_starts[word]) << spec.text;
    }
    EXPECT_EQ(sentence().Markers()[0].cur_len, expected.size());
    EXPECT_EQ(growth() - growth_before, i32(expected.size() - spec.text.size()));
  }
}

TEST_F(Punctuation, TheRulesSeeEachTokenBetweenItsTags) {
  OpenStage();
  ASSERT_OK(Process({.text = "a 12.5 1234567890.",
                     .tokens = {Region(0, 18), Match(2, 6, "x"), Match(7, 17, "y")}}));
  EXPECT_TRUE(harness.log.HasLine("disambiguate_punctuation L1: a 12.5~~~~ 1234567890."));
  // The opening and closing letters with the tag NUM need 8 places. The text "12.5" has 4 and gets
  // four fillers, while the number with 10 digits is longer and the tags are filled up by two
  // instead.
  EXPECT_TRUE(harness.log.HasLine("disambiguate_punctuation L2:   XNUMYNUM XNUM~~YNUM "));
  EXPECT_EQ(sentence().Text(), "a x y.");

  // The letters that open and close a token's annotation may also stand in its tag.
  const auto tagged = [](size_t from, size_t to, const char* spoken, const char* tag) {
    return Match(from, to, spoken, {{LD_T_TNTAG, tag}});
  };
  ASSERT_OK(
      Process({.text = "a $12,345,678,901.00 b 5 7.",
               .tokens = {Region(0, 27), tagged(2, 20, "lots", "_MONEY_"),
                          tagged(23, 24, "five", "_TAX_"), tagged(25, 26, "seven", "_XY_")}}));
  EXPECT_EQ(sentence().Text(), "a lots b five seven.");
}

TEST_F(Punctuation, TheTagChoosesTheRulesAndBlanksAreNormalised) {
  OpenStage();
  // The module for "shout" takes the place of the general one, so "&" stays. A date has no module
  // and uses the general rules, and phonetic text is left alone.
  EXPECT_EQ(Normalised("a & b.", "shout"), "a & b!");
  EXPECT_EQ(Normalised("a & b.", "date"), "a and b.");
  EXPECT_EQ(Normalised("a & b.", "phon"), "a & b.");
  EXPECT_EQ(Normalised("a,,b"), "a, b");
  // Underscores at a word's edge vanish with the surplus blanks, and a run inside a word shrinks
  // to one.
  EXPECT_EQ(Normalised("_ a _b__c_ d _"), "a b_c d");
  EXPECT_EQ(Normalised(" _"), "");
  EXPECT_THAT(tokens(), testing::IsEmpty());
  // One byte too long for the grammar's layers: the text passes unchanged and is no error.
  const std::string beyond_the_layers(kMaxLayerBytes + 1, 'a');
  EXPECT_EQ(Normalised(beyond_the_layers), beyond_the_layers);
}

TEST_F(Punctuation, PlainTextSkipsTheRulesInSomeConfigurations) {
  ASSERT_OK(harness.params().ParamSetStr("fecfg", "Zolmar"));
  OpenStage();
  for (const auto& [text, runs] :
       {std::pair("The Cat sat", false), {"the caT", true}, {"a-b", true}}) {
    Normalised(text);
    EXPECT_EQ(harness.log.HasLine("L1: "), runs) << text;
  }
  // Blanks are normalised in this configuration as well.
  ASSERT_OK(Process({.text = "ab  cd", .tokens = {Region(0, 4, "spell:x"), Region(4, 6)}}));
  EXPECT_EQ(sentence().Text(), "ab cd");
}

TEST_F(Punctuation, AnnotationsBecomeRecordsAndMarkersFollowTheAlignment) {
  OpenStage();
  ASSERT_OK(
      Process({.text = "for 10 € now",
               .tokens = {Region(0, 14), Match(4, 10, "ten▲pl▼ euros", {{LD_T_MRK, {0, 12}}})},
               .markers = {WordAt(4), WordAt(7), WordAt(11)}}));
  EXPECT_EQ(tokens(), (Lines{"USER_TN[for ten euros now] TNTAG=normal",
                             "INT_TN[ten euros] TNTAG=_NUM_", "CASEGENDER[] TNTAG=pl"}));
  EXPECT_EQ(sentence().Tokens().Last().From(), 7);
  EXPECT_EQ(markers(), (Lines{"SYNC@0+17", "WORD@4", "WORD@8", "WORD@14"}));

  // Without an alignment a marker inside a token falls back to the token's start at 2, but in a
  // prompt it keeps its place.
  for (const auto& [tag, inside] : {std::pair("prompt", "WORD@5"), {"normal", "WORD@2"}}) {
    ASSERT_OK(Process({.text = "a bb cc",
                       .tokens = {Region(0, 7, tag), Match(2, 7, "bb cc")},
                       .markers = {WordAt(5)}}));
    EXPECT_EQ(markers().back(), inside);
  }
}

TEST_F(Punctuation, RegionsEndWithWholeTokensAndTakeThePunctuationBehindThem) {
  OpenStage();
  ASSERT_OK(Process(
      {.text = "a 1 2 3 b",
       .tokens = {Region(0, 4), Match(2, 7, "six"), Region(4, 6, "x"), Region(6, 9, "y")}}));
  // The first region is stretched to the end of the token it cut through. The region "x" lay
  // entirely inside that token and disappears, and "y" begins behind it.
  EXPECT_EQ(tokens(), (Lines{"USER_TN[a six ] TNTAG=normal", "INT_TN[six] TNTAG=_NUM_",
                             "USER_TN[b] TNTAG=y"}));
  ASSERT_OK(Process({.text = "1 2 b", .tokens = {Match(0, 3, "three"), Region(2, 5)}}));
  EXPECT_EQ(tokens(), (Lines{"INT_TN[three] TNTAG=_NUM_", "USER_TN[b] TNTAG=normal"}));

  // The full stop lay outside the region. It moves up to the word and is taken into it.
  ASSERT_OK(Process({.text = "word  .", .tokens = {Region(0, 4)}}));
  EXPECT_EQ(tokens(), Lines{"USER_TN[word.] TNTAG=normal"});
  // The comma belongs to phonetic text here, so the blank before it is kept.
  ASSERT_OK(Process({.text = "a , b", .tokens = {Region(0, 2), Region(2, 5, "phon")}}));
  EXPECT_EQ(sentence().Text(), "a , b");
}

TEST_F(Punctuation, APauseComesBeforeItsWordAndBehindPunctuation) {
  OpenStage();
  // The pause is given behind the word marker and comes out in front of it. Its position follows
  // from the 5, and the reference position plays no part.
  const MarkerT pause{.type = MARKER_INSERT_PAUSE, .ref_pos = 9, .cur_pos = 5};
  ASSERT_OK(Process(
      {.text = "end. go", .markers = {{.type = MARKER_BRK, .cur_pos = 3}, WordAt(5), pause}}));
  EXPECT_EQ(markers(), (Lines{"SYNC@0+7", "BRK()@4", "INSERT_PAUSE@5", "WORD@5"}));
}

TEST_F(Punctuation, RefusesInconsistentData) {
  OpenStage();
  // The spoken form opens an annotation and never closes it.
  EXPECT_EQ(Process({.text = "7", .tokens = {Region(0, 1), Match(0, 1, "seven▲")}}), 0x89c02000);
  EXPECT_TRUE(harness.log.HasEvent(33003));
  // The greedy rule deletes the first character of "71" and the last of "17", and with it one of
  // the token's borders.
  for (const char* text : {"71", "17"}) {
    EXPECT_EQ(Process({.text = text, .tokens = {Region(0, 2, "greedy"), Match(0, 2, "x")}}),
              0x89c02000);
    EXPECT_TRUE(harness.log.HasEvent(33002));
  }
  // The new grammar has layers but no module that could be applied.
  rules->Reload("layers 2");
  EXPECT_TRUE(Process({.text = "a", .tokens = {Region(0, 1)}}).Is(Reason::kBadData));
}

TEST(MarkFeatures, DescribeTheSurroundingsOfAMark) {
  // The settings name the opening and closing mark, the words that may stand to the left and
  // right, and the limits for the distance. Counted in words up to the closing mark, 1 is short, 2
  // is medium and more is long. Where both neighbours fit, as in the third case, the right one is
  // reported.
  const punctuation::MarkSettings settings{"(", ")", "see|", "below|", 1, 2};
  const struct {
    std::string_view text;
    size_t at;
    const char* features;
  } kCases[] = {
      {"(a) 1", 0, "pos=start sentpos=start dist2end=short lwordendchar=punc rwordbegchar=digit "},
      {"see 1 (2 b) c", 6,
       "pos=start dist2end=medium lwordendchar=digit rchar=digit collocation=left "},
      {"see (a b  c) below", 4, "pos=start dist2end=long collocation=right "},
      {"a (b2).", 5, "pos=end sentpos=end rwordbegchar=punc lchar=digit rchar=punc "},
      {"a ( b", 2, "pos=isolated "},
      {"a )b", 2, "rwordbegchar=punc "},
  };
  for (const auto& [text, at, expected] : kCases) {
    const auto mark = tts_kx_statpunc_Strpunc(text, at, settings);
    std::string features;
    for (const auto& [name, value] : tts_kx_statpunc_extractFeatures(settings, text, mark, "")) {
      // Features without a value are left out, so each row shows just those that its text
      // produces.
      if (!value.empty()) features.append(name).append("=").append(value) += " ";
    }
    EXPECT_EQ(features, expected) << text;
  }
}

TEST_F(Punctuation, AModelClassifiesMarksAndTheMapReplacesThem) {
  ASSERT_OK(harness.params().ParamSetStr("fecfg", "Std"));
  // A mark at the start of a word is classed as "open". One at the end is "stray" unless an
  // earlier mark was opened, in which case it is "close". Anything else is "other".
  const datakit::Bytes model = datakit::WriteIgTree(
      {.feature_names = {"pos", "startpred", "class"},
       .root = {"other", {{"start", {"open"}}, {"end", {"stray", {{"open", {"close"}}}}}}}});
  // The names are stored in lower case, although the settings say "Std" and "Quotes".
  harness.AddData("clc/enu/std", datakit::WriteArchive({{"statpunc_quotes", model}}));
  language.Setting("statpunc", "«|»|Quotes|").Setting("statpunc", "cut|short");
  // Entries of one class apply in turn: each replaces the last character of the one before.
  language.Setting("statpuncorthmap", "open|<|").Setting("statpuncorthmap", "close|>>>|");
  language.Setting("statpuncorthmap", "close|)|").Setting("statpuncorthmap", "stray||");
  language.Setting("statpuncorthmap", "stray|!|");
  OpenStage();

  ASSERT_OK(Process({.text = "«a b» 7",
                     .tokens = {Region(0, 9), Match(8, 9, "seven")},
                     .markers = {WordAt(0), WordAt(4), WordAt(8)}}));
  // The closing mark first becomes >>> and then has its last character replaced, which leaves >>).
  // The sentence grows from 9 to 13 bytes.
  EXPECT_EQ(sentence().Text(), "<a b>>) seven");
  EXPECT_EQ(markers(),
            (Lines{"SYNC@0+13", "WORD@0", "NLU(open)@0", "WORD@3", "NLU(close)@3", "WORD@8"}));
  EXPECT_EQ(growth(), 4);
  // The line shows the class, followed by the two features that led to it: the position and the
  // earlier opening mark.
  EXPECT_TRUE(harness.log.HasLine("traceFeatureVector close end open"));

  // What an empty replacement takes away, no later entry brings back.
  ASSERT_OK(Process({.text = "a» «b»", .markers = {WordAt(0), WordAt(4)}}));
  EXPECT_EQ(sentence().Text(), "a <b»");
  // Two marks at the same word share one marker, which lists both classes.
  EXPECT_EQ(markers(),
            (Lines{"SYNC@0+6", "WORD@0", "NLU(stray)@0", "WORD@2", "NLU(open;close)@2"}));

  harness.log.SetLevel(kLogWarning);
  harness.heap.FailEachAllocation(
      [&] { return harness.stage().Call(&ComponentInterface::ObjReopen); });
}

TEST_F(Punctuation, LanguageMapsOfOldDataCutTheRegionsAnew) {
  // The version makes the stage treat the data as old. The second setting lists the tags that are
  // combined with a language, as in "date_latin".
  language.Setting("versioninfo", "5.2.4").Setting("esctn", "date|spell");
  OpenStage();
  const auto regions = [&](const std::string& text, std::vector<TokenSpec> records) {
    EXPECT_OK(Process({.text = text, .tokens = records}));
    Lines lines = DescribeTokens(sentence(), {LD_T_TNTAG, LD_T_LANGMAP});
    // The tokens' own records are dropped and the common prefix of 7 letters is cut off, leaving
    // the regions to compare.
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("USER_TN"); });
    for (std::string& line : lines) line.erase(0, 7);
    return lines;
  };
  const auto mapped = [](size_t at, const char* spoken, const char* letters) {
    return Match(at, at + 1, spoken, {{LD_T_LANGMAP, letters}});
  };

  EXPECT_EQ(regions("a 1 b", {Region(0, 2), Region(2, 5), Match(2, 3, "x")}).size(), 2);
  EXPECT_TRUE(harness.log.HasLine("No LangMaps to process"));
  // The map has one place for each byte of the spoken form, with a letter where a language begins.
  // A region grows to the blanks around the word, so the x and y written next to the token become
  // latin too.
  EXPECT_EQ(regions("a x1y b", {Region(0, 7), mapped(3, "ok", "L ")}),
            (Lines{"[a ] TNTAG=normal", "[xoky ] TNTAG=latin", "[b] TNTAG=normal"}));
  // Here the language changes inside one token: L at 0 covers "ok" and its blank, N at 3 covers
  // "go".
  EXPECT_EQ(regions("a 1", {Region(0, 3), mapped(2, "ok go", "L  N ")}),
            (Lines{"[a ] TNTAG=normal", "[ok ] TNTAG=latin", "[go] TNTAG=normal"}));

  // This region brings a map of its own, which must come through unchanged.
  TokenSpec detected = Region(5, 7, "eng");
  detected.fields.push_back({LD_T_LANGMAP, "lid"});
  EXPECT_EQ(regions("1 bb c d e f",
                    {Region(0, 2, "date"), mapped(0, "one", "L  "), Region(2, 5, "spell_eng"),
                     detected, Region(7, 9, "phon"), Region(9, 11, "éa"), Region(11, 12, "date")}),
            (Lines{"[one ] TNTAG=date_latin", "[bb ] TNTAG=spell_eng", "[c ] TNTAG=eng LANGMAP=lid",
                   "[d ] TNTAG=phon", "[e ] TNTAG=éa", "[f] TNTAG=date"}));
  // The token's spoken form takes in the blank behind it, so that it ends where its region does.
  EXPECT_TRUE(harness.log.HasLine("modify LD_T_NORM field from \"one\" to \"one \""));
}

TEST_F(Punctuation, TheDetailedLogShowsEachRecordBeforeAndAfterTheLanguageMaps) {
  language.Setting("versioninfo", "5.2.4");
  OpenStage();
  EXPECT_OK(Process(
      {.text = "a 1", .tokens = {Region(0, 3), Match(2, 3, "ok", {{LD_T_LANGMAP, "L "}})}}));
  for (const char* title :
       {"lingdb at start of langmap expansion", "lingdb at end of langmap expansion"})
    EXPECT_TRUE(harness.log.HasLine(title)) << title;
  // The spans refer to the rewritten text.
  EXPECT_TRUE(harness.log.HasLine("]   0,  4 ESC(normal   ) \"a ok\""));
  EXPECT_TRUE(harness.log.HasLine("]   2,  4 _NUM_           \"ok\" \"L \""));
  // The latin region results from the expansion, so this line comes from the second listing.
  EXPECT_TRUE(harness.log.HasLine("]   2,  4 ESC(latin    ) \"ok\""));
}

TEST_F(Punctuation, LanguageMapsSurviveEachRefusedAllocation) {
  language.Setting("versioninfo", "5.2.4").Setting("esctn", "date");
  OpenStage();
  const SentenceSpec spec{
      .text = "1 b",
      .tokens = {Region(0, 2, "date"), Match(0, 1, "one", {{LD_T_LANGMAP, "L  "}}), Region(2, 3)}};
  ProcessWithEachAllocationRefused(tts_kx_fe_puncsptn_GetInterface, spec, [&] {
    // A superset, because the token's own record is listed next to the two regions.
    EXPECT_THAT(
        DescribeTokens(sentence(), {LD_T_TNTAG}),
        testing::IsSupersetOf({"USER_TN[one ] TNTAG=date_latin", "USER_TN[b] TNTAG=normal"}));
  });
}

}  // namespace
}  // namespace kx::test
