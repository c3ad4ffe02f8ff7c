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

// Words in lower case, "*" before one that the dictionary lacks, "," for a pause, "?" for a rising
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

  // A transcription without stress marks and syllable boundaries.
  static std::string Plain(std::string_view sounds) {
    std::string plain;
    for (const char c : sounds) {
      if (c != samples::kPrimaryStress && c != samples::kSecondaryStress &&
          c != samples::kSyllableBoundary) {
        plain += c;
      }
    }
    return plain;
  }

  // The phonemes, sentence by sentence, must be those of the twin. Pauses, stress (which the
  // twin's "eye" for the unstressed "I" cannot match) and where words and syllables part
  // ("CD" is one word, "C.D." two) aside.
  void ExpectTwins(const std::vector<Twin>& cases) {
    const auto sounds = [this](const std::string& text) {
      Read(text);
      std::string all;
      for (size_t i = 0; i < sounds_heard.size(); ++i) {
        if (i != 0 && std::ranges::count(sentences_heard, i) != 0) all += " / ";
        all += Plain(sounds_heard[i]);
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

// Words that the dictionary lacks are read by their letters, as a reader would read them, but for
// short words in capitals and words without a vowel letter, which are spelled.
TEST_F(English, ReadsWordsThatTheDictionaryLacksByTheirLetters) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> readings = {
      {"sorta", {"s ao r t ax"}},
      {"crabgrass", {"k r ae b g r ae s"}},
      {"sincerest", {"s ih n s ih r ax s t", "s ax n s ih r ax s t"}},
      {"brigands", {"b r ih g ax n d z"}},
      {"yokels", {"y ow k ax l z"}},
      {"nitwit", {"n ih t w ih t"}},
      {"lawgiver", {"l ao g ih v er"}},
      {"Stormtroopers", {"s t ao r m t r uw p er z"}},
      {"Pratchett", {"p r ae ch ih t", "p r ae ch ax t"}},
      {"Tillich", {"t ih l ih k", "t ih l ax k"}},
      {"Diogenes", {"d ay aa jh ax n iy z"}},
      {"occassionally", {"ax k ey zh ax n ax l iy", "ax k ey sh ax n ax l iy"}},
      {"sublicense", {"s ah b l ay s ax n s"}},
  };
  const auto without_marks = [](std::string sounds) {
    std::erase_if(sounds, [](char c) {
      return c == samples::kPrimaryStress || c == samples::kSecondaryStress ||
             c == samples::kSyllableBoundary;
    });
    return sounds;
  };
  // Each letter but "w" has one syllable as a name: a spelled word has as many vowels.
  const auto vowels = [](const std::string& sounds) {
    return size_t(std::ranges::count_if(sounds, [](char c) {
      return c != samples::kPrimaryStress && c != samples::kSecondaryStress &&
             c != samples::kSyllableBoundary && samples::PhonemeOf(c).is_vowel();
    }));
  };
  std::vector<std::string> misread;
  for (const auto& [word, spoken] : readings) {
    Read("the " + word + " now");
    ASSERT_EQ(sounds_heard.size(), 3u) << word;
    const std::string heard = without_marks(sounds_heard[1]);
    EXPECT_LT(vowels(heard), word.size() - 1) << word << " is spelled";
    const bool right = std::ranges::any_of(spoken, [&](const std::string& s) {
      return heard == without_marks(samples::Transcribe(s));
    });
    if (!right) misread.push_back(word);
  }
  EXPECT_LE(misread.size(), 5u) << testing::PrintToString(misread);
  ExpectWords({{"The FBI, NHTSA and xkcd", "the *fbi, *nhtsa and *xkcd"}});
  EXPECT_EQ(vowels(sounds_heard[1]), 3u);
  EXPECT_EQ(vowels(sounds_heard[2]), 5u);
  EXPECT_EQ(vowels(sounds_heard[4]), 4u);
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
       "four thousand five hundred fifty seven *melan drive springfield, i l six two seven zero "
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
      {"The governor signed the bill on Monday, and it takes effect in 2025.",
       "The governor signed the bill on Monday, and it takes effect in twenty twenty five.", 1},
      {"Nearly 3,500 runners took part in the race.",
       "Nearly three thousand five hundred runners took part in the race.", 1},
      {"The Senate voted 52 to 48 to pass the bill.",
       "The Senate voted fifty two to forty eight to pass the bill.", 1},
      {"In 2008 banks failed across the country.",
       "In two thousand eight banks failed across the country.", 1},
      {"The fire began at 2:40 a.m. Tuesday and burned for hours.",
       "The fire began at two forty A M Tuesday and burned for hours.", 1},
      {"By 1990 the town had doubled in size.", "By nineteen ninety the town had doubled in size.",
       1},
      {"After 2001 air travel changed for good.",
       "After two thousand one air travel changed for good.", 1},
      {"The 1980s were a time of change.", "The nineteen eighties were a time of change.", 1},
      {"Unemployment fell to 4.1% in June.", "Unemployment fell to four point one percent in June.",
       1},
      {"The storm is moving north at 15 mph.",
       "The storm is moving north at fifteen miles per hour.", 1},
      {"The president will speak at 8 PM ET tonight.",
       "The president will speak at eight P M E T tonight.", 1},
      {"World War II ended in 1945.", "World War two ended in nineteen forty five.", 1},
      {"Pope John Paul II visited the city in 1979.",
       "Pope John Paul the second visited the city in nineteen seventy nine.", 1},
      {"Queen Elizabeth II reigned for 70 years.",
       "Queen Elizabeth the second reigned for seventy years.", 1},
      {"Louis XIV built a palace.", "Louis the fourteenth built a palace.", 1},
      {"The Lakers beat the Celtics 110-102 on Friday.",
       "The Lakers beat the Celtics one hundred ten to one hundred two on Friday.", 1},
      {"The score was 2-2 at half time.", "The score was two to two at half time.", 1},
      {"The vote is set for Nov. 8. Polls open at 7 a.m.",
       "The vote is set for November eighth. Polls open at seven A M.", 2},
      {"The company, based in Austin, employs 800 people.",
       "The company, based in Austin, employs eight hundred people.", 1},
      {"The U.N. said 1.2 million people had fled.",
       "The U. N. said one point two million people had fled.", 1},
      {"Gas prices hit $3.99 a gallon.",
       "Gas prices hit three dollars and ninety nine cents a gallon.", 1},
      {"The museum reopens on March 3.", "The museum reopens on March third.", 1},
      {"Since 1998 the river has flooded twice.",
       "Since nineteen ninety eight the river has flooded twice.", 1},
      {"In 2020 schools closed for months.", "In twenty twenty schools closed for months.", 1},
      {"In 1066 the Normans invaded.", "In ten sixty six the Normans invaded.", 1},
      {"Officials in the US, 40 miles away, heard the blast.",
       "Officials in the U.S., forty miles away, heard the blast.", 1},
      {"The FBI, the CIA and the NSA declined to comment.",
       "The F.B.I., the C.I.A. and the N.S.A. declined to comment.", 1},
      {"The NHS, now 75 years old, is under strain.",
       "The N.H.S., now seventy five years old, is under strain.", 1},
      {"In the EU, 450 million people live in 27 countries.",
       "In the EU, four hundred fifty million people live in twenty seven countries.", 1},
      {"The rally drew 20,000 people. Police said it was calm.",
       "The rally drew twenty thousand people. Police said it was calm.", 2},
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
      {"I knew then that I had lost her.", "Eye knew then that eye had lost her.", 1},
      {"\"I don't know,\" I said. \"Ask him.\"", "Eye don't know, eye said. Ask him.", 2},
      {"The night I left, it snowed.", "The night eye left, it snowed.", 1},
      {"The year I turned ten, we moved.", "The year eye turned ten, we moved.", 1},
      {"The room I slept in was cold.", "The room eye slept in was cold.", 1},
      {"The first time I saw the sea, I cried.", "The first time eye saw the sea, eye cried.", 1},
      {"The page I tore out was gone.", "The page eye tore out was gone.", 1},
      {"The act I saw was dull.", "The act eye saw was dull.", 1},
      {"The volume I borrowed was torn.", "The volume eye borrowed was torn.", 1},
      {"The song I heard was old.", "The song eye heard was old.", 1},
      {"The number I called was wrong.", "The number eye called was wrong.", 1},
      {"The step I missed was the last one.", "The step eye missed was the last one.", 1},
      {"The phase I hated most was the end.", "The phase eye hated most was the end.", 1},
      {"Each verse I sang was louder.", "Each verse eye sang was louder.", 1},
      {"The series I watched ended badly.", "The series eye watched ended badly.", 1},
      {"The game I lost cost me ten dollars.", "The game eye lost cost me ten dollars.", 1},
      {"The track I liked best was the third.", "The track eye liked best was the third.", 1},
      {"The unit I joined was small.", "The unit eye joined was small.", 1},
      {"The row I sat in was empty.", "The row eye sat in was empty.", 1},
      {"In Act I the king is alive.", "In Act one the king is alive.", 1},
      {"Act II, Scene III", "Act two, Scene three", 1},
      {"She looked at me and I looked away.", "She looked at me and eye looked away.", 1},
      {"Then I remembered the key.", "Then eye remembered the key.", 1},
      {"At 6 I woke up and went downstairs.", "At six eye woke up and went downstairs.", 1},
      {"By 10 the house was quiet.", "By ten the house was quiet.", 1},
      {"He was born in 1950 and died in 2011.",
       "He was born in nineteen fifty and died in twenty eleven.", 1},
      {"It was the summer of '69.", "It was the summer of sixty nine.", 1},
      {"He was in his 40s by then.", "He was in his forties by then.", 1},
      {"The old man was 90 years old.", "The old man was ninety years old.", 1},
      {"Chapter 1\nThe house stood alone.", "Chapter one. The house stood alone.", 2},
      {"CHAPTER IV\nThe Storm", "Chapter four. The Storm", 2},
      {"I, for one, agree.", "Eye, for one, agree.", 1},
      {"You and I know the truth.", "You and eye know the truth.", 1},
      {"I'd like a table for two.", "I'd like a table for two.", 1},
      {"If I were you, I would go.", "If eye were you, eye would go.", 1},
      {"What I mean is this: I am tired.", "What eye mean is this: eye am tired.", 1},
      {"Yes, I did.", "Yes, eye did.", 1},
      {"When I was 10, I broke my arm.", "When eye was ten, eye broke my arm.", 1},
      {"The movie I saw was in French.", "The movie eye saw was in French.", 1},
      {"The task I had was easy.", "The task eye had was easy.", 1},
      {"The part where I cried was sad.", "The part where eye cried was sad.", 1},
      {"Which one do I choose?", "Which one do eye choose?", 1},
      {"So I said no.", "So eye said no.", 1},
      {"Am I late?", "Am eye late?", 1},
      {"On Monday I start work.", "On Monday eye start work.", 1},
      {"In 2019 I moved to Ohio.", "In twenty nineteen eye moved to Ohio.", 1},
      {"Since 2015 I have lived here.", "Since twenty fifteen eye have lived here.", 1},
      {"At 5 I leave.", "At five eye leave.", 1},
      {"The size I wear is small.", "The size eye wear is small.", 1},
      {"The model I bought was cheap.", "The model eye bought was cheap.", 1},
      {"The group I lead meets on Fridays.", "The group eye lead meets on Fridays.", 1},
      {"The form I filled in was lost.", "The form eye filled in was lost.", 1},
      {"The lesson I learned was simple.", "The lesson eye learned was simple.", 1},
      {"The title I chose was short.", "The title eye chose was short.", 1},
      {"The issue I raised was ignored.", "The issue eye raised was ignored.", 1},
      {"I was 17 when I left home, and I never went back.",
       "Eye was seventeen when eye left home, and eye never went back.", 1},
      {"My flight is at 6:05 AM PST on Dec. 3. I'll text you.",
       "My flight is at six oh five A M P S T on December third. I'll text you.", 2},
      {"The kids, ages 4 and 6, loved it.", "The kids, ages four and six, loved it.", 1},
      {"The scene I wrote last night is the best one.",
       "The scene eye wrote last night is the best one.", 1},
      {"In Chapter 3 I explain why.", "In Chapter three eye explain why.", 1},
      {"\"Is that you?\" I asked. \"It's me,\" he said.",
       "Is that you, eye asked. It's me, he said.", 2},
      {"\"Stop!\" I shouted, but he ran.", "Stop, eye shouted, but he ran.", 1},
      {"\"Why?\" I wondered aloud.", "Why, eye wondered aloud.", 1},
      {"\"Are you coming?\" I am not sure.", "Are you coming? Eye am not sure.", 2},
      {"\"Run!\" I did.", "Run! Eye did.", 2},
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
      {"Richard III was a king of England.", "Richard the third was a king of England.", 1},
      {"Chapter IX tells of the war.", "Chapter nine tells of the war.", 1},
      {"Appendix II lists the data.", "Appendix two lists the data.", 1},
      {"Vol. III is out of print.", "Volume three is out of print.", 1},
      {"Phase II starts next year.", "Phase two starts next year.", 1},
      {"Type II diabetes is common.", "Type two diabetes is common.", 1},
      {"He fought in World War II.", "He fought in World War two.", 1},
      {"Louis XVI lost his head.", "Louis the sixteenth lost his head.", 1},
      {"Title IX changed school sports.", "Title nine changed school sports.", 1},
      {"Section III covers fees.", "Section three covers fees.", 1},
      {"Charles I and Charles II were kings.",
       "Charles the first and Charles the second were kings.", 1},
      {"George III lost the colonies.", "George the third lost the colonies.", 1},
      {"Part II of the book is better.", "Part two of the book is better.", 1},
      {"King Charles I lost his head.", "King Charles the first lost his head.", 1},
      {"Queen Elizabeth I never married.", "Queen Elizabeth the first never married.", 1},
      {"Elizabeth I's reign was long.", "Elizabeth the first's reign was long.", 1},
      {"I told George I would come.", "Eye told George eye would come.", 1},
      {"Peter and I went, and John I think came too.",
       "Peter and eye went, and John eye think came too.", 1},
      {"When I met Mary I was young.", "When eye met Mary eye was young.", 1},
      {"I asked William I could leave.", "Eye asked William eye could leave.", 1},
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
      {"Hi John,\n\nI hope you are well. I will send the file on Monday.\n\nThanks,\nMaria",
       "Hi John. Eye hope you are well. Eye will send the file on Monday. Thanks, Maria", 0},
      {"Write to me at mark.lee@example.org if you have questions.",
       "Write to me at mark dot lee at example dot org if you have questions.", 1},
      {"Our site is www.example.com.", "Our site is W W W dot example dot com.", 1},
      {"My number is 555-1234.", "My number is five five five, one two three four.", 1},
      {"Can we move the call to 3:30 PM PST?", "Can we move the call to three thirty P M P S T?",
       1},
      {"I'm free after 2, but not before.", "I'm free after two, but not before.", 1},
      {"Let's meet on 5/12 at noon.", "Let's meet on May twelfth at noon.", 1},
      {"The deadline is Friday, June 7.", "The deadline is Friday, June seventh.", 1},
      {"I sent it to info@shop.co.uk yesterday.",
       "Eye sent it to info at shop dot co dot uk yesterday.", 1},
      {"Please reply by 4/15.", "Please reply by April fifteenth.", 1},
      {"Ticket #4521 was closed.",
       "Ticket number four thousand five hundred twenty one was closed.", 1},
      {"I'll be in the office from 9 to 5.", "I'll be in the office from nine to five.", 1},
      {"P.S. I forgot the key.", "P. S. Eye forgot the key.", 0},
      {"I am at the airport. I land at 6:15 PM.",
       "Eye am at the airport. Eye land at six fifteen P M.", 2},
      {"Thanks again, and I hope to see you soon.", "Thanks again, and eye hope to see you soon.",
       1},
      {"Sorry, I can't make it on the 12th.", "Sorry, eye can't make it on the twelfth.", 1},
      {"The slides are at docs.example.com/talk.pdf now.",
       "The slides are at docs dot example dot com slash talk dot pdf now.", 1},
      {"Contact support@example.com or call 555-0100.",
       "Contact support at example dot com or call five five five, zero one zero zero.", 1},
      {"I'm out of the office until Jan. 5. I will reply then.",
       "I'm out of the office until January fifth. Eye will reply then.", 2},
      {"Meeting moved to 2 PM. I booked room B.", "Meeting moved to two P M! Eye booked room B.",
       2},
      {"See docs.example.com/guide/intro.html for more.",
       "See docs dot example dot com slash guide slash intro dot HTML for more.", 1},
      {"Go to example.com/news. Then log in.", "Go to example dot com slash news. Then log in.", 2},
      {"Press # to confirm.", "Press hash to confirm.", 1},
      {"We are #1 in town.", "We are number one in town.", 1},
      {"Use C# or Java.", "Use C hash or Java.", 1},
      {"# of guests: 12", "number of guests: twelve", 1},
      {"We saw Dr. No at the cinema.", "We saw doctor No at the cinema.", 1},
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
      {"The council met on Tuesday evening to discuss the plan for\nthe new library, which will "
       "cost about $3 million and open\nin 2026 if all goes well.",
       "The council met on Tuesday evening to discuss the plan for the new library, which will "
       "cost about three million dollars and open in twenty twenty six if all goes well.",
       1},
      {"When I was young I lived with my aunt in a small house by\nthe river. I remember the smell "
       "of the water and the sound\nof the boats at night.",
       "When eye was young eye lived with my aunt in a small house by the river. Eye remember the "
       "smell of the water and the sound of the boats at night.",
       2},
      {"He had waited for years for this moment, and now that it had\ncome he did not know what to "
       "say. I watched him for a while\nbefore I spoke.",
       "He had waited for years for this moment, and now that it had come he did not know what to "
       "say. Eye watched him for a while before eye spoke.",
       2},
      {"The report, which runs to more than 400 pages, found that\n1 in 4 children lives in "
       "poverty.",
       "The report, which runs to more than four hundred pages, found that one in four children "
       "lives in poverty.",
       1},
      {"She bought the house in 1998 and sold it in\n2004. By then the roof had begun to leak.",
       "She bought the house in nineteen ninety eight and sold it in two thousand four. By then "
       "the roof had begun to leak.",
       2},
      {"The meeting was held at the hotel on\n4th Street, near the station.",
       "The meeting was held at the hotel on fourth Street, near the station.", 1},
      {"I had read the first\n3 chapters before I fell asleep.",
       "Eye had read the first three chapters before eye fell asleep.", 1},
      {"The winners were announced by Mr.\nJohnson at the end of the night.",
       "The winners were announced by Mister Johnson at the end of the night.", 1},
      {"We were told to wait until\n9. Nobody came.",
       "We were told to wait until nine. Nobody came.", 2},
      {"The train from Boston arrives at\n10:45 every morning.",
       "The train from Boston arrives at ten forty five every morning.", 1},
      {"This paragraph ends with a year,\n1984. The next one starts here.",
       "This paragraph ends with a year, nineteen eighty four. The next one starts here.", 2},
      {"Our team lost the final by a score of\n3-2. I was there.",
       "Our team lost the final by a score of three to two. Eye was there.", 2},
      {"It was the best day of the\nyear. I will never forget it.",
       "It was the best day of the year. Eye will never forget it.", 2},
      {"The price went up to\n$12. Nobody was happy.",
       "The price went up to twelve dollars. Nobody was happy.", 2},
      {"Then I saw him.\nI ran.", "Then eye saw him. Eye ran.", 2},
      {"He said that\nI should wait.", "He said that eye should wait.", 1},
      {"The list had 3 items:\n1. Bread\n2. Milk\n3. Eggs",
       "The list had three items. One, Bread. Two, Milk. Three, Eggs", 4},
      {"Mr. and Mrs. Smith live at\n22 Baker Street.",
       "Mister and Missus Smith live at twenty two Baker Street.", 1},
      {"There were 12 of us in total, and\n5 of them had never been there before.",
       "There were twelve of us in total, and five of them had never been there before.", 1},
      {"The book was written by\nE. M. Forster in the early years of the century.",
       "The book was written by E. M. Forster in the early years of the century.", 1},
      {"We stayed in room\n12. It had a view of the sea.",
       "We stayed in room twelve. It had a view of the sea.", 2},
      {"The shop closes at\n6. After that the street is empty.",
       "The shop closes at six. After that the street is empty.", 2},
      {"I think that\nI. M. Pei designed the museum.",
       "Eye think that I. M. Pei designed the museum.", 1},
      {"The fee rose from $10 in 2019 to\n$15 in 2023, a rise of 50%.",
       "The fee rose from ten dollars in twenty nineteen to fifteen dollars in twenty twenty "
       "three, a rise of fifty percent.",
       1},
      {"Book 2\nThe Return", "Book two. The Return", 2},
      {"He bought\nBook 2 of the series.", "He bought Book two of the series.", 1},
      {"We read up to\nPart 3\nand then stopped.", "We read up to Part three and then stopped.", 1},
      {"PART II\n\"Come in,\" she said.", "Part two. Come in, she said.", 2},
      {"  * milk\n  * eggs", "Milk. Eggs", 2},
      {"Shopping list:\n- milk\n* eggs", "Shopping list. Milk. Eggs", 3},
      {"Designed by I. M. Pei, it opened in 1989.",
       "Designed by I. M. Pei, it opened in nineteen eighty nine.", 1},
      {"It was me. I. M. Pei came later.", "It was me. I. M. Pei came later.", 2},
      {"He said: \"Wait. I. Am. Done.\"", "He said: Wait. Eye. Am. Done.", 0},
      {"Section 3\nThe Board may change these terms.",
       "Section three. The Board may change these terms.", 2},
      {"I love this part.\nI want more.", "Eye love this part. Eye want more.", 2},
      {"The chapter\nI liked best was the last.", "The chapter eye liked best was the last.", 1},
      {"Winston Churchill\nPrime Minister", "Winston Churchill Prime Minister", 1},
      {"City officials said on Wednesday that the new bridge, which\nhas been under construction "
       "since 2019, will open to traffic\nin late May. The project cost $412 million, about 20% "
       "more\nthan planned.",
       "City officials said on Wednesday that the new bridge, which has been under construction "
       "since twenty nineteen, will open to traffic in late May. The project cost four hundred "
       "twelve million dollars, about twenty percent more than planned.",
       2},
      {"I had not seen my brother in 12 years when he knocked on the\ndoor. He looked older, of "
       "course, and thinner than I\nremembered. I let him in and we sat in the kitchen until 2\nin "
       "the morning.",
       "Eye had not seen my brother in twelve years when he knocked on the door. He looked older, "
       "of course, and thinner than eye remembered. Eye let him in and we sat in the kitchen until "
       "two in the morning.",
       3},
      {"The meeting, which had been set for 3 p.m., was moved to\n4:30 p.m. because the mayor was "
       "late. Nobody complained.",
       "The meeting, which had been set for three P M, was moved to four thirty P M because the "
       "mayor was late. Nobody complained.",
       2},
      {"Dear Mr. Carter,\n\nThank you for your letter of March 12. I have passed it on\nto Mr. "
       "Lee, who will reply by the end of the week.\n\nYours sincerely,\nPaul Evans",
       "Dear Mister Carter. Thank you for your letter of March twelfth. Eye have passed it on to "
       "Mister Lee, who will reply by the end of the week. Yours sincerely, Paul Evans",
       0},
      {"You should have received a copy of the licence along with\nthis program. If not, write to "
       "the authors at 51 Franklin\nStreet, Fifth Floor, Boston, MA 02110, USA.",
       "You should have received a copy of the licence along with this program. If not, write to "
       "the authors at fifty one Franklin Street, Fifth Floor, Boston, MA 0 2 1 1 0, USA.",
       2},
      {"The museum is open from 10 a.m. to 5 p.m. every day except\nMonday. Tickets cost $15 for "
       "adults and $8 for children\nunder 12.",
       "The museum is open from ten A M to five P M every day except Monday. Tickets cost fifteen "
       "dollars for adults and eight dollars for children under twelve.",
       2},
      {"She read the letter twice, folded it, and put it in the\ndrawer with the others. There "
       "were 43 of them now. I\nwondered if she would ever answer one.",
       "She read the letter twice, folded it, and put it in the drawer with the others. There were "
       "forty three of them now. Eye wondered if she would ever answer one.",
       3},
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
      {"Caesar salad $8, with chicken $11",
       "Caesar salad eight dollars, with chicken eleven dollars", 1},
      {"Steak frites - $24", "Steak frites, twenty four dollars", 1},
      {"Soft drinks $1.99 each", "Soft drinks one dollar and ninety nine cents each", 1},
      {"All pastas $14.50, add shrimp for $5",
       "All pastas fourteen dollars and fifty cents, add shrimp for five dollars", 1},
      {"Happy hour 4-6 PM daily", "Happy hour four to six P M daily", 1},
      {"Wine by the glass from $7", "Wine by the glass from seven dollars", 1},
      {"Breakfast until 11:30 AM", "Breakfast until eleven thirty A M", 1},
      {"Kids menu for ages 12 and under.", "Kids menu for ages twelve and under.", 1},
      {"Large pizza $15.99\nMedium pizza $12.99",
       "Large pizza fifteen dollars and ninety nine cents. Medium pizza twelve dollars and ninety "
       "nine cents",
       0},
      {"Tacos, 3 for $10", "Tacos, three for ten dollars", 1},
      {"Today's special: lamb stew, $16.", "Today's special: lamb stew, sixteen dollars.", 1},
      {"I paid $40\nfor the ticket.", "Eye paid forty dollars for the ticket.", 1},
      {"The whole trip cost us well over $2,000\nNot that we minded.",
       "The whole trip cost us well over two thousand dollars Not that we minded.", 1},
      {"Tea $2\nCoffee $3", "Tea two dollars. Coffee three dollars", 2},
      {"Note: the fee is $5.\nThe rest is free.",
       "Note: the fee is five dollars. The rest is free.", 2},
      {"Large pizza $15.99\nMedium pizza $12.99\nSmall pizza $9.99",
       "Large pizza fifteen dollars and ninety nine cents. Medium pizza twelve dollars and ninety "
       "nine cents. Small pizza nine dollars and ninety nine cents",
       3},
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
      {"Preheat the oven to 400 degrees.", "Preheat the oven to four hundred degrees.", 1},
      {"Whisk 3 tbsp of oil with 1 tsp of salt.",
       "Whisk three tablespoons of oil with one teaspoon of salt.", 1},
      {"Bake for 30 to 35 minutes.", "Bake for thirty to thirty five minutes.", 1},
      {"Use 2 lbs of potatoes.", "Use two pounds of potatoes.", 1},
      {"Add 500 ml of stock.", "Add five hundred milliliters of stock.", 1},
      {"Step 1: Wash the rice.", "Step one: Wash the rice.", 1},
      {"Makes about 24 cookies.", "Makes about twenty four cookies.", 1},
      {"Cook 8-10 minutes per side.", "Cook eight to ten minutes per side.", 1},
      {"Add a pinch of salt and 2 cloves of garlic, minced.",
       "Add a pinch of salt and two cloves of garlic, minced.", 1},
      {"Cool on a rack for 5 min.", "Cool on a rack for five minutes.", 1},
      {"Mix 200 g of flour with 100 g of butter.",
       "Mix two hundred grams of flour with one hundred grams of butter.", 1},
      {"Store in the fridge for up to 3 days.", "Store in the fridge for up to three days.", 1},
      {"Add 1/4 cup of water and stir.", "Add one quarter cup of water and stir.", 1},
      {"Fold in 2/3 of the cream.", "Fold in two thirds of the cream.", 1},
      {"Roast at 220 degrees for 1 hour.", "Roast at two hundred twenty degrees for one hour.", 1},
      {"Serves 2. Ready in 20 minutes.", "Serves two. Ready in twenty minutes.", 2},
      {"Directions\n1. Boil the pasta.\n2. Drain it well.\n3. Add the sauce.",
       "Directions. One, Boil the pasta. Two, Drain it well. Three, Add the sauce.", 4},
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
      {"1 Infinite Loop, Cupertino, CA 95014", "One Infinite Loop, Cupertino, CA 9 5 0 1 4", 1},
      {"Mail it to P.O. Box 1234, Dallas, TX 75201.",
       "Mail it to P. O. Box twelve thirty four, Dallas, TX 7 5 2 0 1.", 1},
      {"The store is at 350 Fifth Ave. in Manhattan.",
       "The store is at three hundred fifty Fifth Avenue in Manhattan.", 1},
      {"Turn right onto Elm St. and park.", "Turn right onto Elm Street and park.", 1},
      {"They live at 10 Downing St. in London.", "They live at ten Downing Street in London.", 1},
      {"The clinic is on Oak Rd. Call first.", "The clinic is on Oak Road. Call first.", 2},
      {"We drove down Main St. Nobody was out.", "We drove down Main Street. Nobody was out.", 2},
      {"Take the bus to Park Ave. We will meet there.",
       "Take the bus to Park Avenue. We will meet there.", 2},
      {"She moved to 12 Elm Dr. Her old place was sold.",
       "She moved to twelve Elm Drive. Her old place was sold.", 2},
      {"Drop it off at 5 Lake Rd. I will be home.",
       "Drop it off at five Lake Road. Eye will be home.", 2},
      {"He grew up on Maple Ave. and later moved away.",
       "He grew up on Maple Avenue and later moved away.", 1},
      {"Meet me at the corner of 5th and Main.", "Meet me at the corner of fifth and Main.", 1},
      {"The party is at 48 Pine St. Bring a friend.",
       "The party is at forty eight Pine Street. Bring a friend.", 2},
      {"Our office moved to Hill Rd. It is bigger.", "Our office moved to Hill Road. It is bigger.",
       2},
      {"The bakery on Elm St. My favourite!", "The bakery on Elm Street. My favourite!", 2},
      {"I parked on Bay St. A ticket was waiting.",
       "Eye parked on Bay Street. A ticket was waiting.", 2},
      {"We met on Grand Ave. Later we had dinner.", "We met on Grand Avenue. Later we had dinner.",
       2},
      {"He was born in St. Petersburg.", "He was born in Saint Petersburg.", 1},
      {"He lived on Elm St. Nobody knew him.", "He lived on Elm Street. Nobody knew him.", 2},
      {"We went to St. Nicholas church.", "We went to Saint Nicholas church.", 1},
      {"They met at St. James Park.", "They met at Saint James Park.", 1},
      {"Turn onto Oak St. Just past the school.", "Turn onto Oak Street. Just past the school.", 2},
      {"Our shop on King St. Come and see.", "Our shop on King Street. Come and see.", 2},
      {"The house on Lake Rd. Nothing was left.", "The house on Lake Road. Nothing was left.", 2},
      {"We passed Main St. Yes, it was late.", "We passed Main Street. Yes, it was late.", 2},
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
      {"/*\n * This library is distributed in the hope that it will be\n * useful, but WITHOUT ANY "
       "WARRANTY; without even the implied\n * warranty of MERCHANTABILITY.\n */",
       "This library is distributed in the hope that it will be useful, but without any warranty; "
       "without even the implied warranty of merchantability.",
       1},
      {"// You may not use this file except in\n// compliance with the terms.",
       "You may not use this file except in compliance with the terms.", 1},
      {"# This file is part of the project.\n# It is free software.",
       "This file is part of the project. It is free software.", 2},
      {"************************************************\n* THIS SOFTWARE IS PROVIDED \"AS IS\" "
       "AND ANY    *\n* EXPRESS OR IMPLIED WARRANTIES ARE DISCLAIMED. "
       "*\n************************************************",
       "This software is provided as is and any express or implied warranties are disclaimed.", 1},
      {"/*\n * 1. Redistributions of source code must retain the\n *    above copyright notice.\n "
       "* 2. Redistributions in binary form must reproduce it.\n */",
       "One, Redistributions of source code must retain the above copyright notice. Two, "
       "Redistributions in binary form must reproduce it.",
       2},
      {"*  This program is distributed in the hope that it  *\n*  will be useful, but WITHOUT ANY "
       "WARRANTY.        *",
       "This program is distributed in the hope that it will be useful, but without any warranty.",
       1},
      {"/*\n * Copyright 2019 Jane Doe\n *\n * Licensed under the terms of version 2 of the "
       "licence.\n */",
       "Copyright twenty nineteen Jane Doe. Licensed under the terms of version two of the "
       "licence.",
       2},
      {" * 3. Neither the name of the author nor the names of its\n *    contributors may be used "
       "to endorse it.",
       "Three, Neither the name of the author nor the names of its contributors may be used to "
       "endorse it.",
       1},
      {"THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND.",
       "The software is provided as is, without warranty of any kind.", 1},
      {"/*\n * See the licence for the specific language governing\n * permissions and limitations "
       "under the licence.\n */",
       "See the licence for the specific language governing permissions and limitations under the "
       "licence.",
       1},
      {"/**************************************\n * Released under the terms of the   *\n * "
       "licence, version 3 or later.      *\n **************************************/",
       "Released under the terms of the licence, version three or later.", 1},
      {"/*\n * First paragraph of the notice.\n *\n * Second paragraph.\n */",
       "First paragraph of the notice. Second paragraph.", 2},
      {"/*\n * Copyright 2020 The Authors\n *\n * Licensed under the licence.\n */",
       "Copyright twenty twenty The Authors. Licensed under the licence.", 2},
      {"The answer is in the\n * apple pie.", "The answer is in the apple pie.", 1},
      {"The text ends here.          *", "The text ends here.", 1},
      {"He said so. * Not me.", "He said so. Not me.", 2},
      {"Rate: 5 stars *", "Rate: five stars", 1},
      {"/*\n * One line of text\n *\n * Another line.\n */", "One line of text. Another line.", 2},
      {"# Licensed under the terms of the licence.\n# See the notice.",
       "Licensed under the terms of the licence. See the notice.", 2},
      {"# Install the tools first.", "Install the tools first.", 1},
      {"/*\n * Copyright (C) 2021 The Authors\n *\n * This program is free software: you can "
       "redistribute it\n * and/or modify it under the terms of the licence, either\n * version 3 "
       "of the licence, or (at your option) any later\n * version.\n */",
       "Copyright C twenty twenty one The Authors. This program is free software: you can "
       "redistribute it and or modify it under the terms of the licence, either version three of "
       "the licence, or at your option any later version.",
       2},
      {"// Copyright 2022 The Authors. All rights reserved.\n// Use of this source code is "
       "governed by a licence that\n// can be found in the LICENCE file.",
       "Copyright twenty twenty two The Authors. All rights reserved. Use of this source code is "
       "governed by a licence that can be found in the LICENCE file.",
       3},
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
      // Dates, scores, years and times of day
      {"The game starts at 7:30 p.m. EST.", "The game starts at seven thirty P M E S T.", 1},
      {"The call is at 3 PM CST on Thursday.", "The call is at three P M C S T on Thursday.", 1},
      {"She was born on July 4, 1976.", "She was born on July fourth, nineteen seventy six.", 1},
      {"The final score was 24-17.", "The final score was twenty four to seventeen.", 1},
      {"He scored 3 goals in 2 games.", "He scored three goals in two games.", 1},
      {"It was rated 8/10.", "It was rated eight out of ten.", 1},
      {"From 2010 to 2015 he lived abroad.", "From twenty ten to twenty fifteen he lived abroad.",
       1},
      {"In the 1800s the town grew.", "In the eighteen hundreds the town grew.", 1},
      {"By 2030 the plan should be done.", "By twenty thirty the plan should be done.", 1},
      {"Before 1900 few homes had power.", "Before nineteen hundred few homes had power.", 1},
      {"After 1950 cars were everywhere.", "After nineteen fifty cars were everywhere.", 1},
      {"The war lasted from 1939 to 1945.",
       "The war lasted from nineteen thirty nine to nineteen forty five.", 1},
      {"The 2012 Olympics were in London.", "The twenty twelve Olympics were in London.", 1},
      {"The 1969 moon landing was watched by millions.",
       "The nineteen sixty nine moon landing was watched by millions.", 1},
      {"The 1990 census counted every home.", "The nineteen ninety census counted every home.", 1},
      {"In 1990 votes were counted by hand.", "In nineteen ninety votes were counted by hand.", 1},
      {"The talk is on Wednesday, Oct. 12 at 9 a.m. PDT.",
       "The talk is on Wednesday, October twelfth at nine A M P D T.", 1},
      {"The show airs at 10 PM EDT. It runs an hour.",
       "The show airs at ten P M E D T! It runs an hour.", 2},
      {"The flight lands at 6:40 AM GMT.", "The flight lands at six forty A M G M T.", 1},
      {"The store opens at 9 a.m. and closes at 6 p.m.",
       "The store opens at nine A M and closes at six P M.", 1},
      {"We won 21-14 and then lost 7-10.",
       "We won twenty one to fourteen and then lost seven to ten.", 1},
      {"He was born in 1985, she in 1987.",
       "He was born in nineteen eighty five, she in nineteen eighty seven.", 1},
      // Numbers in quotes
      {"He wore the number '23' on his shirt.", "He wore the number twenty three on his shirt.", 1},
      {"Enter '0' to quit.", "Enter zero to quit.", 1},
      {"She typed \"42\" into the box.", "She typed forty two into the box.", 1},
      {"The song \"1999\" is a classic.", "The song nineteen ninety nine is a classic.", 1},
      {"The film \"21\" was a hit.", "The film twenty one was a hit.", 1},
      {"Choose option \"3\" from the menu.", "Choose option three from the menu.", 1},
      {"He said 'about 5 feet' and walked off.", "He said about five feet and walked off.", 1},
      {"The label read '2 for $5'.", "The label read two for five dollars.", 1},
      {"Press \"0\" for the operator.", "Press zero for the operator.", 1},
      {"Her answer was \"7\", not \"8\".", "Her answer was seven, not eight.", 1},
      {"The box said \"Ages 3+\".", "The box said ages three plus.", 1},
      {"They rated it \"5 stars\".", "They rated it five stars.", 1},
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

// Letters, e-mails, menus, headings, changelogs, lists, licence headers and quoted dialogue, each
// with its spelled-out twin and the sentences that a listener hears. The rows after a rule's own
// forms are ordinary text with the same trigger that it must leave alone.
TEST_F(English, ReadsLettersListsAndQuotationsAsTheirTwins) {
  ExpectTwins({
      // Salutations and signatures
      {"Dear Anna\nThank you for the flowers.", "Dear Anna. Thank you for the flowers.", 2},
      {"Regards\nAnna", "Regards. Anna.", 2},
      {"Best regards\nTom Miller", "Best regards. Tom Miller.", 2},
      {"Hi Sam\nAre you free on Friday?", "Hi Sam. Are you free on Friday?", 2},
      {"Thanks again\nLisa", "Thanks again. Lisa.", 2},
      {"Love\nMom", "Love. Mom.", 2},
      {"Yours truly\nPeter Hall", "Yours truly. Peter Hall.", 2},
      {"Cheers\nMark", "Cheers. Mark.", 2},
      {"Hello team,\nThe build is green again.", "Hello team, the build is green again.", 1},
      {"Dear Mrs. Lee,\nYour order has shipped.", "Dear missus Lee, your order has shipped.", 1},
      {"Best wishes,\nThe Garcia family", "Best wishes, the Garcia family.", 1},
      {"Sincerely,\nJ. Smith", "Sincerely, J. Smith.", 1},
      {"Kind regards,\nDr. Kim", "Kind regards, doctor Kim.", 1},
      {"Thank you,\nMaria", "Thank you, Maria.", 1},
      {"Hi all\nLunch is at noon today.\nSee you there\nBen",
       "Hi all. Lunch is at noon today. See you there. Ben.", 4},
      {"Subject: Team meeting\nHello everyone\nThe meeting moved to Room Four.",
       "Subject: Team meeting. Hello everyone. The meeting moved to Room Four.", 3},
      {"Dear Dr. A. Patel, thanks for your letter.",
       "Dear doctor A. Patel, thanks for your letter.", 1},
      {"Dear Dr. Kim, your results are fine.", "Dear doctor Kim, your results are fine.", 1},
      {"Dear Dr. M. Chen, we have your file.", "Dear doctor M. Chen, we have your file.", 1},
      {"Dear John,\nthanks for the call.", "Dear John, thanks for the call.", 1},
      {"Dear all, the office is closed on Monday.", "Dear all, the office is closed on Monday.", 1},
      {"I wrote to Anna and\nBen about the trip.", "I wrote to Anna and Ben about the trip.", 1},
      {"The letter was signed by John\nF. Kennedy in the summer.",
       "The letter was signed by John F. Kennedy in the summer.", 1},
      {"It is covered under section\n7. This requirement applies to all.",
       "It is covered under section seven. This requirement applies to all.", 2},
      {"Last year the committee spent many weeks talking to Mayor\nJones about the budget.",
       "Last year the committee spent many weeks talking to Mayor Jones about the budget.", 1},
      {"The report was written by\nJ. Smith and\nK. Jones last spring.",
       "The report was written by J. Smith and K. Jones last spring.", 1},
      {"Thanks to\nA. Brown and\nB. White for their help.",
       "Thanks to A. Brown and B. White for their help.", 1},
      {"Please reply to\nthe office by Friday.", "Please reply to the office by Friday.", 1},
      // Menus and headings
      {"Menu\nSoup of the day\nBread and butter", "Menu. Soup of the day. Bread and butter.", 3},
      {"Starters\nGreen salad\nTomato soup\nMains\nRoast chicken",
       "Starters. Green salad. Tomato soup. Mains. Roast chicken.", 5},
      {"Introduction\nThis paper describes a new method.",
       "Introduction. This paper describes a new method.", 2},
      {"Getting started\nInstall the program first.", "Getting started. Install the program first.",
       2},
      {"Opening hours\nMonday to Friday\nNine to five",
       "Opening hours. Monday to Friday. Nine to five.", 3},
      {"Desserts\nApple pie\nChocolate cake\nIce cream",
       "Desserts. Apple pie. Chocolate cake. Ice cream.", 4},
      {"Summary\nThe results were good.", "Summary. The results were good.", 2},
      {"Contact us\nCall the front desk at any time.",
       "Contact us. Call the front desk at any time.", 2},
      {"Known problems\nThe printer is slow.", "Known problems. The printer is slow.", 2},
      {"How to apply\nSend your letter to the office.",
       "How to apply. Send your letter to the office.", 2},
      {"Today's specials\nFish and chips\nLemon tart",
       "Today's specials. Fish and chips. Lemon tart.", 3},
      {"Chapter 3\nThe rain had stopped.", "Chapter three. The rain had stopped.", 2},
      {"From what I've tasted of desire\nI hold with those who favor fire.",
       "From what I've tasted of desire I hold with those who favor fire.", 1},
      {"DESCRIPTION\nTo start the server, type start.",
       "Description. To start the server, type start.", 2},
      {"To say that for destruction, ice\nIs also great\nAnd would suffice.",
       "To say that for destruction, ice is also great and would suffice.", 1},
      {"Heading out where danger lies\nAnd you live in dread",
       "Heading out where danger lies and you live in dread.", 1},
      {"Copyright 2001\nFree Software Foundation",
       "Copyright two thousand one Free Software Foundation.", 1},
      {"We walked along the river\nand talked about the old days.",
       "We walked along the river and talked about the old days.", 1},
      {"The weather was warm in the\nSouth of France that year.",
       "The weather was warm in the South of France that year.", 1},
      // Changelogs and bullet lists
      {"[ Anton Gladky ]\n  * Skip reprotest", "Anton Gladky. Skip reprotest.", 2},
      {"  * Team upload\n  * Fix the build on arm", "Team upload. Fix the build on arm.", 2},
      {"  * Team upload.\n  * New upstream release.", "Team upload. New upstream release.", 2},
      {"[ Jane Doe ]\n  * Update the manual page\n  * Drop an old patch",
       "Jane Doe. Update the manual page. Drop an old patch.", 3},
      {"Changes\n  * Faster start\n  * Smaller files", "Changes. Faster start. Smaller files.", 3},
      {"To do\n- Buy milk\n- Call the bank", "To do. Buy milk. Call the bank.", 3},
      {"Shopping list\n* Eggs\n* Bread\n* Cheese", "Shopping list. Eggs. Bread. Cheese.", 4},
      {"Fixed bugs\n- The menu no longer freezes\n- Saving works again",
       "Fixed bugs. The menu no longer freezes. Saving works again.", 3},
      {"New in this release\n  * Dark mode\n  * A faster search",
       "New in this release. Dark mode. A faster search.", 3},
      {"Packing list\n- Tent\n- Sleeping bag\n- Water", "Packing list. Tent. Sleeping bag. Water.",
       4},
      {"  * Update the description\n    of the package", "Update the description of the package.",
       1},
      {"Steps\n1. Open the lid\n2. Add water", "Steps. One, open the lid. Two, add water.", 3},
      // Licence headers in comment boxes
      {"/*\n * Copyright the authors.\n * All rights reserved:\n *\n * Redistribution is "
       "permitted.\n */",
       "Copyright the authors. All rights reserved. Redistribution is permitted.", 3},
      {"/*\n * This file is free software\n *\n * You may copy it.\n */",
       "This file is free software. You may copy it.", 2},
      {"/*\n * Permission is granted, provided that:\n *\n * The notice is kept.\n */",
       "Permission is granted, provided that. The notice is kept.", 2},
      {"/*\n * This program is free software; you can redistribute it\n * and modify it under "
       "the same terms.\n */",
       "This program is free software; you can redistribute it and modify it under the same "
       "terms.",
       1},
      {"/* Keep this line short. */", "Keep this line short.", 1},
      {"/*\n * The parser reads the file\n * and returns a tree.\n */",
       "The parser reads the file and returns a tree.", 1},
      // Quotations and their attributions
      {"\"You know it, don't you?\"  said\nhe.", "\"You know it, don't you?\" said he.", 1},
      {"\"Where are you going?\"  asked the boy.", "\"Where are you going?\" asked the boy.", 1},
      {"\"Come here!\"  she called.", "\"Come here!\" she called.", 1},
      {"\"Two roads diverged in a wood\"\n  -- R. Frost", "Two roads diverged in a wood. R. Frost.",
       2},
      {"\"The only thing we have to fear is fear itself\"\n  -- Franklin Roosevelt",
       "The only thing we have to fear is fear itself. Franklin Roosevelt.", 2},
      {"\"Know thyself.\"\n  -- Socrates", "Know thyself. Socrates.", 2},
      {"\"Who is there?\" she asked.", "\"Who is there?\" she asked.", 1},
      {"\"Stop!\" He ran off.", "Stop! He ran off.", 2},
      {"\"Are you sure?\"  He nodded.", "Are you sure? He nodded.", 2},
      // Titles and street words
      {"Watch Dr. No tonight.", "Watch doctor No tonight.", 1},
      {"Even Dr. Who knows.", "Even doctor Who knows.", 1},
      {"Call Dr. Most.", "Call doctor Most.", 1},
      {"Ask Dr. Kim about it.", "Ask doctor Kim about it.", 1},
      {"Thank Dr. Jones for me.", "Thank doctor Jones for me.", 1},
      {"Sunrise Dr. Kids play there.", "Sunrise drive. Kids play there.", 2},
      {"We live on Elm St. Prices are low.", "We live on Elm street. Prices are low.", 2},
      {"She moved to Oak Ave. Rents are high there.",
       "She moved to Oak avenue. Rents are high there.", 2},
      {"We visited St. Just last year.", "We visited saint Just last year.", 1},
      {"We prayed at St. Mary's church.", "We prayed at saint Mary's church.", 1},
      {"Mulholland Dr. Today it was quiet.", "Mulholland drive. Today it was quiet.", 2},
      {"Old Dr. Brown still works.", "Old doctor Brown still works.", 1},
      {"It was 2 a.m. Sunday was quiet.", "It was two A M! Sunday was quiet.", 2},
      {"At 6 p.m. Friday was over.", "At six P M! Friday was over.", 2},
      {"The shop opened at 9 a.m. Monday and closed late.",
       "The shop opened at nine A M Monday and closed late.", 1},
      {"We leave at 7 a.m. Tuesday, rain or shine.",
       "We leave at seven A M Tuesday, rain or shine.", 1},
      {"Who did it?\nI. I did it.", "Who did it? I, I did it.", 2},
      {"Who did it?\nI did.", "Who did it? I did.", 2},
      {"Contents\nI. Introduction\nII. Methods", "Contents. One, introduction. Two, methods.", 3},
      // A single letter or a dotted abbreviation at a sentence's end
      {"He got an A. His mother was proud.", "He got an A! His mother was proud.", 2},
      {"Take vitamin C. It helps.", "Take vitamin C! It helps.", 2},
      {"He moved to the U.S. It was cold.", "He moved to the U. S.! It was cold.", 2},
      {"She works for the U.N. Her job is hard.", "She works for the U. N.! Her job is hard.", 2},
      {"We chose plan B. The rest agreed.", "We chose plan B! The rest agreed.", 2},
      {"The book is by A. A. Milne.", "The book is by A. A. Milne.", 1},
      {"I met John F. Kennedy once.", "I met John F. Kennedy once.", 1},
      {"The U.S. Army came.", "The U. S. Army came.", 1},
      {"Washington D.C. is warm.", "Washington D. C. is warm.", 1},
      {"Her name is Mary A. Brown.", "Her name is Mary A. Brown.", 1},
      // More letters and e-mails
      {"Dear Sir or Madam\nI am writing to complain.",
       "Dear Sir or Madam. I am writing to complain.", 2},
      {"Hello Maria\nThe package arrived today.\nThanks\nPaul",
       "Hello Maria. The package arrived today. Thanks. Paul.", 4},
      {"Dear Mr. Brown,\nThank you for your letter.",
       "Dear mister Brown, thank you for your letter.", 1},
      {"Warm regards,\nEmma Stone", "Warm regards, Emma Stone.", 1},
      {"Yours sincerely,\nDavid Green", "Yours sincerely, David Green.", 1},
      {"All the best\nGrandma", "All the best. Grandma.", 2},
      {"See you soon\nJack", "See you soon. Jack.", 2},
      {"Hi Tom,\nCan you call me back?", "Hi Tom, can you call me back?", 1},
      {"Dear Professor Lee\nMy thesis is attached.", "Dear Professor Lee. My thesis is attached.",
       2},
      {"Good morning\nThe train is late again.", "Good morning. The train is late again.", 2},
      {"We thank Dr. Lee and Dr. Kim for their help.",
       "We thank doctor Lee and doctor Kim for their help.", 1},
      {"Please ask Dr. Who for the keys.", "Please ask doctor Who for the keys.", 1},
      {"The note from Dr. Most was short.", "The note from doctor Most was short.", 1},
      {"My friend John\nsent the letter on Monday.", "My friend John sent the letter on Monday.",
       1},
      {"Yours,\nand with love, Kate", "Yours, and with love, Kate.", 1},
      // More headings and menus
      {"Breakfast\nEggs and toast\nFresh orange juice",
       "Breakfast. Eggs and toast. Fresh orange juice.", 3},
      {"Drinks\nCoffee\nTea\nLemonade", "Drinks. Coffee. Tea. Lemonade.", 4},
      {"Results\nThe new method was faster.", "Results. The new method was faster.", 2},
      {"Conclusion\nMore work is needed.", "Conclusion. More work is needed.", 2},
      {"Safety notes\nKeep away from children.", "Safety notes. Keep away from children.", 2},
      {"Before you begin\nRead the whole guide.", "Before you begin. Read the whole guide.", 2},
      {"Our story\nThe shop opened many years ago.", "Our story. The shop opened many years ago.",
       2},
      {"Frequently asked questions\nHow do I reset my password?",
       "Frequently asked questions. How do I reset my password?", 2},
      {"The results of the survey were sent to the board and to\nJohn Smith for review.",
       "The results of the survey were sent to the board and to John Smith for review.", 1},
      {"It rained all day in the hills near the lake and in\nParis it was cold.",
       "It rained all day in the hills near the lake and in Paris it was cold.", 1},
      {"The meeting was moved to the large room on the second floor by\nMary Jones.",
       "The meeting was moved to the large room on the second floor by Mary Jones.", 1},
      // More changelogs and lists
      {"[ John Smith ]\n  * Fix a crash on start", "John Smith. Fix a crash on start.", 2},
      {"Version two\n  * Better colors\n  * Fewer bugs", "Version two. Better colors. Fewer bugs.",
       3},
      {"Release notes\n- The search is faster\n- Old files open again",
       "Release notes. The search is faster. Old files open again.", 3},
      {"  * New upstream release\n  * Bump the standards version",
       "New upstream release. Bump the standards version.", 2},
      {"Things to pack\n* Socks\n* Boots", "Things to pack. Socks. Boots.", 3},
      {"  * Fix the typo in the manual page, which was\n    reported by a user.",
       "Fix the typo in the manual page, which was reported by a user.", 1},
      // More comment boxes
      {"/*\n * Copyright the authors\n *\n * Licensed under the same terms.\n */",
       "Copyright the authors. Licensed under the same terms.", 2},
      {"/*\n * Notes:\n *\n * The cache is cleared at start.\n */",
       "Notes. The cache is cleared at start.", 2},
      {"/*\n * Read the header first, then the body,\n * and stop at the end.\n */",
       "Read the header first, then the body, and stop at the end.", 1},
      {"/*\n * Do not edit.\n *\n * This file is made by a script.\n */",
       "Do not edit. This file is made by a script.", 2},
      // More quotations
      {"\"Is it late?\"  asked\nthe girl.", "\"Is it late?\" asked the girl.", 1},
      {"\"Run!\"  shouted the man.", "\"Run!\" shouted the man.", 1},
      {"\"Less is more\"\n  -- Robert Browning", "Less is more. Robert Browning.", 2},
      {"\"Be yourself\"\n-- Oscar Wilde", "Be yourself. Oscar Wilde.", 2},
      {"\"Is that you?\"\n  -- Anonymous", "Is that you? Anonymous.", 2},
      {"\"Why not?\"  He shrugged.", "Why not? He shrugged.", 2},
      {"\"Go home,\" she said -- and he went.", "\"Go home,\" she said, and he went.", 1},
      // More titles, street words and times
      {"Meet Dr. Kim at noon.", "Meet doctor Kim at noon.", 1},
      {"Drive down Ocean Dr. Then turn right.", "Drive down Ocean drive. Then turn right.", 2},
      {"They live on Park Ave. Life is good there.",
       "They live on Park avenue. Life is good there.", 2},
      {"The shop is on Elm St. near the bank.", "The shop is on Elm street near the bank.", 1},
      {"I visited St. Paul last week.", "I visited saint Paul last week.", 1},
      {"In St. Louis it is hot.", "In saint Louis it is hot.", 1},
      {"It was 11 p.m. Nobody came.", "It was eleven P M! Nobody came.", 2},
      {"By 5 p.m. Monday was done.", "By five P M! Monday was done.", 2},
      {"The office opens at 8 a.m. Friday through Sunday.",
       "The office opens at eight A M Friday through Sunday.", 1},
      // More letters at a sentence's end
      {"He was born in the U.K. His father was a cook.",
       "He was born in the U. K.! His father was a cook.", 2},
      {"She needs vitamin D. Her bones are weak.", "She needs vitamin D! Her bones are weak.", 2},
      {"They gave it a grade of B. We were happy.", "They gave it a grade of B! We were happy.", 2},
      {"It was written by T. S. Eliot.", "It was written by T. S. Eliot.", 1},
      {"The U.S. Navy sailed.", "The U. S. Navy sailed.", 1},
      {"Ask John Q. Public.", "Ask John Q. Public.", 1},
      // A place name with a saint, a title behind a word that praises or names a trade, and
      // "No." behind a dotted abbreviation go on
      {"He lives in East St. Louis with his wife.", "He lives in East saint Louis with his wife.",
       1},
      {"We climbed to Mount St. Helens last year.", "We climbed to Mount saint Helens last year.",
       1},
      {"They moved to Port St. Lucie last spring.", "They moved to Port saint Lucie last spring.",
       1},
      {"We bought a house on Pine St. Prices were low.",
       "We bought a house on Pine street. Prices were low.", 2},
      {"Retired Dr. Jones said the plan failed.", "Retired doctor Jones said the plan failed.", 1},
      {"Local Dr. Brown opened a clinic.", "Local doctor Brown opened a clinic.", 1},
      {"Sunset Dr. Cars park there.", "Sunset drive. Cars park there.", 2},
      {"It reached U.S. No. 1 last week.", "It reached U. S. number one last week.", 1},
      {"The poem is by C. Most.", "The poem is by C. Most.", 1},
      {"She flew back to the U.S. Last week she left again.",
       "She flew back to the U. S.! Last week she left again.", 2},
      // The rest of a line behind a sentence's end is no short line
      {"It is useful.  See the GNU\n    Lesser General Public License for more.",
       "It is useful. See the GNU Lesser General Public License for more.", 2},
      {"The town is old.  North of the South\nEnd lies the harbour.",
       "The town is old. North of the South End lies the harbour.", 2},
      {"Thanks for coming.\nBest regards\nAnna", "Thanks for coming. Best regards. Anna.", 3},
      {"Hi all\nLunch is ready.\nSee you soon\nMax", "Hi all. Lunch is ready. See you soon. Max.",
       4},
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

// Counts, fractions, quoted numbers, state codes, quoted mail and commands in ordinary text.
TEST_F(English, ReadsCountsQuotesAddressesAndCommandsAsTheirTwins) {
  ExpectTwins({
      // Four digits before a plural noun are a count; a year has a year's context.
      {"In 2048 cases the test failed.", "In two thousand forty eight cases the test failed.", 1},
      {"After 2048 iterations it stopped.", "After two thousand forty eight iterations it stopped.",
       1},
      {"The 1347 students came.", "The one thousand three hundred forty seven students came.", 1},
      {"The buffer holds the 2048 bytes of the header.",
       "The buffer holds the two thousand forty eight bytes of the header.", 1},
      {"Of the 1250 workers, 300 were hired.",
       "Of the one thousand two hundred fifty workers, three hundred were hired.", 1},
      {"In 1024 trials the effect held.", "In one thousand twenty four trials the effect held.", 1},
      {"After 1500 runs we stopped the pump.",
       "After one thousand five hundred runs we stopped the pump.", 1},
      {"In 2064 samples there was no trace.",
       "In two thousand sixty four samples there was no trace.", 1},
      {"The 1536 cores share one bus.",
       "The one thousand five hundred thirty six cores share one bus.", 1},
      {"Of the 1860 voters polled, most agreed.",
       "Of the one thousand eight hundred sixty voters polled, most agreed.", 1},
      {"The model was trained on 1500 images.",
       "The model was trained on one thousand five hundred images.", 1},
      {"We sequenced 4096 samples from 12 sites.",
       "We sequenced four thousand ninety six samples from twelve sites.", 1},
      {"The survey covered 1842 households in 5 towns.",
       "The survey covered one thousand eight hundred forty two households in five towns.", 1},
      {"Over 1100 patients enrolled in the trial.",
       "Over one thousand one hundred patients enrolled in the trial.", 1},
      {"The 2019 report lists 1460 incidents.",
       "The twenty nineteen report lists one thousand four hundred sixty incidents.", 1},
      {"We ran 1200 simulations in 2021.",
       "We ran one thousand two hundred simulations in twenty twenty one.", 1},
      {"In 1800 the town had 5000 residents.",
       "In eighteen hundred the town had five thousand residents.", 1},
      {"In 1969 astronauts walked on the Moon.",
       "In nineteen sixty nine astronauts walked on the Moon.", 1},
      {"The 1960 Olympics were held in Rome.", "The nineteen sixty Olympics were held in Rome.", 1},
      {"By 2030 cars will be electric.", "By twenty thirty cars will be electric.", 1},
      {"In 1990 prices were low.", "In nineteen ninety prices were low.", 1},
      {"Since 1990, the rate has doubled.", "Since nineteen ninety, the rate has doubled.", 1},
      {"After 1945 cities were rebuilt.", "After nineteen forty five cities were rebuilt.", 1},
      {"The 1990s were good to us.", "The nineteen nineties were good to us.", 1},
      {"In the year 1850 settlers arrived.", "In the year eighteen fifty settlers arrived.", 1},
      {"In May 2011 floods hit the valley.", "In May twenty eleven floods hit the valley.", 1},
      {"The 2008 elections drew record crowds.",
       "The two thousand eight elections drew record crowds.", 1},
      {"At the 2020 elections the turnout rose.",
       "At the twenty twenty elections the turnout rose.", 1},
      {"In the 1990 riots the city burned.", "In the nineteen ninety riots the city burned.", 1},
      {"Of the 1990 tickets we sold half.",
       "Of the one thousand nine hundred ninety tickets we sold half.", 1},
      {"Each run took 3.5 seconds on average.",
       "Each run took three point five seconds on average.", 1},
      {"We measured 250 mg of the compound.",
       "We measured two hundred fifty milligrams of the compound.", 1},
      {"The sample held 7 species of beetle.", "The sample held seven species of beetle.", 1},
      {"The reaction ran for 2 hours at 350 degrees.",
       "The reaction ran for two hours at three hundred fifty degrees.", 1},
      {"The cluster has 64 nodes and 512 GB of memory.",
       "The cluster has sixty four nodes and five hundred twelve gigabytes of memory.", 1},
      {"Roughly 1,200 of the 3,400 cells divided.",
       "Roughly one thousand two hundred of the three thousand four hundred cells divided.", 1},
      {"The error rate fell from 12% to 3%.",
       "The error rate fell from twelve percent to three percent.", 1},
      {"Of 80 mice, 12 died within a week.", "Of eighty mice, twelve died within a week.", 1},
      {"Each probe costs $40. We need 25.", "Each probe costs forty dollars. We need twenty five.",
       2},
      // A fraction before "of" is a fraction; a score stays a score.
      {"He scored 1/3 of the points.", "He scored one third of the points.", 1},
      {"She scored 2/3 of her shots.", "She scored two thirds of her shots.", 1},
      {"They scored 3/4 of their goals at home.",
       "They scored three quarters of their goals at home.", 1},
      {"About 1/3 of voters agreed.", "About one third of voters agreed.", 1},
      {"He scored 7/10 on the quiz.", "He scored seven out of ten on the quiz.", 1},
      {"The judges scored it 9/10.", "The judges scored it nine out of ten.", 1},
      {"She scored 12/20 of the marks.", "She scored twelve out of twenty of the marks.", 1},
      {"Critics rated it 4/5 overall.", "Critics rated it four out of five overall.", 1},
      // Sports and elections
      {"The Lakers won 112 to 104.", "The Lakers won one hundred twelve to one hundred four.", 1},
      {"The Yankees beat the Red Sox 7-3.", "The Yankees beat the Red Sox seven to three.", 1},
      {"She ran the 1500 meters in 4 minutes.",
       "She ran the one thousand five hundred meters in four minutes.", 1},
      {"He hit 42 home runs in 2023.", "He hit forty two home runs in twenty twenty three.", 1},
      {"Brazil won the 2002 World Cup.", "Brazil won the two thousand two World Cup.", 1},
      {"Game 7 drew 45000 fans.", "Game seven drew forty five thousand fans.", 1},
      {"The team won 24 of its 30 games.", "The team won twenty four of its thirty games.", 1},
      {"She finished 3rd in the 400 meters.", "She finished third in the four hundred meters.", 1},
      {"Turnout reached 1,204,337 votes.",
       "Turnout reached one million two hundred four thousand three hundred thirty seven votes.",
       1},
      {"Smith won 5234 votes to 4120.",
       "Smith won five thousand two hundred thirty four votes to four thousand one hundred twenty.",
       1},
      {"The incumbent took 1870 votes in the first round.",
       "The incumbent took one thousand eight hundred seventy votes in the first round.", 1},
      {"In 1984 voters chose Reagan.", "In nineteen eighty four voters chose Reagan.", 1},
      {"In 1876 ballots were counted by hand.",
       "In eighteen seventy six ballots were counted by hand.", 1},
      {"The polls closed at 8 p.m. and 62% had voted.",
       "The polls closed at eight P M and sixty two percent had voted.", 1},
      {"The bill passed 51 to 49.", "The bill passed fifty one to forty nine.", 1},
      {"He won by 1412 votes.", "He won by one thousand four hundred twelve votes.", 1},
      {"She has run 26.2 miles twice.", "She has run twenty six point two miles twice.", 1},
      {"The 4 x 100 relay team set a record.",
       "The four times one hundred relay team set a record.", 1},
      // A closing quote after a number ends the quotation; a length has no open quote before it.
      {"\"Give me 5\", said the coach.", "\"Give me five\", said the coach.", 1},
      {"\"We leave at 6\", he said.", "\"We leave at six\", he said.", 1},
      {"\"I need 2\", she said.", "\"I need two\", she said.", 1},
      {"\"Take 10\" the director shouted.", "\"Take ten\" the director shouted.", 1},
      {"\"It costs 20\", she told him.", "\"It costs twenty\", she told him.", 1},
      {"\"Call me at 9\", he said, \"not later.\"", "\"Call me at nine\", he said, \"not later.\"",
       1},
      {"\"The answer is 42\", said the computer.",
       "\"The answer is forty two\", said the computer.", 1},
      {"'Give me 5', said the coach.", "'Give me five', said the coach.", 1},
      {"\"Add 3 more\", she said.", "\"Add three more\", she said.", 1},
      {"He asked, \"Is it 7?\" and waited.", "He asked, \"Is it seven?\" and waited.", 1},
      {"The board is 12\" wide.", "The board is twelve inches wide.", 1},
      {"The gap was 3\" at most.", "The gap was three inches at most.", 1},
      {"The shelf is 4' long.", "The shelf is four feet long.", 1},
      {"He is 5'11\" tall.", "He is five feet eleven inches tall.", 1},
      {"Cut it to 8\", then sand it.", "Cut it to eight inches, then sand it.", 1},
      {"He yelled \"Now!\" and the pipe was 4\" long.",
       "He yelled \"Now!\" and the pipe was four inches long.", 1},
      {"Set it to (Port=>\"on port 80\") first.",
       "Set it to (Port equals greater than \"on port eighty\") first.", 1},
      // A lone "I" after "the" and a capitalised noun is the pronoun.
      {"During the War I worked hard.", "During the War eye worked hard.", 1},
      {"Under the Act I am free.", "Under the Act eye am free.", 1},
      {"After the Chapter I read the notes.", "After the Chapter eye read the notes.", 1},
      {"In the Book I found a letter.", "In the Book eye found a letter.", 1},
      {"World War I ended in 1918.", "World War one ended in nineteen eighteen.", 1},
      {"Read Part I first.", "Read Part one first.", 1},
      {"Act I opens in a garden.", "Act one opens in a garden.", 1},
      {"He fought in World War I and came home.", "He fought in World War one and came home.", 1},
      {"Henry VIII had six wives.", "Henry the eighth had six wives.", 1},
      {"See Part II for the proof.", "See Part two for the proof.", 1},
      {"In the Phase I trial the drug failed.", "In the Phase one trial the drug failed.", 1},
      {"The Type I error rate was low.", "The Type one error rate was low.", 1},
      {"Funds from the Title I program helped.", "Funds from the Title one program helped.", 1},
      // A state's code after a city is read as letters, and a ZIP code is no count.
      {"In NY 40000 people marched.", "In NY forty thousand people marched.", 1},
      {"Portland, OR 12000 jobs were lost.", "Portland, O R twelve thousand jobs were lost.", 1},
      {"In CA 25000 homes burned.", "In CA twenty five thousand homes burned.", 1},
      {"Chicago, IL is cold.", "Chicago, I L is cold.", 1},
      {"Springfield, OR 97403", "Springfield, O R 9 7 4 0 3", 1},
      {"Boston, MA has old streets.", "Boston, M. A. has old streets.", 1},
      {"Kansas City, MO is known for jazz.", "Kansas City, M O is known for jazz.", 1},
      {"Peoria, IL 61602 is on the river.", "Peoria, I L 6 1 6 0 2 is on the river.", 1},
      {"Send it to 42 Elm Road, Salem, OR 97301.",
       "Send it to forty two Elm Road, Salem, O R 9 7 3 0 1.", 1},
      {"Austin, TX 78701 is hot.", "Austin, TX 7 8 7 0 1 is hot.", 1},
      {"Gary, IN is near Chicago.", "Gary, I N is near Chicago.", 1},
      {"The office in Salem, OR has 40 staff.", "The office in Salem, O R has forty staff.", 1},
      {"He said yes, OR maybe not.", "He said yes, or maybe not.", 1},
      {"We moved from Dallas to Austin in 2019.",
       "We moved from Dallas to Austin in twenty nineteen.", 1},
      {"Mail it to Lincoln, NE 68508 by Friday.", "Mail it to Lincoln, NE 6 8 5 0 8 by Friday.", 1},
      {"Call the office at 555-0142.", "Call the office at 5 5 5, 0 1 4 2.", 1},
      // Quoted mail
      {"> Thanks for the patch.", "Thanks for the patch.", 1},
      {"> > Did you test it?\n> Yes, twice.", "Did you test it?\nYes, twice.", 2},
      {">> See you then.", "See you then.", 1},
      {">Did you try it?", "Did you try it?", 1},
      {">50% of users agree.", "greater than fifty percent of users agree.", 1},
      {"> I agree with you.\nSo do I.", "I agree with you.\nSo do I.", 2},
      {"If x > 5, stop.", "If x greater than five, stop.", 1},
      {"Use a < b here.", "Use a less than b here.", 1},
      {"Check that 3 < 4 holds.", "Check that three less than four holds.", 1},
      // Commands, languages and paths
      {"Type \"rm -i *\" to be safe.", "Type \"R M I asterisk\" to be safe.", 1},
      {"Run \"ls *\" to see them all.", "Run \"L S asterisk\" to see them all.", 1},
      {"Skip *.pc files.", "Skip asterisk dot PC files.", 1},
      {"It warns about issues * always.", "It warns about issues always.", 1},
      {"Files: *\nCopyright: 2006 Adam Conrad", "Files:\nCopyright: two thousand six Adam Conrad",
       0},
      {"He said *yes* twice.", "He said yes twice.", 1},
      {"  * Fix the build", "Fix the build", 1},
      {"2 * 3 is 6.", "two times three is six.", 1},
      {"Learn C++ first.", "Learn C plus plus first.", 1},
      {"It builds with C++ and C.", "It builds with C plus plus and C.", 1},
      {"Add 2+2 for me.", "Add two plus two for me.", 1},
      {"See /usr/src/linux/MAINTAINERS for names.",
       "See slash usr slash src slash linux slash MAINTAINERS for names.", 1},
      {"The log is in /var/log/syslog today.",
       "The log is in slash var slash log slash syslog today.", 1},
      {"Copy it to /tmp first.", "Copy it to slash tmp first.", 1},
      {"Run ../configure again.", "Run dot dot slash configure again.", 1},
      {"Choose either/or and go.", "Choose either or and go.", 1},
      {"Bring your passport and/or visa.", "Bring your passport and or visa.", 1},
      {"We are open 24/7.", "We are open twenty four seven.", 1},
      {"Add 1/2 cup of milk.", "Add one half cup of milk.", 1},
      {"His id was <123@wall.org> then.", "His id was 1 2 3 at wall dot org then.", 1},
      {"Mail <jane@example.com> for help.", "Mail jane at example dot com for help.", 1},
      {"Write to Anna <anna@site.org> today.", "Write to Anna anna at site dot org today.", 1},
      {"See <http://www.example.com> for more.",
       "See H T T P colon slash slash W W W dot example dot com for more.", 1},
      {"Visit www.example.com today.", "Visit W W W dot example dot com today.", 1},
      // More ordinary prose around the same triggers
      {"The 2000 Census counted 281 million people.",
       "The two thousand Census counted two hundred eighty one million people.", 1},
      {"Since 2015 sales have tripled.", "Since twenty fifteen sales have tripled.", 1},
      {"Before 1914 empires ruled most of Africa.",
       "Before nineteen fourteen empires ruled most of Africa.", 1},
      {"The 1918 flu killed millions.", "The nineteen eighteen flu killed millions.", 1},
      {"He bought 1999 shares at once.",
       "He bought one thousand nine hundred ninety nine shares at once.", 1},
      {"\"Is it 4?\" she asked.", "\"Is it four?\" she asked.", 1},
      {"\"Page 12\", he read aloud.", "\"Page twelve\", he read aloud.", 1},
      {"\"Only 3\", she said, \"not 4\".", "\"Only three\", she said, \"not four\".", 1},
      {"The TV is 55\" across.", "The TV is fifty five inches across.", 1},
      {"In the Storm I lost my hat.", "In the Storm eye lost my hat.", 1},
      {"She moved to Denver, CO in 2020.", "She moved to Denver, C O in twenty twenty.", 1},
      {"Salem, MA 01970 has a museum.", "Salem, M. A. 0 1 9 7 0 has a museum.", 1},
      {"The ZIP code is 02134.", "The ZIP code is 0 2 1 3 4.", 1},
      {"Quote: > not a reply here.", "Quote: greater than not a reply here.", 1},
      {"The main file is main.cpp in this folder.",
       "The main file is main dot C P P in this folder.", 1},
      {"Read README.md first.", "Read readme dot MD first.", 1},
  });
}

// Words that were spelled, and the name that sounds otherwise than the animal.
TEST_F(English, ReadsFileNamesLaughterAndGnuAsWords) {
  ExpectWords({
      {"Open config.json and edit it.", "open config dot json and edit it"},
      {"haha, that was funny", "haha, that was funny"},
      {"The GNU project began in 1983.", "the gnu project began in nineteen eighty three"},
  });
  const auto phonemes = [](std::initializer_list<std::string_view> names) {
    std::string all;
    for (const std::string_view name : names) all += samples::FindPhoneme(name)->code;
    return all;
  };
  Read("GNU and a gnu");
  ASSERT_EQ(sounds_heard.size(), 4u);
  EXPECT_EQ(Plain(sounds_heard[0]), phonemes({"g", "ax", "n", "uw"}));
  EXPECT_EQ(Plain(sounds_heard[3]), phonemes({"n", "uw"}));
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
