// The Thai word parser: its transcoder, its syllable rules and tones, and the whole parser inside
// the real word parser.
#include <gmock/gmock.h>

#include <random>

#include "fe/wordparsers/thai/syllable_parser.h"
#include "fe/wordparsers/thai/thai_parser.h"
#include "fe/wordparsers/thai/win874.h"
#include "tests/support/asian/asian_stage.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// Thai letters U+0E01 to U+0E5B are the bytes 0xA1 to 0xFB of Windows-874.
std::string Win874(const std::string& utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size(); at += 3) {
    const u32 code =
        (u32(utf8[at] & 0x0f) << 12) | (u32(utf8[at + 1] & 0x3f) << 6) | u32(utf8[at + 2] & 0x3f);
    out += char(code - 0x0e01 + 0xa1);
  }
  return out;
}

std::string Hex(const std::string& text) {
  std::string out;
  for (const char byte : text) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", unsigned(u8(byte)));
    out += digits;
  }
  return out;
}

TEST(Win874, ThaiAndPunctuationMapAndOthersAreDropped) {
  std::array<char, 8> out{};
  u16 length = out.size();
  ASSERT_OK(tts_kx_xcode_Utf16leToWin874(u"\u0e01\u00e9\u4e2d\u2014\u0e5b\u20ac", out, length));
  EXPECT_EQ(std::string(out.data(), length), "\xa1\xe9\x97\xfb\x80");
  length = 2;
  EXPECT_EQ(tts_kx_xcode_Utf16leToWin874(u"\u0e01\u0e02\u0e03", out, length),
            ErrorCode(0x8d502009));
}

// Regularly spelled words and the readings that Thai spelling gives them: the consonant's class,
// the vowel's length, the final and the tone mark decide the tone (0 mid, 1 low, 2 falling,
// 3 high, 4 rising).
TEST(ThaiRules, RegularWordsGetTheirTranscriptionsAndTones) {
  const std::vector<std::pair<std::string, std::string>> words = {
      // Open syllables: mid, high and low class, without and with tone marks.
      {"กา", "kaa0"},
      {"ขา", "khaa4"},
      {"มา", "maa0"},
      {"ปลา", "plaa0"},
      {"ไป", "paj0"},
      {"ใจ", "caj0"},
      {"ไก่", "kaj1"},
      {"ไข่", "khaj1"},
      {"ให้", "haj2"},
      {"ทำ", "tham0"},
      {"จำ", "cam0"},
      {"ดี", "dii0"},
      {"ปี", "pii0"},
      {"มี", "mii0"},
      {"ที่", "thii2"},
      {"นี่", "nii2"},
      {"พี่", "phii2"},
      {"สี", "sii4"},
      {"ผี", "phii4"},
      {"หู", "huu4"},
      {"ปู", "puu0"},
      {"ดู", "duu0"},
      {"รู้", "ruu3"},
      {"ครู", "khruu0"},
      {"มือ", "mvv0"},
      {"ถือ", "thvv4"},
      {"ชื่อ", "chvv2"},
      {"พ่อ", "ph@@2"},
      {"ขอ", "kh@@4"},
      {"เขา", "khaw4"},
      {"เรา", "raw0"},
      {"เอา", "#aw0"},
      {"เรือ", "rvva0"},
      {"เสือ", "svva4"},
      {"ตัว", "tuua0"},
      {"หัว", "huua4"},
      {"โต", "too0"},
      {"เธอ", "thqq0"},
      {"เลย", "lqqj0"},
      {"ขวา", "khwaa4"},
      // Short vowels without a final are dead.
      {"เกาะ", "k@1"},
      {"เตะ", "te1"},
      {"แกะ", "kx1"},
      {"โต๊ะ", "to3"},
      {"จะ", "ca1"},
      {"นะ", "na3"},
      {"ค่ะ", "kha2"},
      {"คะ", "kha3"},
      // Closed syllables: live finals and stops.
      {"กิน", "kin0"},
      {"บิน", "bin0"},
      {"ผิด", "phit1"},
      {"คิด", "khit3"},
      {"ดื่ม", "dvvm1"},
      {"ยืน", "jvvn0"},
      {"ลูก", "luuk2"},
      {"ปลูก", "pluuk1"},
      {"สุข", "suk1"},
      {"ทุก", "thuk3"},
      {"มาก", "maak2"},
      {"ปาก", "paak1"},
      {"รัก", "rak3"},
      {"กับ", "kap1"},
      {"นั่ง", "nang2"},
      {"ตั้ง", "tang2"},
      {"ฟัง", "fang0"},
      {"คน", "khon0"},
      {"นก", "nok3"},
      {"ผม", "phom4"},
      {"ส้ม", "som2"},
      {"ต้น", "ton2"},
      {"รถ", "rot3"},
      {"บ้าน", "baan2"},
      {"งาน", "ngaan0"},
      {"สาม", "saam4"},
      {"ห้า", "haa2"},
      {"ขาว", "khaaw4"},
      {"ยาว", "jaaw0"},
      {"ร้อน", "r@@n3"},
      {"นอน", "n@@n0"},
      {"ต่อ", "t@@1"},
      {"ของ", "kh@@ng4"},
      {"ทอง", "th@@ng0"},
      {"เรียน", "riian0"},
      {"เขียน", "khiian4"},
      {"เสียง", "siiang4"},
      {"เมือง", "mvvang0"},
      {"เพื่อน", "phvvan2"},
      {"ชวน", "chuuan0"},
      {"สวย", "suuaj4"},
      {"ด้วย", "duuaj2"},
      {"อ้วน", "#uuan2"},
      {"แดง", "dxxng0"},
      {"แมว", "mxxw0"},
      {"แข็ง", "khxng4"},
      {"เล็ก", "lek3"},
      {"เป็น", "pen0"},
      {"เย็น", "jen0"},
      {"โรง", "roong0"},
      {"เดิน", "dqqn0"},
      {"เกิด", "kqqt1"},
      {"อ่าน", "#aan1"},
      {"ฉัน", "chan4"},
      {"ช้าง", "chaang3"},
      {"กลาง", "klaang0"},
      {"ความ", "khwaam0"},
      {"เพลง", "phleeng0"},
      {"ไกล", "klaj0"},
      {"ใกล้", "klaj2"},
      {"กว่า", "kwaa1"},
      {"เปล่า", "plaw1"},
      // A live syllable whose vowel the tone mark shortens.
      {"เล่น", "len2"},
      {"เก่ง", "keng1"},
      // Silent ห and อ give their class to the sonorant after them.
      {"หมา", "maa4"},
      {"หนา", "naa4"},
      {"หน้า", "naa2"},
      {"ไหน", "naj4"},
      {"ใหม่", "maj1"},
      {"หมอ", "m@@4"},
      {"หญิง", "jing4"},
      {"หลับ", "lap1"},
      {"อยาก", "jaak1"},
      {"อยู่", "juu1"},
      {"อย่า", "jaa1"},
      // An unwritten short a, whose consonant's class carries to the syllable after it.
      {"ขนม", "kha1nom4"},
      {"สบาย", "sa1baaj0"},
      {"ถนน", "tha1non4"},
      {"ชนะ", "cha3na3"},
      // ร that is silent, or that sounds s with ท.
      {"สร้าง", "saang2"},
      {"ทราบ", "saap2"},
      {"ทราย", "saaj0"},
      // A silent letter under the cancellation mark.
      {"ยนต์", "jon0"},
  };
  TestHeap heap;
  ThaiSyllableParser parser;
  mrblstring output(heap);
  for (const auto& [word, expected] : words) {
    u8 merge = 9;
    ASSERT_OK(parser.tts_kx_o2t_Transcribe(Win874(word), {}, {}, output, merge)) << word;
    EXPECT_EQ(output.view(), expected) << word;
    EXPECT_EQ(merge, 0) << word;
  }
}

class Rules : public testing::Test {
 protected:
  std::pair<std::string, int> Read(const std::string& text, ThaiWordRecord previous = {},
                                   ThaiWordRecord next = {}) {
    u8 merge = 9;
    EXPECT_OK(parser.tts_kx_o2t_Transcribe(text, previous, next, output, merge)) << text;
    return {std::string(output.view()), merge};
  }

  TestHeap heap;
  ThaiSyllableParser parser;
  mrblstring output{heap};
};

TEST_F(Rules, WhatTheRulesCanOnlySpellIsReadWithItsNeighbours) {
  const std::string ka = Win874("ก");
  const std::string ya = Win874("ยา");
  // Alone, a single letter is its name; a stretch that parses ignores its neighbours.
  EXPECT_EQ(Read(Win874("า")), std::make_pair(std::string("*sa1*ra1*#aa0"), 0));
  EXPECT_EQ(Read(Win874("มา"), {ka, "k@@0"}, {ya, "jaa0"}), std::make_pair(std::string("maa0"), 0));
  EXPECT_EQ(Read(Win874("า"), {ka, "k@@0"}), std::make_pair(std::string("kaa0"), 1));
  EXPECT_EQ(Read(Win874("เ"), {}, {Win874("รียน"), "x"}), std::make_pair(std::string("riian0"), 2));
  // A lone เ before a word that begins with เ spells แ.
  EXPECT_EQ(Read(Win874("เ"), {}, {Win874("เดง"), "x"}), std::make_pair(std::string("dxxng0"), 2));
  // A longer stretch is not lost to that join: it stays spelled.
  EXPECT_EQ(Read(Win874("เเ"), {}, {Win874("เดง"), "x"}),
            std::make_pair(std::string("*sa1*ra1*#ee0*sa1*ra1*#ee0"), 0));
  EXPECT_EQ(Read(Win874("า"), {Win874("ข"), "x"}, {Win874("ว"), "y"}),
            std::make_pair(std::string("khaa4"), 1));
  EXPECT_EQ(Read(Win874("ะ"), {Win874("ส"), "x"}, {Win874("บาย"), "y"}),
            std::make_pair(std::string("sa1"), 1));
  // A leading vowel that nothing completes goes with the next word's reading, if that fits.
  EXPECT_EQ(Read(Win874("ไ"), {}, {Win874("ๆ"), "maaj3"}),
            std::make_pair(std::string("*sa1*ra1*#aj0*maaj3*ma1*laaj0maaj3"), 2));
  const std::string long_reading(120, 'a');
  EXPECT_EQ(Read(Win874("ไ"), {}, {Win874("ๆ"), long_reading}),
            std::make_pair(std::string("*sa1*ra1*#aj0*maaj3*ma1*laaj0"), 0));
}

TEST_F(Rules, RefusesTextsOutsideItsLimits) {
  u8 merge = 0;
  for (const size_t size : {size_t(0), size_t(64)}) {
    EXPECT_EQ(parser.tts_kx_o2t_Transcribe(std::string(size, '\xa1'), {}, {}, output, merge),
              ErrorCode(0x8d502007));
  }
  // Letters that parse into no syllable are spelled, within the output's limit.
  ASSERT_OK(parser.tts_kx_o2t_Transcribe(std::string(15, '\xa3'), {}, {}, output, merge));
  EXPECT_EQ(output.view().substr(0, 14), "*kh@@4*kh@@4*k");
  EXPECT_EQ(parser.tts_kx_o2t_Transcribe(std::string(63, '\xa3'), {}, {}, output, merge),
            ErrorCode(0x8d502007));
}

TEST_F(Rules, AnyBytesAreReadOrRefused) {
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    std::string text(1 + random() % 63, '\0');
    for (char& byte : text) byte = char(0x80 + random() % 0x80);
    const std::string before(random() % 30, '\xa1'), after(random() % 30, '\xe0');
    u8 merge = 0;
    const ErrorCode code =
        parser.tts_kx_o2t_Transcribe(text, {before, "x"}, {after, "y"}, output, merge);
    ASSERT_TRUE(code.ok() || code == ErrorCode(0x8d502007)) << Hex(text);
    ASSERT_LE(output.size(), ThaiSyllableParser::kMaxOutput) << Hex(text);
  }
}

datakit::DictionaryWriter ThaiLanguage() {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win874").Setting("translitdef", "null");
  for (const auto& [word, reading] :
       std::vector<std::pair<std::string, std::string>>{{"ฉัน", "chan4"},
                                                        {"ชอบ", "ch@@p2"},
                                                        {"ข้าว", "khaaw2"},
                                                        {"มาก", "maak2"},
                                                        {"ภาษา", "phaa0saa4"},
                                                        {"ไทย", "thaj0"},
                                                        {"เด็ก", "dek1"},
                                                        {"ดง", "dong0"}})
    language["word"].Add(Win874(word), reading);
  language["char"].Add(Win874("ก"), "k@@0").Add(Win874("ข"), "kh@@4");
  return language;
}

TEST(DctPlusRules, SegmentsASentenceWithAnUnknownWord) {
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface,
                       ThaiLanguage()));
  // กิน is in no dictionary; the rules read it.
  const ParsedText parsed = stage.Parse("ฉันชอบกินข้าวมาก");
  EXPECT_THAT(parsed.words, ElementsAre("chan4", "ch@@p2", "kin0", "khaaw2", "maak2"));
  EXPECT_THAT(parsed.sources, ElementsAre("ฉัน", "ชอบ", "กิน", "ข้าว", "มาก"));
  EXPECT_THAT(parsed.Arguments(MARKER_SET_HEXA),
              ElementsAre(Hex("ฉัน"), Hex("ชอบ"), Hex("กิน"), Hex("ข้าว"), Hex("มาก")));
  // An unknown word at the end, and a vowel that the rules read with the word after it.
  const ParsedText last = stage.Parse("ฉันชอบกิน");
  EXPECT_THAT(last.words, ElementsAre("chan4", "ch@@p2", "kin0"));
  EXPECT_THAT(last.sources, ElementsAre("ฉัน", "ชอบ", "กิน"));
  const ParsedText joined = stage.Parse("ฉันเดงมาก");
  EXPECT_THAT(joined.words, ElementsAre("chan4", "deeng0", "maak2"));
  EXPECT_THAT(joined.sources, ElementsAre("ฉัน", "เดง", "มาก"));
  EXPECT_THAT(joined.Arguments(MARKER_SET_HEXA), ElementsAre(Hex("ฉัน"), Hex("เดง"), Hex("มาก")));
  // Repetition doubles the word.
  EXPECT_THAT(stage.Parse("เด็กๆ").words, ElementsAre("dek1dek1"));
}

TEST(DctPlusRules, ADomainOfItsOwnChoosesItsEntries) {
  datakit::DictionaryWriter language = ThaiLanguage();
  language.Setting("useppdomains", "1");
  language["word"].Add(Win874("บาท"), "baat1\t").Add(Win874("บาท"), "money\tcurrency");
  AsianStage stage;
  ASSERT_OK(
      stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface, language));
  const ParsedText parsed = stage.Parse(R"(ฉัน~\tn=currency\บาท~\tn=normal\บาท)");
  EXPECT_THAT(parsed.words, ElementsAre("chan4", "money", "baat1"));
}

TEST(DctPlusRules, DroppedCharactersKeepTheOriginalsInPlace) {
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface,
                       ThaiLanguage()));
  // The code page has no 中, which stays in the native region.
  const ParsedText parsed = stage.Parse("ภาษา中ไทย");
  EXPECT_THAT(parsed.words, ElementsAre("phaa0saa4", "thaj0"));
  EXPECT_THAT(parsed.sources, ElementsAre("ภาษา中", "ไทย"));
  EXPECT_THAT(parsed.Arguments(MARKER_SET_HEXA), ElementsAre(Hex("ภาษา"), Hex("ไทย")));
}

TEST(DctPlusRules, ALongUnknownRunIsReadInPieces) {
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface,
                       ThaiLanguage()));
  const Strings letters = {"ก", "ร", "ม", "น", "ส", "า", "ี", "เ", "ไ", "ั", "ต", "ง"};
  std::mt19937 random(3);
  std::string text = "ก";  // not a word, nor the start of one
  while (text.size() < 200 * 3) text += letters[random() % letters.size()];
  const ParsedText parsed = stage.Parse(text);
  ASSERT_EQ(parsed.words.size(), 1u);
  EXPECT_GT(parsed.words[0].size(), 200u);
  EXPECT_EQ(parsed.sources[0], text);
}

// Stretches within the rules' 63 bytes that the rules still refuse: กรร seventeen times parses into
// more candidates than they hold, and 57 ก read as ka1 and kok1 more than their 127 output bytes.
TEST(DctPlusRules, AStretchThatTheRulesRefuseIsReadInPieces) {
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface,
                       ThaiLanguage()));
  std::string karan;
  for (int count = 0; count < 17; ++count) karan += "กรร";
  std::string ka;
  for (int count = 0; count < 57; ++count) ka += "ก";
  TestHeap heap;
  ThaiSyllableParser rules;
  mrblstring output(heap);
  for (const std::string& text : {karan, ka}) {
    u8 merge = 0;
    EXPECT_EQ(rules.tts_kx_o2t_Transcribe(Win874(text), {}, {}, output, merge),
              ErrorCode(0x8d502007));
    const ParsedText parsed = stage.Parse(text);
    ASSERT_EQ(parsed.words.size(), 1u);
    EXPECT_EQ(parsed.sources[0], text);
    EXPECT_EQ(parsed.words[0].find('*'), std::string::npos) << "spelled: " << parsed.words[0];
  }
  // Each ka1 reads one ก and each kok1 two: together the 57 of the text.
  std::string reading = stage.Parse(ka).words[0];
  size_t letters = 0;
  while (!reading.empty()) {
    const bool kok = reading.starts_with("kok1");
    ASSERT_TRUE(kok || reading.starts_with("ka1")) << reading;
    letters += kok ? 2 : 1;
    reading.erase(0, kok ? 4 : 3);
  }
  EXPECT_EQ(letters, 57u);
}

TEST(DctPlusRules, RandomThaiTextIsCutIntoWordsThatCoverIt) {
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface,
                       ThaiLanguage()));
  const Strings pieces = {"ฉัน", "ชอบ", "ข้าว", "มาก", "ดง", "ไทย", "เด็ก", "ๆ", "ก", "ิ",
                          "เ",  "่",    "า",   "ร",   "์",   "ะ",   "ไ",   "ม", "น"};
  std::mt19937 random(4);
  for (int round = 0; round < 200; ++round) {
    std::string text = "ฉัน";
    for (size_t count = random() % 40; count > 0; --count) text += pieces[random() % pieces.size()];
    const ParsedText parsed = stage.Parse(text);
    std::string joined;
    for (const std::string& source : parsed.sources) joined += source;
    ASSERT_EQ(joined, text);
  }
}

TEST(DctPlusRules, SurvivesRefusedMemory) {
  datakit::DictionaryWriter language = ThaiLanguage();
  language.Setting("useppdomains", "1");
  AsianStage stage;
  ASSERT_OK(
      stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface, language));
  stage.heap.FailEachAllocation([&] {
    KX_TRY(stage.Start());
    KX_TRY(stage.FeedText("ฉันชอบกินข้าวมาก\033\\tn=spell\\กข\033\\tn=bank\\เดงดง"));
    stage.EndInput();
    return stage.Run();
  });
}

// Entries of any shape, with separators, numbers and marks, never break the parser.
TEST(DctPlusRules, HostileEntriesAreHarmless) {
  const Strings keys = {"ก", "กิน", "ข้าว", "ข", " "};
  const Strings bits = {"\t", ",", "#", "#200", "normal", "a", "\x10", "\xe6"};
  std::mt19937 random(9);
  for (int round = 0; round < 20; ++round) {
    datakit::DictionaryWriter language = ThaiLanguage();
    for (const char* dictionary : {"word", "char"}) {
      for (const std::string& key : keys) {
        std::string entry;
        for (size_t count = random() % 12; count > 0; --count)
          entry += bits[random() % bits.size()];
        language[dictionary].Add(key == " " ? key : Win874(key), entry);
      }
    }
    AsianStage stage;
    ASSERT_OK(
        stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface, language));
    stage.Parse("ฉันกินข้าวๆกข\033\\tn=spell\\กข ค");
  }
}

TEST(DctPlusRules, SpellsAndMapsLatinCharacters) {
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface,
                       ThaiLanguage()));
  EXPECT_THAT(stage.Parse(R"(~\tn=spell\กข)").text, ::testing::StartsWith("k@@0 kh@@4 "));
}

TEST(DctPlusRules, OnlyItsOwnCodePageIsAccepted) {
  datakit::DictionaryWriter language = ThaiLanguage();
  language.Setting("transcoder", "win936");
  AsianStage stage;
  EXPECT_FALSE(
      stage.Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface, language)
          .ok());
  EXPECT_TRUE(stage.log.HasEvent(1802));
}

}  // namespace
}  // namespace kx::test
