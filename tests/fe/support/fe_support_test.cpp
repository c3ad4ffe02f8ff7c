/*
 * Checks how front end data names are put together from configuration parameters, and how typed
 * settings are read from a language dictionary. The name test runs a table of cases, each on a
 * fresh runtime, and compares the built string with the expected one. The settings test writes a
 * small dictionary, reads it through one object, and then asks a voice source for which it wrote
 * nothing.
 */
#include "fe/support/data_names.h"
#include "fe/support/settings.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

TEST(DataNames, JoinPrefixArchiveAndName) {
  constexpr DataNameStyle kByRule{DataPrefix::kByConfiguration};
  const struct {
    std::map<std::string, std::string> parameters;
    DataNameStyle style;
    const char* name;
  } cases[] = {
      {{}, {}, "p/clc/enu/std:x"},
      {{}, {.keep_case = true}, "p/clc/ENU/std:X"},
      {{{"fedatapackaging", "CLC"}}, {}, "p/x"},
      {{{"fedatapackaging", ""}}, {.always_packaged = true}, "p/clc/enu/std:x"},
      {{{"fecfg", "zolmarml"}}, {}, "p/clc/enu/zolmarml:x"},
      {{{"fecfg", "zolmarml"}}, kByRule, "ext/clc/enu/zolmarml:x"},
      {{{"voice", "enuuni"}}, kByRule, "ext/clc/enu/std:x"},
      {{{"voice", "enuUNI"}}, kByRule, "p/clc/enu/std:x"},
      {{}, {.archive = DataArchive::kVoice}, "p/clc/enu/ann/std:x"},
      {{{"voice", "juni"}}, {.archive = DataArchive::kVoice}, "p/clc/enu/std:x"},
      {{{"voice", "juni"}}, {.archive = DataArchive::kAnyVoice}, "p/clc/enu/juni/std:x"},
      {{}, {.archive = DataArchive::kVoiceModel}, "p/clc/enu/ann/std:x"},
      {{{"voicemodel", "a_bet3"}},
       {.archive = DataArchive::kVoiceModel},
       "p/clc/enu/ann/std/bet3:x"},
      {{{"voicemodel", "full"}}, {.archive = DataArchive::kVoiceModel}, "p/clc/enu/ann/std/bet1:x"},
  };
  for (auto c : cases) {
    // insert leaves a key alone that is already in the map, so a case's own parameters win over
    // these defaults. Where a case gives fecfg as zolmarml, the default std is dropped and the
    // name ends in zolmarml:x.
    c.parameters.insert({{"langcode", "ENU"},
                         {"voice", "ann"},
                         {"fecfg", "std"},
                         {"fedatapackaging", "clc"},
                         {"fedataprefix", "p/"},
                         {"feextcfgdataprefix", "ext/"}});
    TestRuntime runtime;
    for (const auto& [key, value] : c.parameters) ASSERT_OK(runtime.params.ParamSetStr(key, value));
    mrblstring name(runtime.heap);
    ASSERT_OK(DataNames(runtime.params).Build(name, {"X"}, c.style));
    EXPECT_EQ(name.view(), c.name);
  }
}

TEST(FeSettings, ReadTextsNumbersFlagsAndListsAndRememberAFailure) {
  TestInstall install;
  datakit::DictionaryWriter language;
  language.Setting("parts", "3").Setting("flag", "YES").Setting("twice", "1").Setting("twice", "0");
  language["fecfg"].AddFields("types", {"date|time", "sms"});
  const TestDictionaries dictionaries(install, language);

  FeSettings settings(dictionaries.view());
  EXPECT_EQ(settings["parts"].NumberOr(1), 3);
  EXPECT_EQ(settings["absent"].NumberOr(1), 1);
  EXPECT_EQ(settings["types"].TextOr("none"), "date|time");
  EXPECT_TRUE(settings["flag"].IsYes());
  EXPECT_TRUE(settings["twice"].StartsWithOne());
  // Two values were stored under this key, 1 and then 0. The plain reading takes the first, while
  // Only() does not settle for the first of several.
  EXPECT_FALSE(settings["twice"].Only().StartsWithOne());
  EXPECT_TRUE(settings["types"].ListHolds("sms"));
  // The letters ate occur inside date|time, so this would hold if items were compared as
  // substrings.
  EXPECT_FALSE(settings["types"].ListHolds("ate"));
  EXPECT_OK(settings.status());

  FeSettings of_voice(dictionaries.view(), "adaptcfg", DctSource::kVoice);
  EXPECT_EQ(of_voice["fn"].TextOr("none"), "none");
  // A failed lookup still returns the default; the error shows in the status alone.
  EXPECT_EQ(of_voice.status(), 0x89802007);
}

}  // namespace
}  // namespace kx::test
