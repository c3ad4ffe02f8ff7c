// The lists, the information on a language, and lip sync.
#include "datakit/dictionary_writer.h"
#include "datakit/phoneme_map_writer.h"
#include "tests/core/api/api_fixture.h"

namespace kx::test {
namespace {

using Queries = ApiFixture;

TEST_F(Queries, ListsCountFillAndOverflow) {
  ASSERT_OK(speaker.Open());
  const KX_HCLASS engine = speaker.engine();
  u16 count = 9;
  EXPECT_EQ(kx_ttsGetLanguageList(engine, nullptr, nullptr), 0x80000006);
  EXPECT_EQ(kx_ttsGetLanguageList(engine, nullptr, &count), KX_OK);
  EXPECT_EQ(count, 2);
  KX_LANGUAGE language;
  EXPECT_EQ(kx_ttsGetLanguageList(engine, &language, &(count = 1)), 0x80000009);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(language.name, "English");
  EXPECT_STREQ(language.code, "ENU");

  KX_VOICEINFO voices[3];
  EXPECT_EQ(kx_ttsGetVoiceList(engine, "Latin", 1033, voices, &(count = 3)), 0x80000014);
  platform.heap.FailEachAllocation(
      [&] { return ErrorCode(kx_ttsGetVoiceList(engine, nullptr, 1036, voices, &(count = 3))); });
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(voices[0].voice, "Cleo");
  EXPECT_STREQ(voices[0].language, "French");
  EXPECT_STREQ(voices[0].version, "2.0");

  KX_SPEECHDBINFO databases[3];
  EXPECT_EQ(kx_ttsGetSpeechDBList(engine, "english", 0, nullptr, databases, &count), 0x80000006);
  EXPECT_EQ(kx_ttsGetSpeechDBList(engine, "english", 0, "Bob", databases, &(count = 3)), KX_OK);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(databases[1].voice, "Bob");
  EXPECT_EQ(databases[1].frequency, 8);
  EXPECT_EQ(databases[1].language_id, 1033);
}

TEST_F(Queries, LanguageInformationIsCopiedOrEmptied) {
  datakit::DictionaryWriter dictionary;
  dictionary["xtscfg"].Add("xts_enu", "1.2");
  platform.AddFile("sysdct", dictionary.Finish());
  platform.AddFile(
      "clm", datakit::WriteCrossLanguageFile({}, {"file_version 3\n", "source_version 4\r\n",
                                                  "enu 5\n", "frf" + std::string(1100, 'x')}));
  ASSERT_OK(speaker.Open());

  char text[KX_TEXT_SIZE];
  EXPECT_EQ(kx_ttsGetXtsInfo(speaker.engine(), "English", 0, text), KX_OK);
  EXPECT_STREQ(text, "1.2");
  EXPECT_EQ(kx_ttsGetXtsInfo(speaker.engine(), "French", 0, text), 0x80000014);
  EXPECT_STREQ(text, "");

  KX_CLMINFO info;
  EXPECT_EQ(kx_ttsGetClmInfo(speaker.engine(), nullptr, 1033, &info), KX_OK);
  EXPECT_STREQ(info.file_version, "file_version 3");
  EXPECT_STREQ(info.source_version, "source_version 4");
  EXPECT_STREQ(info.language_entry, "enu 5");
  EXPECT_EQ(kx_ttsGetClmInfo(speaker.engine(), nullptr, 1036, &info), 0x80000009);
  EXPECT_STREQ(info.file_version, "");

  KX_ADDITIONAL_PRODUCT_INFO product;
  EXPECT_EQ(kx_ttsGetAdditionalProductInfo(&product), KX_OK);
  EXPECT_EQ(std::pair(product.build_year, product.build_number), (std::pair<u16, u16>(2015, 2049)));
}

TEST_F(Queries, LipSyncGoesThroughThePhonemeMap) {
  KX_LIPSYNC lip_sync;
  ASSERT_OK(speaker.Open());
  EXPECT_EQ(kx_ttsGetLipSyncInfo(instance(), 't', &lip_sync), 0x80000014) << "no voice yet";
  ASSERT_OK(speaker.Select("Ann"));
  ASSERT_EQ(kx_ttsGetLipSyncInfo(instance(), 't', &lip_sync), KX_OK);
  EXPECT_STREQ(lip_sync.phoneme, "t&S");
  EXPECT_THAT(lip_sync.mouth, ElementsAre(32, 32, 32, 32, 112, 128, 192, 0));
  for (const u16 unknown : {0, +'b', 0x100 + 't'}) {
    EXPECT_EQ(kx_ttsGetLipSyncInfo(instance(), unknown, &lip_sync), 0x8000010f);
  }
  EXPECT_EQ(kx_ttsGetLipSyncInfo(instance(), 'x', &lip_sync), 0x8000000f);
  EXPECT_THAT(speaker.log.EventIds(), testing::IsSupersetOf({18030, 18031}));
}

TEST_F(Queries, AMultilingualVoiceWithOneMapLosesTheLanguageLetter) {
  platform.AddFile("phonmap/enu", datakit::WritePhonemeMaps({{"enu", {{"m", "Em"}, {"#", "#"}}}}));
  ASSERT_OK(speaker.Select("Ann"));
  ASSERT_OK(params().ParamSetStr("voiceml", "yes"));
  for (const char* phoneme : {"m", "#"}) {
    KX_LIPSYNC lip_sync;
    ASSERT_EQ(kx_ttsGetLipSyncInfo(instance(), phoneme[0], &lip_sync), KX_OK);
    EXPECT_STREQ(lip_sync.phoneme, phoneme);
  }
}

}  // namespace
}  // namespace kx::test
