// The word parsers, each inside the real stages that read its data, on text with escapes: the
// Japanese, Thai and Chinese parsers on dictionary entries of the fuzzer's making, the Thai parser
// on any text and with a user dictionary from the input, the Thai syllable rules, the region rules
// of the languages written without blanks, and the Arabic parser on its trees.
#include "datakit/classifiers/igtree_writer.h"
#include "datakit/japanese/japanese_words.h"
#include "datakit/objects/block_stream.h"
#include "datakit/user_dictionary/user_dictionary_writer.h"
#include "fe/wordparsers/arabic/fe_ara_parser.h"
#include "fe/wordparsers/chinese/chinese_parser.h"
#include "fe/wordparsers/thai/syllable_parser.h"
#include "fe/wordparsers/thai/thai_parser.h"
#include "fe/wordparsers/thai/win874.h"
#include "fuzz/dictionary_entries.h"
#include "fuzz/target.h"
#include "interfaces/fe_udwl.h"
#include "tests/support/asian/asian_stage.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/rules/test_rules.h"

namespace kx {
// Declared in kx and not in the unnamed namespace below, where it would be a different function,
// private to this file, and would not link to the parser's own.
ErrorCode tts_kx_wparserJparser_GetInterface(u32 version, const ObjectInterface*& table);
}

namespace kx::fuzz {
namespace {

using datakit::ToBytes;

// An even dictionary byte is "word", an odd one "char".
constexpr std::string_view kWordsAndCharacters[] = {"word", "char"};

// Turns the lines of a Japanese word list into the entry format that LanguageOf reads back. A tab
// follows each field, the last one too, so the fields "a" and "b" become "a\tb\t".
Bytes SeedOf(const std::vector<datakit::JapaneseWords::Line>& lines) {
  std::vector<DictionaryEntry> entries;
  for (const auto& line : lines) {
    std::string entry;
    for (const std::string& field : line.fields) entry += field + '\t';
    entries.push_back({line.dictionary, line.key, entry});
  }
  return EntriesOf(kWordsAndCharacters, entries);
}

// The inverse of SeedOf. Both must use the same list of dictionary names, since an entry stores
// its dictionary as a number and not as a name.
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
    // Only the entries come from the input. The settings are fixed here, so that the stage can
    // open and the entries are reached.
    datakit::DictionaryWriter language = LanguageOf(input);
    language.Setting("transcoder", "win932").Setting("translitdef", "null");
    language.Setting("versioninfo", "5.2.1").Setting("useppdomains", "1");
    test::AsianStage stage;
    if (stage.Open("pp/wparser_jparser", tts_kx_wparserJparser_GetInterface, language).failed())
      return;
    // The texts use words of the seed next to ones it lacks, full-width and half-width forms, and
    // digits. The last one switches between news, normal and spell in mid-text, which goes with
    // the seed's entry for 大学 marked "normal,news".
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
  // `length` goes in as the room in the buffer and comes back as the number of bytes written. The
  // code page has one byte per character, so ฉัน takes 3 of the 64.
  std::array<char, 64> out{};
  u16 length = out.size();
  // The words are constants of this file, so a failure means that a table entry is wrong, not that
  // an input is bad. It therefore throws instead of being ignored.
  if (tts_kx_xcode_Utf16leToWin874(text, out, length).failed()) throw std::invalid_argument("Thai");
  return {out.data(), length};
}

// Used both by the built-in dictionary and by the seed of the entries target, so a change here
// alters both.
const std::pair<std::u16string_view, const char*> kThaiWords[] = {
    {u"ฉัน", "chan4"},  {u"ชอบ", "ch@@p2"},     {u"ข้าว", "khaaw2"},
    {u"มาก", "maak2"}, {u"ภาษา", "phaa0saa4"}, {u"ไทย", "thaj0"}};
const std::pair<std::u16string_view, const char*> kThaiCharacters[] = {{u"ก", "k@@0"},
                                                                       {u"ข", "kh@@4"}};

// Kept apart from the words so that the entries target can start from the same settings with no
// words of its own.
datakit::DictionaryWriter ThaiSettings() {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win874").Setting("translitdef", "null");
  return language;
}

datakit::DictionaryWriter ThaiDictionary() {
  datakit::DictionaryWriter language = ThaiSettings();
  // Keys are converted to the parser's code page, because that is the form in which it looks words
  // up. The readings are ASCII and need no conversion.
  for (const auto& [word, reading] : kThaiWords) language["word"].Add(Win874(word), reading);
  for (const auto& [character, reading] : kThaiCharacters)
    language["char"].Add(Win874(character), reading);
  return language;
}

// The Thai parser with a dictionary, inside the real text, sentence and word parsers.
struct ThaiStage : test::AsianStage {
  // Open can fail, and a constructor has no result to return, so the outcome is kept in `opened`.
  // Callers must check it before they run text.
  explicit ThaiStage(const datakit::DictionaryWriter& language = ThaiDictionary()) {
    opened =
        Open("pp/wparser_dctplusrules", tts_kx_wparserDctPlusRules_GetInterface, language).ok();
  }

  bool opened = false;
};

// Covers words written without blanks, digits and Latin letters, spelling mode, and a
// pronunciation given between escapes. The last text holds the keys 北, New York, btw and 110 of
// the user dictionary seed, so that its entries are looked up. In these literals a backslash or
// slash follows \x1b, which ends the hex escape; a letter from a to f there would be read as part
// of it.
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
            // Here the input is the text itself, while the dictionary stays the built-in one. A
            // new stage for each input keeps one text's modes from reaching the next.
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
            // Starts from the settings alone, so the parser knows just the words that the input
            // supplies. The same four texts then run whatever those words are.
            datakit::DictionaryWriter language = ThaiSettings();
            AddEntries(input, kWordsAndCharacters, language);
            ThaiStage stage(language);
            if (!stage.opened) return;
            for (const std::string& text : kThaiTexts) stage.RunText(text).Ignore();
          }};
}

Target UserDictionaryTarget() {
  const auto seeds = [] {
    // One entry or more for each kind that the writer is used for here: plain text, text limited
    // to a language, Pinyin and a transcription. Each key occurs in kThaiTexts.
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
        // The input is handed to the word parser as a resource, on top of the built-in dictionary.
        // If the load is refused, there is no handle to give back and the run ends.
        if (!stage.opened ||
            stage.stage(test::AsianStage::kWordParser)
                .Call(&ComponentInterface::ResourceLoad,
                      ResourceRequest{.content_type = kUserDictionaryType, .data = input}, resource)
                .failed())
          return;
        for (const std::string& text : kThaiTexts) stage.RunText(text).Ignore();
        // Unloading comes after the last text and while the stage still exists, so the release of
        // the dictionary is exercised too.
        stage.stage(test::AsianStage::kWordParser)
            .Call(&ComponentInterface::ResourceUnload, resource)
            .Ignore();
      }};
}

// Thai text that no dictionary knows: its first two bytes give the lengths of the words beside it.
Target ThaiRulesTarget() {
  const auto seeds = [] {
    // The lengths 1 and 2 give the word before one byte and the word after two; the remaining nine
    // bytes are the text to transcribe.
    const std::string text = "\x01\x02\xa1\xc1\xd2\xa1\xe0\xc3\xd5\xc2\xb9\xa2\xb9\xc1";
    return std::vector<Bytes>{ToBytes(text)};
  };
  return {
      "thai_rules", seeds, [](ByteSpan input) {
        // Two length bytes and at least one byte of text are needed; this also guards the reads of
        // all[0] and all[1].
        if (input.size() < 3) return;
        const std::string_view all = AsText(input);
        std::string_view rest = all.substr(2);
        // The cast matters where char is signed: without it, byte 0xa1 would give a negative
        // length. As u8 it is 161, and 161 % 64 is 33. The remainder keeps each neighbour below 64
        // bytes. The order counts as well, since the word before is taken from the front first.
        const std::string_view previous = TakeBytes(rest, u8(all[0]) % 64);
        const std::string_view next = TakeBytes(rest, u8(all[1]) % 64);
        test::TestHeap heap;
        ThaiSyllableParser parser;
        mrblstring output(heap);
        u8 merge = 0;
        parser.tts_kx_o2t_Transcribe(rest, {previous, "x"}, {next, "y"}, output, merge).Ignore();
      }};
}

// Entries refer to this list by number, so a new order would change what saved inputs mean.
constexpr std::string_view kChineseDictionaries[] = {"word", "char", "t2s", "g2p"};

// The entries target runs each of these in turn. The regions target opens the first and adds the
// second by index, so it relies on there being two.
const std::pair<const char*, GetInterfaceFunction> kChineseParsers[] = {
    {"pp/wparser_dag", tts_kx_wparserDag_GetInterface},
    {"pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface}};

// The texts meet the seed's entries: 國 is the key of its "t2s" entry and York that of its "g2p"
// entry. They also bring in spell and bank modes, a pause and a pronunciation between escapes.
const char* const kChineseTexts[] = {
    "我们好是中國人\x1b\\tn=spell\\中\x1b\\tn=bank\\人。",
    "中国人 New York，110 是我们\x1b\\pause=10\\的",
    "\x1b/+zhong1\x1b/+国 我 ",
};

// Settings without any words; each target adds its own entries to them.
datakit::DictionaryWriter Mandarin() {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win936").Setting("translitdef", "null");
  language.Setting("useppdomains", "1");
  return language;
}

void RunAll(test::AsianStage& stage, std::span<const char* const> texts) {
  for (const std::string_view text : texts) stage.RunText(text).Ignore();
}

Target ChineseEntriesTarget() {
  const auto seeds = [] {
    std::vector<DictionaryEntry> entries;
    for (const auto& [word, reading] : {std::pair{"我们", "wo3men5"},
                                        {"是", "shi4"},
                                        {"中国", "zhong1guo2"},
                                        {"中国人", "zhong1guo2ren2"},
                                        {"人", "ren2"}}) {
      entries.push_back({"word", word, reading});
    }
    for (const auto& [character, reading] :
         {std::pair{"我", "wo3"}, {"中", "zhong1"}, {"国", "guo2"}, {"人", "ren2"}}) {
      entries.push_back({"char", character, reading});
    }
    // One entry for each of the two dictionaries that the loops above do not fill.
    entries.push_back({"t2s", "國", "国"});
    entries.push_back({"g2p", "york", "j_O6rk"});
    return std::vector<Bytes>{EntriesOf(kChineseDictionaries, entries)};
  };
  return {"chinese_entries", seeds, [](ByteSpan input) {
            // Odd inputs also translate back and read a "g2p" of their own.
            datakit::DictionaryWriter language = Mandarin();
            // The choice rests on the input's length, so it costs no byte of the entry data: one
            // byte more or less switches it.
            if (input.size() % 2 == 1)
              language.Setting("backtrans", "1").Setting("nrpart_g2p", "1");
            AddEntries(input, kChineseDictionaries, language);
            // Each parser gets a stage of its own but the same dictionaries, so one input
            // exercises both, and a failure to open one does not stop the other.
            for (const auto& [name, implementation] : kChineseParsers) {
              test::AsianStage stage;
              if (stage.Open(name, implementation, language).ok()) RunAll(stage, kChineseTexts);
            }
          }};
}

// The input is the word parser's data, which names the parser and holds the patterns and rules of
// regions.
Target AsianRegionsTarget() {
  const auto seeds = [] {
    datakit::WordBreaks joined = datakit::AsianWordBreaks("pp/wparser_dctmaxwords");
    // The two added rules differ in the fields they set: one has `next`, the other `left` and
    // `once`. Together the seeds thus show the fuzzer each of these fields.
    joined.merges.push_back(
        {.anchor = UTOI_ORTH_DIGIT, .result = UTOI_ORTH_NATIVE, .next = {UTOI_ORTH_NATIVE}});
    joined.merges.push_back({.anchor = UTOI_ORTH_FW_PUNC,
                             .result = UTOI_ORTH_FW_PUNC,
                             .left = {UTOI_ORTH_NATIVE},
                             .once = true});
    // The seeds name different parsers, one each, which is why the run below has to make both
    // available.
    return std::vector<Bytes>{datakit::AsianWordBreaks("pp/wparser_dag").Write(), joined.Write()};
  };
  return {
      "asian_regions", seeds, [](ByteSpan input) {
        datakit::DictionaryWriter language = Mandarin();
        language["word"].Add("中国", "zhong1guo2").Add("我们", "wo3men5");
        language["char"].Add("人", "ren2");
        test::AsianStage stage;
        const auto& [name, implementation] = kChineseParsers[0];
        // Opens with the stage's own region data first, so that a failure here has nothing to do
        // with the input.
        if (stage.Open(name, implementation, language).failed()) return;
        const auto& [other_name, other] = kChineseParsers[1];
        // The input may name either parser, so the one that was not opened is added too; otherwise
        // data that names it would find no such component.
        stage.AddComponent(other_name, other);
        stage.AddData("pp/word/parser", input);
        // The word parser was opened before the input was added, so it must be reopened to read
        // the new data. If it refuses that data, no text is run.
        if (stage.stage(test::AsianStage::kWordParser).Call(&ComponentInterface::ObjReopen).ok()) {
          RunAll(stage, kChineseTexts);
        }
      }};
}

// Words as the word parser hands them on: a marker for each.
std::vector<MarkerT> ArabicMarkers(std::string_view text) {
  // The first marker covers the whole text, then one follows for each word. "fy ktb wdrs" gives 0
  // and length 11, then the words at 0, 3 and 7 with lengths 2, 3 and 4. Only blanks part the
  // words, so the comma stays in "ktb,".
  std::vector<MarkerT> markers = {{MARKER_SYNC, 0, u32(text.size()), 0, u32(text.size())}};
  for (const std::string_view word : Tokens(text, " ")) {
    // Works because the tokens are views into `text` itself; tokens copied elsewhere would make
    // this difference meaningless.
    const u32 at = word.data() - text.data();
    markers.push_back({MARKER_WORD, at, u32(word.size()), at, u32(word.size())});
  }
  return markers;
}

// The input is both trees of the diacritiser: that of known words and that of unknown ones.
Target ArabicTreesTarget() {
  const auto seeds = [] {
    // After PREP or GUESS the known-word tree answers NOUN, otherwise VERB.
    const datakit::IgTree known{{"ARAPARSER_PREVPOS", "class"},
                                {"VERB", {{"PREP", {"NOUN"}}, {"GUESS", {"NOUN"}}}}};
    const datakit::IgTree unknown{{"ARAPARSER_PREFIX1_CHAR", "ARAPARSER_WORD", "class"},
                                  {"OTHER", {{"z", {"GUESS", {{"mz", {"VERB"}}}}}}}};
    return std::vector<Bytes>{datakit::WriteIgTree(known), datakit::WriteIgTree(unknown)};
  };
  return {
      "arabic_trees", seeds, [](ByteSpan input) {
        test::StageHarness harness;
        SetParameters(harness.params(), {{kLangCodeParameter, "ARW"}, {kFeCfgParameter, "std"}});
        datakit::DictionaryWriter language;
        language.Setting("araparsernumparts", "1").Setting("nrpart_tn", "1");
        language.Setting("araposmap", "FBAD|INVALID|").Setting("araposmap", "PCONJ+||");
        // Gives the trees something to choose from: "ktb" has a VERB and a NOUN reading. In "fy
        // ktb" the word before is a PREP, for which the seed's known-word tree answers NOUN, the
        // tag that goes with "kutub".
        language["arwpos"]
            .AddFields("ktb", {"VERB kataba NOUN kutub"})
            .AddFields("fy", {"PREP fiy"});
        // One input fills both places, so each seed tree is also tried in the role of the other.
        // The language appears in lower case in this name, though the parameter is "ARW".
        harness.AddData("clc/arw/std",
                        datakit::WriteArchive({Member("diacritizerknownpos_igtree", input),
                                               Member("diacritizeroovpos_igtree", input)}));
        const test::TestDictionaries dictionaries(harness, language);
        // Rewrites "wdrs" only as a whole word, since ^ and $ tie it to both ends. The result has
        // two parts divided by a slash, each with alternatives of the form reading:tag.
        const test::TestRules rules(harness, R"(
              module diac_decomp_1
                "wdrs" -> "[wa:CONJ,wi:BAD/daros:NOUN,daras:VERB]" / ^ _ $
            )");
        if (harness.AddStage(tts_kx_fe_ara_parser_GetInterface).ok()) {
          // The first text uses listed words and the one the rule splits, the second mixes in
          // words that the dictionary lacks, and the third has no word before it.
          for (const std::string_view text : {"fy ktb wdrs", "mz ktb, kutb zm", "wdrs"})
            harness.RunText(text, ArabicMarkers(text)).Ignore();
        }
        harness.CloseStages();
      }};
}

// The lambda captures nothing, which lets it turn into the plain function pointer that
// Registration takes. The order of this list has no effect, because AllTargets sorts by name.
const Registration kRegistration([] {
  return Targets{JapaneseEntriesTarget(), ThaiEntriesTarget(),    ThaiParserTarget(),
                 ThaiRulesTarget(),       UserDictionaryTarget(), ChineseEntriesTarget(),
                 AsianRegionsTarget(),    ArabicTreesTarget()};
});

}  // namespace
}  // namespace kx::fuzz
