#include <gmock/gmock.h>

#include <cmath>

#include "datakit/lid/lid_trainer.h"
#include "fe/multilingual/lid/identifier.h"
#include "tests/fe/multilingual/two_languages.h"
#include "tests/support/api/speaker.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/results.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

datakit::DictionaryWriter TrainedTables() {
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
  explicit Identification(const datakit::DictionaryWriter& tables)
      : dictionaries_(WithTables(install_, tables), {}) {
    EXPECT_OK(model_.ReadLanguages(dictionaries_.view(), "enu"));
    EXPECT_OK(model_.ReadScripts(dictionaries_.view()));
  }

  std::span<const lid::LidSegment> Segments(std::string_view text) {
    EXPECT_OK(identifier_.Identify(text, model_, {.main_language{"enu"}}));
    return identifier_.segments();
  }

  // Each stretch of the text with its best language.
  std::vector<std::pair<std::string, std::string>> Stretches(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> stretches;
    for (const lid::LidSegment& segment : Segments(text)) {
      stretches.emplace_back(text.substr(segment.start, segment.end - segment.start),
                             segment.scores[0].language.view());
    }
    return stretches;
  }

 private:
  static TestInstall& WithTables(TestInstall& install, const datakit::DictionaryWriter& tables) {
    install.AddData("lid", tables.Finish());
    return install;
  }

  TestInstall install_;
  TestDictionaries dictionaries_;
  lid::LidLanguageModel model_{install_.rsrc().heap, DctSource::kCommon};
  lid::Identifier identifier_{dictionaries_.view(), Log(nullptr, lid::kModule),
                              install_.rsrc().heap};
};

TEST(Lid, ACostIsThatOfTheWordOrElseOfItsTrigrams) {
  Identification lid(
      datakit::LidTrainer().Learn("latn", "enu", "ab ab c").Learn("latn", "frf", "a").CommonData());
  const auto cost = [](double probability) { return -10000 * std::log(probability); };
  const double unseen = cost(0.001);
  // English has 3 words and 11 trigrams, French 1 and 3. "ab" has __a _ab ab_ b__, and "ac" has
  // __a _ac ac_ c__.
  const double english = cost(2. / 3) + cost(2. / 11) + 2 * unseen + cost(1. / 11);
  const double french = 2 * (cost(1. / 3) + 3 * unseen);

  const auto& scores = lid.Segments("Ab, ac.")[0].scores;
  EXPECT_EQ(scores[0].language.view(), "enu");
  EXPECT_NEAR(scores[0].cost, english, 4);
  EXPECT_NEAR(scores[1].cost, french, 4);
}

TEST(Lid, TrainedTablesClassifyOtherSentences) {
  Identification lid(TrainedTables());
  for (const auto& [text, language] : {
           std::pair{"They thought the evening was worth waiting for.", "enu"},
           {"Nous regardons les oiseaux avec elle.", "frf"},
           {"Die Kinder gehen nicht gern in die Schule.", "ged"},
       }) {
    EXPECT_THAT(lid.Stretches(text), ElementsAre(Pair(text, language)));
  }
}

TEST(Lid, MixedScriptsSplitBetweenCharacters) {
  EXPECT_THAT(
      Identification(TrainedTables()).Stretches("the shipsбыл les enfants"),
      ElementsAre(Pair("the ships", "enu"), Pair("был", "rur"), Pair("les enfants", "frf")));
}

TEST(Lid, AChangeOfLanguageSwitchesTheVoiceAndBack) {
  TwoLanguages install({"fe/fe_lid", "fe/fe_voice_switch"}, {{"lidvoiceswitch", "yes"}});
  datakit::DictionaryWriter tables = TrainedTables();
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

  const Speech by_hand =
      speaker.Speak("We walk. \x1b\\voice=Finch\\Avec les enfants. \x1b\\voice=Lark\\To town.");
  ASSERT_OK(by_hand.result);
  EXPECT_EQ(speech.pcm.size(), by_hand.pcm.size());
  EXPECT_TRUE(speech.pcm == by_hand.pcm);

  // Inside a sentence, and with two language markers at one position.
  for (const std::string changing :
       {"We walk \x1b\\lang=unknown\\avec les enfants \x1b\\lang=normal\\to town.",
        "We walk. \x1b\\lang=normal\\\x1b\\mrk=1\\\x1b\\lang=unknown\\Avec les enfants ici "
        "aussi."}) {
    const Speech mixed = speaker.Speak(changing);
    ASSERT_OK(mixed.result);
    EXPECT_EQ(mixed.MarkersOf(KX_MRK_WORD).size(), 7);
  }
}

}  // namespace
}  // namespace kx::test
