// How the text parser reads its input, whatever the pieces in which that arrives.
#include <random>

#include "datakit/objects/block_stream.h"
#include "tests/fe/input/text/parser_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using TextParserTest = ParserFixture;

// The same mix of text and sequences is shifted byte by byte and fed in pieces of random size,
// which cut characters and sequences at many places.
TEST_F(TextParserTest, ShiftsAndPiecesMakeNoDifference) {
  Open();
  // The bookmark in the list ends in three backslashes: two stand for one that belongs to the
  // name, the third closes the sequence.
  const std::string bookmark(400, 'b');
  // A part with a marker is a sequence, any other is text.
  const std::pair<std::string, std::string> parts[] = {
      {"Grüße € 𝄞 ", ""},
      {R"(~\rate=70\)", "<18=70>"},
      {R"(~\vol=70\)", "<24=70>"},
      {R"(~\tn=spell\)", "<21=spell>"},
      {"abc", ""},
      {R"(~\tn=normal\)", "<21=normal>"},
      {R"(~\mrk=)" + bookmark + R"(\\\)", "<29=" + bookmark + "\\>"},
      {" ~x ", ""},
      {"~/>", "<7=16>"},
      {std::string(150, 'p'), ""},
      {"~/>", "<7=15>"},
      {R"(~\toi=ipa:"a\b"\)", "<7=43/3:a\\b>"},
      {"ə", ""},
      {R"(~\toi=orth\)", "<7=15>"},
      {R"(~\audio="d:\e.wav"\)", "<26=d:\\e.wav>"},
      {R"(~\toi=orth\)", "<999>"},
      {"~/+", "<7=43>"},
      {"h@", ""},
      {"~/+", "<7=43>"},
      {R"(end ~\pau)", ""}};

  std::mt19937 random(8);
  for (size_t shift = 0; shift <= 130; ++shift) {
    std::string input(shift, '.');
    std::string expected = input;
    std::vector<std::pair<u32, u32>> expected_spans;
    for (const auto& [source, marker] : parts) {
      // The span has to be noted before input grows, while its size is still the start of the
      // sequence. At shift 0 the first text takes 17 bytes, so the rate sequence starts at 17 and
      // has length 10.
      if (!marker.empty()) expected_spans.emplace_back(input.size(), source.size());
      input += WithEscapes(source);
      expected += marker.empty() ? source : marker;
    }

    ASSERT_OK(harness.Start());
    const size_t largest = std::array{3, 20, 200, 2000}[shift % 4];
    // With close_early the last piece is not run on its own, so the stage meets it together with
    // the end of the input; otherwise the end comes alone.
    const bool close_early = random() % 2 == 0;
    for (size_t fed = 0; fed < input.size();) {
      const std::string piece = input.substr(fed, 1 + random() % largest);
      ASSERT_OK(harness.FeedText(piece));
      fed += piece.size();
      if (fed < input.size() || !close_early) {
        ASSERT_OK(harness.Run());
      }
    }
    harness.EndInput();
    ASSERT_OK(harness.Run());
    EXPECT_TRUE(harness.OutputEnded());

    const Output output = Take();
    ASSERT_EQ(Show(output), expected) << "shift " << shift;
    std::vector<std::pair<u32, u32>> spans;
    u32 removed = 0;
    for (const IntMarkerT& marker : output.markers) {
      // Source and output positions differ by the bytes taken out so far. At shift 0 the rate
      // marker has both at 17; its 10 bytes then put the volume marker at 17 in the output and 27
      // in the source.
      ASSERT_EQ(marker.ref_pos, marker.cur_pos + removed) << "shift " << shift;
      removed += marker.ref_len;
      if (marker.type != MARKER_SYNC) spans.emplace_back(marker.ref_pos, marker.ref_len);
    }
    ASSERT_EQ(spans, expected_spans) << "shift " << shift;
  }
}

TEST_F(TextParserTest, EachPartialResultBringsTextOfWholeCharacters) {
  Open();
  std::string pauses;
  for (int i = 0; i < 40; ++i) pauses += WithEscapes(R"(~\pause\)");
  ASSERT_OK(harness.Start());
  // A cut at 128 bytes would split the euro sign, so the first result stops at 126. The second
  // holds its 3 bytes and 125 letters. The 40 pauses yield no text and are passed over within the
  // step that brings c.
  ASSERT_OK(harness.FeedText(std::string(126, 'a') + "€" + std::string(125, 'b') + pauses + "c"));
  std::vector<size_t> sizes;
  while (harness.Step() == RESULTS_PARTIAL) sizes.push_back(harness.TakeText().size());
  EXPECT_THAT(sizes, ElementsAre(126, 128, 1));

  // EndInput is not called here: the loop has ended on a step without a partial result, and the
  // next step without new input closes the output.
  EXPECT_FALSE(harness.OutputEnded());
  EXPECT_EQ(harness.Step(), RESULTS_FULL) << "asking for more brought nothing";
  EXPECT_TRUE(harness.OutputEnded());
  ASSERT_OK(harness.params().ParamSetStr("ppmarkersetlang", "normal"));
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_FALSE(harness.params().Has("ppmarkersetlang"));
}

TEST_F(TextParserTest, LongTextAfterAClosedRegionAndManyBookmarks) {
  Open();
  std::string input = "~/+a~/+" + std::string(70'000, 'x');
  std::string expected = "<7=43>a<7=43>" + std::string(70'000, 'x');
  for (int i = 0; i < 1000; ++i) {
    const std::string name = std::to_string(i) + std::string(80, 'n');
    input += R"(~\mrk=)" + name + "\\ ";
    expected += "<29=" + name + "> ";
  }
  EXPECT_TRUE(Parse(input) == expected);
}

TEST_F(TextParserTest, ARegionThatOutgrowsTheBlockOpensWhereItBegins) {
  Open();
  // No second ~/+ follows. The marker still belongs at position 4, where the region begins, and
  // not where the block was found to be full.
  const std::string phonemes(70'000, 'a');
  EXPECT_TRUE(Parse("Hi. ~/+" + phonemes) == "Hi. <7=43>" + phonemes);
}

TEST_F(TextParserTest, InvalidUtf8IsRefused) {
  using namespace std::literals;
  Open();
  // The bytes c0 9b are an overlong form of 1b, the ESC, and e2 82 are two of the euro sign's
  // three. The s suffix keeps the zero byte, which does not end the check: the fe behind it is
  // still found.
  for (const std::string& text :
       {"a\xff"s, "\xc0\x9b"s, "a\0\xfe"s, "cut \xe2\x82"s, std::string(300, '\x80')}) {
    harness.log.Clear();
    EXPECT_EQ(harness.RunText(text), 0x8d302000);
    EXPECT_TRUE(harness.log.HasEvent(1933));
    EXPECT_TRUE(harness.OutputEnded());
  }
  EXPECT_EQ(Parse("a\0b"s), "a\0b"s);
}

TEST_F(TextParserTest, SettingsInParametersBecomeMarkers) {
  Open();
  ASSERT_OK(harness.params().ParamSetStr("ppmarkersettn", "sms"));
  ASSERT_OK(harness.params().ParamSetUInt("ppmarkersettypeofinput", 14));
  ASSERT_OK(harness.RunText(""));
  // This request brings no markers, yet the settings are kept for the next one, where they precede
  // the a.
  EXPECT_TRUE(Take().markers.empty());
  EXPECT_EQ(harness.params().UIntOr("ppspellpausevalue", 0), 300u);

  ASSERT_OK(harness.Start());
  ASSERT_OK(harness.FeedText("a"));
  ASSERT_OK(harness.Run());
  harness.EndInput();
  ASSERT_OK(harness.Run());
  const Output output = Take();
  EXPECT_EQ(Show(output), "<7=14><21=sms>a");
  EXPECT_EQ(output.markers.at(1).origin, MarkerOrigin::kSystem);
}

TEST_F(TextParserTest, ReopeningLoadsAnotherLanguageAndKeepsPositions) {
  Open();
  harness.AddData("pp/text/parser/frf",
                  datakit::EscapeVocabulary().Text("signet", MARKER_INSERT_BOOKMARK).Write());
  ASSERT_OK(harness.Start());
  ASSERT_OK(harness.FeedText(WithEscapes(R"(~\vol=1\ab)")));
  ASSERT_OK(harness.Run());
  ASSERT_OK(harness.params().ParamSetStr("langcode", "FRF"));
  ASSERT_OK(harness.stage().Call(&ComponentInterface::ObjReopen));
  ASSERT_OK(harness.FeedText(WithEscapes(R"(~\signet=x\~\vol=1\c)")));
  ASSERT_OK(harness.Run());
  const Output output = Take();
  EXPECT_EQ(Show(output), "<24=1>ab<29=x><999>c");
  // The first piece takes 10 bytes and the signet sequence 11, so the last marker starts at 21.
  // Counting anew at the reopening would give 11.
  EXPECT_EQ(output.markers.back().ref_pos, 21u);

  // The request is broken off here, and the engine says so.
  ASSERT_OK(harness.End());
  ASSERT_OK(harness.params().ParamSetStr("component_stop_not_reset", "yes"));
  ASSERT_OK(harness.stage().Call(&ComponentInterface::ObjReopen));
  EXPECT_EQ(harness.params().TextOr("component_stop_not_reset"), "");
  ASSERT_OK(harness.RunText("a"));
  EXPECT_EQ(Take().markers.at(0).ref_pos, 0u);

  // No data was added for this language. After the failed reopening the stage refuses to start.
  ASSERT_OK(harness.params().ParamSetStr("langcode", "ITI"));
  EXPECT_TRUE(harness.stage().Call(&ComponentInterface::ObjReopen).failed());
  EXPECT_EQ(harness.Start(), 0x8d302007);
}

TEST_F(TextParserTest, CrossLanguageCallsEachTakeAWholeText) {
  ASSERT_OK(harness.params().ParamSetStr("clcpppipelinemode", "internal"));
  ASSERT_OK(harness.params().ParamSetUInt("ppresetlen", 1));
  Open();
  ASSERT_OK(harness.Start());
  ASSERT_OK(harness.FeedText(WithEscapes(std::string(200, 'a') + "~x")));
  // In this mode one step gives the full 202 bytes instead of partial results. The next call goes
  // on at source position 202, although its output text starts anew.
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(Show(Take()), std::string(200, 'a') + "~x");
  ASSERT_OK(harness.FeedText("b"));
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  const Output second = Take();
  EXPECT_EQ(second.text, "b");
  EXPECT_EQ(second.markers.at(0).ref_pos, 202u) << "the position of the input stream";
  EXPECT_FALSE(harness.OutputEnded());

  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d302800);
  ASSERT_OK(harness.FeedText(std::string(65472, 'c')));
  EXPECT_EQ(harness.Process(result), 0x8d302007);
}

TEST_F(TextParserTest, MissingInputStreamIsReported) {
  Open();
  // Without inputmimetype the stage does not find the stream it expects. Once the parameter names
  // the type that is there, the start still fails, with a code and event of its own, and Process
  // fails too because no start has succeeded.
  EXPECT_EQ(harness.Start({kSsmlContentType}), 0x88f02014);
  EXPECT_TRUE(harness.log.HasEvent(1900));
  ASSERT_OK(harness.params().ParamSetStr("inputmimetype", kSsmlContentType));
  EXPECT_EQ(harness.Start({kSsmlContentType}), 0x8d30210b);
  EXPECT_TRUE(harness.log.HasEvent(1903));
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d302011);
}

TEST_F(TextParserTest, DataFileNames) {
  const std::string prefix(200, 'p');
  const struct {
    std::map<std::string, std::string> params;
    std::string stored_as;
    bool found;
  } cases[] = {
      {{}, "pp/text/parser", true},
      {{{"fedataprefix", prefix}}, prefix + "pp/text/parser/enu", true},
      {{{"voice", "enuuni"}, {"feextcfgdataprefix", "X/"}}, "x/pp/text/parser/enu", true},
      {{{"fedatapackaging", "clc"}, {"fecfg", "Std"}}, "clc/enu/std:pp/text/parser/enu", true},
      {{{"fedatapackaging", "clc"}, {"fecfg", "std"}}, "clc/enu/std:pp/text/parser", false},
      {{{"fedatapackaging", "clc"}}, "clc/enu/:pp/text/parser/enu", false},
  };
  // A harness of its own keeps the file of one case from being found by the next. The last two
  // cases show that packaged data has no fallback: the entry has to carry the language, and the
  // archive name the configuration.
  for (const auto& c : cases) {
    StageHarness own;
    ASSERT_OK(own.params().ParamSetStr("langcode", "ENU"));
    for (const auto& [name, value] : c.params) ASSERT_OK(own.params().ParamSetStr(name, value));
    const datakit::Bytes file = datakit::EscapeVocabulary().Write();
    const size_t colon = c.stored_as.find(':');
    own.AddData(c.stored_as.substr(0, colon),
                colon == std::string::npos
                    ? file
                    : datakit::WriteArchive({{c.stored_as.substr(colon + 1), file}}));
    EXPECT_EQ(own.AddStage(tts_kx_pp_text_parser_GetInterface).ok(), c.found) << c.stored_as;
  }
}

TEST_F(TextParserTest, EveryAllocationMayBeRefused) {
  Open();
  const std::string text = WithEscapes(R"(a~\toi=ipa:"b"\c~\rst\~\mrk=d\)");
  harness.heap.FailEachAllocation([&] {
    // Closing first makes each round open the stage afresh, so the allocations of opening and
    // loading are refused in turn as well as those of the run. KX_TRY hands a failed opening to
    // the caller.
    harness.CloseStages();
    KX_TRY(harness.AddStage(tts_kx_pp_text_parser_GetInterface));
    return harness.RunText(text);
  });
}

}  // namespace
}  // namespace kx::test
