// The word parser by itself, on one sentence at a time.
#include "fe/input/word/word_parser.h"

#include <gmock/gmock.h>

#include "common/runtime/component.h"
#include "datakit/input/word_writer.h"
#include "tests/fe/input/parsers/show_sentence.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using Markers = std::vector<IntMarkerT>;
using enum PhoneticAlphabet;

// Both positions are the same, which holds as long as no escape stands earlier in the caller's
// text. Lengths stay zero.
IntMarkerT At(u32 position, MarkerType type, MarkerArg arg = {}) {
  return {.type = type, .ref_pos = position, .cur_pos = position, .arg = arg};
}
IntMarkerT Input(u32 position, u32 type) { return At(position, MARKER_SET_TYPE_OF_INPUT, type); }
// Opens a region of phonemes and carries the text they were written for. The region runs to the
// next type-of-input marker or to the end of the text; the alphabet tells how its phonemes are
// spelled.
IntMarkerT Written(u32 position, const char* text, PhoneticAlphabet alphabet = kEngine) {
  IntMarkerT marker = Input(position, UTOI_PHON_QZP);
  marker.extension = text;
  marker.extension_alphabet = alphabet;
  return marker;
}

// Each test feeds whole sentences, one sync marker apiece, and reads back the rewritten text with
// its markers. Open also starts the stage, and it stays started from one Parse to the next. Output
// positions, the language last set and the parameters therefore carry over between the cases of
// one test, and their order can matter. Text and markers are taken separately, so text that a test
// leaves behind is still there at the next TakeText.
class WordParser : public testing::Test {
 protected:
  struct Case {
    std::string text;
    Markers markers;
    std::string expected;
  };

  WordParser() {
    datakit::DictionaryWriter system;
    // The tables are made so that the choice of entry shows in the result: "aba" gives "QA" if the
    // longer "ab" wins over "a". The "\x11" entry supplies the "_" between words. "z" is missing
    // here and stands in the language dictionary instead, which tells the two sources apart.
    system["xts_enuC"].Add("a", "A").Add("ab", "Q").Add("b", "BB").Add("\x11", "_");
    system["xts_deuC"].Add("a", "ah");
    system["ipa_enuC"].Add("ʃ", "S").Add("iː", "i");
    harness.AddData("sysdct", system.Finish());
    datakit::DictionaryWriter language;
    language["xts_enu"].Add("z", "Z");
    dictionaries.emplace(harness, language);
  }
  // Members are destroyed in reverse order, so the dictionaries would go before the harness while
  // its stage was still open.
  ~WordParser() override { harness.CloseStages(); }

  void Open(const datakit::Bytes& file = datakit::WordBreaks().Write()) {
    harness.AddData("pp/word/parser/enu", file);
    ASSERT_OK(harness.AddStage(tts_kx_pp_word_parser_GetInterface));
    ASSERT_OK(harness.Start({kUtf8TextContentType, kIntMarkerContentType}));
  }
  // Puts the sync marker in front, covering the whole text. A zero `ref_len` means that the
  // sentence has not been measured in the caller's text.
  std::vector<MarkerT> Parse(const std::string& text, Markers markers, u32 ref_len = 0) {
    markers.insert(markers.begin(),
                   {.type = MARKER_SYNC, .ref_len = ref_len, .cur_len = u32(text.size())});
    EXPECT_OK(harness.FeedText(text));
    EXPECT_OK(harness.Feed(markers));
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    return harness.TakeMarkers();
  }
  void ExpectParses(const std::vector<Case>& cases) {
    for (const auto& [text, markers, expected] : cases) {
      const std::vector<MarkerT> output = Parse(text, markers);
      const std::string written = harness.TakeText();
      EXPECT_EQ(ShowSentence(written, output), expected);
      // The output can be longer or shorter than the input, so the sync marker's length has to be
      // set anew from what was written.
      EXPECT_EQ(output.at(0).cur_len, written.size()) << expected;
    }
  }

  StageHarness harness;
  std::optional<TestDictionaries> dictionaries;
};

TEST_F(WordParser, WordsAreTheRunsBetweenBlanks) {
  Open();
  using namespace std::string_literals;
  // The "s" suffix keeps the text behind the zero byte, which counts as a blank here. A character
  // cut off at the end stays part of its word. In the last case a marker inside "abcd" splits it
  // into two words.
  ExpectParses({
      {" a\u00a0bé\t", {}, " [a]\u00a0[bé]\t"},
      {"a\ufeffb\0c"s, {}, "[a]\ufeff[b]\0[c]"s},
      {"  ", {}, "  "},
      {"cut\xe2", {}, "[cut\xe2]"},
      // Dashes and ellipses that stand between words without blanks; a hyphen and periods do not.
      {"Hello—world… a―b…c …d e——f— a-b a...b",
       {},
       "[Hello—][world…] [a―][b…][c] […d] [e——][f—] [a-b] [a...b]"},
      {"abcd", {Input(0, UTOI_PHON_QZP), Input(2, UTOI_ORTH)}, "<7=43>[ab]<7=15>[cd]"},
  });
}

TEST_F(WordParser, AWordsSpanHoldsTheEscapesInsideItAndEndsWithTheSentence) {
  Open();
  IntMarkerT escape = At(2, MARKER_REF);
  escape.ref_len = 7;
  const auto word = [](u32 ref_pos, u32 ref_len, u32 cur_pos) {
    return MarkerT{MARKER_WORD, ref_pos, ref_len, cur_pos, 4};
  };
  // The first word takes in the escape: 4 + 7 = 11. The second starts at 5 + 7 = 12 and would need
  // 4 bytes, but the sentence ends at 15, so its span is cut to 3.
  EXPECT_THAT(Parse("abcd efgh", {escape}, 15),
              ElementsAre(MarkerT{MARKER_SYNC, 0, 15, 0, 9}, word(0, 11, 0), word(12, 3, 5)));
  // Positions count from the start of the output, and a sentence that nobody measured is whole.
  EXPECT_THAT(Parse("ijkl", {}), ElementsAre(MarkerT{MARKER_SYNC, 0, 4, 9, 4}, word(0, 4, 9)));
}

TEST_F(WordParser, WrittenTextTakesThePlaceOfItsPhonemes) {
  Open();
  // Phonemes and written text must have the same number of words. "a#b#c" has three, so "hello" is
  // filled up with two "§"; "a_b" has two, so "two  three" is joined by hyphens, one for each
  // blank. A blank among phonemes separates nothing, hence "New-York". Blanks are added where a
  // region touches its neighbours. The type set by marker 21 afterwards is the one in force
  // before, "normal" or "date", unless the input sets another at that place.
  ExpectParses({
      {"xa#b#cy",
       {Written(1, "hello"), Input(6, UTOI_ORTH)},
       "[x] <34=a#b#c>[hello] § §<21=normal> <7=15>[y]"},
      {"x a#b#c y",
       {Written(2, "hello"), Input(7, UTOI_ORTH)},
       "[x] <34=a#b#c>[hello] § §<21=normal><7=15> [y]"},
      {"nu jOk", {Written(0, " New York_")}, "<34=nu jOk>[New-York]<21=normal>"},
      {"a_b", {Written(0, "one two  three")}, "<34=a_b>[one] two--three<21=normal>"},
      {R"(\T12\a_b)", {Written(0, "w")}, R"(<34=\T12\a_b>[w] §<21=normal>)"},
      {"x abc y", {Written(2, "plain", kNone), Input(5, UTOI_ORTH)}, "[x] [plain]<7=15> [y]"},
      {"1 ab", {At(0, MARKER_SET_TN, "date"), Written(2, "w")}, "<21=date>[1] <34=ab>[w]<21=date>"},
      {"ab 1",
       {Written(0, "w"), Input(2, UTOI_ORTH), At(2, MARKER_SET_TN, "spell")},
       "<34=ab>[w]<7=15><21=spell> [1]"},
  });
}

TEST_F(WordParser, OtherAlphabetsAreRewrittenIntoTheEnginesOwn) {
  Open();
  const auto xts = [](u32 position) { return Input(position, UTOI_PHON_XTS); };
  // A region that can be rewritten comes out marked as the engine's own alphabet, 43. One unknown
  // symbol drops the whole region: "az" gives nothing although "a" is known. The three language
  // cases at the end depend on their order: "ah" exists only in the German table, so "engl" leaves
  // the German of the case before it in force, and "normal" returns to the pipeline's language.
  ExpectParses({
      {"x  aba b b y", {xts(2), Input(10, UTOI_ORTH)}, "[x] <7=43>[QA_BB_BB]<7=15> [y]"},
      {"ʃiː", {Input(0, UTOI_PHON_UNICODEIPA)}, "<7=43>[Si]"},
      // An escape without a marker inside the region leaves a deleted record there.
      {"ʃiː x",
       {Input(0, UTOI_PHON_UNICODEIPA), At(2, MARKER_REF), Input(5, UTOI_ORTH)},
       "<7=43>[Si]<7=15> [x]"},
      {"ʃiː x",
       {Written(0, "she", kIpa), Input(5, UTOI_ORTH)},
       "<34=Si>[she]<21=normal><7=15> [x]"},
      {"i a", {Input(0, UTOI_PHON_QZP), xts(2)}, "<7=43>[i] <7=15><7=43>[A]"},
      // Nothing of it is spoken, so it has no word.
      {"x az y", {xts(2), Input(4, UTOI_ORTH)}, "[x] <7=43><7=15> [y]"},
      // No phonemes come of it, so the written text stands alone.
      {"x az y", {Written(2, "hello", kXts), Input(4, UTOI_ORTH)}, "[x] [hello]<7=15> [y]"},
      {"x az", {Written(2, "hello", kXts)}, "[x] [hello]"},
      // The words of regions side by side, the first of which came to nothing.
      {"One q  ab  fish.",
       {Written(4, "two", kIpa), Written(6, "x", kXts), Input(10, UTOI_ORTH)},
       "[One] [two] <7=15><34=Q>[x]<21=normal><7=15> [fish.]"},
      {"One q  ab  fish.",
       {Input(4, UTOI_PHON_UNICODEIPA), Written(6, "x", kXts), Input(10, UTOI_ORTH)},
       "[One] <7=43><7=15><34=Q>[x]<21=normal><7=15> [fish.]"},
      {"x   y", {xts(1), Input(4, UTOI_ORTH)}, "[x]<7=43><7=15>[y]"},
      {"a", {At(0, MARKER_SET_LANG, "deu"), xts(0)}, "<36=deu><7=43>[ah]"},
      {"a", {At(0, MARKER_SET_LANG, "engl"), xts(0)}, "<36=engl><7=43>[ah]"},
      {"a", {At(0, MARKER_SET_LANG, "normal"), xts(0)}, "<36=normal><7=43>[A]"},
  });
  // Each word keeps its own span of the caller's text.
  std::vector<std::pair<u32, u32>> spans;
  // A written word gets the span of the phonemes it replaces: "two" has that of "q", one byte at
  // 4. The second region begins with the blank at 6, but its word starts at "ab", at 7.
  for (const MarkerT& marker :
       Parse("One q  ab  fish.",
             {Written(4, "two", kIpa), Written(6, "x", kXts), Input(10, UTOI_ORTH)}, 16)) {
    if (marker.type == MARKER_WORD) spans.emplace_back(marker.ref_pos, marker.ref_len);
  }
  // Takes the text of the sentence above, which would otherwise be put in front of the next case's
  // output.
  harness.TakeText();
  EXPECT_THAT(spans,
              ElementsAre(std::pair(0, 3), std::pair(4, 1), std::pair(7, 2), std::pair(11, 5)));

  // In this mode the language dictionary is consulted too, so "z" is found and "az", which came to
  // nothing above, is rewritten.
  ASSERT_OK(harness.params().ParamSetStr("clcpppipelinemode", "internal"));
  ExpectParses({{"az", {xts(0)}, "<7=43>[AZ]"}});
}

TEST_F(WordParser, MarkersAreTidiedAndRegionsBecomeAnnotations) {
  Open();
  const auto tn = [](const char* type) { return At(0, MARKER_SET_TN, type); };
  IntMarkerT too_long = At(1, MARKER_SET_LANG, "deu");
  too_long.cur_len = 9;
  // A length of 9 from byte 1 would run past the two bytes of text. The last marker that comes out
  // ends with the text, at 1 + 1 = 2.
  EXPECT_EQ(Parse("ab", {too_long}).back().cur_len, 1u);
  EXPECT_EQ(harness.TakeText(), "ab");
  // Of several type-21 markers at one place the last one stays. A phoneme region is closed with 15
  // before another input type follows. For the third case, BEGIN and NEW add an annotation behind
  // themselves, while those for the break and the END at byte 3 are put in front of the word they
  // follow, "b". The END that comes before any BEGIN passes without one.
  ExpectParses({
      {"a", {tn("x"), tn("y"), At(0, MARKER_REF), tn("z")}, "<21=z>[a]"},
      {"a b", {Input(0, UTOI_PHON_QZP), Input(2, UTOI_ORTH_LATIN)}, "<7=43>[a] <7=15><7=3>[b]"},
      {"a b",
       {At(0, MARKER_END, "early"), At(0, MARKER_BEGIN, "CLASS:news"),
        At(2, MARKER_NEW, "CLASS:sport"), At(3, MARKER_BRK, "W"), At(3, MARKER_END)},
       "<56=early><55=CLASS:news><51=S_CLASS:news><51=R_CLASS>[a] "
       "<57=CLASS:sport><51=S_CLASS:sport><51=BND:W><51=E_>[b]<54=W><56=>"},
  });
}

TEST_F(WordParser, AnswersTheProcessLoop) {
  // Data without any content is logged but does not keep the stage from opening.
  Open(datakit::RiffWriter("PPWO").Finish());
  EXPECT_TRUE(harness.log.HasEvent(1811));
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  // An empty sentence is complete at once and leaves not even its sync marker in the output.
  EXPECT_THAT(Parse("", {}), ElementsAre());

  ASSERT_OK(harness.FeedText("no marker"));
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), 0x8d502000);
  EXPECT_EQ(harness.TakeText(), "");

  // The stage is started again after the failed call before it is used further.
  ASSERT_OK(harness.Start({kUtf8TextContentType, kIntMarkerContentType}));
  ASSERT_OK(harness.params().ParamSetStr("clcpppipelinemode", "internal"));
  // In this mode missing input is no reason to ask for more: the call reports RESULTS_FULL. The
  // output stays open until the input itself has ended.
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_FALSE(harness.OutputEnded());
  harness.EndInput();
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_TRUE(harness.OutputEnded());
}

TEST_F(WordParser, TakesNoResourcesInPlainMode) {
  // Nothing is registered under this name, and Open succeeds all the same.
  Open(datakit::WordBreaks{.implementation = "pp/unknown"}.Write());
  SafeHandle resource;
  const auto load = [&](const ResourceRequest& request) {
    return harness.stage().Call(&ComponentInterface::ResourceLoad, request, resource);
  };
  // A request with a URI is turned down as such; one without it is faulty and is logged as well.
  // Unloading a handle that was never filled has a code of its own.
  EXPECT_EQ(load({.content_type = "a/b", .uri = "u"}), 0x8d502001);
  EXPECT_EQ(load({.content_type = "a/b"}), 0x8d502007);
  EXPECT_TRUE(harness.log.HasEvent(1923));
  EXPECT_EQ(harness.stage().Call(&ComponentInterface::ResourceUnload, resource), 0x8d502008);
}

// Fails in ObjOpen under a module number of its own, so that its error can be told from one of the
// word parser.
struct FailingImplementation : Component {
  static constexpr ModuleInfo kModule{"FAILING", "5.0", 1};
  static constexpr u32 kTag = 1;
  explicit FailingImplementation(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}
  ErrorCode ObjOpen() { return kModule.Error(Reason::kBadData); }
};

TEST_F(WordParser, FailsWithTheImplementationThatItsDataName) {
  harness.AddComponent("pp/failing", [](u32, const ObjectInterface*& table) {
    // Static because the caller keeps a pointer to the table after this function has returned.
    static constexpr auto kTable = MakeObjectInterface<FailingImplementation, ObjectInterface>();
    table = &kTable;
    return kOk;
  });
  // The data spells the name in other case than the registration, and the component is found
  // nevertheless.
  harness.AddData("pp/word/parser/enu",
                  datakit::WordBreaks{true, "PP/Failing"}.Write({.scrambled = true}));
  // The code begins with 0x801, from module number 1, and not with the word parser's 0x8d5: the
  // implementation's error is handed on unchanged.
  EXPECT_EQ(harness.AddStage(tts_kx_pp_word_parser_GetInterface), 0x80102004);
}

}  // namespace
}  // namespace kx::test
