// The sentence parser by itself, call by call. chain_test.cpp runs it between the other parsers.
#include <gmock/gmock.h>
#include "datakit/input/sentence_writer.h"
#include "fe/input/sentence/sent_parser.h"
#include "fe/input/sentence/sentence_scanner.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using datakit::SentenceEnds;
using ::testing::ElementsAre;
using Markers = std::vector<IntMarkerT>;

// All positions and lengths are zero, so the caller's text and the parser's text start together. A
// sync marker comes first in each list a test passes, except where its absence is the subject.
constexpr IntMarkerT kSync{.type = MARKER_SYNC};

// The tests drive one stage through the harness: settings and data go in first, then Open creates
// the stage, Start begins a text and feeds it, and each Step is one processing call whose output
// stays in the harness until it is taken. The two settings in the constructor are needed for that
// path, since the language names the data and Start fails without the spell pause. Settings
// persist for the rest of a test, so a later Start or Cut runs under whatever was Set last.
class SentenceParser : public testing::Test {
 protected:
  SentenceParser() {
    Set("langcode", "enu");
    Set("ppspellpausevalue", "300");
  }

  void Set(const char* name, const char* value) {
    ASSERT_OK(harness.params().ParamSetStr(name, value));
  }
  std::string Get(const char* name) { return std::string(harness.params().TextOr(name, "unset")); }

  // The rules have to be in place before AddStage, because the stage reads them while it opens.
  // Bad rules therefore show up in the code returned here, which a test can compare instead of
  // asserting success.
  ErrorCode Open(const datakit::Bytes& file = datakit::StandardSentenceEnds().Write()) {
    harness.AddData("pp/sent/parser", file);
    return harness.AddStage(tts_kx_pp_sent_parser_GetInterface);
  }
  ErrorCode Start() { return harness.Start({kUtf8TextContentType, kIntMarkerContentType}); }
  // Leaves the input open. A test that wants the end of input to be known calls EndInput itself,
  // as Cut does; otherwise the parser may answer that it needs more.
  ErrorCode Start(std::string_view text, const Markers& markers = {kSync}) {
    KX_TRY(Start());
    KX_TRY(harness.FeedText(text));
    return harness.Feed(markers);
  }
  // All elements of a text, each followed by "|".
  std::string Cut(std::string_view text, const Markers& markers = {kSync}) {
    EXPECT_OK(Start(text, markers));
    harness.EndInput();
    std::string elements;
    // The limit turns a parser that never reports RESULTS_FULL into a failed comparison instead of
    // a hanging test. Calls that bring no text add nothing, so an empty element cannot be seen in
    // the result.
    for (int calls = 0; calls < 1000 && harness.Step() != RESULTS_FULL; ++calls) {
      if (const std::string element = harness.TakeText(); !element.empty())
        elements += element + "|";
    }
    return elements;
  }

  StageHarness harness;
};

TEST_F(SentenceParser, TakesTheRestOnlyAfterARequestHasBroughtNothing) {
  ASSERT_OK(Open());
  ASSERT_OK(Start("One. Two. "));
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);  // what follows may forbid the end
  ASSERT_OK(harness.FeedText("Thr"));
  // The first letters of "Thr" settle both ends at once, so two sentences come out with no request
  // between them.
  for (const char* sentence : {"One.", "Two."}) {
    EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
    EXPECT_EQ(harness.TakeText(), sentence);
  }
  // Bytes of input used up so far: "One." is 4 and " Two." is 5, including the blank that is left
  // out of the element.
  EXPECT_EQ(Get("ppsentpartxtresetlen"), "9");
  EXPECT_EQ(Get("ppsentparmrkresetlen"), "64");
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  ASSERT_OK(harness.FeedText("ee"));
  // New text has arrived since the last request, so the parser asks once more. Nothing is fed
  // before the next call, and that is what releases "Three".
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
  EXPECT_EQ(harness.TakeText(), "Three");
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_TRUE(harness.OutputEnded());
}

TEST_F(SentenceParser, EndsOnInputWithoutText) {
  ASSERT_OK(Open());
  ASSERT_OK(Start(""));
  harness.EndInput();
  // Input that has ended is not asked for more.
  for (const ProcessResult result : {RESULTS_PARTIAL, RESULTS_FULL})
    EXPECT_EQ(harness.Step(), result);
  // The sync marker that Start fed is not passed on when there is no text for it to describe.
  EXPECT_THAT(harness.Take<IntMarkerT>(), ElementsAre());

  ASSERT_OK(Start("text without a marker", {}));
  // The missing marker is logged on the first call, which still asks for input; the call after it
  // fails.
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  EXPECT_TRUE(harness.log.HasEvent(1931));
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d402000);
}

TEST_F(SentenceParser, TellsHowTheSentenceLiesInTheCallersText) {
  ASSERT_OK(Open());
  // "A. <6> B. <8>  C": a pause and a language among leading blanks.
  ASSERT_OK(
      Start("A.  B.   C",
            {kSync,
             {.type = MARKER_INSERT_PAUSE, .ref_pos = 3, .ref_len = 6, .cur_pos = 3},
             {.type = MARKER_SET_LANG, .ref_pos = 13, .ref_len = 8, .cur_pos = 7, .arg = "deu"}}));
  // Gives the reference parameters, then the element's span in the caller's text and its start in
  // the output. Taking the markers empties them, so each call sees the sync marker of the latest
  // element.
  const auto reference = [&] {
    std::string values;
    for (const std::string_view name : ReferenceFrame::kParams) values += Get(name.data()) + " ";
    const IntMarkerT sync = harness.Take<IntMarkerT>().at(0);
    return values + testing::PrintToString(std::vector{sync.ref_pos, sync.ref_len, sync.cur_pos});
  };
  harness.Step();
  EXPECT_EQ(reference(), "0 0 0 0 0 { 0, 2, 0 }");
  harness.Step();
  // The caller's span starts at 2 and holds a blank, the 6-byte pause, a blank and "B.", which
  // makes 10. The first value, 8, is the part before "B.". The output start is 2 because "A." put
  // out two bytes.
  EXPECT_EQ(reference(), "8 0 0 0 0 { 2, 10, 2 }");
  harness.Step();
  harness.Step();
  // The span ends at 13 + 11 = 24, the length of the caller's text. "C" stands at 23, so 10 bytes
  // lead up to it: the 8 of the language escape and two blanks. The values 36, 13 and 8 are that
  // marker's type, position and length.
  EXPECT_EQ(reference(), "10 1 36 13 8 { 13, 11, 4 }");
  EXPECT_EQ(Get("pp_sentpar_setlang"), "deu");

  // The parameters live outside the stage, so closing has to remove them or the next user would
  // read stale values.
  harness.CloseStages();
  EXPECT_EQ(Get("pp_sentpar_setlang") + Get("pp_sentpar_refreset"), "unsetunset");
}

TEST_F(SentenceParser, AsksForTheSwitchWhenTheVoiceMarkerComesFirst) {
  ASSERT_OK(Open());
  ASSERT_OK(Start(
      "One two. Three",
      {kSync, {.type = MARKER_SET_VOICE, .ref_pos = 4, .ref_len = 9, .cur_pos = 4, .arg = "Bea"}}));
  // The text before the marker is delivered first, and the request to switch comes with the
  // following call. Were both to come together, "One " could be lost to the switch or spoken by
  // the wrong voice.
  EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
  EXPECT_EQ(Get("pipelineswitchvoice"), "unset");
  EXPECT_EQ(harness.Step(), RESULTS_PIPELINE_RESET);
  EXPECT_EQ(harness.TakeText(), "One ");
  EXPECT_EQ(Get("pipelineswitchvoice") + " " + Get("ppmarkersetlang"), "Bea normal");
  EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
  // The sentence goes on from the marker after the switch; "One " is not repeated.
  EXPECT_EQ(harness.TakeText(), "two.");
}

TEST_F(SentenceParser, RulesPlaceTheEndAsTheirSelectorsSay) {
  SentenceEnds ends;
  ends.Before("#")
      .AtGroup(1, R"(:(\s+)[A-Z])")
      .AtGroup(2, "(x)|(y)")  // takes no part in a match of "x"
      .After("(?=%)")         // matches nothing, and must not stay there
      .After(R"(;(?=\s+$))", SentenceEnds::kAtPortionEnd);
  // The rules are written scrambled, so this test also covers reading them in that form.
  ASSERT_OK(Open(ends.Write({.scrambled = true})));
  // The colon before " c" is no end because a capital must follow; the one before "  D" is, and
  // its blanks are dropped. "x" matches the second group rule without its group 2, so the cut
  // waits for "y". The empty match before "%" ends "yf"; at the start of the next element the same
  // match must not count again, so the parser moves on to the second "%".
  EXPECT_EQ(Cut("a#b: c:  Dxeyf%%g"), "a|#b: c:|Dxe|yf|%|%g|");
  EXPECT_EQ(Cut("a; b; "), "a; b; |");
  // The prompt closes a portion after "a; b; ". Only the second semicolon has nothing but blanks
  // up to that point, so the last rule ends the element there. Without the prompt, the same text
  // came out above as one element, blanks included.
  EXPECT_EQ(Cut("a; b; c",
                {kSync, {.type = MARKER_INSERT_PROMPT, .ref_pos = 6, .cur_pos = 6, .arg = "p"}}),
            "a; b;|c|");
  // Takes effect with the Start inside Cut; the stage is not reopened.
  Set("eosdetection", "0");
  EXPECT_EQ(Cut("a#b"), "a#b|");
}

TEST_F(SentenceParser, AnAbbreviationMayBeginBehindAChineseLetter) {
  datakit::DictionaryWriter language;
  language["neosnbs"].Add("Dr.", "1").Add("No．", "1");
  const TestDictionaries dictionaries(harness, language);
  ASSERT_OK(Open(SentenceEnds()
                     .After("[.．]")
                     .AbbreviationsBeginBehind(BackScanMode::kBlankOrChineseLetter)
                     .Write()));
  // "Dr." follows a Chinese letter and so does "No．", so both count as abbreviations and do not
  // end the sentence. "1．" is not in the dictionary and ends it. In "xDr." a Latin letter stands
  // in front, so the entry does not apply.
  EXPECT_EQ(Cut("我Dr.李No．1．好xDr.b"), "我Dr.李No．1．|好xDr.|b|");
  // The dictionaries are a local object and go before the fixture does, so the stage has to be
  // closed while they still exist.
  harness.CloseStages();
}

TEST_F(SentenceParser, BlankTextWithTooManyMarkersOrBytesIsCut) {
  Set("ppmaxmarkersinemptytext", "3");
  ASSERT_OK(Open());
  Markers markers{kSync};
  for (u32 at = 0; at < 4; ++at)
    markers.push_back({.type = MARKER_INSERT_PAUSE, .ref_pos = at, .cur_pos = at});
  ASSERT_OK(Start("    unfini", markers));
  EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
  // Four pauses wait among the blanks, but the limit of 3 lets through the sync marker and three
  // of them.
  EXPECT_EQ(harness.Take<IntMarkerT>().size(), 1u + 3);
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);

  Set("ppmaxmarkersinemptytext", "65535");
  ASSERT_OK(Start(std::string(1500, ' ') + "unfini",
                  {kSync, {.type = MARKER_SYNC, .ref_pos = 900, .cur_pos = 900}}));
  EXPECT_TRUE(harness.log.HasEvent(1820));
  EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
  // The cut falls on the sync marker at 900, not at the end of the 1500 blanks. Those 900 bytes
  // count as used although no text comes out.
  EXPECT_EQ(Get("ppsentpartxtresetlen"), "900");
  EXPECT_EQ(harness.TakeText(), "");
}

TEST_F(SentenceParser, ASentenceCostsTheSameHoweverMuchTextWaits) {
  ASSERT_OK(Open());
  std::string text;
  while (text.size() < 1'000'000) text += "Eight b. ";
  ASSERT_OK(Start(text));
  harness.log.SetLevel(kLogDetail);
  for (int sentence = 0; sentence < 200; ++sentence) {
    ASSERT_EQ(harness.Step(), RESULTS_PARTIAL);
    ASSERT_EQ(harness.TakeText(), "Eight b.");
  }
  const std::vector<std::string>& lines = harness.log.lines;
  // The waiting text holds over 111,000 sentences. Searching all of it even once would log far
  // more than 500 matches, while 200 sentences found one at a time stay below that.
  EXPECT_LT(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return Contains(line, "matched at pos"); }),
            500);
}

TEST_F(SentenceParser, InACrossLanguagePipelineEachCallIsAWholeInput) {
  Set("clcpppipelinemode", "internal");
  ASSERT_OK(Open());
  ASSERT_OK(Start());
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d402800);
  for (const auto& [text, element] :
       {std::pair{"One. Two", "One."}, {"Three. ", "Three."}, {"Four", "Four"}}) {
    ASSERT_OK(harness.FeedText(text));
    ASSERT_OK(harness.Feed(Markers{kSync}));
    // Each call answers RESULTS_FULL after one element. "Two" is dropped with the rest of its
    // input and does not turn up before "Three.", and positions start again from 0.
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    EXPECT_EQ(harness.TakeText(), element);
    EXPECT_EQ(harness.Take<IntMarkerT>().at(0).ref_pos, 0u);
  }
  EXPECT_FALSE(harness.OutputEnded());
}

TEST_F(SentenceParser, RefusesMarkersThatRunBackwards) {
  ASSERT_OK(Open());
  // The boundary at byte 2 would make an element that starts at 100 and ends at 2 in the caller's
  // text. An unsigned length cannot hold that, so the call fails.
  ASSERT_OK(Start("ab cd",
                  {{.type = MARKER_SYNC, .ref_pos = 100},
                   {.type = MARKER_INSERT_PAUSE, .ref_pos = 1, .cur_pos = 1},
                   {.type = MARKER_ESC_SENTENCE_BOUNDARY, .ref_pos = 2, .cur_pos = 2, .arg = 1}}));
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d402007);
  EXPECT_TRUE(harness.log.HasEvent(1902));
  EXPECT_TRUE(harness.OutputEnded());

  // Without a marker behind it, the element gets an empty span.
  EXPECT_EQ(Cut("ab", {{.type = MARKER_SYNC, .ref_pos = 100},
                       {.type = MARKER_INSERT_PAUSE, .cur_pos = 1}}),
            "ab|");
  EXPECT_EQ(harness.Take<IntMarkerT>().at(0).ref_len, 0u);
}

TEST_F(SentenceParser, RefusesBadRulesAndMissingSettings) {
  EXPECT_EQ(
      Open(SentenceEnds().After("a").AbbreviationsBeginBehind(BackScanMode::kInvalid).Write()),
      0x8d402007);
  EXPECT_TRUE(harness.log.HasEvent(1800));
  harness.CloseStages();

  Set("langcode", "deu");
  harness.AddData("pp/sent/parser/deu", SentenceEnds().Write());
  ASSERT_OK(harness.AddStage(tts_kx_pp_sent_parser_GetInterface));
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d402011);
  ASSERT_OK(Start("a"));
  // A file without any rule opens and starts; the fault shows when text is to be cut.
  EXPECT_EQ(harness.Process(result), 0x8d402007);
  EXPECT_TRUE(harness.log.HasEvent(1808));

  ASSERT_OK(harness.params().ParamRemove("ppspellpausevalue"));
  EXPECT_TRUE(Start().Is(Reason::kNotFound));
}

TEST_F(SentenceParser, AFailedReopenRetiresTheStage) {
  harness.AddData("pp/sent/parser/enu", datakit::StandardSentenceEnds().Write());
  ASSERT_OK(harness.AddStage(tts_kx_pp_sent_parser_GetInterface));
  Set("langcode", "xxx");
  Set("pipelineswitchcomponent", "voice_switch");
  // With another component named as the one to switch, the reopen does not touch the rules. There
  // is no data for "xxx", yet it succeeds and the text is still cut as before.
  EXPECT_OK(harness.stage().Call(&ComponentInterface::ObjReopen));
  EXPECT_EQ(Cut("A. B"), "A.|B|");

  Set("pipelineswitchcomponent", "pp/sent_parser");
  EXPECT_TRUE(harness.stage().Call(&ComponentInterface::ObjReopen).failed());
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d402011);
  // After the failed reopen even Start is refused, with the code that Process gives before a first
  // Start.
  EXPECT_EQ(Start(), 0x8d402011);
}

TEST_F(SentenceParser, SurvivesAnyDamagedByteOfItsRules) {
  const datakit::Bytes good = SentenceEnds()
                                  .After(R"(\.)")
                                  .AtGroup(1, "(b)", SentenceEnds::kAtPortionEnd)
                                  .PhraseBoundaries(",")
                                  .Write();
  // Each byte gets a harness of its own, so nothing left by one damaged file affects the next. The
  // stage may refuse the file or fail while processing; the one result ruled out is a run that
  // never finishes.
  for (size_t at = 0; at < good.size(); ++at) {
    StageHarness own;
    ASSERT_OK(own.params().ParamSetStr("langcode", "enu"));
    ASSERT_OK(own.params().ParamSetStr("ppspellpausevalue", "1"));
    datakit::Bytes file = good;
    file[at] ^= 0x41;
    own.AddData("pp/sent/parser/enu", file);
    if (own.AddStage(tts_kx_pp_sent_parser_GetInterface).failed()) continue;
    ASSERT_OK(own.Start({kUtf8TextContentType, kIntMarkerContentType}));
    ASSERT_OK(own.FeedText("a. b c"));
    ASSERT_OK(own.Feed(Markers{kSync, {.type = MARKER_INSERT_PROMPT, .ref_pos = 5, .cur_pos = 5}}));
    own.EndInput();
    EXPECT_FALSE(own.Run().Is(Reason::kLoopLimit));
  }
}

TEST_F(SentenceParser, TheScannerGoesBackOverBlanksAndHandsOnSettingsWhenAsked) {
  harness.AddData("pp/sent/parser/enu", datakit::StandardSentenceEnds().Write());
  RegexInstance regex(harness.rsrc());
  DataContainer data(harness.rsrc().heap, kSentParserModule);
  SentenceScanner scanner(harness.rsrc(), regex, data);
  ExternalData loader(harness.rsrc(), kSentParserModule);
  // Needed in this order: the scanner opens with a ready regex and with the loader, and the data
  // is loaded after that.
  ASSERT_OK(OpenParserRegex(harness.params(), regex));
  ASSERT_OK(scanner.ObjOpen(loader));
  ASSERT_OK(loader.LoadData(FourCC("PPSE"), kSentParserDataPath));
  scanner.ProcessStart(300);

  ASSERT_OK(data.text.Assign(std::string_view("abc       ")));
  ASSERT_OK(data.markers.Assign(Markers{kSync, {.type = MARKER_SET_SPELL_PAUSE, .arg = 7}}));
  ASSERT_OK(scanner.ScanTextElement(true, ReadMode::kSentence));
  // The text is 10 bytes, three letters and seven blanks. The position goes back from the end to
  // 6, and after the block is noted to 2, the last letter, so that a match beginning there is
  // still found when more text arrives.
  EXPECT_EQ(scanner.GetScanPosition(), 6u);
  scanner.NoteBlockRead();
  EXPECT_EQ(scanner.GetScanPosition(), 2u);

  // The settings are taken from the output markers, so the input markers are copied there first.
  ASSERT_OK(data.out_markers.Assign(data.markers.span()));
  ASSERT_OK(scanner.SetReadoutMarkersAsParameters());
  EXPECT_EQ(Get("ppmarkersetspellpause"), "7");
}

}  // namespace
}  // namespace kx::test
