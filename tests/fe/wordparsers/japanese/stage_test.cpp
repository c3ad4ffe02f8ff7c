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
}

}  // namespace
}  // namespace kx::test
