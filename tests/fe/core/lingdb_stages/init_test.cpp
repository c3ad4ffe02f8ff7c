/*
 * Tests the stage that begins a sentence: it takes text and markers from its input and writes the
 * sentence text, the tokens and the marked regions to the database. Stage loads the settings,
 * parameters and phoneme rules of a Setup into the harness and starts it; a test then feeds input,
 * steps and reads the records back. The cases cover region types and languages, phoneme markers
 * with and without rules, calls without text, and refused memory.
 */
#include <gmock/gmock.h>

#include "datakit/phoneme_map_writer.h"
#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "fe/pronunciation/clm.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using Lines = std::vector<std::string>;
using Pairs = std::map<std::string, std::string>;

// Input positions start away from 0, so a mix-up of stream positions and text offsets shows.
constexpr u32 kBase = 100;
const datakit::CrossLanguageRules kRules{{"GED", {{"x", "k"}}}};

MarkerT At(u32 offset, MarkerType type, MarkerArg arg = {}) {
  return {.type = type, .cur_pos = kBase + offset, .arg = arg};
}
MarkerT Type(u32 offset, const char* type) { return At(offset, MARKER_SET_TN, type); }
MarkerT Language(u32 offset, const char* language) { return At(offset, MARKER_SET_LANG, language); }
MarkerT Phonemes(u32 offset, const char* symbols) { return At(offset, MARKER_SET_PHON, symbols); }

// kInFile stores the rules in one file with other entries under clm, kPlain as data of their own
// under clm/enu.
enum class Rules { kNone, kInFile, kPlain };

struct Setup {
  Pairs settings = {};
  Pairs parameters = {};
  Rules rules = Rules::kNone;
};

class Stage : public StageHarness {
 public:
  // Settings, parameters, rules and the component have to be in place before AddStage and Start.
  // The harness is the base class and so is built before dictionaries_, which needs it.
  explicit Stage(const Setup& setup = {}) : dictionaries_(*this, LanguageOf(setup)) {
    for (const auto& [name, value] : setup.parameters) EXPECT_OK(params().ParamSetStr(name, value));
    if (setup.rules == Rules::kPlain) AddData("clm/enu", datakit::WriteCrossLanguageRules(kRules));
    if (setup.rules == Rules::kInFile) {
      AddData("clm",
              datakit::WriteCrossLanguageFile({{"dun", {}}, {"eng,ENU,x", kRules}}, {"info"}));
    }
    AddComponent("fe_clm", tts_kx_CLM_GetInterface);
    EXPECT_OK(AddStage(tts_kx_fe_initlingdb_GetInterface));
    EXPECT_OK(Start());
  }
  ~Stage() { CloseStages(); }

  // Puts a SYNC marker over the whole text, measured in bytes, in front. The others keep the order
  // given, which need not follow their positions.
  void FeedSentence(std::string_view text, std::vector<MarkerT> markers) {
    markers.insert(markers.begin(),
                   {.type = MARKER_SYNC, .cur_pos = kBase, .cur_len = u32(text.size())});
    ASSERT_OK(FeedText(text));
    ASSERT_OK(FeedMarkers(markers));
  }
  Lines Tokens() const { return DescribeTokens(sentence(), {LD_T_TNTAG, LD_T_NORM, LD_T_LANGMAP}); }
  Lines Regions() const {
    Lines regions;
    for (std::string line : Tokens()) {
      if (line.starts_with("USER_TN")) regions.push_back(line.substr(line.find('[')));
    }
    return regions;
  }

 private:
  static datakit::DictionaryWriter LanguageOf(const Setup& setup) {
    datakit::DictionaryWriter language;
    for (const auto& [key, value] : setup.settings) language.Setting(key, value);
    return language;
  }

  TestDictionaries dictionaries_;
};

TEST(InitLingdb, RegionsGetTheirNamesAndPronunciations) {
  // Allows three types and two languages. In the text on _1.2 x the markers come out of order and
  // stand on blanks: the type set at 2 begins at 4, behind the _, and the one at 7 begins at 8.
  // Date:dmy:y becomes date, which logs 30005; a type that is not allowed logs 30004 and does not
  // change the region's type.
  const Pairs supported{{"esctn", "date|spell|normal"}, {"esclang", "eng|ged"}};
  // The phonemes belong to the placeholder at offset 2. With rules x becomes k, giving 'ak#k.
  // Where noclmset lists ged they stay 'ax#x and LANGMAP names ged, unless clmged is yes. With no
  // rules loaded the region falls back to normal with an empty NORM.
  const std::vector<MarkerT> german{Language(0, "GED"), Phonemes(2, "'a x_#_x")};
  const struct {
    std::string text;
    std::vector<MarkerT> markers;
    // Qualified because the test body is a member of a class derived from testing::Test, which has
    // a member named Setup itself.
    test::Setup setup;
    Lines regions;
    std::vector<u32> events = {};
  } cases[] = {
      {" One two.", {}, {}, {"[One two.] TNTAG=normal"}},
      {"I", {}, {{{"normal", "NOR"}}}, {"[I] TNTAG=NOR"}},
      {std::string("ab\0cd", 5), {}, {}, {"[ab] TNTAG=normal"}},
      {"  ", {}, {}, {"[  ] TNTAG=normal"}},
      {"on _1.2 x",
       {Type(7, "normal"), Type(2, "Date:dmy:y")},
       {supported},
       {"[on _] TNTAG=normal", "[1.2 ] TNTAG=date", "[x] TNTAG=normal"},
       {30005}},
      {"a", {Type(0, "ate")}, {supported}, {"[a] TNTAG=normal"}, {30004}},
      {"a",
       {Type(0, "bank")},
       {supported, {{"domainmngrtntypes", "x|bank|"}}},
       {"[a] TNTAG=normal"}},
      {"a", {Type(0, "date:x")}, {supported, {{"extraesctn", "date:x"}}}, {"[a] TNTAG=date"}},
      {"a",
       {Type(0, "internal-ostrel-system-norm")},
       {supported},
       {"[a] TNTAG=internal-ostrel-system-norm"}},
      {"ab", {Type(0, "sms"), Type(1, "date")}, {}, {"[a] TNTAG=sms", "[b] TNTAG=normal"}, {30004}},
      {"a", {Type(0, "post")}, {{{"versioninfo", "5.0.0"}, {"post", "ADR"}}}, {"[a] TNTAG=ADR"}},
      {"a b c d",
       {Language(0, "ENG"), Language(2, "ged_lid"), Type(4, "date"), Language(4, "latin"),
        Language(6, "frf")},
       {supported},
       {"[a ] TNTAG=eng", "[b ] TNTAG=ged LANGMAP=lid", "[c ] TNTAG=date_latin", "[d] TNTAG=date"}},
      {"a", {Language(0, "eng"), Type(0, "odd")}, {supported}, {"[a] TNTAG=eng"}, {30004}},
      {"a", {Type(50, "spell")}, {}, {"[a] TNTAG=normal"}},
      {"§ § b",
       {Phonemes(0, "a _ b"), Language(3, "ged"), Type(5, "normal")},
       {},
       {"[§ § ] TNTAG=phon NORM=a_b", "[b] TNTAG=normal"}},
      {"a §",
       german,
       {.rules = Rules::kInFile},
       {"[a ] TNTAG=normal", "[§] TNTAG=phon NORM='ak#k"}},
      {"a §",
       german,
       {{}, {{"noclmset", "ged"}, {"clmged", "yes"}}, Rules::kPlain},
       {"[a ] TNTAG=normal", "[§] TNTAG=phon NORM='ak#k"}},
      {"a §",
       german,
       {{}, {{"noclmset", "frf,ged"}}, Rules::kPlain},
       {"[a ] TNTAG=normal", "[§] TNTAG=phon NORM='ax#x LANGMAP=ged"}},
      {"a §", german, {}, {"[a ] TNTAG=normal", "[§] TNTAG=normal NORM="}},
      {"a §",
       {Language(0, "frf"), Phonemes(0, "x")},
       {.rules = Rules::kPlain},
       {"[a] TNTAG=normal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.regions.back());
    Stage stage(c.setup);
    stage.FeedSentence(c.text, c.markers);
    EXPECT_EQ(stage.Step(), RESULTS_FULL);
    EXPECT_EQ(stage.Regions(), c.regions);
    EXPECT_EQ(stage.log.EventIds(), c.events);
  }
}

TEST(InitLingdb, WithoutRulesPlaceholdersLeaveTheTextAndEverythingFollows) {
  Stage stage;
  MarkerT word = At(9, MARKER_WORD);
  word.cur_len = 1;
  // § takes two bytes, so the text has 11. Without the placeholders and the surplus blanks ab c is
  // left: SYNC shrinks to 4, the word markers at 3 and 9 both fall on the blank at 102, and the
  // type set at 9 moves on to c at 103.
  stage.FeedSentence("ab §  § c", {Language(0, "ged"), Phonemes(0, "x"), At(3, MARKER_WORD),
                                   Type(9, "spell"), word});
  stage.Step();
  EXPECT_EQ(stage.sentence().Text(), "ab c");
  EXPECT_THAT(stage.Tokens(), ElementsAre("ALPHA[ab]", "USER_TN[ab ] TNTAG=normal", "WSPACE[ ]",
                                          "ALPHA[c]", "USER_TN[c] TNTAG=spell"));
  EXPECT_THAT(DescribeMarkers(stage.sentence().Markers()),
              ElementsAre("SYNC@100+4", "SET_LANG(ged)@100", "SET_PHON(x)@100", "WORD@102",
                          "WORD@102", "SET_TN(spell)@103"));
}

TEST(InitLingdb, AnAliasGetsThePauseOfItsNameAndACutTypeIsReportedWithBoth) {
  Stage stage({{{"esctn", "date"}, {"date", "DAT"}}, {{"tnpausedurdate", "70"}}});
  stage.FeedSentence("a", {Type(0, "date:dmy")});
  stage.Step();
  // The setting date renames the type to DAT, so the pause given for date has to be found under
  // DAT too. The event still carries the names from before the renaming.
  EXPECT_EQ(stage.params().UIntOr("tnpausedurDAT", 0), 70u);
  ASSERT_TRUE(stage.log.HasEvent(30005));
  EXPECT_EQ(stage.log.events[0].Value("OriginalTNType"), "date:dmy");
  EXPECT_EQ(stage.log.events[0].Value("BaseTNType"), "date");
}

TEST(InitLingdb, CallsWithoutASentence) {
  const MarkerT rate = At(0, MARKER_SET_RATE_100, 80);
  const MarkerT pause = At(0, MARKER_INSERT_PAUSE, 50);
  // With nothing to read the stage asks for more, except in the mode internal or at the end of the
  // input. There a rate is dropped but a pause is kept. A lone zero byte still counts as input, so
  // that call does not mark the end yet.
  const struct {
    std::string text;
    std::vector<MarkerT> markers;
    bool ended;
    const char* mode;
    ProcessResult result;
    u32 end_of_stream;
    size_t stored_markers;
  } cases[] = {
      {"", {}, false, "", RESULTS_NONE_NEED_MORE_INPUT, 0, 0},
      {"", {}, false, "internal", RESULTS_FULL, 0, 0},
      {"", {}, true, "", RESULTS_FULL, 1, 0},
      // Settings before more text belong to it; behind the last text they change nothing.
      {"", {At(0, MARKER_SYNC), rate}, false, "", RESULTS_FULL, 0, 2},
      {"", {At(0, MARKER_SYNC), rate}, true, "", RESULTS_FULL, 1, 0},
      {"", {rate, pause}, false, "", RESULTS_FULL, 0, 2},
      {"", {pause}, true, "", RESULTS_FULL, 1, 1},
      {std::string(1, '\0'), {rate}, true, "", RESULTS_FULL, 0, 1},
  };
  for (const auto& c : cases) {
    Stage stage({.parameters = {{"clcpppipelinemode", c.mode}}});
    ASSERT_OK(stage.FeedText(c.text));
    ASSERT_OK(stage.FeedMarkers(c.markers));
    if (c.ended) stage.EndInput();
    EXPECT_EQ(stage.Step(), c.result);
    EXPECT_EQ(stage.sentence().Find(LD_SE_EOS), c.end_of_stream);
    EXPECT_EQ(stage.sentence().Markers().size(), c.stored_markers);
    EXPECT_FALSE(stage.sentence().Has(LD_SE_TEXT));

    // Markers left in the input would be stored again by a second step, so the cleared database
    // has to stay without them.
    ASSERT_OK(stage.sentence().Clear());
    stage.Step();
    EXPECT_TRUE(stage.sentence().Markers().empty()) << "the input was not consumed";
  }
}

TEST(InitLingdb, RefusedMemoryLosesNeitherRulesNorInput) {
  Stage stage({.rules = Rules::kInFile});
  stage.heap.FailEachAllocation([&] { return stage.stage().Call(&ComponentInterface::ObjReopen); });
  stage.FeedSentence("§", {Language(0, "ged"), Phonemes(0, "x")});
  // Refuses a later allocation each time round until a call succeeds. The input is fed once,
  // before the loop, so a failed call must not use it up; Clear removes what such a call may have
  // written.
  for (size_t n = 1;; ++n) {
    ASSERT_OK(stage.sentence().Clear());
    stage.heap.FailAllocation(n);
    ProcessResult result;
    const ErrorCode code = stage.Process(result);
    if (code.ok()) break;
    ASSERT_TRUE(code.Is(Reason::kOutOfMemory)) << code;
  }
  stage.heap.FailAllocation(0);
  // x turned into k shows that the rules outlived the refused reopenings.
  EXPECT_THAT(stage.Regions(), ElementsAre("[§] TNTAG=phon NORM=k"));
}

}  // namespace
}  // namespace kx::test
