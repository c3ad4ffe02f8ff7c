// The dictionary entries that the word parsers read, each parser on entries of the fuzzer's making.
#include "datakit/japanese/japanese_words.h"
#include "fe/wordparsers/japanese/parser.h"
#include "fuzz/dictionary_entries.h"
#include "fuzz/target.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx::fuzz {
namespace {

using datakit::Bytes;

// An even dictionary byte is "word", an odd one "char".
constexpr std::string_view kDictionaries[] = {"word", "char"};

Bytes SeedOf(const std::vector<datakit::JapaneseWords::Line>& lines) {
  std::vector<DictionaryEntry> entries;
  for (const auto& line : lines) {
    std::string entry;
    for (const std::string& field : line.fields) entry += field + '\t';
    entries.push_back({line.dictionary, line.key, entry});
  }
  return EntriesOf(kDictionaries, entries);
}

datakit::DictionaryWriter LanguageOf(ByteSpan input) {
  datakit::DictionaryWriter language;
  AddEntries(input, kDictionaries, language);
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
    static const std::vector<std::string> texts = [] {
      std::vector<std::string> shift_jis;
      for (const char* text :
           {"私は東京の大学で勉強しています。", "１,２３４円のコーヒー、ｶﾞｷﾞ ABＣ",
            "\x1epr\\猫\\pr\x1f東京大学\x1e"}) {
        shift_jis.push_back(datakit::ToShiftJis(text));
      }
      return shift_jis;
    }();
    test::TestInstall install;
    {
      const test::TestDictionaries dictionaries(install, LanguageOf(input));
      const Log log(install.rsrc(), jparser::kModule);
      const std::pair<bool, u16> formats[] = {{true, 1}, {false, 1}, {true, 2}};
      for (const auto& [new_format, parts] : formats) {
        const WparserDctAccess access{&dictionaries.view(), parts, new_format, false};
        jparser::Parser parser(install.heap, log, jparser::BuiltinTables(), access);
        if (parser.Open().failed()) return;
        jparser::Parser::CharLookup found{.reading = mrblstring(install.heap)};
        // The stretch of the first two characters in its own domain.
        const jparser::DomainSegment domains[] = {{"news", 0, 4}, {"normal", 4, 1000}};
        for (const std::string& text : texts) {
          jparser::ParseResult result;
          if (parser.Parse(text, domains, result).ok()) {
            Vector<i32> leaves(install.heap);
            parser.Leaves(result, leaves).Ignore();
          }
          for (size_t at = 0; at < text.size(); at += found.key_length) {
            parser.LookUpCharacter(std::string_view(text).substr(at), at % 2, found).Ignore();
            if (found.key_length == 0) break;
          }
        }
      }
    }
  };
  return {"japanese_entries", seeds, run};
}

}  // namespace

std::vector<Target> WordParserTargets() { return {JapaneseEntriesTarget()}; }

}  // namespace kx::fuzz
