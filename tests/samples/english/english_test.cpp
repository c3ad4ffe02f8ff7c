// What the front end makes of American English text, up to the word records.
#include <gmock/gmock.h>

#include <algorithm>

#include "common/runtime/component.h"
#include "samples/data/english/lexicon.h"
#include "samples/data/english/phonemes.h"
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
// Where in sounds_heard each sentence begins.
std::vector<size_t> sentences_heard;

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
    const size_t first = sounds_heard.size();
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
    if (sounds_heard.size() > first) sentences_heard.push_back(first);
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
    sentences_heard.clear();
    EXPECT_OK(harness_.Start({kUtf8TextContentType}));
    EXPECT_OK(harness_.FeedText(text));
    harness_.EndInput();
    EXPECT_OK(harness_.Run()) << text;
    return words_heard;
  }

  void ExpectWords(const Cases& cases) {
    for (const auto& [text, words] : cases) EXPECT_EQ(Read(text), words) << text;
  }

  // A text, a twin that spells out what a reader says for it, and the sentences that it makes
  // (0: as many as the twin, whose breaks it must share anyway).
  struct Twin {
    std::string text;
    std::string twin;
    size_t sentences = 0;
  };

  // The phonemes, sentence by sentence, must be those of the twin. Pauses, stress (which the
  // twin's "eye" for the unstressed "I" cannot match) and where words and syllables part
  // ("CD" is one word, "C.D." two) aside.
  void ExpectTwins(const std::vector<Twin>& cases) {
    const auto sounds = [this](const std::string& text) {
      Read(text);
      std::string all;
      for (size_t i = 0; i < sounds_heard.size(); ++i) {
        if (i != 0 && std::ranges::count(sentences_heard, i) != 0) all += " / ";
        for (const char c : sounds_heard[i]) {
          if (c != samples::kPrimaryStress && c != samples::kSecondaryStress &&
              c != samples::kSyllableBoundary) {
            all += c;
          }
        }
      }
      return all;
    };
    for (const auto& [text, twin, sentences] : cases) {
      const std::string twin_sounds = sounds(twin);
      const std::string twin_words = words_heard;
      EXPECT_EQ(sounds(text), twin_sounds)
          << text << "\n  heard: " << words_heard << "\n  twin:  " << twin_words;
      if (sentences != 0) {
        EXPECT_EQ(sentences_heard.size(), sentences) << text << "\n  heard: " << words_heard;
      }
    }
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

// Ordinary prose of every kind, each with a twin that spells out what a reader says, and the
// number of sentences that a listener hears. The rows after a rule's own forms are sentences
// that it must leave alone.
TEST_F(English, ReadsOrdinaryProseAsItsSpelledOutTwin) {
  ExpectTwins({
      // News
      {"The mayor said on Tuesday that the city would hire 250 new teachers.",
       "The mayor said on Tuesday that the city would hire two hundred fifty new teachers.", 1},
      {"Officials said 3 people were hurt. Two of them are still in the hospital.",
       "Officials said three people were hurt. Two of them are still in the hospital.", 2},
      {"The company lost $4.5 million last year, its chief said.",
       "The company lost four point five million dollars last year, its chief said.", 1},
      {"Prices rose 2.3% in March. Economists had expected less.",
       "Prices rose two point three percent in March. Economists had expected less.", 2},
      {"The storm left 12,000 homes without power.",
       "The storm left twelve thousand homes without power.", 1},
      {"The bridge, built in 1932, will close for repairs.",
       "The bridge, built in nineteen thirty two, will close for repairs.", 1},
      {"About 40% of voters stayed home, down from 52% four years ago.",
       "About forty percent of voters stayed home, down from fifty two percent four years ago.", 1},
      {"The team won 3-1 on Sunday.", "The team won three to one on Sunday.", 1},
      {"Police arrested 2 men after the fire. Nobody was hurt.",
       "Police arrested two men after the fire. Nobody was hurt.", 2},
      {"The plant will cut 1,200 jobs by the end of the year.",
       "The plant will cut one thousand two hundred jobs by the end of the year.", 1},
      {"Dr. Jones told reporters the vaccine works.",
       "Doctor Jones told reporters the vaccine works.", 1},
      {"Mr. Brown, 64, retired in May.", "Mister Brown, sixty four, retired in May.", 1},
      {"The law took effect on Jan. 1. Few people noticed.",
       "The law took effect on January first. Few people noticed.", 2},
      {"Turnout was 61.5%, the highest since 1960.",
       "Turnout was sixty one point five percent, the highest since nineteen sixty.", 1},
      {"The fund is worth $2 billion.", "The fund is worth two billion dollars.", 1},
      {"Rain is expected on the 14th. Take an umbrella.",
       "Rain is expected on the fourteenth. Take an umbrella.", 2},
      {"Did the council vote? Nobody knows yet.", "Did the council vote? Nobody knows yet.", 2},
      {"The U.S. sent 5 ships to the region.", "The U. S. sent five ships to the region.", 1},
      {"He served 8 years in the Senate.", "He served eight years in the Senate.", 1},
      {"Shares fell 7 cents to $13.20.",
       "Shares fell seven cents to thirteen dollars and twenty cents.", 1},
      // Fiction
      {"The book I read was long.", "The book eye read was long.", 1},
      {"The part I liked best was the ending.", "The part eye liked best was the ending.", 1},
      {"The class I took was hard.", "The class eye took was hard.", 1},
      {"Every season I go skiing.", "Every season eye go skiing.", 1},
      {"In this chapter I explain the idea.", "In this chapter eye explain the idea.", 1},
      {"The level I reached was the last.", "The level eye reached was the last.", 1},
      {"The round I lost still hurts.", "The round eye lost still hurts.", 1},
      {"Each scene I wrote was short.", "Each scene eye wrote was short.", 1},
      {"The grade I got was fair.", "The grade eye got was fair.", 1},
      {"That stage I remember well.", "That stage eye remember well.", 1},
      {"The type I like is rare.", "The type eye like is rare.", 1},
      {"Which episode I saw first, I forget.", "Which episode eye saw first, eye forget.", 1},
      {"\"Wait,\" she said. \"I am not done.\"", "Wait, she said. Eye am not done.", 2},
      {"He opened the door. I followed him in.", "He opened the door. Eye followed him in.", 2},
      {"It was 3 in the morning when the phone rang.",
       "It was three in the morning when the phone rang.", 1},
      {"She had 2 sisters and a dog named Max.", "She had two sisters and a dog named Max.", 1},
      {"\"Run!\" he shouted. The dogs were close.", "Run, he shouted. The dogs were close.", 2},
      {"They walked 10 miles that day.", "They walked ten miles that day.", 1},
      {"Nobody spoke for a long time.", "Nobody spoke for a long time.", 1},
      {"At last the rain stopped. The sky was grey.", "At last the rain stopped. The sky was grey.",
       2},
      // Numerals after a title word, and letters that look like them
      {"We read Part I today.", "We read Part one today.", 1},
      {"World War I ended long ago.", "World War one ended long ago.", 1},
      {"In chapter XII the hero dies.", "In chapter twelve the hero dies.", 1},
      {"Henry VIII had six wives.", "Henry the eighth had six wives.", 1},
      {"Book II begins at sea.", "Book two begins at sea.", 1},
      {"She bought the audio book CD.", "She bought the audio book C.D.", 1},
      {"The book DC sent was late.", "The book D.C. sent was late.", 1},
      {"The chapter MD wrote was clear.", "The chapter M.D. wrote was clear.", 1},
      {"He passed Level II and then Level III.", "He passed Level two and then Level three.", 1},
      {"A Class I felony is serious.", "A Class one felony is serious.", 1},
      {"King Henry V. was brave.", "King Henry the fifth was brave.", 1},
      {"The crown passed to King Henry V.", "The crown passed to King Henry the fifth.", 1},
      // E-mail
      {"Hi Sam, I will call you at 5.", "Hi Sam, eye will call you at five.", 1},
      {"Thanks for the notes. I read them last night.",
       "Thanks for the notes. Eye read them last night.", 2},
      {"Can we meet at 10:30 tomorrow?", "Can we meet at ten thirty tomorrow?", 1},
      {"Please send me the 2 files by Friday.", "Please send me the two files by Friday.", 1},
      {"The meeting moved to room 204.", "The meeting moved to room two hundred four.", 1},
      {"I attached the report. Let me know what you think.",
       "Eye attached the report. Let me know what you think.", 2},
      {"See you soon,\nAnna", "See you soon, Anna", 1},
      {"Best,\nTom", "Best, Tom", 1},
      {"Press '1' to continue.", "Press one to continue.", 1},
      {"Type \"2\" and press enter.", "Type two and press enter.", 1},
      {"Reply \"yes\" or \"no\" by noon.", "Reply yes or no by noon.", 1},
      {"It made a \"Top 10\" list.", "It made a top ten list.", 1},
      {"The sign said \"Exit 12\".", "The sign said exit twelve.", 1},
      {"We sang \"99 Bottles\" twice.", "We sang ninety nine bottles twice.", 1},
      {"Gates '5' and '6' are shut.", "Gates five and six are shut.", 1},
      {"He said \"10\" and left.", "He said ten and left.", 1},
      {"He is 6' tall.", "He is six feet tall.", 1},
      {"The board is 12\" long.", "The board is twelve inches long.", 1},
      {"She is 5'4\" and he is 6'.", "She is five feet four inches and he is six feet.", 1},
      {"The pipe is 1\" wide.", "The pipe is one inch wide.", 1},
      {"He's 6' tall and it's 8' wide.", "He's six feet tall and it's eight feet wide.", 1},
      {"The tall one said \"6' is enough\".", "The tall one said six feet is enough.", 1},
      {"Call me on my cell, 555-0188.", "Call me on my cell, five five five, zero one eight eight.",
       1},
      {"The cost is $45, not $54.", "The cost is forty five dollars, not fifty four dollars.", 1},
      {"I will be out until the 3rd.", "Eye will be out until the third.", 1},
      {"Can you do 2 p.m.?", "Can you do two p m?", 1},
      // Hard-wrapped text
      {"We read chapter\n5. It was good.", "We read chapter five. It was good.", 2},
      {"She was born on May\n10. The next day it rained.",
       "She was born on May tenth. The next day it rained.", 2},
      {"The letter was signed by John\nF. Kennedy himself.",
       "The letter was signed by John F. Kennedy himself.", 1},
      {"as described under section\n7. This requirement modifies it.",
       "as described under section seven. This requirement modifies it.", 2},
      {"The bus leaves at\n8. Do not be late.", "The bus leaves at eight. Do not be late.", 2},
      {"We counted\n12 birds on the wire.", "We counted twelve birds on the wire.", 1},
      {"He lives in St.\nLouis now.", "He lives in Saint Louis now.", 1},
      {"The long road\nran on through the hills\nand out of sight.",
       "The long road ran on through the hills and out of sight.", 1},
      {"It was page\n3. The rest was blank.", "It was page three. The rest was blank.", 2},
      {"The winner was Mary\nA. Smith of Ohio.", "The winner was Mary A. Smith of Ohio.", 1},
      {"Her score was\n9. His was lower.", "Her score was nine. His was lower.", 2},
      {"I. Introduction\nII. Methods\nIII. Results",
       "One, Introduction. Two, Methods. Three, Results", 3},
      {"Agenda:\n1. Budget\n2. Staff", "Agenda. One, Budget. Two, Staff", 3},
      {"You need:\n- flour\n- eggs", "You need. Flour. Eggs", 3},
      {"Notes\n1) Bring a pen\n2) Be early", "Notes. One, Bring a pen. Two, Be early", 3},
      {"To do\na. Wash car\nb. Buy milk", "To do. A, Wash car. B, Buy milk", 3},
      {"/*\n * This program is free software; you can\n * share it under these terms.\n */",
       "This program is free software; you can share it under these terms.", 1},
      {"*****************************\n* Licensed under the terms  *\n* of this licence.          "
       "*\n*****************************",
       "Licensed under the terms of this licence.", 1},
      {"Shopping list:\n* milk\n* eggs", "Shopping list. Milk. Eggs", 3},
      {"under section\n7. This requirement\nmodifies it.",
       "under section seven. This requirement modifies it.", 2},
      {"He lives in St.\nLouis. Main St.\nHe left.",
       "He lives in Saint Louis. Main Street. He left.", 3},
      {"The number\n3 was his lucky one.", "The number three was his lucky one.", 1},
      {"The total came to\n$40 in the end.", "The total came to forty dollars in the end.", 1},
      // Menus
      {"Soup of the day $4.50", "Soup of the day four dollars and fifty cents", 1},
      {"Fish and chips, $12", "Fish and chips, twelve dollars", 1},
      {"Coffee $2, tea $1.50", "Coffee two dollars, tea one dollar and fifty cents", 1},
      {"Kids eat free on Mondays.", "Kids eat free on Mondays.", 1},
      {"Pizza, 12\" or 16\"", "Pizza, twelve inches or sixteen inches", 1},
      {"Open 7 days a week.", "Open seven days a week.", 1},
      {"Lunch served from 11 to 3.", "Lunch served from eleven to three.", 1},
      {"Add cheese for 50 cents.", "Add cheese for fifty cents.", 1},
      {"Burger with fries\n$9.99", "Burger with fries nine dollars and ninety nine cents", 1},
      {"Ask about our specials!", "Ask about our specials!", 1},
      // Recipes
      {"Bake at 350 degrees for 25 minutes.",
       "Bake at three hundred fifty degrees for twenty five minutes.", 1},
      {"Add 2 cups of flour and 1 egg.", "Add two cups of flour and one egg.", 1},
      {"Stir in 1/2 cup of milk.", "Stir in one half cup of milk.", 1},
      {"Let it rest for 10 minutes. Then slice it.", "Let it rest for ten minutes. Then slice it.",
       2},
      {"Use 3/4 of the sauce now.", "Use three quarters of the sauce now.", 1},
      {"Serves 4 to 6 people.", "Serves four to six people.", 1},
      {"Chop 3 onions and 2 cloves of garlic.", "Chop three onions and two cloves of garlic.", 1},
      {"Heat the oil in a large pan.", "Heat the oil in a large pan.", 1},
      {"Add 250 g of sugar.", "Add two hundred fifty grams of sugar.", 1},
      {"Cook for 1 hour, then cool.", "Cook for one hour, then cool.", 1},
      {"Method\n1. Mix the flour.\n2. Add water.", "Method. One, Mix the flour. Two, Add water.",
       3},
      {"Cut the dough into 8 pieces.", "Cut the dough into eight pieces.", 1},
      {"Beat 2 eggs in a bowl.", "Beat two eggs in a bowl.", 1},
      {"Season to taste.", "Season to taste.", 1},
      {"Chill for 2 hours or overnight.", "Chill for two hours or overnight.", 1},
      // Addresses
      {"Send it to 42 Oak Lane.", "Send it to forty two Oak Lane.", 1},
      {"The shop is at 17 Market Road.", "The shop is at seventeen Market Road.", 1},
      {"She lives at 9 Elm Street.", "She lives at nine Elm Street.", 1},
      {"Our office is on the 3rd floor.", "Our office is on the third floor.", 1},
      {"The flat is No. 12.", "The flat is number twelve.", 1},
      {"We moved to St. Paul last year.", "We moved to Saint Paul last year.", 1},
      {"The hotel is on Main St. near the park.", "The hotel is on Main Street near the park.", 1},
      {"Go to room 5 on level 2.", "Go to room five on level two.", 1},
      {"He left for St. Louis.", "He left for Saint Louis.", 1},
      {"It is 3 miles from town.", "It is three miles from town.", 1},
      // Licences
      {"This program comes with ABSOLUTELY NO WARRANTY.",
       "This program comes with absolutely no warranty.", 1},
      {"You may copy and share it.", "You may copy and share it.", 1},
      {"See the terms in section 4.", "See the terms in section four.", 1},
      {"Permission is granted, free of charge, to any person.",
       "Permission is granted, free of charge, to any person.", 1},
      {"The above notice shall be included in all copies.",
       "The above notice shall be included in all copies.", 1},
      {"Version 2 of the licence applies.", "Version two of the licence applies.", 1},
      {"Either version 3 of the licence, or any later version.",
       "Either version three of the licence, or any later version.", 1},
      {"Part I of the terms covers use.", "Part one of the terms covers use.", 1},
      {"Article 5 says you may not sell it.", "Article five says you may not sell it.", 1},
      {"In this section I set out your rights.", "In this section eye set out your rights.", 1},
      // Everyday sentences with numbers and letters
      {"I have 2 cats and a dog.", "Eye have two cats and a dog.", 1},
      {"Plan A failed, so we tried plan B.", "Plan A failed, so we tried plan B.", 1},
      {"I can't find my keys.", "Eye can't find my keys.", 1},
      {"My son is 7 and my daughter is 9.", "My son is seven and my daughter is nine.", 1},
      {"The train was 20 minutes late.", "The train was twenty minutes late.", 1},
      {"We need 6 chairs for the party.", "We need six chairs for the party.", 1},
      {"It rained for 3 days in a row.", "It rained for three days in a row.", 1},
      {"She ran the race in 4 hours.", "She ran the race in four hours.", 1},
      {"Turn left after 100 yards.", "Turn left after one hundred yards.", 1},
      {"He was 1 of 5 finalists.", "He was one of five finalists.", 1},
      {"Only 1 in 10 people knew.", "Only one in ten people knew.", 1},
      {"The test had 30 questions.", "The test had thirty questions.", 1},
      {"We stayed 2 nights at the inn.", "We stayed two nights at the inn.", 1},
      {"I think so. Do you?", "Eye think so. Do you?", 2},
      {"I am here. I am ready.", "Eye am here. Eye am ready.", 2},
      {"The kids were 5, 7 and 11.", "The kids were five, seven and eleven.", 1},
      {"It weighs 2 kg.", "It weighs two kilograms.", 1},
      {"The note said: back at 4.", "The note said: back at four.", 1},
      {"Was it 9 or 10?", "Was it nine or ten?", 1},
      {"Tom and I went home.", "Tom and eye went home.", 1},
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

// A street word ends a sentence before a word that starts one; before a name it goes on, or is a
// title.
TEST_F(English, ReadsStreetWordsAndTitlesAsAReaderDoes) {
  ExpectTwins({
      {"I live on Fifth Ave. Tomorrow I move.", "I live on Fifth avenue. Tomorrow I move."},
      {"We live on Elm St. Every day we walk.", "We live on Elm street. Every day we walk."},
      {"Mulholland Dr. The view is great.", "Mulholland drive. The view is great."},
      {"Take Sunset Blvd. Then turn left.", "Take Sunset boulevard. Then turn left."},
      {"She lives on Main St. She likes it.", "She lives on Main street. She likes it."},
      {"Dr. Smith is here.", "doctor Smith is here."},
      {"Ask Dr. Brown. Today he is in.", "Ask doctor Brown. Today he is in."},
      {"I love Dr. Who.", "I love doctor Who."},
      {"St. Louis is big. In St. Louis we met.", "saint Louis is big. In saint Louis we met."},
      {"We met Dr. Jones at St. Mary's.", "We met doctor Jones at saint Mary's."},
      {"The church of St. Peter is old.", "The church of saint Peter is old."},
      {"He lives on Oak St. in Boston.", "He lives on Oak street in Boston."},
      {"1600 Pennsylvania Ave. NW, Washington.", "1600 Pennsylvania avenue NW, Washington."},
      {"12 Oak St. Boston", "12 Oak street Boston"},
      {"4557 Melan Dr. Springfield, IL 62704.", "4557 Melan drive Springfield, IL 6 2 7 0 4."},
  });
}

TEST_F(English, ReadsCodesScoresPagesAndYearsInProse) {
  ExpectTwins({
      // Only a place and a state's code make five digits a ZIP code.
      {"In the UK, 60000 people died.", "In the UK, sixty thousand people died."},
      {"USD 25000 or the NYPD 10000 plan",
       "USD twenty five thousand or the NYPD ten thousand plan"},
      {"The EU, 27000 strong", "The EU, twenty seven thousand strong"},
      {"Austin, TX 78701 is hot.", "Austin, TX 7 8 7 0 1 is hot."},
      {"New York, NY 10001 or ZIP code 02134", "New York, NY 1 0 0 0 1 or ZIP code 0 2 1 3 4"},
      // Two numbers with a slash
      {"It was rated 10/10.", "It was rated ten out of ten."},
      {"It was rated 7/10 by critics.", "It was rated seven out of ten by critics."},
      {"see page 12/31", "see page twelve of thirty one"},
      {"on 12/31 we rest, 24/7", "on December thirty first we rest, twenty four seven"},
      {"a 3/4 cup", "a three quarters cup"},
      // A year, and the count that a unit or "of" makes of it
      {"in 1999 people were afraid", "in nineteen ninety nine people were afraid"},
      {"The 2016 elections were close.", "The twenty sixteen elections were close."},
      {"Since 2010 prices have risen.", "Since twenty ten prices have risen."},
      {"In 1945 troops landed.", "In nineteen forty five troops landed."},
      {"the 1100 boys, the 1100 km road",
       "the eleven hundred boys, the one thousand one hundred kilometers road"},
      {"1999 people came.", "one thousand nine hundred ninety nine people came."},
      {"in 1500 km or the 2000 of them",
       "in one thousand five hundred kilometers or the two thousand of them"},
  });
}

TEST_F(English, ReadsTimeZonesAndAddressesInProse) {
  ExpectTwins({
      {"at 9:30 PM EST", "at nine thirty P M E S T"},
      {"10:00 AM ET", "ten A M E T"},
      {"at 4:15 a.m. Monday, officials said", "at four fifteen A M Monday, officials said"},
      {"at 2 p.m. CET on Friday", "at two P M C E T on Friday"},
      {"We met at 9 a.m. He left.", "We met at nine A M! He left."},
      {"It ended at 5 p.m. The next day was calm.", "It ended at five P M! The next day was calm."},
      {"www.bbc.co.uk", "W W W dot BBC dot co dot uk"},
      {"Visit www.example.com today or site.dev",
       "Visit W W W dot example dot com today or site dot dev"},
      {"jane_doe@example.com", "jane underscore doe at example dot com"},
      {"docs/README.md", "docs slash readme dot MD"},
      {"Name: ______ and my_file_name, and/or 5 km/h",
       "Name: and my file name, and or five kilometers per hour"},
  });
}

}  // namespace
}  // namespace kx::test
