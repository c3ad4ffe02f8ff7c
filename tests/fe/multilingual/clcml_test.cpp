#include <gmock/gmock.h>

#include "common/runtime/component.h"
#include "datakit/objects/block_stream.h"
#include "fe/multilingual/clcml/chunk_editor.h"
#include "fe/multilingual/clcml/fe_clcml.h"
#include "tests/fe/multilingual/two_languages.h"
#include "tests/support/api/speaker.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/results.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

// The chunk "one two three. Next" with its first sentence written back, and the markers in the
// text:
// "|" for a word, the texts of the others in brackets.
std::string WrittenBack(std::string_view text, std::vector<u32> word_positions,
                        std::string_view phonemes,
                        std::vector<clcml::LanguageChange> changes = {}) {
  TestInstall install;
  const TestDictionaries dictionaries(install, {});
  const Heap heap = install.rsrc().heap;
  constexpr u32 kBase = 100;
  std::vector<MarkerT> markers{{.type = MARKER_SYNC, .cur_pos = kBase, .cur_len = 19}};
  for (const u32 at : {0, 4, 8, 15})
    markers.push_back({.type = MARKER_WORD, .cur_pos = kBase + at});

  clcml::Transcription transcription(heap);
  transcription.text = text;
  EXPECT_OK(transcription.phonemes.Assign(phonemes));
  EXPECT_OK(transcription.word_positions.Assign(word_positions));
  EXPECT_OK(transcription.changes.Assign(changes));
  clcml::ChunkEditor chunk(heap, Log(nullptr, clcml::kModule), dictionaries.view());
  EXPECT_OK(chunk.Assign("one two three. Next", markers));
  clcml::Stretch stretch{.start = 0, .end = 15, .first_marker = 1, .end_marker = 4};
  if (chunk.WriteBack(stretch, transcription, "sms").Is(Reason::kBadArgument)) return "refused";
  EXPECT_EQ(chunk.markers()[0].cur_len, chunk.text().size());

  std::string shown(chunk.text());
  for (size_t i = chunk.markers().size(); i-- > 1;) {
    const MarkerT& marker = chunk.markers()[i];
    shown.insert(marker.cur_pos - kBase,
                 marker.type == MARKER_WORD ? "|" : "[" + std::string(marker.text()) + "]");
  }
  std::replace(shown.begin(), shown.end(), '\x14', '$');
  return shown;
}

TEST(CrossLanguage, AStretchGetsAsManyWordsAsItHasPhoneticWords) {
  EXPECT_EQ(WrittenBack("a b c.", {0, 2, 4}, "A_B_C#"), "[A_B_C#$]|a |b |c. [sms]|Next");
  EXPECT_EQ(WrittenBack("a b c.", {0, 2, 4}, "A_B"), "[A_B$]|a |b-|c. [sms]|Next");
  EXPECT_EQ(WrittenBack("a.", {0}, "A_B#C"), "[A_B#C$]|a § §. ||[sms]|Next");
  EXPECT_EQ(WrittenBack("a much longer word list", {0, 14, 19}, "A_B_C_D_E"),
            "[A_B_C_D_E$]|a much longer |word |list [sms]|Next");
  EXPECT_EQ(WrittenBack(std::string(0xffff, 'a'), {0}, "A"), "refused");
}

// The stage alone, with nothing to transcribe.
struct IdleStage {
  IdleStage() { EXPECT_OK(harness.AddStage(tts_kx_fe_clcml_GetInterface)); }
  ~IdleStage() { harness.CloseStages(); }

  StageHarness harness;
  TestDictionaries dictionaries{harness, {}};
  TestRules rules{harness};
};

TEST(CrossLanguage, TextWithOrWithoutMarkersPassesUnchanged) {
  IdleStage stage;
  for (const std::vector<MarkerT>& markers : {
           std::vector<MarkerT>{},
           {{.type = MARKER_SYNC, .cur_len = 12}, {.type = MARKER_SET_LANG, .arg = "frf"}},
       }) {
    ASSERT_OK(stage.harness.RunText("Hello there.", markers));
    EXPECT_EQ(stage.harness.TakeText(), "Hello there.");
    EXPECT_EQ(stage.harness.TakeMarkers(), markers);
  }
}

TEST(CrossLanguage, WordsAreJoinedOnlyInsideTheirStretch) {
  TestInstall install;
  const TestDictionaries dictionaries(install, {});
  clcml::Transcription transcription(install.heap);
  transcription.text = "a_b c";  // three words, which become one
  ASSERT_OK(transcription.phonemes.Assign("A"));
  ASSERT_OK(transcription.word_positions.Assign(std::vector<u32>{0}));
  clcml::ChunkEditor chunk(install.heap, Log(nullptr, clcml::kModule), dictionaries.view());
  ASSERT_OK(chunk.Assign("Say x y z. Next", {{{.type = MARKER_SYNC, .cur_len = 15},
                                              {.type = MARKER_WORD, .cur_pos = 4}}}));
  clcml::Stretch stretch{.start = 4, .end = 11, .first_marker = 1, .end_marker = 2};
  ASSERT_OK(chunk.WriteBack(stretch, transcription, "sms"));
  EXPECT_EQ(chunk.text(), "Say a_b-c Next");
}

TEST(CrossLanguage, WritingBackSurvivesEachRefusedAllocation) {
  TestInstall install;
  const TestDictionaries dictionaries(install, {});
  const std::vector<MarkerT> markers{{.type = MARKER_SYNC, .cur_pos = 0, .cur_len = 19},
                                     {.type = MARKER_WORD, .cur_pos = 4}};
  install.heap.FailEachAllocation([&] {
    clcml::Transcription transcription(install.heap);
    transcription.text = "aa bb";
    KX_TRY(transcription.phonemes.Assign("A_B#C_D"));
    KX_TRY(transcription.word_positions.Assign(std::vector<u32>{0, 3}));
    KX_TRY(transcription.changes.Add({LanguageCode::Of("ged"), 1}));
    clcml::ChunkEditor chunk(install.heap, Log(nullptr, clcml::kModule), dictionaries.view());
    KX_TRY(chunk.Assign("one two three. Next", markers));
    clcml::Stretch stretch{.start = 0, .end = 15, .first_marker = 1, .end_marker = 2};
    KX_TRY(chunk.WriteBack(stretch, transcription, "zolmar"));
    EXPECT_EQ(chunk.text(), "aa bb § § Next");
    return kOk;
  });
}

TEST(CrossLanguage, ThePhonemesAreCutWhereTheLanguageChanges) {
  EXPECT_EQ(WrittenBack("aa bb cc", {0, 3, 6}, "A_B#C",
                        {{LanguageCode::Of("GED"), 0}, {LanguageCode::Of("frf"), 2}}),
            "[ged][A_B$]|aa |bb[normal] [frf][C$]|cc [sms]|Next");
}

// The "French" voice, whose own front end cannot read numbers, with a nested one for English.
class NestedFrontEnd : public testing::Test {
 protected:
  NestedFrontEnd() {
    datakit::HeaderWriter header("nested");
    for (const char* stage :
         {"pp/text_parser", "pp/sent_parser", "pp/word_parser", "fe/fe_unixlit", "fe/fe_initlingdb",
          "fe/tokentn", "fe/fe_abbrtn", "fe/fe_puncsptn", "fe/fe_oneword"}) {
      header.Component(stage);
    }
    header.Object("FE_DCTLKP", "fe/fe_dctlkp").Object("FE_DEPES", "fe/fe_depes");
    header.Parameter("langcode", "ENU").Parameter("fecfg", "sample").Parameter("voice", "none");
    const std::string text = header.Parameter("fedatapackaging", "").Text();
    install_.AddFile("english", datakit::WriteArchive({{"pipeline", {text.begin(), text.end()}}}));
  }

  TwoLanguages install_{{"fe/fe_clcml"},
                        {{"mlset", "Enu,Frf"}, {"extclccfg", "enu+*=english,ged+*=english"}}};
  Speaker speaker_{install_};
};

TEST_F(NestedFrontEnd, AForeignStretchComesBackAsPhonemesWithItsWordPositions) {
  ASSERT_OK(speaker_.Select("Finch"));
  ASSERT_OK(speaker_.Set({Param(KX_PARAM_EXTRAESCLANG, "enu")}));
  const auto phonemes = [](const Speech& speech) {
    std::vector<u32> ids;
    for (const SpokenMarker& marker : speech.MarkersOf(KX_MRK_PHONEME)) ids.push_back(marker.value);
    return ids;
  };
  const std::string text = "We saw \x1b\\lang=enu\\42 boats \x1b\\lang=normal\\there.";
  for (int run = 0; run < 2; ++run) {
    const Speech speech = speaker_.Speak(text);
    ASSERT_OK(speech.result);
    std::vector<std::string> words;
    for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD))
      words.push_back(text.substr(word.source_position, word.source_length));
    EXPECT_THAT(words, ElementsAre("We", "saw", "42", "boats", "there."));
    EXPECT_EQ(phonemes(speech), phonemes(speaker_.Speak("We saw forty two boats there.")));
    EXPECT_NE(phonemes(speech), phonemes(speaker_.Speak("We saw 42 boats there.")));
  }
}

TEST_F(NestedFrontEnd, AConfigurationIsOpenWhileAnActiveEntryNamesIt) {
  ASSERT_OK(speaker_.Select("Finch"));
  std::vector<size_t> blocks;
  for (const char* languages : {"enu", "ged", "enu", "ged"}) {
    ASSERT_OK(speaker_.Set({Param(KX_PARAM_EXTRAESCLANG, languages)}));
    blocks.push_back(install_.heap.live_blocks());
  }
  EXPECT_GT(blocks[0], blocks[1]);
  EXPECT_EQ(blocks[2], blocks[0]);
  EXPECT_EQ(blocks[3], blocks[1]);
}

TEST(CrossLanguage, AnEntryWithAPartOver254CharactersIsRefused) {
  TwoLanguages install({"fe/fe_clcml"},
                       {{"mlset", "Enu,Frf"}, {"extclccfg", "enu+*=" + std::string(255, 'x')}});
  Speaker speaker(install);
  ASSERT_OK(speaker.Select("Finch"));
  // The application sees the reason only.
  EXPECT_EQ(speaker.Set({Param(KX_PARAM_EXTRAESCLANG, "enu")}), 0x80000007);
}

// A stage that owns the resources of the type "a/b" and notes where each is to be read from.
class ResourceOwner : public Component {
 public:
  static constexpr ModuleInfo kModule{"TEST_OWNER", "5.0", 250};
  static constexpr u32 kTag = 61999;
  static inline std::vector<std::string> uris;

  explicit ResourceOwner(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ResourceTypes(ContentTypes& types) {
    static constexpr std::string_view kTypes[] = {"a/b"};
    types = kTypes;
    return kOk;
  }
  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle&) {
    uris.emplace_back(request.uri);
    return kOk;
  }
};

constexpr ComponentInterface IResourceOwner = MakeStageInterface<ResourceOwner>();

ErrorCode GetResourceOwner(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<ResourceOwner>(IResourceOwner, version, table);
}

TEST(CrossLanguage, ABrokerResourceOfANestedFrontEndLiesInTheArchiveOfItsLanguage) {
  for (const auto& [configuration, type, uri] : {
           std::tuple{"std", "a/b;loader=broker", "p/clc/eng/std:x"},
           {"zolmarml", "a/b;q=1;loader=broker", "q/clc/eng/zolmarml:x"},
           {"std", "a/b", "x"},
       }) {
    StageHarness install;
    install.AddComponent("test/owner", GetResourceOwner);
    datakit::HeaderWriter header("inner");
    header.Component("test/owner").Resource("x", type);
    header.Parameter("langcode", "eng").Parameter("fecfg", configuration);
    const std::string text =
        header.Parameter("fedataprefix", "p/").Parameter("feextcfgdataprefix", "q/").Text();
    install.AddData("cfg", datakit::WriteArchive({{"pipeline", {text.begin(), text.end()}}}));

    ResourceOwner::uris.clear();
    clcml::ClcmlContext context(install.rsrc());
    ASSERT_OK(context.ObjOpen("cfg"));
    EXPECT_THAT(ResourceOwner::uris, ElementsAre(uri));
    EXPECT_OK(context.ObjClose());

    install.heap.FailEachAllocation([&] {
      clcml::ClcmlContext context(install.rsrc());
      return context.ObjOpen("cfg");
    });
  }
}

}  // namespace
}  // namespace kx::test
