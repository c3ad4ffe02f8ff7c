// The dictionary entries that the word parsers read, each parser on entries of the fuzzer's making.
#include "common/base/byte_reader.h"
#include "datakit/japanese/japanese_words.h"
#include "fe/wordparsers/japanese/parser.h"
#include "fuzz/target.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx::fuzz {
namespace {

using datakit::Bytes;

// The input is a list of entries {u8 dictionary, u8 key length, u16 entry length, key, entry}: an
// even dictionary byte is "word", an odd one "char". An entry with a NUL, or with an empty key,
// is left out.
Bytes EntriesOf(const std::vector<datakit::JapaneseWords::Line>& lines) {
  datakit::ByteWriter out;
  for (const auto& line : lines) {
    std::string entry;
    for (const std::string& field : line.fields) entry += field + '\t';
    out.U8(line.dictionary == "char").U8(i64(line.key.size())).U16(i64(entry.size()));
    out.Text(line.key).Text(entry);
  }
  return out.Take();
}

datakit::DictionaryWriter LanguageOf(ByteSpan input) {
  datakit::DictionaryWriter language;
  for (ByteReader in(input); in.remaining() >= 4;) {
    const char* dictionary = in.U8() % 2 == 1 ? "char" : "word";
    const u8 key_length = in.U8();
    const u16 entry_length = in.U16();
    const std::string key(in.Text(key_length));
    const std::string entry(in.Text(entry_length));
    if (!in.ok() || key.empty() || key.find('\0') != key.npos || entry.find('\0') != entry.npos) {
      continue;
    }
    language[dictionary].Add(key, entry);
  }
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
    return std::vector<Bytes>{EntriesOf(words.Lines())};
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
