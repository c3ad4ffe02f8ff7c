// The Chinese word parsers on dictionary entries and region rules of the fuzzer's making, and the
// Arabic parser on its trees; each inside the real stages that read them, on text with escapes.
#include "datakit/classifiers/igtree_writer.h"
#include "datakit/objects/block_stream.h"
#include "fe/wordparsers/arabic/fe_ara_parser.h"
#include "fe/wordparsers/chinese/chinese_parser.h"
#include "fuzz/dictionary_entries.h"
#include "fuzz/target.h"
#include "tests/support/asian/asian_stage.h"
#include "tests/support/rules/test_rules.h"

namespace kx::fuzz {
namespace {

// A record's dictionary byte is an index into this list, so adding, removing or moving a name
// changes what stored inputs mean: byte 2 is "t2s", and so is byte 6, as 6 % 4 = 2.
constexpr std::string_view kChineseDictionaries[] = {"word", "char", "t2s", "g2p"};

// AsianRegionsTarget takes these by position, the first to open the stage with and the second as
// an added component.
const std::pair<const char*, GetInterfaceFunction> kChineseParsers[] = {
    {"pp/wparser_dag", tts_kx_wparserDag_GetInterface},
    {"pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface}};

const char* const kChineseTexts[] = {
    "我们好是中國人\x1b\\tn=spell\\中\x1b\\tn=bank\\人。",
    "中国人 New York，110 是我们\x1b\\pause=10\\的",
    "\x1b/+zhong1\x1b/+国 我 ",
};

// Every run gets a fresh writer by value, so entries and settings added for one input do not reach
// the next.
datakit::DictionaryWriter Mandarin() {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win936").Setting("translitdef", "null");
  language.Setting("useppdomains", "1");
  return language;
}

// A text that fails does not stop the ones after it, which go through the same open stage.
void RunAll(test::AsianStage& stage, std::span<const char* const> texts) {
  for (const std::string_view text : texts) stage.RunText(text).Ignore();
}

Target ChineseEntriesTarget() {
  const auto seeds = [] {
    std::vector<DictionaryEntry> entries;
    // The first element spells out std::pair because the type of the braced ones after it is
    // deduced from it. The words overlap on purpose: 中国人 can be cut as one entry or as 中国 and 人.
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
    entries.push_back({"t2s", "國", "国"});
    entries.push_back({"g2p", "york", "j_O6rk"});
    return std::vector<Bytes>{EntriesOf(kChineseDictionaries, entries)};
  };
  return {"chinese_entries", seeds, [](ByteSpan input) {
            // Odd inputs also translate back and read a "g2p" of their own.
            datakit::DictionaryWriter language = Mandarin();
            // The length picks the settings, so no byte of the records is spent on it. The seed
            // has 155 bytes and comes this way; one more byte at its end, too short for a record,
            // would turn the settings off and leave the entries as they are.
            if (input.size() % 2 == 1)
              language.Setting("backtrans", "1").Setting("nrpart_g2p", "1");
            AddEntries(input, kChineseDictionaries, language);
            // Both parsers get the same dictionary, each in a new stage, and one that fails to
            // open does not keep the other from running.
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
    // One merge has a condition on what follows, the next one a condition on the left and the
    // `once` flag, so the seeds hold both forms.
    joined.merges.push_back(
        {.anchor = UTOI_ORTH_DIGIT, .result = UTOI_ORTH_NATIVE, .next = {UTOI_ORTH_NATIVE}});
    joined.merges.push_back({.anchor = UTOI_ORTH_FW_PUNC,
                             .result = UTOI_ORTH_FW_PUNC,
                             .left = {UTOI_ORTH_NATIVE},
                             .once = true});
    return std::vector<Bytes>{datakit::AsianWordBreaks("pp/wparser_dag").Write(), joined.Write()};
  };
  return {
      "asian_regions", seeds, [](ByteSpan input) {
        datakit::DictionaryWriter language = Mandarin();
        language["word"].Add("中国", "zhong1guo2").Add("我们", "wo3men5");
        language["char"].Add("人", "ren2");
        test::AsianStage stage;
        const auto& [name, implementation] = kChineseParsers[0];
        if (stage.Open(name, implementation, language).failed()) return;
        const auto& [other_name, other] = kChineseParsers[1];
        // The input may name either parser, so the second one has to be there before the stage is
        // reopened.
        stage.AddComponent(other_name, other);
        stage.AddData("pp/word/parser", input);
        // The stage was opened before the input was added; reopening makes it read the input. Data
        // that it refuses ends the run here.
        if (stage.stage(test::AsianStage::kWordParser).Call(&ComponentInterface::ObjReopen).ok()) {
          RunAll(stage, kChineseTexts);
        }
      }};
}

// Words as the word parser hands them on: a marker for each.
std::vector<MarkerT> ArabicMarkers(std::string_view text) {
  // The first marker spans the whole text and the words follow in order. "fy ktb wdrs" gives a
  // sync of 0 to 11, then words at 0, 3 and 7 with lengths 2, 3 and 4.
  std::vector<MarkerT> markers = {{MARKER_SYNC, 0, u32(text.size()), 0, u32(text.size())}};
  for (const std::string_view word : Tokens(text, " ")) {
    // The subtraction holds only because the tokens are views into `text` itself, not copies.
    const u32 at = word.data() - text.data();
    markers.push_back({MARKER_WORD, at, u32(word.size()), at, u32(word.size())});
  }
  return markers;
}

// The input is both trees of the diacritiser: that of known words and that of unknown ones.
Target ArabicTreesTarget() {
  const auto seeds = [] {
    // This tree fits the entries below: fy is a PREP, after which the tree answers NOUN, and ktb
    // has both a VERB and a NOUN form to choose from.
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
        language["arwpos"]
            .AddFields("ktb", {"VERB kataba NOUN kutub"})
            .AddFields("fy", {"PREP fiy"});
        // The same bytes serve as both trees, so a seed made for one also stands in the place of
        // the other. The path repeats the language code and configuration set above, in lower
        // case.
        harness.AddData("clc/arw/std",
                        datakit::WriteArchive({Member("diacritizerknownpos_igtree", input),
                                               Member("diacritizeroovpos_igtree", input)}));
        const test::TestDictionaries dictionaries(harness, language);
        // No dictionary entry holds wdrs, so its reading comes from this rule: two parts divided
        // by a slash, with two choices in each.
        const test::TestRules rules(harness, R"(
              module diac_decomp_1
                "wdrs" -> "[wa:CONJ,wi:BAD/daros:NOUN,daras:VERB]" / ^ _ $
            )");
        if (harness.AddStage(tts_kx_fe_ara_parser_GetInterface).ok()) {
          for (const std::string_view text : {"fy ktb wdrs", "mz ktb, kutb zm", "wdrs"})
            harness.RunText(text, ArabicMarkers(text)).Ignore();
        }
        // Closed by hand while `rules` and `dictionaries` still exist, since these locals are
        // destroyed before the harness.
        harness.CloseStages();
      }};
}

const Registration kRegistration([] {
  return Targets{ChineseEntriesTarget(), AsianRegionsTarget(), ArabicTreesTarget()};
});

}  // namespace
}  // namespace kx::fuzz
