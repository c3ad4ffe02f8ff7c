// What the front end makes of American English text, up to the word records.
#include <gmock/gmock.h>

#include "common/runtime/component.h"
#include "samples/data/english/lexicon.h"
#include "samples/data/english/source_file.h"
#include "samples/data/install/pipeline.h"
#include "tests/support/results.h"
#include "tests/support/stage_harness.h"
#include "vdata.h"

namespace kx::test {
namespace {

// Words in lower case, "*" before one that had to be spelled, "," for a pause, "?" for a rising
// question and "/" between sentences; and the words' transcriptions.
std::string words_heard;
std::vector<std::string> sounds_heard;

class Listener : public Component {
 public:
  static constexpr ModuleInfo kModule{"LISTENER", "5.0", 1};
  static constexpr u32 kTag = 1;
  explicit Listener(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() { return kOk; }
  ErrorCode ProcessStart(SafeHandle) { return kOk; }
  ErrorCode ProcessEnd() { return kOk; }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result) {
    result = RESULTS_FULL;
    std::string heard;
    bool rises = false;
    const Sentence sentence(LingdbTable(), lingdb);
    for (const Word word : sentence.Words()) {
      if (word.Is(WORD_PHRASE)) rises = word.Text(LD_W_TNTAG).starts_with('Y');
      if (!word.IsSpoken()) continue;
      heard += word.Get(LD_W_OOV) != 0 ? " *" : " ";
      heard += samples::LowerCase(std::string(Trim(word.Orthography(), "\"'().,;:!?")));
      if (word.Get(LD_W_SILDUR) != 0) heard += ',';
      sounds_heard.emplace_back(word.Text(LD_W_PHON));
    }
    if (rises) heard += '?';
    if (!heard.empty()) words_heard += words_heard.empty() ? heard.substr(1) : " /" + heard;
    return sentence.Clear();
  }

  static ErrorCode GetInterface(u32 version, const ObjectInterface*& table) {
    static constexpr ComponentInterface kTable = MakeStageInterface<Listener>();
    return HandOutInterface<Listener>(kTable, version, table);
  }
};

class English : public testing::Test {
 protected:
  using Cases = std::vector<std::pair<std::string, std::string>>;

  static GetInterfaceFunction Builtin(std::string_view name) {
    return tts_kx_brkhlp_GetBuiltinInterface(psBrkInterfaceTable, name)->function;
  }

  void SetUp() override {
    for (const auto& file : std::filesystem::directory_iterator(KX_SAMPLE_DATA "/english")) {
      if (file.path().extension() != ".dat") continue;
      harness_.AddData(
          platform::vplatform_data_BuildBrokerIdFromFilename(file.path().stem().string()),
          datakit::ReadFile(file));
    }
    for (const auto& [name, value] : samples::kLanguageParameters) {
      ASSERT_OK(harness_.params().ParamSetStr(name, value));
    }
    ASSERT_OK(harness_.params().ParamSetStr("voice", "Lark"));
    harness_.AddComponent("fe_clm", Builtin("fe_clm"));
    for (const auto& [name, component] : samples::kLanguageObjects) {
      ASSERT_OK(harness_.AddObject(name, Builtin(component)));
    }
    // Without the transcoder, which is the first.
    for (const char* stage : std::span(samples::kFrontEnd).subspan(1)) {
      ASSERT_OK(harness_.AddStage(Builtin(stage))) << stage;
    }
    ASSERT_OK(harness_.AddStage(Listener::GetInterface));
  }

  std::string Read(const std::string& text) {
    words_heard.clear();
    sounds_heard.clear();
    EXPECT_OK(harness_.Start({kUtf8TextContentType}));
    EXPECT_OK(harness_.FeedText(text));
    harness_.EndInput();
    EXPECT_OK(harness_.Run()) << text;
    return words_heard;
  }

  void ExpectWords(const Cases& cases) {
    for (const auto& [text, words] : cases) EXPECT_EQ(Read(text), words) << text;
  }

  StageHarness harness_;
};

TEST_F(English, ReadsNumbers) {
  ExpectWords({
      {"0 7 13 40 101 110 999",
       "zero seven thirteen forty one hundred one one hundred ten nine hundred ninety nine"},
      {"2,000,015,300 or 1000000", "two billion fifteen thousand three hundred or one million"},
      {"3.14 and .5 and -2", "three point one four and point five and minus two"},
      {"1st 2nd 12th 20th 103rd 8th", "first second twelfth twentieth one hundred third eighth"},
      {"50% of 10-20.", "fifty percent of ten to twenty"},
      {"1/2 or 3/4 or 2 1/2 or 1 2/3 or 1/10",
       "one half or three quarters or two and a half or one and two thirds or one tenth"},
      {"007 or 555-0123", "zero zero seven or five five five, zero one two three"},
      {"B52 in 5km, 1 lb or 20°C",
       "b fifty two in five kilometers, one pound or twenty degrees celsius"},
      {"Henry VIII, World War II, Part XX", "henry the2 eighth, world war two, part twenty"},
      {"No. 5 and #2 and 2+2=4", "number five and number two and two plus two equals four"},
  });
}

TEST_F(English, ReadsDatesTimesAndMoney) {
  ExpectWords({
      {"Dr. Smith paid $1,234.50 on the 3rd of May 1999.",
       "doctor smith paid one thousand two hundred thirty four dollars and fifty cents on the "
       "third of may nineteen ninety nine"},
      {"1900, 1905, 2000, 2007, 2024",
       "nineteen hundred, nineteen oh five, two thousand, two thousand seven, twenty twenty four"},
      {"1234 people in the 1980s",
       "one thousand two hundred thirty four people in the nineteen eighties"},
      {"Jan. 5, 4 July, 12/25/2010",
       "january fifth, the fourth of july, december twenty fifth twenty ten"},
      {"At 9:05, 7:00 or 3:00 p.m. today", "at nine oh five, seven o'clock or three p m today"},
      {"$1, $0.99, $1.01, £5, $2.5 million, €3bn",
       "one dollar, ninety nine cents, one dollar and one cent, five pounds, two point five "
       "million dollars, three billion euros"},
  });
}

TEST_F(English, ReadsAbbreviationsSignsAndForeignLetters) {
  ExpectWords({
      {"Mr. and Mrs. J. Brown of St. Louis", "mister and missus j brown of saint louis"},
      {"Main St. has pens, ink, etc. for sale", "main street has pens, ink, et cetera for sale"},
      {"The U.S. Army, e.g. in the NHS", "the u s army, for example in the *nhs"},
      {"Tom & Jerry and/or bob@example.com", "tom and jerry and or bob at example dot com"},
      {"A naïve café isn’t “new” 😀", "a naive cafe isn't new"},
  });
}

TEST_F(English, FindsSentencesPausesAndQuestions) {
  ExpectWords({
      {"Hello, world. Is it you? Who is it?", "hello, world / is it you? / who is it"},
      {"\"Stop!\" he said; \"wait,\" she said.", "stop, he said, wait, she said"},
      {"Well—no - not (yet) here ... but soon", "well, no, not, yet, here, but soon"},
      {"one\ntwo\n\nthree", "one two / three"},
      {"one \x1b\\pause=500\\ two", "one, two"},
      {"Main St. He left for St. Louis.", "main street / he left for saint louis"},
  });
}

TEST_F(English, PronouncesEndingsHomographsAndLetters) {
  const struct {
    std::string text;
    size_t word;
    std::string sound;
  } cases[] = {
      {"the dog's", 1, "'d ao g z"},
      {"the cat's", 1, "'k ae t s"},
      {"the judge's", 1, "'jh ah . jh ax z"},
      {"the cats' food", 1, "'k ae t s"},
      {"two podcasts", 1, "'p aa d . ,k ae s t s"},
      {"she blogged", 1, "'b l aa g d"},
      {"a record", 1, "'r eh . k er d"},
      {"we record", 1, "r ax . 'k ao r d"},
      {"Close the door", 0, "'k l ow z"},
      {"I have read it", 2, "'r eh d"},
      {"the apple", 0, "dh iy"},
      {"A plan", 0, "ax"},
      {"plan A", 1, "'ey"},
      {"more information", 1, ",ih n . f er . 'm ey . sh ax n"},
      {"one telephone", 1, "'t eh . l ax . ,f ow n"},
      {"out of it", 1, ",ah v"},
      {"the use thereof", 2, "dh eh r . 'ah v"},
      {"a soundless day", 1, "'s aw n d . l ax s"},
      {"unalienable rights", 0, ",ah n . 'ey . l iy . ax . n ax . b ax l"},
      // The pronouncing dictionary leaves these to its letter-to-sound rules.
      {"abridging the freedom", 0, "ax . 'b r ih . jh ih ng"},
      {"it perseveres", 1, "p er . s ax . 'v ih r z"},
      {"say \x1b\\tn=spell\\a7\x1b\\tn=normal\\ now", 1, "'ey . 's eh . v ax n"},
      {"say \x1b\\toi=qzp\\t$.'me&I.to&U\x1b\\toi=orth\\ now", 1, "t ax . 'm ey . t ow"},
      {"say \x1b\\toi=xts\\t$.'me&I.to&U\x1b\\toi=orth\\ now", 1, "t ax . 'm ey . t ow"},
      {"say \x1b\\toi=xts\\h$'lo&U 'wE0ld\x1b\\toi=orth\\ now", 1, "hh ax . 'l ow . 'w er l d"},
      {"say \x1b\\toi=ipa\\həˈloʊ ˈwɝld\x1b\\toi=orth\\ now", 1, "hh ax . 'l ow . 'w er l d"},
      {"say \x1b\\toi=ipa\\ˈbʌ.ɾɚ ˌtʃiːz\x1b\\toi=orth\\ now", 1, "'b ah . d er . ,ch iy z"},
  };
  for (const auto& [text, word, sound] : cases) {
    Read(text);
    ASSERT_LT(word, sounds_heard.size()) << text;
    EXPECT_EQ(sounds_heard[word], samples::Transcribe(sound)) << text;
  }
}

// A setting that a request leaves open ends with it.
TEST_F(English, TheNextRequestBeginsWithTheDefaults) {
  for (const char* open :
       {"say \x1b\\tn=spell\\ab", "say \x1b\\toi=xts\\h$'lo&U", "say \x1b\\spell=900\\ab"}) {
    Read(open);
    EXPECT_EQ(Read("The dog barks."), "the dog barks") << open;
  }
}

// "the2" is the reading of "the" before a vowel.
TEST_F(English, ReadsNumeralsLargeNumbersAndMeasures) {
  ExpectWords({
      {"Louis XIV and the '80s, the 11th, the 18 boys, the 180 boys, on 8 May",
       "louis the fourteenth and the2 eighties, the2 eleventh, the2 eighteen boys, the one "
       "hundred eighty boys, on the2 eighth of may"},
      {"Chapter XLII, Super Bowl LVIII, Vol. II, Book MCMXC, Act IX, Class C",
       "chapter forty two, super bowl fifty eight, volume two, book one thousand nine hundred "
       "ninety, act nine, class c"},
      {"CHAPTER I. The end.", "chapter one / the2 end"},
      {"1,000,000,000,000,000 or 2,000,000,000,000,000,005",
       "one quadrillion or two quintillion five"},
      {"5'11\" and 1'1\" and 6' tall and 12\" long",
       "five feet eleven inches and one foot one inch and six feet tall and twelve inches long"},
      {"12/31, 31/12, 3/4 and 24/7",
       "december thirty first, the thirty first of december, three quarters and twenty four "
       "seven"},
      {"in 1066, 1066 people, since 2150, by 1024",
       "in ten sixty six, one thousand sixty six people, since twenty one fifty, by one thousand "
       "twenty four"},
      {"2.5 in. of rain, 1 in. of snow, 5 in all, 2 qt. of milk",
       "two point five inches of rain, one inch of snow, five in all, two quarts of milk"},
  });
}

TEST_F(English, ReadsAddressesAndTimeZones) {
  ExpectWords({
      {"john.doe@example.co.uk or bob@example.com",
       "john dot doe at example dot co dot uk or bob at example dot com"},
      {"4557 Melan Dr. Springfield, IL 62704. Dr. Smith",
       "four thousand five hundred fifty seven *melan drive springfield, il six two seven zero "
       "four / doctor smith"},
      {"1600 Pennsylvania Ave. NW, Washington. Main Ave. He left.",
       "sixteen hundred pennsylvania avenue *nw, washington / main avenue / he left"},
      {"12 Oak St. Boston and ZIP code 02134",
       "twelve oak street boston and zip code zero two "
       "one three four"},
      {"at 9 a.m. EST on Monday", "at nine a2 m e s t on monday"},
      {"at 2 p.m. CET, 1 pm GMT or 6 a.m. JST",
       "at two p m c e t, one p m g m t or six a2 m j s t"},
      {"We met at 9 a.m. He left.", "we met at nine a2 m / he left"},
  });
}

TEST_F(English, EndsASentenceBeforeAListItemOrATableRow) {
  ExpectWords({
      {"250 g\n1. Call Mom\n2) Pay rent\na. File taxes\nb) Sleep\n- Milk",
       "two hundred fifty grams / one, call mom / two, pay rent / a2, file taxes / b, sleep / "
       "milk"},
      {"Steps\nii. Mix\niii) Bake\nIV. Serve", "steps / two, mix / three, bake / four, serve"},
      {"Year Sales\n2019 100\n2020 120\nThat was all.",
       "year sales / twenty nineteen one hundred / twenty twenty one hundred twenty / that was "
       "all"},
      {"Name Age Score\nAnn 34 91.5\nBob 29 88\nsee page 12\nof it.",
       "name age score / ann thirty four ninety one point five / bob twenty nine eighty eight / "
       "see page twelve of it"},
      {"I have\n3 apples and\n2 pears.", "i have three apples and two pears"},
      {"It costs\n5 dollars.", "it costs five dollars"},
  });
}

// An expansion that the dictionary lacks would be spelled.
TEST_F(English, KnowsEveryWordThatItsTablesSpeak) {
  for (const auto& [table, column] : {std::pair{"abbreviations.txt", 1},
                                      {"symbols.txt", 2},
                                      {"symbols.txt", 3},
                                      {"characters.txt", 2}}) {
    std::string text;
    for (const samples::Row& row : samples::ReadTable(table, 4)) text += row[column] + ' ';
    EXPECT_THAT(Read(text), testing::Not(testing::HasSubstr("*")));
  }
}

}  // namespace
}  // namespace kx::test
