/*
 * Tests language identification at three levels: the identifier on its cost tables, the stage that
 * turns its findings into language markers, and spoken output with voice switching. Small tables
 * are trained from a few words, so expected costs can be worked out by hand, and the language with
 * the lowest cost wins. Identification reads a model and returns scored segments, while LidStage
 * sends text and markers through the stage and returns the language markers that come out. Both
 * helpers add the tables to the data before the dictionaries are read, since later additions would
 * come too late.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "datakit/lid/lid_trainer.h"
#include "fe/multilingual/lid/identifier.h"
#include "fe/multilingual/lid/stages.h"
#include "tests/fe/multilingual/two_languages.h"
#include "tests/support/api/speaker.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/results.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

// "ab" is an English word, "a" a French one.
datakit::DictionaryWriter TinyTables() {
  // Words are padded with two underscores on each side before they are cut into trigrams: "ab"
  // gives four and "c" gives three (__c _c_ c__), so English has 4 + 4 + 3 = 11. Costs written out
  // in later tests rest on these counts, so a changed word here changes them too.
  return datakit::LidTrainer()
      .Learn("latn", "enu", "ab ab c")
      .Learn("latn", "frf", "a")
      .CommonData();
}

datakit::DictionaryWriter TrainedTables() {
  // Three languages share the Latin script and one has Cyrillic to itself; the tests of mixed
  // scripts and of rejection need both situations. The English sample also holds every word of
  // "They like watching the ships.", which the test of known words relies on.
  return datakit::LidTrainer()
      .Learn("latn", "enu",
             "The weather was fine this morning, and we thought that we would walk through the "
             "town with the children. They like watching the ships when there is nothing to do.")
      .Learn("latn", "frf",
             "Le temps était beau ce matin, et nous avons pensé que nous allions traverser la "
             "ville avec les enfants. Ils aiment regarder les bateaux quand il ne se passe rien.")
      .Learn("latn", "ged",
             "Das Wetter war heute schön, und wir dachten, dass wir mit den Kindern durch die "
             "Stadt gehen. Sie schauen sich gern die Schiffe an, wenn es nichts zu tun gibt.")
      .Learn("cyrl", "rur", "утром была хорошая погода и мы гуляли с детьми")
      .CommonData();
}

// The identifier on the given tables.
class Identification {
 public:
  // The tables must be in the install before dictionaries_ is built from it, so WithTables adds
  // them inside the member initializer.
  explicit Identification(const datakit::DictionaryWriter& tables)
      : dictionaries_(WithTables(install_, tables), {}) {
    // The languages are read first, then the scripts, and both before a text is identified.
    EXPECT_OK(model_.ReadLanguages(dictionaries_.view(), "enu"));
    EXPECT_OK(model_.ReadScripts(dictionaries_.view()));
  }

  // The span views the identifier's own result. Read it before the next call on the same object,
  // which identifies anew.
  std::span<const lid::LidSegment> Segments(std::string_view text) {
    EXPECT_OK(identifier_.Identify(text, model_, {.main_language{"enu"}}));
    return identifier_.segments();
  }

  // Of the whole text as one segment.
  std::span<const lid::LidScore> Monolingual(std::string_view text) {
    EXPECT_OK(identifier_.IdentifyMonolingual(text, model_));
    return identifier_.segments()[0].scores;
  }

  // Each stretch of the text with its best language.
  std::vector<std::pair<std::string, std::string>> Stretches(std::string_view text) {
    // The pieces are copied into strings, so the result outlives a temporary Identification, as
    // some tests use it.
    std::vector<std::pair<std::string, std::string>> stretches;
    for (const lid::LidSegment& segment : Segments(text)) {
      // The end offset is exclusive, and the scores are sorted by rising cost, so the first one
      // names the best language.
      stretches.emplace_back(text.substr(segment.start, segment.end - segment.start),
                             segment.scores[0].language.view());
    }
    return stretches;
  }

 private:
  // Returns the same install it was given, which lets the call stand in the initializer of
  // dictionaries_.
  static TestInstall& WithTables(TestInstall& install, const datakit::DictionaryWriter& tables) {
    install.AddData("lid", tables.Finish());
    return install;
  }

  // The order of these members matters: dictionaries_ is built from install_, and the model and
  // identifier use the heap of the one and the view of the other. They are destroyed in reverse,
  // users first.
  TestInstall install_;
  TestDictionaries dictionaries_;
  lid::LidLanguageModel model_{install_.rsrc().heap, DctSource::kCommon};
  lid::Identifier identifier_{dictionaries_.view(), Log(nullptr, lid::kModule),
                              install_.rsrc().heap};
};

TEST(Lid, ACostIsThatOfTheWordOrElseOfItsTrigrams) {
  Identification lid(TinyTables());
  // Costs are negative natural logarithms scaled by 10000, so adding costs multiplies
  // probabilities: 2/3 costs about 4055 and 1/3 about 10986.
  const auto cost = [](double probability) { return -10000 * std::log(probability); };
  // A trigram missing from a language's table counts as probability 0.001, which costs about 69078
  // here and 69077 in the identifier.
  const double unseen = cost(0.001);
  // English has 3 words and 11 trigrams, French 1 and 3. "ab" has __a _ab ab_ b__, and "ac" has
  // __a _ac ac_ c__.
  const double english = cost(2. / 3) + cost(2. / 11) + 2 * unseen + cost(1. / 11);
  // Neither word is French. Each has only __a in the French table, at 1/3, and three unseen
  // trigrams, hence the factor 2.
  const double french = 2 * (cost(1. / 3) + 3 * unseen);

  const auto& scores = lid.Segments("Ab, ac.")[0].scores;
  EXPECT_EQ(scores[0].language.view(), "enu");
  // The tolerance covers whole-number costs. French has six unseen trigrams, each about 0.55 lower
  // in the identifier than here, which alone comes to 3.3.
  EXPECT_NEAR(scores[0].cost, english, 4);
  EXPECT_NEAR(scores[1].cost, french, 4);

  // The two bytes of "ë" are no punctuation: the word is not split. It has __a _aë aëa ëa_ a__.
  const auto& whole = lid.Segments("aëa")[0].scores;
  EXPECT_EQ(whole[0].language.view(), "frf");
  // French knows __a and a__ from its single word. English knows only __a, as neither of its words
  // ends in "a".
  EXPECT_NEAR(whole[0].cost, 2 * cost(1. / 3) + 3 * unseen, 4);
  EXPECT_NEAR(whole[1].cost, cost(2. / 11) + 4 * unseen, 4);

  // A word table in no parts has no words.
  datakit::DictionaryWriter no_words = TinyTables();
  // With zero parts, "ab" is costed by its four trigrams, each at 2/11 in English. "ac" adds a
  // fifth 2/11 for __a, two unseen ones and c__ at 1/11. The French cost stays the same, since it
  // had no word cost to lose.
  no_words["lidcfgC"].AddFields("nrpartwgram_lid", {"0"});
  Identification without_words(no_words);
  const auto& trigram_scores = without_words.Segments("Ab, ac.")[0].scores;
  EXPECT_NEAR(trigram_scores[0].cost, 5 * cost(2. / 11) + 2 * unseen + cost(1. / 11), 6);
  EXPECT_NEAR(trigram_scores[1].cost, french, 4);
}

TEST(Lid, EachModelHasItsOwnCountOfWordTableParts) {
  TestInstall install;
  install.AddData("lid", TinyTables().Finish());  // in one part
  datakit::DictionaryWriter language;
  // The language's own model says two parts and holds "ab" in part 0 and "c" in part 1, while the
  // common model has one part.
  language["lidcfg"]
      .AddFields("languages", {"enu,frf"})
      .AddFields("scripts", {"latn"})
      .AddFields("languages.latn", {"enu,frf"})
      .AddFields("nrpartwgram_lid", {"2"});
  language["merwfrq_latn0"].AddFields("ab", {"5", "7"});
  language["merwfrq_latn1"].AddFields("c", {"11", "13"});
  const TestDictionaries dictionaries(install, language);
  lid::LidLanguageModel own(install.rsrc().heap, DctSource::kLanguage);
  lid::LidLanguageModel common(install.rsrc().heap, DctSource::kCommon);
  // The common model is read last, so its count of one would replace the other if the two were
  // shared. "c" would then be missed in part 1 and costed by trigrams instead of 11.
  for (lid::LidLanguageModel* model : {&own, &common}) {
    ASSERT_OK(model->ReadLanguages(dictionaries.view(), "enu,frf"));
    ASSERT_OK(model->ReadScripts(dictionaries.view()));
  }

  lid::Identifier identifier(dictionaries.view(), Log(nullptr, lid::kModule), install.rsrc().heap);
  ASSERT_OK(identifier.Identify("Ab c", own, {.main_language{"enu"}}));
  ASSERT_EQ(identifier.segments().size(), 1);
  const auto& scores = identifier.segments()[0].scores;
  // Costs are compared exactly, as both words come straight from the tables: 16 for English and 20
  // for French.
  EXPECT_EQ(scores[0].cost, 5 + 11);
  EXPECT_EQ(scores[1].cost, 7 + 13);
}

TEST(Lid, AModelWithoutScriptsTakesTheWholeText) {
  datakit::DictionaryWriter tables;
  // No scripts are listed, and the word and trigram tables have no script in their names.
  tables["lidcfgC"].AddFields("languages", {"enu,frf"});
  tables["merwfrqC"].AddFields("ab", {"5", "7"});
  tables["mertfrqC"].AddFields("__c", {"100", "1"});
  Identification lid(tables);
  // "ab" has word costs in both languages; "c" has one trigram of its three.
  const auto expect_costs = [](std::span<const lid::LidScore> scores) {
    // French wins by 138162 to 138259 although "ab" is cheaper in English, because the trigram __c
    // costs 1 against 100.
    ASSERT_EQ(scores.size(), 2);
    EXPECT_EQ(scores[0].language.view(), "frf");
    EXPECT_EQ(scores[0].cost, 7 + 1 + 2 * 69077);
    EXPECT_EQ(scores[1].cost, 5 + 100 + 2 * 69077);
  };
  // These scores are checked before Monolingual is called, because that call uses the same
  // identifier again.
  const std::span<const lid::LidSegment> segments = lid.Segments("Ab c");
  ASSERT_EQ(segments.size(), 1);
  expect_costs(segments[0].scores);
  expect_costs(lid.Monolingual("Ab c"));

  // Numbers lean toward the main language.
  EXPECT_THAT(lid.Stretches("12, 34."), ElementsAre(Pair("12, 34.", "enu")));
  // Where the model does have scripts, a text of digits and punctuation alone gives no segment.
  EXPECT_THAT(Identification(TrainedTables()).Stretches("12, 34."), ElementsAre());
}

TEST(Lid, TrainedTablesClassifyOtherSentences) {
  Identification lid(TrainedTables());
  for (const auto& [text, language] : {
           std::pair{"They thought the evening was worth waiting for.", "enu"},
           {"Nous regardons les oiseaux avec elle.", "frf"},
           {"Die Kinder gehen nicht gern in die Schule.", "ged"},
       }) {
    // A single pair also shows that the sentence is not cut up and that its full stop stays in the
    // stretch.
    EXPECT_THAT(lid.Stretches(text), ElementsAre(Pair(text, language)));
  }
}

TEST(Lid, MixedScriptsSplitBetweenCharacters) {
  EXPECT_THAT(
      Identification(TrainedTables()).Stretches("the shipsбыл les enfants"),
      ElementsAre(Pair("the ships", "enu"), Pair("был", "rur"), Pair("les enfants", "frf")));
}

TEST(Lid, AChangeOfLanguageSwitchesTheVoiceAndBack) {
  // Finch counts as French here but has English data, so the test can follow the switch without a
  // real French voice.
  TwoLanguages install({"fe/fe_lid", "fe/fe_voice_switch"}, {{"lidvoiceswitch", "yes"}});
  datakit::DictionaryWriter tables = TrainedTables();
  // In this scope the text is left alone until a marker asks for identification, so "We walk."
  // stays with Lark.
  tables["lidcfgC"].AddFields("lidscope", {"user-defined"});
  install.AddFile("lid", tables.Finish());
  Speaker speaker(install);
  ASSERT_OK(speaker.Select("Lark"));
  const std::string text =
      "We walk. \x1b\\lang=unknown\\Avec les enfants. \x1b\\lang=normal\\To town.";
  const Speech speech = speaker.Speak(text);
  ASSERT_OK(speech.result);

  std::vector<std::string> words;
  for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD))
    words.push_back(text.substr(word.source_position, word.source_length));
  EXPECT_THAT(words, ElementsAre("We", "walk.", "Avec", "les", "enfants.", "To", "town."));

  // Naming the voices by hand must give the very same samples, which shows that the switch happens
  // at the right places and adds nothing of its own.
  const Speech by_hand =
      speaker.Speak("We walk. \x1b\\voice=Finch\\Avec les enfants. \x1b\\voice=Lark\\To town.");
  ASSERT_OK(by_hand.result);
  // Sizes are compared first for a readable failure; the plain comparison after it keeps the
  // samples out of the message.
  EXPECT_EQ(speech.pcm.size(), by_hand.pcm.size());
  EXPECT_TRUE(speech.pcm == by_hand.pcm);

  // Inside a sentence, and with two language markers at one position.
  for (const std::string changing :
       {"We walk \x1b\\lang=unknown\\avec les enfants \x1b\\lang=normal\\to town.",
        "We walk. \x1b\\lang=normal\\\x1b\\mrk=1\\\x1b\\lang=unknown\\Avec les enfants ici "
        "aussi."}) {
    const Speech mixed = speaker.Speak(changing);
    ASSERT_OK(mixed.result);
    // Both texts have seven words, so a word lost or spoken twice at a switch changes the count.
    EXPECT_EQ(mixed.MarkersOf(KX_MRK_WORD).size(), 7);
  }
}

// The identification stage alone, on tables with further settings of the common model.
class LidStage {
 public:
  // Chunks start at this source position instead of 0, so a mix-up of source positions and offsets
  // into the chunk shows in the results.
  static constexpr u32 kBase = 100;
  using Settings = std::map<std::string, std::string>;

  LidStage(datakit::DictionaryWriter tables, const Settings& settings,
           const Settings& parameters = {}) {
    // Settings go into the common model's table before it is finished. Parameters are set on the
    // harness and can still be changed while the stage is open.
    for (const auto& [key, value] : settings) tables["lidcfgC"].AddFields(key, {value});
    harness.AddData("lid", tables.Finish());
    EXPECT_OK(harness.params().ParamSetStr("mlset", "enu,frf,ged,rur"));
    for (const auto& [name, value] : parameters)
      EXPECT_OK(harness.params().ParamSetStr(name, value));
    InstallDictionary(harness, {});
  }
  // The stage is closed before the members go, so the dictionary service is still registered while
  // it shuts down.
  ~LidStage() { harness.CloseStages(); }

  // With a dictionary service of its own, which reads the tables afresh.
  ErrorCode Open() {
    // The order follows the dependencies: the stage that uses the service closes first, then the
    // name is given up, and only then are a new service opened and registered and the stage added.
    // This also works on the first call and after an Open that failed halfway.
    harness.CloseStages();
    KX_TRY(registration_.Close());
    KX_TRY(harness.broker().OpenComponent("fe/fe_dctlkp", harness.rsrc(), dictionaries_));
    KX_TRY(registration_.Open(harness.rsrc(), IFeDctLkp::kObjectName,
                              {1, dictionaries_.table(), dictionaries_.handle()}));
    return harness.AddStage(tts_kx_fe_lid_GetInterface);
  }

  // The language markers that a chunk comes out with, as "offset value". `markers` follow the
  // chunk's sync marker, at offsets into the text.
  ErrorCode Run(const std::string& text, std::vector<MarkerT> markers,
                std::vector<std::string>& languages) {
    // Only the caller's markers are shifted. The sync marker, put in front afterwards, already has
    // its source position.
    for (MarkerT& marker : markers) marker.cur_pos += kBase;
    markers.insert(markers.begin(),
                   {.type = MARKER_SYNC, .cur_pos = kBase, .cur_len = u32(text.size())});
    KX_TRY(harness.RunText(text, markers));
    // The stage may add markers but must hand the text on unchanged.
    EXPECT_EQ(harness.TakeText(), text);
    languages.clear();
    for (const MarkerT& marker : harness.TakeMarkers()) {
      if (marker.type == MARKER_SET_LANG || marker.type == MARKER_SET_LANG_BIAS)
        languages.push_back(std::to_string(marker.cur_pos - kBase) + " " + marker.text().data());
    }
    return kOk;
  }

  // For a text that the stage is asked to identify from its start.
  std::vector<std::string> Identified(const std::string& text, const char* request = "unknown") {
    std::vector<std::string> languages;
    EXPECT_OK(Run(text, {{.type = MARKER_SET_LANG, .arg = request}}, languages));
    return languages;
  }

  StageHarness harness;

 private:
  OwnedObject<IFeDctLkp> dictionaries_;
  ObjectRegistration registration_;
};

// Identification starts where a marker or the carried state asks for it.
const LidStage::Settings kUserDefined{{"lidscope", "user-defined"}};

MarkerT At(u32 offset, MarkerType type, const char* value = nullptr) {
  return {.type = type, .cur_pos = offset, .arg = value};
}

// The word markers of a text.
std::vector<MarkerT> Words(std::string_view text) {
  std::vector<MarkerT> words;
  // Words are split at single spaces and punctuation stays attached: "We walk." gives offsets 0
  // and 3 with lengths 2 and 5. Offsets count bytes.
  for (size_t start = 0, end = 0; start < text.size(); start = end + 1) {
    end = std::min(text.find(' ', start), text.size());
    words.push_back({.type = MARKER_WORD, .cur_pos = u32(start), .cur_len = u32(end - start)});
  }
  return words;
}

TEST(LidStage, InMessageScopeEachChunkWithTextIsIdentifiedOnce) {
  LidStage stage(TrainedTables(), {{"lidscope", "message"}});
  ASSERT_OK(stage.Open());
  const std::string text = "Nous regardons les oiseaux avec elle.";
  // One marker at offset 0 is expected with no words, with a word at the start, and with the first
  // word at 5 given twice.
  for (const std::vector<MarkerT>& markers : {
           std::vector<MarkerT>{},
           {At(0, MARKER_WORD), At(5, MARKER_WORD)},
           {At(5, MARKER_WORD), At(5, MARKER_WORD), At(15, MARKER_WORD)},
       }) {
    std::vector<std::string> languages;
    ASSERT_OK(stage.Run(text, markers, languages));
    // The suffix "_lid" tells a language found by the stage from one that the user named, which
    // comes out as plain "frf".
    EXPECT_THAT(languages, ElementsAre("0 frf_lid"));
  }
}

TEST(LidStage, TheStateCarriesFromChunkToChunk) {
  LidStage stage(TrainedTables(), kUserDefined);
  ASSERT_OK(stage.Open());
  ParamContainer& params = stage.harness.params();
  const std::string text = "Die Kinder gehen nicht gern in die Schule.";
  std::vector<std::string> languages;
  // A named language is announced again in each chunk, while "unknown" has each chunk identified
  // anew. Neither changes "lidon".
  for (const char* state : {"ged", "unknown"}) {
    ASSERT_OK(params.ParamSetStr("lidon", state));
    for (int chunk = 0; chunk < 2; ++chunk) {
      ASSERT_OK(stage.Run(text, Words(text), languages));
      // The state is compared as a string, since comparing two char pointers would compare
      // addresses.
      EXPECT_THAT(languages, ElementsAre(state == std::string("ged") ? "0 ged" : "0 ged_lid"));
      EXPECT_EQ(params.TextOr("lidon"), state);
    }
  }
  // A language of the user's takes over.
  std::vector<MarkerT> markers = Words(text);
  markers.insert(markers.begin(), At(0, MARKER_SET_LANG, "frf"));
  ASSERT_OK(stage.Run(text, markers, languages));
  // The carried "unknown" leaves no marker of its own at offset 0, where the user's language takes
  // effect.
  EXPECT_THAT(languages, ElementsAre("0 frf"));
  EXPECT_EQ(params.TextOr("lidon"), "frf");
}

TEST(LidStage, RejectionDropsSegmentsWithoutEvidence) {
  LidStage stage(TrainedTables(), {{"lidscope", "user-defined"}, {"lidmode", "rejection"}});
  ASSERT_OK(stage.Open());
  EXPECT_THAT(stage.Identified("They like watching the ships."), ElementsAre("0 enu_lid"));
  // No word without a digit, and a script with one language only.
  EXPECT_THAT(stage.Identified("A4 B12"), ElementsAre());
  EXPECT_THAT(stage.Identified("утром была"), ElementsAre());

  // At least two words, and at most half of them known.
  ASSERT_OK(stage.harness.params().ParamSetUInt("membiasedrejectparam1", 2));
  ASSERT_OK(stage.harness.params().ParamSetUInt("membiasedrejectparam2", 50));
  // All five words are known from the training text, well over half, so the language stands. None
  // of the three in the next text is known.
  EXPECT_THAT(stage.Identified("They like watching the ships."), ElementsAre("0 enu_lid"));
  EXPECT_THAT(stage.Identified("Zorp blick quux."), ElementsAre());

  // The parameter overrides the "rejection" in the tables without reopening the stage. Now each
  // stretch gets a language, even one without evidence.
  ASSERT_OK(stage.harness.params().ParamSetStr("lidmode", "forced-choice"));
  EXPECT_EQ(stage.Identified("Zorp blick quux.").size(), 1);
  EXPECT_THAT(stage.Identified("A4 B12"), ElementsAre("0 enu_lid"));
  EXPECT_THAT(stage.Identified("утром была"), ElementsAre("0 rur_lid"));
}

// Costs on the tiny tables: "Ab ab c." costs 19096 in English and 643665 in French, "A a a." 3 in
// French and 465603 in English (see ACostIsThatOfTheWordOrElseOfItsTrigrams).
TEST(LidStage, TheMemoryBiasFavoursTheLanguageIdentifiedLast) {
  // English pays 2 * 4055 + 10986 = 19096. French pays 2 * (10986 + 3 * 69077) for "ab" twice and
  // 3 * 69077 for "c". A French "a" has probability 1 but still costs 1, hence 3 for three words.
  LidStage stage(TinyTables(), kUserDefined, {{"lidmode", "memory-bias"}});
  ASSERT_OK(stage.Open());
  EXPECT_THAT(stage.Identified("Ab ab c."), ElementsAre("0 enu_lid"));

  // The request begins with French, which is spared 300000 a word.
  ASSERT_OK(stage.harness.params().ParamSetUInt("initcommonbiasvalue", 300000));
  ASSERT_OK(stage.harness.params().ParamSetStr("initcommonbiaslanguage", "frf"));
  // Three words spare French 900000, more than its whole cost of 643665. With a bias of 1 it keeps
  // 643662 and loses.
  EXPECT_THAT(stage.Identified("Ab ab c."), ElementsAre("0 frf_lid"));
  ASSERT_OK(stage.harness.params().ParamSetUInt("initcommonbiasvalue", 1));
  EXPECT_THAT(stage.Identified("Ab ab c."), ElementsAre("0 enu_lid"));
  // Here the memory language wins whatever the costs.
  EXPECT_THAT(stage.Identified("Ab ab c.", "unknownmem"), ElementsAre("0 frf_lid"));

  // Text analysis begins with the main language and shows the bias for what follows: the least
  // bias 10000, plus 65000 less the cost per word of the language found.
  ASSERT_OK(stage.harness.params().ParamSetStr("textanalysison", "yes"));
  // English starts with the least bias, so three words take at least 30000 off its 19096 and leave
  // 0: 10000 + 65000 - 0 = 75000. French has no bias and costs 1 a word, hence 74999.
  EXPECT_THAT(stage.Identified("Ab ab c."), ElementsAre("0 enu_lid", "0 75000,enu"));
  EXPECT_THAT(stage.Identified("A a a."), ElementsAre("0 frf_lid", "0 74999,frf"));
}

TEST(LidStage, TheFuzzyFallbackPrefersItsLanguageWhenItComesCloseSecond) {
  // French costs 624569 more than English, which lies between the two thresholds. German is not in
  // these tables, so it cannot come second.
  for (const auto& [threshold, language, expected] : {
           std::tuple{"700000", "frf", "0 frf_lid"},
           {"600000", "frf", "0 enu_lid"},
           {"700000", "ged", "0 enu_lid"},
       }) {
    // The fuzzy settings are part of the tables, so each case needs a stage of its own.
    LidStage stage(TinyTables(), {{"lidscope", "user-defined"},
                                  {"fuzzythreshold", threshold},
                                  {"fuzzyfallbacklang", language}});
    ASSERT_OK(stage.Open());
    EXPECT_THAT(stage.Identified("Ab ab c."), ElementsAre(expected)) << threshold << language;
  }
}

TEST(LidStage, NumbersInAForeignStretchFallBackToTheMainLanguage) {
  LidStage stage(TrainedTables(),
                 {{"lidscope", "user-defined"}, {"numfallback", "yes"}, {"mlnum_2000", "yes"}});
  ASSERT_OK(stage.Open());
  const std::string text = "Nous avons 1999 bateaux 2000 ici.";
  std::vector<MarkerT> markers = Words(text);
  markers.insert(markers.begin(), At(0, MARKER_SET_LANG, "frf"));
  std::vector<std::string> languages;
  ASSERT_OK(stage.Run(text, markers, languages));
  // "1999" at 11 goes to the main language and French resumes with the next word at 16. "2000" at
  // 24 stays French because of its "mlnum_2000" entry.
  EXPECT_THAT(languages, ElementsAre("0 frf", "11 normal", "16 frf"));

  // Phonetic input is left as it is.
  markers.insert(markers.begin() + 3, At(11, MARKER_SET_PHON, "n"));
  // The index counts the phonetic marker just inserted, so this one lands before "bateaux" and the
  // phonetic stretch covers "1999" alone.
  markers.insert(markers.begin() + 5, At(16, MARKER_SET_TN, "normal"));
  ASSERT_OK(stage.Run(text, markers, languages));
  EXPECT_THAT(languages, ElementsAre("0 frf"));
}

TEST(LidStage, SurvivesEachRefusedAllocation) {
  LidStage stage(TrainedTables(),
                 {{"lidscope", "user-defined"}, {"lidmode", "rejection"}, {"numfallback", "yes"}});
  const std::string text = "We walk. Avec les enfants 42. A4 B12";
  std::vector<MarkerT> markers = Words(text);
  markers.insert(markers.begin() + 7, At(30, MARKER_SET_LANG, "unknown"));
  // The later request was inserted first, so index 2 still counts words only.
  markers.insert(markers.begin() + 2, At(9, MARKER_SET_LANG, "unknown"));
  stage.harness.heap.FailEachAllocation([&] {
    // Each attempt opens everything again, so a failed one leaves nothing behind for the next.
    KX_TRY(stage.Open());
    std::vector<std::string> languages;
    KX_TRY(stage.Run(text, markers, languages));
    // Nothing that the settings ask for may be lost on the way: the number falls back, and the
    // last stretch has no word without a digit.
    EXPECT_THAT(languages, ElementsAre("9 frf_lid", "26 normal"));
    return kOk;
  });
}

}  // namespace
}  // namespace kx::test
