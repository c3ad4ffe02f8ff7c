// The word parsers: the Japanese and Thai parsers on dictionary entries of the fuzzer's making, the
// Thai parser on any text and with a user dictionary from the input, and the Thai syllable rules.
#include "datakit/japanese/japanese_words.h"
#include "datakit/user_dictionary/user_dictionary_writer.h"
#include "fe/wordparsers/thai/syllable_parser.h"
#include "fe/wordparsers/thai/thai_parser.h"
#include "fe/wordparsers/thai/win874.h"
#include "fuzz/dictionary_entries.h"
#include "fuzz/target.h"
#include "interfaces/fe_udwl.h"
#include "tests/support/asian/asian_stage.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx {
ErrorCode tts_kx_wparserJparser_GetInterface(u32 version, const ObjectInterface*& table);
}

namespace kx::fuzz {
namespace {

using datakit::ToBytes;

// An even dictionary byte is "word", an odd one "char".
constexpr std::string_view kWordsAndCharacters[] = {"word", "char"};

Bytes SeedOf(const std::vector<datakit::JapaneseWords::Line>& lines) {
  std::vector<DictionaryEntry> entries;
  for (const auto& line : lines) {
    std::string entry;
    for (const std::string& field : line.fields) entry += field + '\t';
    entries.push_back({line.dictionary, line.key, entry});
  }
  return EntriesOf(kWordsAndCharacters, entries);
}

datakit::DictionaryWriter LanguageOf(ByteSpan input) {
  datakit::DictionaryWriter language;
  AddEntries(input, kWordsAndCharacters, language);
  return language;
}

Target JapaneseEntriesTarget() {
  const auto seeds = [] {
    datakit::JapaneseWords words;
    words.Add("私", {{"003", "watashi", 300}})
        .Add("東京", {{"002", "toukyou", 200}})
        .Add("東", {{"001", "higashi", 400}, {"001", "azuma", 600}})
        .Add("大学", {{"001", "daigaku", 300}}, "normal,news")
        .Add("大学", {{"001", "daigakko", 300}}, "", "24")
        .Add("は", {{"011", "wa", 100}})
        .Add("コーヒー", {{"001", "koohii", 300}})
        .AddChar("Ａ", "ei")
        .AddChar("Ｂ", "#66", "026", "1")
        .AddChar("、", ",", "025");
    return std::vector<Bytes>{SeedOf(words.Lines())};
  };
  const auto run = [](ByteSpan input) {
    datakit::DictionaryWriter language = LanguageOf(input);
    language.Setting("transcoder", "win932").Setting("translitdef", "null");
    language.Setting("versioninfo", "5.2.1").Setting("useppdomains", "1");
    test::AsianStage stage;
    if (stage.Open("pp/wparser_jparser", tts_kx_wparserJparser_GetInterface, language).failed())
      return;
    for (const char* text :
         {"私は東京の大学で勉強しています。", "１,２３４円のコーヒー、ｶﾞｷﾞ ABＣ",
          "\x1b\\tn=news\\東京大学\x1b\\tn=normal\\東\x1b\\tn=spell\\ＡＢ\x1b\\tn=normal\\"}) {
      stage.RunText(text).Ignore();
    }
  };
  return {"japanese_entries", seeds, run};
}

// Thai words in the parser's own code page.
std::string Win874(std::u16string_view text) {
  std::array<char, 64> out{};
  u16 length = out.size();
  if (tts_kx_xcode_Utf16leToWin874(text, out, length).failed()) throw std::invalid_argument("Thai");
  return {out.data(), length};
}

const std::pair<std::u16string_view, const char*> kThaiWords[] = {
    {u"ฉัน", "chan4"},  {u"ชอบ", "ch@@p2"},     {u"ข้าว", "khaaw2"},
    {u"มาก", "maak2"}, {u"ภาษา", "phaa0saa4"}, {u"ไทย", "thaj0"}};
const std::pair<std::u16string_view, const char*> kThaiCharacters[] = {{u"ก", "k@@0"},
                                                                       {u"ข", "kh@@4"}};

datakit::DictionaryWriter ThaiSettings() {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win874").Setting("translitdef", "null");
  return language;
}

datakit::DictionaryWriter ThaiDictionary() {
  datakit::DictionaryWriter language = ThaiSettings();
  for (const auto& [word, reading] : kThaiWords) language["word"].Add(Win874(word), reading);
  for (const auto& [character, reading] : kThaiCharacters)
    language["char"].Add(Win874(character), reading);
  return language;
}

// The Thai parser with a dictionary, inside the real text, sentence and word parsers.
struct ThaiStage : test::AsianStage {
  explicit ThaiStage(const datakit::DictionaryWriter& language = ThaiDictionary()) {
    opened =
        Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface, language).ok();
  }

  bool opened = false;
};

const std::string kThaiTexts[] = {"ฉันชอบกินข้าวมาก", "ภาษาไทย 12 ตัว ABC",
                                  "\x1b\\tn=spell\\ข้าว\x1b\\tn=normal\\ มาก.",
                                  "\x1b/+ch@@p2\x1b/+ไทย เดงมาก ๆ", "北大 New York btw 110"};

Target ThaiParserTarget() {
  const auto seeds = [] {
    std::vector<Bytes> texts;
    for (const std::string& text : kThaiTexts) texts.push_back(ToBytes(text));
    return texts;
  };
  return {"thai_parser", seeds, [](ByteSpan input) {
            ThaiStage stage;
            if (stage.opened) stage.RunText(AsText(input)).Ignore();
          }};
}

// The Thai parser with dictionary entries of the fuzzer's making.
Target ThaiEntriesTarget() {
  const auto seeds = [] {
    std::vector<DictionaryEntry> entries;
    for (const auto& [word, reading] : kThaiWords)
      entries.push_back({"word", Win874(word), reading});
    for (const auto& [character, reading] : kThaiCharacters)
      entries.push_back({"char", Win874(character), reading});
    return std::vector<Bytes>{EntriesOf(kWordsAndCharacters, entries)};
  };
  return {"thai_entries", seeds, [](ByteSpan input) {
            datakit::DictionaryWriter language = ThaiSettings();
            AddEntries(input, kWordsAndCharacters, language);
            ThaiStage stage(language);
            if (!stage.opened) return;
            for (const std::string& text : kThaiTexts) stage.RunText(text).Ignore();
          }};
}

Target UserDictionaryTarget() {
  const auto seeds = [] {
    return std::vector<Bytes>{datakit::UserDictionaryWriter()
                                  .Text("ฉัน", "ผม")
                                  .Text("ข้าว", "rice", "enu")
                                  .Text("New York", "นิวยอร์ก")
                                  .Text("btw", "by the way")
                                  .Pinyin("北", "bei3")
                                  .Transcription("110", "j_O")
                                  .Write()};
  };
  return {
      "user_dictionary", seeds, [](ByteSpan input) {
        ThaiStage stage;
        SafeHandle resource;
        if (!stage.opened ||
            stage.stage(test::AsianStage::kWordParser)
                .Call(&ComponentInterface::ResourceLoad,
                      ResourceRequest{.content_type = kUserDictionaryType, .data = input}, resource)
                .failed())
          return;
        for (const std::string& text : kThaiTexts) stage.RunText(text).Ignore();
        stage.stage(test::AsianStage::kWordParser)
            .Call(&ComponentInterface::ResourceUnload, resource)
            .Ignore();
      }};
}

// Thai text that no dictionary knows: its first two bytes give the lengths of the words beside it.
Target ThaiRulesTarget() {
  const auto seeds = [] {
    const std::string text = "\x01\x02\xa1\xc1\xd2\xa1\xe0\xc3\xd5\xc2\xb9\xa2\xb9\xc1";
    return std::vector<Bytes>{ToBytes(text)};
  };
  return {
      "thai_rules", seeds, [](ByteSpan input) {
        if (input.size() < 3) return;
        const std::string_view all = AsText(input);
        std::string_view rest = all.substr(2);
        const std::string_view previous = TakeBytes(rest, u8(all[0]) % 64);
        const std::string_view next = TakeBytes(rest, u8(all[1]) % 64);
        test::TestHeap heap;
        ThaiSyllableParser parser;
        mrblstring output(heap);
        u8 merge = 0;
        parser.tts_kx_o2t_Transcribe(rest, {previous, "x"}, {next, "y"}, output, merge).Ignore();
      }};
}

const Registration kRegistration([] {
  return Targets{JapaneseEntriesTarget(), ThaiEntriesTarget(), ThaiParserTarget(),
                 ThaiRulesTarget(), UserDictionaryTarget()};
});

}  // namespace
}  // namespace kx::fuzz
