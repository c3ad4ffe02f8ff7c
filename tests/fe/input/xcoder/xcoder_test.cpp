/*
 * Runs a converter from UTF-16 text to UTF-8 together with a second stage that maps marker
 * positions in the UTF-8 text back to byte positions in the UTF-16 source. Both share one harness:
 * a step converts the bytes fed so far and leaves text and sync values, and a marker fed
 * afterwards goes through the second stage. Text has to be converted before markers into it are
 * mapped, or their positions are clamped. For random input the expected text comes from iconv.
 */
#include "fe/input/xcoder/xcoder.h"

#include <gmock/gmock.h>

#include <random>

#include "tests/support/iconv_reference.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using namespace std::literals;
using testing::ElementsAre;

class XcoderTest : public testing::Test {
 protected:
  // The order of adding counts: Map steps the stage of index 1, which has to be the one for
  // markers.
  void SetUp() override {
    ASSERT_OK(harness.params().ParamSetStr("nativetypeofchar", "utf-16"));
    ASSERT_OK(harness.AddStage(tts_kx_xcoder_GetInterface));
    ASSERT_OK(harness.AddStage(tts_kx_xcoder_mrksync_GetInterface));
  }

  ErrorCode Start() { return harness.Start({kUtf16TextContentType, kMarkerContentType}); }
  void Feed(std::string_view bytes) {
    ASSERT_OK(harness.FeedBytes(kUtf16TextContentType, AsBytes(bytes)));
  }
  MarkerT Map(const MarkerT& marker) {
    EXPECT_OK(harness.FeedMarkers({marker}));
    EXPECT_EQ(harness.Step(1), RESULTS_FULL);
    return harness.TakeMarkers().at(0);
  }

  StageHarness harness;
};

TEST_F(XcoderTest, AgreesWithIconvAndMappedSpansCutTheSameWords) {
  // The letters take 1 to 4 bytes in UTF-8, and the byte order mark among them has to survive
  // inside the text as a character.
  const std::string letters[] = {"a", "é", "€", "𝄞", "\ufeff", "😀"};
  std::mt19937 random(3);
  for (const size_t largest_piece : {1, 7, 1024}) {
    std::string utf8;
    std::vector<MarkerT> words;
    for (int word = 0; word < 300; ++word) {
      utf8 += ' ';
      const size_t start = utf8.size();
      for (size_t count = random() % 4; count > 0; --count) utf8 += letters[random() % 6];
      utf8 += "𝄞";
      words.push_back({MARKER_WORD, u32(start), u32(utf8.size() - start)});
    }
    const std::string utf16 = Iconv<char>("UTF-16LE", "UTF-8", utf8);

    ASSERT_OK(Start());
    std::string converted;
    auto word = words.begin();
    for (size_t fed = 0; fed < utf16.size();) {
      const std::string piece = utf16.substr(fed, 1 + random() % largest_piece);
      Feed(piece);
      fed += piece.size();
      const ProcessResult result = harness.Step();
      const std::string text = harness.TakeText();
      // A step without text is no failure: a piece of one byte is half a UTF-16 unit and has to
      // wait for the rest.
      ASSERT_EQ(result, text.empty() ? RESULTS_NONE_NEED_MORE_INPUT : RESULTS_FULL);
      converted += text;
      // Words are mapped once they lie wholly in the converted text. "é𝄞" at position 1 with 6
      // bytes maps to position 2, again with 6 bytes, as the blank and é take 2 bytes each in
      // UTF-16.
      for (; word != words.end() && word->ref_pos + word->ref_len <= converted.size(); ++word) {
        const MarkerT mapped = Map(*word);
        ASSERT_EQ(Iconv<char>("UTF-8", "UTF-16LE", utf16.substr(mapped.ref_pos, mapped.ref_len)),
                  utf8.substr(word->ref_pos, word->ref_len));
      }
    }
    harness.EndInput();
    ASSERT_OK(harness.Run());
    EXPECT_EQ(converted, utf8);
    EXPECT_TRUE(word == words.end());
    EXPECT_TRUE(harness.OutputEnded() && harness.OutputEnded(kMarkerContentType));
  }
}

TEST_F(XcoderTest, PositionsOutsideTheHeldTextAreClamped) {
  ASSERT_OK(Start());
  EXPECT_EQ(Map({MARKER_SYNC, 0, 0}).ref_pos, 0u);
  Feed("A\0\xe9\0"sv);
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  // The three values fit the three bytes of UTF-8: A starts at source byte 0, and both bytes of é
  // belong to 2.
  EXPECT_THAT(harness.Take<u32>(kXcoderSyncContentType), ElementsAre(0, 2, 2));
  const auto span = [&](MarkerType type, u32 position, u32 length) {
    const MarkerT mapped = Map({type, position, length});
    return std::pair<int, int>(mapped.ref_pos, mapped.ref_len);
  };
  EXPECT_EQ(span(MARKER_WORD, 1, 2), std::pair(2, 2));
  EXPECT_EQ(span(MARKER_INSERT_PAUSE, 0, 1), std::pair(0, 2)) << "reported behind a later word";
  EXPECT_EQ(span(MARKER_SET_LANG, 1, 2), std::pair(1, 2)) << "not a mapped type";
  EXPECT_EQ(span(MARKER_SYNC, 1, 2), std::pair(2, 2)) << "a text unit, before which all is done";
  // The sync marker has let go of the text before it, so this span from 0 now starts at 2, and its
  // length is cut where the held text ends, at 4.
  EXPECT_EQ(span(MARKER_INSERT_PAUSE, 0, 50), std::pair(2, 2));
  EXPECT_EQ(span(MARKER_SET_WAIT_FACTOR, 1, 2), std::pair(2, 2));
  EXPECT_EQ(span(MARKER_INSERT_PROMPT, 1, 2), std::pair(2, 2)) << "an escape that names a prompt";
  EXPECT_EQ(Map({.type = MARKER_INSERT_BOOKMARK, .arg = "name"}).text(), "name");
}

TEST_F(XcoderTest, BadInputFailsTheStepAndWritesNothing) {
  // In order: a big-endian byte order mark, half a unit at the end, a high surrogate at the end,
  // and one followed by a letter. Even the a before a fault is not written.
  const std::tuple<std::string_view, u32, u32> cases[] = {{"\xfe\xff\0a"sv, 0x88102001, 15004},
                                                          {"a\0b"sv, 0x88102105, 15016},
                                                          {"a\0\x34\xd8"sv, 0x88102105, 15016},
                                                          {"\x34\xd8z\0"sv, 0x8bc02105, 15016}};
  for (const auto& [bytes, code, event] : cases) {
    harness.log.Clear();
    ASSERT_OK(Start());
    Feed(bytes);
    harness.EndInput();
    EXPECT_EQ(harness.Run(), code);
    EXPECT_THAT(harness.log.EventIds(), ElementsAre(event));
    EXPECT_EQ(harness.TakeText(), "");
  }
}

TEST_F(XcoderTest, ContentTypeDecidesWhetherToConvert) {
  const std::pair<std::string, bool> cases[] = {{"text/plain", true},
                                                {"text/plain;a=b;charset=UTF-16;c=d", true},
                                                {"text/plain;charset=UTF-8", false},
                                                {"text/plain;charset=latin1", false},
                                                {"text/plain;a=b", false},
                                                {"text/html;charset=utf-16", false}};
  for (const auto& [type, converts] : cases) {
    ASSERT_OK(harness.params().ParamSetStr("inputmimetype", type));
    ASSERT_OK(harness.Start({type, kMarkerContentType}));
    ASSERT_OK(harness.FeedBytes(type, AsBytes("a\0b\0"sv)));
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    // Converted, position 1 is the b at source byte 2; passed through unchanged, it stays 1. So
    // the mapping shows the choice without a look at the text.
    EXPECT_EQ(Map({MARKER_WORD, 1, 1}).ref_pos, converts ? 2u : 1u) << type;
  }
  EXPECT_THAT(harness.log.EventIds(), ElementsAre(15004));

  ASSERT_OK(harness.params().ParamRemove("inputmimetype"));
  EXPECT_EQ(harness.Start({kMarkerContentType}), 0x88f02014);
  ASSERT_OK(harness.params().ParamRemove("nativetypeofchar"));
  EXPECT_EQ(Start(), 0x88102000);
  EXPECT_THAT(harness.log.EventIds(), ElementsAre(15004, 15026, 15025));
}

}  // namespace
}  // namespace kx::test
