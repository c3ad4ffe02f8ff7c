#include <gmock/gmock.h>

#include "common/text/utf8.h"
#include "fe/adapt/be_adapt.h"
#include "tests/support/results.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

// The adaptation stage on a voice "finch" with the given lexicon and rules.
class Adaptation : public testing::Test {
 protected:
  void Open(const datakit::DictionaryWriter& voice, std::string_view grammar,
            datakit::DictionaryWriter language = {}) {
    ASSERT_OK(harness.params().ParamSetStr("voice", "finch"));
    harness.AddData("voicedct/enu/finch", voice.Finish());
    dictionaries.emplace(harness, language);
    rules.emplace(harness, grammar);
    ASSERT_OK(harness.AddStage(tts_kx_be_adapt_GetInterface));
    ASSERT_OK(harness.Start());
  }

  std::vector<std::string> Adapt(const SentenceSpec& spec) {
    WriteSentence(harness.sentence(), spec);
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    return DescribeWords(harness.sentence(), {LD_W_PHON});
  }

  StageHarness harness;
  std::optional<TestDictionaries> dictionaries;
  std::optional<TestRules> rules;
};

// The layer text of the given number (from 1) that the second pass logged.
std::optional<std::string> LoggedLayer(const StageHarness& harness, int layer) {
  const std::string prefix = "post_be_adapt L" + std::to_string(layer) + ": ";
  for (const std::string& line : harness.log.lines) {
    if (const size_t at = line.find(prefix); at != line.npos)
      return line.substr(at + prefix.size());
  }
  return std::nullopt;
}

TEST_F(Adaptation, TheLexiconBacksOffToLessOfTheContext) {
  datakit::DictionaryWriter voice;
  voice["adaptlex"].Add("cat:kat", "|1:2;first|3:4;second");
  voice["adaptcfg"].Add("fn", "prom;lang;ignored").Add("ft", "PRM;XYZ;LNG");
  voice["adaptcfg"].Add("1lang", "de;4").Add("2lang", "no separator");
  Open(voice, "");
  const auto cat = [](std::string prominence, std::string language) {
    return WordSpec("Cat", {{LD_W_PHON, "kat"}, {LD_W_PRM, prominence}, {LD_W_LNG, language}});
  };
  // Both values: the second alternative, which runs to the entry's end.
  EXPECT_THAT(Adapt({.words = {cat("3", "de")}}), ElementsAre("DCT[Cat] PHON=second"));
  // The first value only.
  EXPECT_THAT(Adapt({.words = {cat("3", "5")}}), ElementsAre("DCT[Cat] PHON=second"));
  EXPECT_THAT(Adapt({.words = {cat("1", "5")}}), ElementsAre("DCT[Cat] PHON=first"));
  // Nothing: the first alternative.
  EXPECT_THAT(Adapt({.words = {cat("7", "5")}}), ElementsAre("DCT[Cat] PHON=first"));
  // Another word, or one of two phonetic words, stays.
  EXPECT_THAT(Adapt({.words = {{"dog", {{LD_W_PHON, "dOg"}}}, cat("3", "de")}}),
              ElementsAre("DCT[dog] PHON=dOg", "DCT[Cat] PHON=second"));
  EXPECT_THAT(Adapt({.words = {{"cat", {{LD_W_PHON, "kat-*kat"}}}}}),
              ElementsAre("DCT[cat] PHON=kat-*kat"));
  // A key longer than any fixed buffer is looked up whole.
  const std::string long_word(300, 'a');
  EXPECT_THAT(Adapt({.words = {{long_word, {{LD_W_PHON, "a"}}}}}),
              ElementsAre("DCT[" + long_word + "] PHON=a"));
}

TEST_F(Adaptation, AQuestionAsksInItsLastProsodicGroup) {
  Open({}, R"(
    module post_be_adapt
      "b" -> "b\\/T1A\\"
      "c" -> "c\\T2A\\"
  )");
  const auto question = [](std::string last) {
    return SentenceSpec{.words = {{"x", {{LD_W_PHON, "x"}}},
                                  {WORD_PHRASE, "a " + last + "?", {{LD_W_PRIORITY, u16(1)}}},
                                  {"a", {{LD_W_PHON, "a"}}},
                                  {last + "?", {{LD_W_PHON, last}}}}};
  };
  // The tone tag at the end asks, and the group begins with the pair of tags.
  EXPECT_THAT(Adapt(question("b")),
              ElementsAre("DCT[x] PHON=x", "PHRASE[a b?]", "DCT[a] PHON=\\/T1A\\\\T1Q\\a",
                          "DCT[b?] PHON=b\\/T1Q\\"));
  EXPECT_THAT(Adapt(question("c")),
              ElementsAre("DCT[x] PHON=x", "PHRASE[a c?]", "DCT[a] PHON=\\/T2A\\\\T2Q\\a",
                          "DCT[c?] PHON=c\\T2Q\\"));
  // Without tone tags the group begins with a question tag.
  EXPECT_THAT(Adapt(question("d")), ElementsAre("DCT[x] PHON=x", "PHRASE[a d?]",
                                                "DCT[a] PHON=\\TQ\\a", "DCT[d?] PHON=d"));
}

// With prominence and normalisation tags the layers are nine, which all must keep one length.
TEST_F(Adaptation, AllNineLayersHaveOneLength) {
  datakit::DictionaryWriter language;
  language.Setting("usetntag", "1");
  ASSERT_OK(harness.params().ParamSetStr("prmigexists", "1"));
  harness.log.SetLevel(kLogDetail);
  Open({}, "module post_be_adapt\n  \"q\" -> \"q\"\n", language);
  Adapt({.words = {{"Hello", {{LD_W_PHON, "h@-'lo"}, {LD_W_POS, "N"}, {LD_W_PRM, "2"}}},
                   {WORD_INT_TN, "1 May", {{LD_W_TNTAG, "_DATE_"}}},
                   {WORD_USER, "1", {{LD_W_PHON, "w\"an"}}},
                   {WORD_USER, "May", {{LD_W_PHON, "m\"e*i"}, {LD_W_HEXA, "0x20"}}},
                   {WORD_CASEGENDER, 8, 11, {{LD_W_TNTAG, "gen"}}},
                   {WORD_PHRASE, "you", {{LD_W_PRIORITY, u16(3)}}},
                   {WORD_BEG_PROMPT, "you", {{LD_W_PHON, "ju"}}},
                   {WORD_PROMPT, "there", {{LD_W_PHON, "De*r"}, {LD_W_NLU, "S_CLASS:q"}}}}});
  // The case of a word with one "*" goes in before it.
  EXPECT_TRUE(harness.log.HasLine("m\"e\u25b2gen\u25bc*i"));
  std::vector<size_t> lengths;
  for (int layer = 1; layer <= 9; ++layer) {
    const std::optional<std::string> text = LoggedLayer(harness, layer);
    ASSERT_TRUE(text) << layer;
    lengths.push_back(tts_kx_Utf8_LengthInUtf8chars(*text));
  }
  EXPECT_THAT(lengths, testing::Each(lengths[0]));
  EXPECT_FALSE(harness.log.HasLine("post_be_adapt L10"));
}

TEST_F(Adaptation, RefusedMemoryIsReported) {
  datakit::DictionaryWriter voice;
  voice["adaptlex"].Add("cat:kat", "|1;first");
  voice["adaptcfg"].Add("fn", "prom").Add("ft", "PRM");
  Open(voice, "module post_be_adapt\n  \"b\" -> \"b\\\\/T1A\\\\\"\n");
  WriteSentence(harness.sentence(), {.words = {{"cat", {{LD_W_PHON, "kat"}, {LD_W_PRM, "1"}}},
                                               {"b?", {{LD_W_PHON, "b"}}}}});
  harness.heap.FailEachAllocation([&] {
    ProcessResult result;
    return harness.Process(result);
  });
}

TEST_F(Adaptation, AVoiceWithoutDataOnlyClearsTheSyntax) {
  Open({}, "");
  WriteSentence(harness.sentence(),
                {.words = {{"Hi", {{LD_W_PHON, "haI"}}}}, .fields = {{LD_SE_SYNTAX, "S(NP)"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(harness.sentence().Text(LD_SE_SYNTAX), "");
  EXPECT_THAT(DescribeWords(harness.sentence(), {LD_W_PHON}), ElementsAre("DCT[Hi] PHON=haI"));
  EXPECT_EQ(tts_kx_hlp_CntNrPhonWord("*a-*b-c*"), 2u);
  // A sentence of one character is left as it is.
  WriteSentence(harness.sentence(),
                {.words = {{"I", {{LD_W_PHON, "aI"}}}}, .fields = {{LD_SE_SYNTAX, "S(NP)"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(harness.sentence().Text(LD_SE_SYNTAX), "S(NP)");
}

// The symbols that frame runs of user and prompt words are the rules' context, not phonemes.
TEST_F(Adaptation, RunSymbolsStayOutOfTheTranscriptions) {
  Open({}, "module pre_be_adapt\n  \"q\" -> \"q\"\nmodule post_be_adapt\n  \"q\" -> \"q\"\n");
  EXPECT_THAT(
      Adapt({.words = {{"Say", {{LD_W_PHON, "seI"}}},
                       {WORD_USER, "1", {{LD_W_PHON, "wan"}}},
                       {WORD_USER, "May", {{LD_W_PHON, "meI"}}},
                       {WORD_BEG_PROMPT, "you", {{LD_W_PHON, "ju"}}},
                       {WORD_PROMPT, "there", {{LD_W_PHON, "Der"}}},
                       {WORD_USER, "now", {{LD_W_PHON, "naU"}}}}}),
      ElementsAre("DCT[Say] PHON=seI", "USER[1] PHON=wan", "USER[May] PHON=meI",
                  "BEG_PROMPT[you] PHON=ju", "PROMPT[there] PHON=Der", "USER[now] PHON=naU"));
}

// A normalisation record stands behind the first word of its token, as the pronunciation stage
// writes it; its span begins where that word begins in the transcription layer.
TEST_F(Adaptation, ANormalisationSpanStartsAtTheWordBeforeIt) {
  datakit::DictionaryWriter language;
  language.Setting("usetntag", "1");
  harness.log.SetLevel(kLogDetail);
  Open({}, "module post_be_adapt\n  \"q\" -> \"q\"\n", language);
  Adapt({.text = "on 1 May go",
         .words = {{"on", {{LD_W_PHON, "on"}}},
                   {WORD_USER, "1", {{LD_W_PHON, "wan"}}},
                   {WORD_INT_TN, 3, 8, {{LD_W_TNTAG, "_DATE_"}}},
                   {WORD_USER, "May", {{LD_W_PHON, "mei"}}},
                   {"go", {{LD_W_PHON, "gou"}}}}});
  const std::string phon = LoggedLayer(harness, 1).value_or("");
  const std::string tn = LoggedLayer(harness, 7).value_or("");
  ASSERT_FALSE(tn.empty());
  EXPECT_EQ(tts_kx_Utf8_LengthInUtf8chars(tn), tts_kx_Utf8_LengthInUtf8chars(phon)) << tn;
  // Byte columns agree: the TN layer is plain ASCII up to its tag.
  const size_t word = tts_kx_Utf8_LengthInUtf8chars(phon.substr(0, phon.find("wan")));
  EXPECT_EQ(tn.find('X'), word) << phon << "\n" << tn;

  // A case tag behind the word belongs to its span.
  harness.log.Clear();
  Adapt({.text = "on 1 May go",
         .words = {{"on", {{LD_W_PHON, "on"}}},
                   {WORD_USER, "1", {{LD_W_PHON, "wanwanwan"}}},
                   {WORD_INT_TN, 3, 8, {{LD_W_TNTAG, "_DATE_"}}},
                   {WORD_CASEGENDER, 3, 4, {{LD_W_TNTAG, "acc"}}},
                   {WORD_USER, "May", {{LD_W_PHON, "mei"}}},
                   {"go", {{LD_W_PHON, "gou"}}}}});
  const std::string tagged = LoggedLayer(harness, 1).value_or("");
  const std::string tagged_tn = LoggedLayer(harness, 7).value_or("");
  const size_t tag_end = tagged.find("\u25bc") + std::string("\u25bc").size();
  EXPECT_EQ(tagged_tn.find("YDATE") + 5, tts_kx_Utf8_LengthInUtf8chars(tagged.substr(0, tag_end)))
      << tagged << "\n"
      << tagged_tn;
}

}  // namespace
}  // namespace kx::test
