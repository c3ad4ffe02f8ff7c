// A Chinese voice under the engine's own process loop: a user dictionary loaded through the engine
// changes what the word parser finds, and the stage after it hears the words with their spans.
#include "datakit/input/escape_writer.h"
#include "datakit/input/sentence_writer.h"
#include "datakit/input/word_writer.h"
#include "datakit/user_dictionary/user_dictionary_writer.h"
#include "fe/input/sentence/sent_parser.h"
#include "fe/input/word/word_parser.h"
#include "fe/user_dictionary/fe_udwl.h"
#include "fe/wordparsers/chinese/chinese_parser.h"
#include "interfaces/fe_udwl.h"
#include "tests/core/engine/engine_fixture.h"
#include "tests/fe/input/text/parser_fixture.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;

// The stage "a" keeps the words of each sentence, and what each one's span cuts out of the text.
class ChineseVoice : public EngineTest {
 protected:
  // Open comes last because the dictionaries, the data, the components named in the header and
  // both callbacks of stage "a" must be in place by then.
  ChineseVoice() {
    datakit::DictionaryWriter language;
    language.Setting("transcoder", "win936").Setting("translitdef", "null");
    language["word"]
        .Add("去到", "qu4dao4")
        .Add("北京", "bei3jing1")
        .Add("大学", "da4xue2")
        .Add("北方", "bei3fang1")
        .Add("南方", "nan2fang1");
    dictionaries_.emplace(*this, language);
    AddData("pp/text/parser", datakit::StandardEscapes().Write());
    AddData("pp/sent/parser", datakit::StandardSentenceEnds().Write());
    AddData("pp/word/parser", datakit::AsianWordBreaks("pp/wparser_dctmaxwords").Write());
    AddComponent("pp/real_text_parser", tts_kx_pp_text_parser_GetInterface);
    AddComponent("pp/sent_parser", tts_kx_pp_sent_parser_GetInterface);
    AddComponent("pp/word_parser", tts_kx_pp_word_parser_GetInterface);
    AddComponent("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface);
    AddComponent("fe/fe_udwl", tts_kx_fe_udwl_GetInterface);
    AddHeader(Describe("A", {"pp/real_text_parser", "pp/sent_parser", "pp/word_parser", "a"})
                  .Object("FE_UDWL", "fe/fe_udwl"));
    scripts["a"].start = OpenTextAndMarkersIn;
    scripts["a"].process = [this](StageTools& tools, ProcessResult& result) {
      // An empty marker stream that has not ended leaves `result` alone and consumes nothing. Once
      // it has ended, `result` is set but Keep is skipped, as there is nothing to read.
      if (!tools.markers_in.empty() || tools.markers_in.ended()) result = RESULTS_FULL;
      return tools.markers_in.empty() ? kOk : Keep(tools);
    };
    EXPECT_OK(Open("A"));
  }
  ~ChineseVoice() override { EXPECT_OK(Close()); }

  // `spoken` must be set before Synthesize, since Keep cuts the source spans out of it while the
  // stages run. Clearing both lists makes each expectation cover just the latest text.
  void Speak(const std::string& text) {
    spoken = WithEscapes(text);
    input = {spoken};
    words.clear();
    sources.clear();
    ASSERT_OK(Synthesize());
  }

  std::string spoken;
  Strings words;
  Strings sources;

 private:
  ErrorCode Keep(StageTools& tools) {
    const std::string text(tools.text_in.Peek());
    const std::span<const MarkerT> markers = tools.markers_in.Peek();
    // Peek returns just the text in hand, so word positions are taken relative to the first
    // marker: if that stands at 8, a word at 17 starts at byte 9 of `text`. ref_pos needs no such
    // shift, as `spoken` is the whole input.
    const u32 start = markers.empty() ? 0 : markers[0].cur_pos;
    for (const MarkerT& marker : markers) {
      if (marker.type != MARKER_WORD) continue;
      words.push_back(text.substr(marker.cur_pos - start, marker.cur_len));
      sources.push_back(spoken.substr(marker.ref_pos, marker.ref_len));
    }
    KX_TRY(tools.text_in.ConsumeAll());
    return tools.markers_in.ConsumeAll();
  }

  // Built in the constructor's body once the writer is filled; as a member it outlives the Close
  // in the destructor's body.
  std::optional<TestDictionaries> dictionaries_;
};

TEST_F(ChineseVoice, AUserDictionaryLoadedThroughTheEngineReplacesTheLongestMatch) {
  Speak("去到北大北方");
  // Neither 北大 nor 北 nor 大 is a word of this voice, so that stretch gives no word.
  EXPECT_THAT(words, ElementsAre("qu4dao4", "bei3fang1"));
  const datakit::Bytes dictionary =
      datakit::UserDictionaryWriter().Text("北", "南").Text("北大", "北京大学").Write();
  SafeHandle resource;
  ASSERT_OK(
      Call(&ITtsEg::ResourceLoad, ResourceRequest{kUserDictionaryType, {}, dictionary}, resource));
  Speak("去到北大北方");
  // At 北大 the longer key beats 北, and its replacement is cut into two words. In 北方 only 北 matches,
  // which turns the word into 南方.
  EXPECT_THAT(words, ElementsAre("qu4dao4", "bei3jing1", "da4xue2", "nan2fang1"));
  // Both words of a replacement carry the span of the text that was replaced.
  EXPECT_THAT(sources, ElementsAre("去到", "北大", "北大", "北方"));
  ASSERT_OK(Call(&ITtsEg::ResourceUnload, resource));
  Speak("去到北大北方");
  EXPECT_THAT(words, ElementsAre("qu4dao4", "bei3fang1"));
}

}  // namespace
}  // namespace kx::test
