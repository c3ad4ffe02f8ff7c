/*
 * Exercises two lookups that share one installation: the conversion of phonemes between the
 * internal and the external alphabet, and the rewriting of transcriptions by rules chosen by
 * language. The fixture registers both components and the English map before a test opens an
 * object; a map object picks up another voice through ObjReopen. Expected failures are compared as
 * whole error codes, so a different code counts as a different result.
 */
#include "datakit/phoneme_map_writer.h"
#include "fe/pronunciation/clm.h"
#include "fe/pronunciation/phonmap.h"
#include "tests/support/test_install.h"

namespace kx::test {
namespace {

// The code \x85 stands in two pairs. On the way out the first pair wins and gives a&U, while on
// the way back both a&U and a&u lead to \x85, so the order of these two rows matters.
const datakit::PhonemeMap kEnglish{"enu",
                                   {{"t", "t"},
                                    {"S", "S"},
                                    {"C", "t&S"},
                                    {"\x85", "a&U"},
                                    {"\x85", "a&u"},
                                    {"-", "."},
                                    {"'", "'"},
                                    {"'2", "'2"}}};

struct PhonemeMaps : testing::Test {
  PhonemeMaps() {
    EXPECT_OK(install.params().ParamSetStr("langcode", "ENU"));
    install.AddComponent("phonmap", tts_kx_phonmap_GetInterface);
    install.AddComponent("fe_clm", tts_kx_CLM_GetInterface);
    install.AddData("phonmap/enu", datakit::WritePhonemeMaps({kEnglish}));
  }
  ErrorCode Open(OwnedObject<IPhonmap>& object) {
    return install.broker().OpenComponent("phonmap", install.rsrc(), object, 2);
  }

  TestInstall install;
  // Declared after the installation and therefore destroyed before it, while the broker that
  // opened the object still exists.
  OwnedObject<IPhonmap> map;
};

TEST_F(PhonemeMaps, PhonemesGoToTheExternalAlphabetAndBack) {
  ASSERT_OK(Open(map));
  std::string_view symbols;
  mrblstring phonemes(install.heap);
  // The stress mark '2 has to be taken as a whole, since 2 alone has no pair.
  ASSERT_OK(map.Call(&IPhonmap::QzTtsToQzPSym, 0, "'2tS-'C\x85", symbols, ""));
  EXPECT_EQ(symbols, "'2tS.'t&Sa&U");
  ASSERT_OK(map.Call(&IPhonmap::QzPSymToQzTts, symbols, phonemes, "ENU"));
  EXPECT_EQ(phonemes.view(), "'2tS-'C\x85");
  ASSERT_OK(map.Call(&IPhonmap::QzPSymToQzTts, " t a&u", phonemes, ""));
  EXPECT_EQ(phonemes.view(), "t\x85");

  EXPECT_EQ(map.Call(&IPhonmap::QzTtsToQzPSym, 0, "", symbols, ""), 0x8a702007);
  EXPECT_EQ(map.Call(&IPhonmap::QzTtsToQzPSym, 0, "tx", symbols, ""), 0x8a702014);
  EXPECT_EQ(map.Call(&IPhonmap::QzTtsToQzPSym, 0, "t", symbols, "dun"), 0x8a702014);
  // The & joins its neighbours into one symbol, so this is the unknown symbol t&t and not two
  // known t.
  EXPECT_EQ(map.Call(&IPhonmap::QzPSymToQzTts, "t&t", phonemes, ""), 0x8a702014);
  EXPECT_EQ(map.Call(&IPhonmap::QzPSymToQzTts, "t(", phonemes, ""), 0x8a702105);
}

TEST_F(PhonemeMaps, AVoicesOwnMapsGoFirstAndListTheirLanguages) {
  ASSERT_OK(Open(map));
  install.AddData("phonmap/enu/ann", datakit::WritePhonemeMaps({kEnglish, {"dun", {{"t", "x"}}}}));
  install.AddData("phonmap/enu/bad", datakit::WritePhonemeMaps({{"english", kEnglish.pairs}}));
  ASSERT_OK(install.params().ParamSetStr("voice", "bad"));
  EXPECT_EQ(map.Call(&IPhonmap::ObjReopen), 0x8a702004);
  ASSERT_OK(install.params().ParamSetStr("voice", "Ann"));
  install.heap.FailEachAllocation([&] { return map.Call(&IPhonmap::ObjReopen); });

  u16 count = 0;
  u16 size = 0;
  char list[8];
  // Without a list the call reports the room needed: 2 languages and 8 bytes, which are the 7
  // characters of "enu,dun" and the closing zero.
  ASSERT_OK(map.Call(&IPhonmap::GetLanguagesInVoiceMaps, count, size, nullptr));
  EXPECT_EQ(std::pair(count, size), (std::pair<u16, u16>(2, 8)));
  ASSERT_OK(map.Call(&IPhonmap::GetLanguagesInVoiceMaps, count, size, list));
  EXPECT_STREQ(list, "enu,dun");
  EXPECT_EQ(size, 7);
  // The size came back as 7, the length without the zero, so passing it in again offers one byte
  // too few.
  EXPECT_EQ(map.Call(&IPhonmap::GetLanguagesInVoiceMaps, count, size, list), 0x8a702009);
  std::string_view symbols;
  ASSERT_OK(map.Call(&IPhonmap::QzTtsToQzPSym, 0, "t", symbols, "dun"));
  EXPECT_EQ(symbols, "x");
}

TEST_F(PhonemeMaps, CrossLanguageRulesTakeTheLongestRunOfWholeSymbols) {
  const datakit::Bytes rules = datakit::WriteCrossLanguageRules(
      {{"GED", {{"x", "k"}, {"t", "d"}, {"ts", "s"}, {"tsxa", "z"}, {"?", ""}, {"y:", "ju"}}},
       {"FRF", {{"x", "h"}}}});
  OwnedObject<ICLM> clm;
  ASSERT_OK(install.broker().OpenComponent("fe_clm", install.rsrc(), clm));
  ASSERT_OK(clm.Call(&ICLM::LoadSettings, rules));

  // In "tsx" the run ts beats t, and tsxa does not fit, which leaves s and k. In "ts:" the run ts
  // would cut the symbol s: in two, so just t changes.
  const std::tuple<const char*, const char*, u32, const char*> cases[] = {
      {"GED", "'?axt", 0, "'akd"},      {"GED", "tsx", 0, "sk"},
      {"GED", "t&Sts:", 0, "t&Sds:"},   {"FRF", "x(t", 0, "h(t"},
      {"ENU", "xt", 0, "xt"},           {"SPE", "x", 0x8bf02014, ""},
      {"GED", "y:y:y:x", 0, "jujujuk"}, {"GED", "y:y:y:y:", 0x8bf02009, "jujuju"}};
  // Eight bytes hold "jujujuk" and its zero exactly. A fourth "ju" does not fit, and the output
  // then ends behind the last whole replacement.
  char out[8];
  for (const auto& [language, symbols, code, expected] : cases) {
    EXPECT_EQ(clm.Call(&ICLM::ConvertTranscription, language, symbols, std::span(out)), code)
        << symbols;
    EXPECT_STREQ(out, expected);
  }
  // Rules that lack their last byte are refused, and the rules loaded before are gone too: FRF,
  // which worked above, now fails.
  EXPECT_EQ(clm.Call(&ICLM::LoadSettings, ByteSpan(rules).first(rules.size() - 1)), 0x8bf02004);
  EXPECT_EQ(clm.Call(&ICLM::ConvertTranscription, "FRF", "x", std::span(out)), 0x8bf02014);
}

}  // namespace
}  // namespace kx::test
