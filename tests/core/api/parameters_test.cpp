// The numbered parameters, the voice selection and the init modes.
#include "tests/core/api/api_fixture.h"

namespace kx::test {
namespace {

using Parameters = ApiFixture;

TEST_F(Parameters, EachIdSetsItsNamedParameterAndReadsBack) {
  ASSERT_OK(speaker.Select("Ann"));
  KX_PARAM unset{KX_PARAM_PROMPTLEXSIZE};
  EXPECT_EQ(kx_ttsGetParamList(instance(), &unset, 1), 0x80000014);
  const struct {
    u32 id;
    u16 number;
    const char* name;
    const char* value;
  } cases[] = {{2, 55, "volume", "55"},
               {2, 56, "audioinsertervolume", "56"},
               {3, 150, "rate", "150"},
               {3, 151, "audioinserterrate", "151"},
               {4, 70, "pitch", "70"},
               {5, 9, "waitfactor", "9"},
               {6, 3, "readmode", "3"},
               {11, 1, "inputmimetype", "text/plain;charset=utf-16"},
               {11, 2, "inputmimetype", "text/plain;charset=utf-8"},
               {12, 0, "markermode", "0"},
               {12, 1, "markermode", "1199"},
               {16, 1024, "promptlexsize", "1024"},
               {17, 7, "promptlexmsgs", "7"},
               {18, 25, "maxinputlength", "25"},
               {18, 2500, "maxinputlength", "2500"},
               {20, 1, "lidscope", "user-defined"},
               {20, 2, "lidscope", "message"},
               {21, 1, "lidvoiceswitch", "yes"},
               {24, 1, "lidmode", "forced-choice"}};
  for (const auto& [id, number, name, value] : cases) {
    ASSERT_OK(speaker.Set({Param(id, number)}));
    EXPECT_EQ(params().TextOr(name), value);
    EXPECT_EQ(Get(id).value.number, number) << name;
  }
  ASSERT_OK(speaker.Set({Param(12, 10007), Param(22, "frf"), Param(23, "sms"), Param(25, "enu")}));
  EXPECT_EQ(params().UIntOr("markermode", 0), 0xffffffff);
  EXPECT_EQ(Get(12).value.number, 1);
  EXPECT_STREQ(Get(22).value.text, "frf");
  EXPECT_EQ(params().TextOr("extraesctn"), "sms");
  EXPECT_EQ(params().TextOr("lidlanguages"), "enu");

  ASSERT_OK(params().ParamSetStr("lidmode", "other"));
  ASSERT_OK(params().ParamSetStr("inputmimetype", "text/plain"));
  for (const u32 id : {0, 10, 11, 24, 25, 26}) {
    KX_PARAM param{id};
    EXPECT_EQ(kx_ttsGetParamList(instance(), &param, 1), 0x80000007) << id;
  }
  EXPECT_EQ(speaker.log.FindEvent(18023)->Value("typeOfChar"), "text/plain");
}

TEST_F(Parameters, ARefusedEntryEndsTheListAndKeepsTheSelection) {
  ASSERT_OK(speaker.Select("Ann"));
  const struct {
    KX_PARAM entry;
    u32 result;
    u32 event;
  } cases[] = {{Param(10, 1), 0x80000007, 18018},
               {Param(26, 1), 0x80000007, 18018},
               {Param(1, 44), 0x80000007, 18013},
               {Param(12, 2), 0x80000007, 18014},
               {Param(13, 4), 0x8000000f, 18015},
               {Param(14, 3), 0x8000000f, 18016},
               {Param(11, 3), 0x8000000f, 18017},
               {Param(16, 1025), 0x8000000f, 0},
               {Param(20, 3), 0x8000000f, 0},
               {Param(21, 2), 0x8000000f, 0},
               {Param(18, 24), 0x8000000f, 18019},
               {Param(18, 2501), 0x8000000f, 18019},
               {Param(5, 10), 0x8000000f, 18019},
               {Param(15, 7), 0x80000014, 18019},
               {Param(7, std::string(64, 'l')), 0x80000009, 18019},
               {Param(8, std::string(32, 'v')), 0x80000009, 18019},
               {Param(9, std::string(16, 'd')), 0x80000009, 18019},
               {Param(19, std::string(32, 'm')), 0x80000009, 18019},
               {Param(22, std::string(128, 'e')), 0x80000009, 18019},
               {Param(8, "Nobody"), 0x8000000d, 18020},
               {Param(9, "mail"), 0x80000000, 18020}};
  u16 pitch = 100;
  for (const auto& [entry, result, event] : cases) {
    SCOPED_TRACE(entry.id);
    speaker.log.Clear();
    EXPECT_EQ(speaker.Set({Param(4, ++pitch), Param(8, "Bob"), Param(14, 2), entry}), result);
    EXPECT_TRUE(event != 0 ? speaker.log.HasEvent(event) : speaker.log.events.empty());
    EXPECT_EQ(Get(4).value.number, pitch);
    EXPECT_STREQ(Get(8).value.text, "Ann");
    EXPECT_EQ(Get(14).value.number, 1);
  }
  EXPECT_EQ(speaker.Set({Param(9, "mail")}), 0x80000000) << "it changes the selection by itself";
}

// Whether the voice is loaded already or only with the same list, a value outside the range that
// the header gives is refused, and one at its edge is taken.
TEST_F(Parameters, ProsodyOutOfRangeIsRefusedWithOrWithoutAVoice) {
  const struct {
    u32 id;
    u16 refused;
    u16 taken;
  } cases[] = {{KX_PARAM_VOLUME, 101, 100},   {KX_PARAM_VOLUME, 150, 0},
               {KX_PARAM_SPEECHRATE, 49, 50}, {KX_PARAM_SPEECHRATE, 1000, 400},
               {KX_PARAM_PITCH, 49, 50},      {KX_PARAM_PITCH, 300, 200},
               {KX_PARAM_WAITFACTOR, 10, 0}};
  for (const auto& [id, refused, taken] : cases) {
    SCOPED_TRACE(testing::Message() << id << " " << refused);
    Speaker fresh(platform);
    EXPECT_EQ(fresh.Set({Param(KX_PARAM_VOICE, "Ann"), Param(id, refused)}), 0x8000000f);
    EXPECT_TRUE(fresh.log.HasEvent(18019));
    ASSERT_OK(fresh.Set({Param(KX_PARAM_VOICE, "Ann"), Param(id, taken)}));
    EXPECT_EQ(fresh.Set({Param(KX_PARAM_VOICE, "Ann"), Param(id, refused)}), 0x8000000f);
    EXPECT_EQ(fresh.Set({Param(id, refused)}), 0x8000000f);
    KX_PARAM param{id};
    ASSERT_EQ(kx_ttsGetParamList(fresh.instance(), &param, 1), KX_OK);
    EXPECT_EQ(param.value.number, taken);
  }
}

// Each lock entry of a change of voice, and of a request, is refused in turn. The call may fail,
// but the instance takes the next change, speaks and closes as before.
TEST_F(Parameters, ARefusedLockLeavesTheInstanceFree) {
  ASSERT_OK(speaker.Select("Ann"));
  const std::function<void()> calls[] = {[&] { speaker.Select("Bob").Ignore(); },
                                         [&] { speaker.Speak("abc").result.Ignore(); }};
  for (const auto& call : calls) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      platform.fail_lock_entry = n;
      call();
      const bool refused = platform.fail_lock_entry == 0;
      platform.fail_lock_entry = 0;
      ASSERT_OK(speaker.Select("Ann"));
      ASSERT_EQ(speaker.Speak("abc").pcm, Tone(kAnn, "abc"));
      if (!refused) break;
    }
  }
}

TEST_F(Parameters, TheSelectionIsCompletedFromWhatIsInstalled) {
  EXPECT_EQ(speaker.Set({Param(5, 1)}), 0x80000011) << "the first list names no voice";
  const struct {
    std::vector<KX_PARAM> list;
    const char* selection;
    int level;
  } steps[] = {{{Param(7, "frf"), Param(11, 2)}, "French 1036 Cleo other 22 text", kCleo},
               // The model of the earlier voice does not stand in the way.
               {{Param(15, 1033), Param(8, "bob")}, "English 1033 Bob tone 22 text", kBob},
               {{Param(1, 8)}, "English 1033 Bob full 8 text", kSmallBob},
               {{Param(8, "Ann")}, "English 1033 Ann tone 22 text", kAnn}};
  for (const auto& [list, selection, level] : steps) {
    ASSERT_OK(speaker.Set(list));
    EXPECT_EQ((testing::Message() << Get(7).value.text << ' ' << Get(15).value.number << ' '
                                  << Get(8).value.text << ' ' << Get(19).value.text << ' '
                                  << Get(1).value.number << ' ' << Get(9).value.text)
                  .GetString(),
              selection);
    EXPECT_EQ(speaker.Speak("a").pcm, Tone(level, "a"));
  }
  EXPECT_EQ(speaker.Set({Param(8, "Bob"), Param(1, 8), Param(19, "tone")}), 0x8000000d);
}

// Before any voice is loaded, too: the installed voice that fits best stands in for an empty text.
TEST_F(Parameters, AnEmptyLanguageOrVoiceMeansAny) {
  for (const u32 id : {KX_PARAM_LANGUAGE, KX_PARAM_VOICE}) {
    Speaker fresh(platform);
    ASSERT_OK(fresh.Set({Param(id, "")})) << id;
    ASSERT_OK(fresh.Set({Param(KX_PARAM_TYPE_OF_CHAR, KX_CHAR_UTF8)}));
    EXPECT_EQ(fresh.Speak("a").pcm, Tone(kAnn, "a")) << id;
  }
  ASSERT_OK(speaker.Set({Param(KX_PARAM_VOICE, "Cleo")}));
  ASSERT_OK(speaker.Set({Param(KX_PARAM_VOICE, "")}));
  EXPECT_STREQ(Get(KX_PARAM_VOICE).value.text, "Cleo") << "the voice that is loaded fits";
  ASSERT_OK(speaker.Set({Param(KX_PARAM_LANGUAGE, "English"), Param(KX_PARAM_VOICE, "")}));
  EXPECT_STREQ(Get(KX_PARAM_VOICE).value.text, "Ann");
}

TEST_F(Parameters, InitModeThreeLoadsTheVoiceOnlyForARequest) {
  ASSERT_OK(speaker.Set({Param(8, "Bob"), Param(11, 2), Param(13, 3)}));
  const auto is_loaded = [&] { return speaker.Load("text/x-tone", "0").ok(); };
  EXPECT_FALSE(is_loaded());
  for (const auto request : {&Speaker::Speak, &Speaker::SpeakCooperatively}) {
    EXPECT_EQ((speaker.*request)("a").pcm, Tone(kBob, "a"));
    EXPECT_FALSE(is_loaded());
  }
  EXPECT_EQ(speaker.Set({Param(2, 80)}), 0x80000011);
  EXPECT_EQ(speaker.Set({Param(13, 12), Param(2, 80)}), 0x80000011);
  ASSERT_OK(speaker.Set({Param(13, 12)}));
  EXPECT_TRUE(is_loaded());
  ASSERT_OK(speaker.Set({Param(13, 3)}));
  EXPECT_FALSE(is_loaded());
}

}  // namespace
}  // namespace kx::test
