// The Japanese word parser inside the real word-parser stage, with the component's own tables.
#include <gmock/gmock.h>

#include "tests/fe/wordparsers/japanese/test_words.h"
#include "tests/support/asian/asian_stage.h"

namespace kx {
ErrorCode tts_kx_wparserJparser_GetInterface(u32 version, const ObjectInterface*& table);
}

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;

datakit::DictionaryWriter Language() {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win932").Setting("translitdef", "null");
  language.Setting("versioninfo", "5.2.1");
  AddTestWords(language);
  return language;
}

std::string Hex(const std::string& text) {
  std::string hex;
  for (const char byte : text) {
    char digits[3];
    snprintf(digits, sizeof digits, "%02x", unsigned(u8(byte)));
    hex += digits;
  }
  return hex;
}

class JapaneseStage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(stage.Open("pp/wparser_jparser", tts_kx_wparserJparser_GetInterface, Language()));
  }
  AsianStage stage;
};

TEST_F(JapaneseStage, SegmentsSentences) {
  struct Case {
    std::string text;
    Strings sources;
    Strings readings;
  };
  const Case cases[] = {
      {"私は東京の大学で日本語を勉強しています。",
       {"私", "は", "東京", "の", "大学", "で", "日本語", "を", "勉強", "し", "て", "います", "。"},
       {"watashi", "wa", "toukyou", "no", "daigaku", "de", "nihongo", "wo", "benkyou", "shi", "te",
        "imasu", "."}},
      {"昨日、友達とコーヒーを飲みました。",
       {"昨日", "、", "友達", "と", "コーヒー", "を", "飲み", "ました", "。"},
       {"kinou", ",", "tomodachi", "to", "koohii", "wo", "nomi", "mashita", "."}},
  };
  for (const Case& c : cases) {
    const ParsedText parsed = stage.Parse(c.text);
    EXPECT_THAT(parsed.sources, ElementsAreArray(c.sources)) << c.text;
    EXPECT_THAT(parsed.words, ElementsAreArray(c.readings)) << c.text;
    Strings hex;
    for (const std::string& source : c.sources) hex.push_back(Hex(source));
    EXPECT_THAT(parsed.Arguments(MARKER_SET_HEXA), ElementsAreArray(hex)) << c.text;
  }
  // Class codes: P pronoun, 1 binding and 0 case particle, Z proper and N common noun, S verbal
  // noun, V verb stem, v verb ending, A auxiliary, p punctuation.
  EXPECT_THAT(
      stage.Parse(cases[0].text).Arguments(MARKER_SET_PARTOFSPEECH),
      ElementsAre("80", "49", "90", "48", "78", "48", "78", "48", "83", "86", "118", "65", "112"));
}

TEST_F(JapaneseStage, TracesTheLatticeAndTheTable) {
  stage.log.SetLevel(kLogDetail);
  stage.Parse("猫は");
  EXPECT_TRUE(stage.log.HasLine("[FDP] Dumping LATTICE (RESULT OF FORWARD DP)"));
  EXPECT_TRUE(stage.log.HasLine("[FDP] x=3"));
  // Boundary to 猫 costs 200, 猫 itself 300.
  EXPECT_TRUE(
      stage.log.HasLine("[FDP] (  2,  0,  0) WORD:\x94\x4c POS:001 PRON:neko WCOST:300 cost_h = "
                        "200, word_cost = 300"));
  EXPECT_TRUE(stage.log.HasLine("[A*] RESULT OF BACKWARD A Star"));
  EXPECT_TRUE(stage.log.HasLine("[A*] (2,0) == (2,0)"));
  EXPECT_TRUE(
      stage.log.HasLine("[A*] <011.-1>(WORD:\"\x82\xcd\",POS:\"011\",PRON:\"wa\",WCOST:\"100\")"));
  EXPECT_TRUE(stage.log.HasLine("[UTOI RES] Word \"\x94\x4c\" POS \"001\" Pron \"neko\""));
}

TEST(JapaneseInit, OffersInterfaceVersions0And1) {
  const ObjectInterface* table = nullptr;
  EXPECT_OK(tts_kx_wparserJparser_GetInterface(1, table));
  EXPECT_NE(table, nullptr);
  EXPECT_EQ(tts_kx_wparserJparser_GetInterface(2, table), 0x8c202001u);
}

TEST(JapaneseInit, RefusesOtherTranscoders) {
  datakit::DictionaryWriter language = Language();
  language.Setting("transcoder", "win936");
  AsianStage stage;
  EXPECT_EQ(stage.Open("pp/wparser_jparser", tts_kx_wparserJparser_GetInterface, language),
            0x8c202007u);
  EXPECT_TRUE(stage.log.HasEvent(1802));
}

TEST(JapaneseInit, RefusesAMissingTransliteration) {
  datakit::DictionaryWriter language = Language();
  language.Setting("translitdef", "xlit23");
  AsianStage stage;
  EXPECT_FALSE(stage.Open("pp/wparser_jparser", tts_kx_wparserJparser_GetInterface, language).ok());
  EXPECT_TRUE(stage.log.HasEvent(1804));
}

// The language's data may give codes to what the built-in mapping lacks, such as ① (0x8740).
TEST(JapaneseInit, TakesTheCodePageExtensionsOfTheLanguage) {
  for (const bool extended : {false, true}) {
    datakit::DictionaryWriter language = Language();
    datakit::JapaneseWords words;
    words.Add("①", {{"026", "maruichi", 300}});
    words.WriteTo(language);
    if (extended) language.DataBlock("cpextensions", {0x87, 0x40, 0x60, 0x24, 0, 0, 0, 0});
    AsianStage stage;
    ASSERT_OK(stage.Open("pp/wparser_jparser", tts_kx_wparserJparser_GetInterface, language));
    // A lone character would be spelled.
    const Strings expected = extended ? Strings{"maruichi", "neko"} : Strings{"neko"};
    EXPECT_EQ(stage.Parse("①猫").words, expected) << extended;
  }
}

TEST(JapaneseDomains, WordsAreReadInTheDomainOfTheirStretch) {
  datakit::DictionaryWriter language = Language();
  language.Setting("useppdomains", "1");
  datakit::JapaneseWords words;
  words.Add("鳥", {{"001", "tori", 300}}).Add("鳥", {{"001", "chou", 300}}, "news");
  words.WriteTo(language);
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_jparser", tts_kx_wparserJparser_GetInterface, language));
  EXPECT_THAT(stage.Parse(R"(鳥~\tn=news\鳥~\tn=normal\鳥)").words,
              ElementsAre("tori", "chou", "tori"));
}

// A character without a code in Shift-JIS has no word; the words around it keep their own
// original text. (Their spans are estimated: the region is not all of three-byte characters.)
TEST_F(JapaneseStage, DroppedCharactersBelongToNoWord) {
  const ParsedText parsed = stage.Parse("猫ゔ犬ゔ");
  EXPECT_THAT(parsed.words, ElementsAre("neko", "inu"));
  EXPECT_THAT(parsed.Arguments(MARKER_SET_HEXA), ElementsAre(Hex("猫"), Hex("犬")));
  // A region of such characters alone is emptied.
  const ParsedText none = stage.Parse("ゔゔ");
  EXPECT_THAT(none.words, ElementsAre());
  EXPECT_THAT(none.Arguments(MARKER_SET_PARTOFSPEECH), ElementsAre());
  EXPECT_EQ(none.text.find("ゔ"), std::string::npos) << none.text;
}

TEST_F(JapaneseStage, SpellsAndReadsLatinFromItsCharacters) {
  stage.log.SetLevel(kLogDetail);
  // ア and イ have readings, the third character not.
  const ParsedText spelled = stage.Parse(R"(~\tn=spell\アイウ)");
  EXPECT_NE(spelled.text.find("a i"), std::string::npos) << spelled.text;
  EXPECT_TRUE(stage.log.HasLine("[UTOI] (utoi position 4 len 2 not in dict"));
  // The next request is not spelled: a full-width Latin letter gives the first letter of its
  // reading, and Ｃ, which has none, is dropped.
  const ParsedText latin = stage.Parse("ＡＢＣ");
  EXPECT_EQ(latin.text.substr(0, latin.text.find('\0')), "eb") << latin.text;
  EXPECT_NE(stage.Parse(R"(~\tn=spell\ＡＢＣ)").text.find("ei bii"), std::string::npos);
}

}  // namespace
}  // namespace kx::test
