// The cross-language rules, which write a foreign language's phonemes with those of the voice's
// own: read by the component query and applied where a text gives foreign phonemes. And the front
// end of another language, which a stage builds from a pipeline description in its data.
#include "core/compquery/language_info.h"
#include "datakit/header_writer.h"
#include "datakit/input/escape_writer.h"
#include "datakit/input/sentence_writer.h"
#include "datakit/input/word_writer.h"
#include "datakit/objects/block_stream.h"
#include "datakit/phoneme_map_writer.h"
#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "fe/dictionary/fe_dctlkp.h"
#include "fe/input/sentence/sent_parser.h"
#include "fe/input/text/text_parser.h"
#include "fe/input/word/word_parser.h"
#include "fe/multilingual/clcml/context.h"
#include "fe/pronunciation/clm.h"
#include "fe/pronunciation/words/fe_oneword.h"
#include "fuzz/target.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::fuzz {
namespace {

constexpr u32 kBase = 100;

struct ForeignPhonemes {
  const char* language;
  std::string_view text;
  const char* phonemes;  // behind the first two bytes of the text
};

constexpr ForeignPhonemes kSentences[] = {
    {"GED", "a § b", "'a x_#_x"}, {"frf", "a § ", "R@~.'Za"}, {"enu", "a §", "h@.'lo"}};

// The input is the RIFF file "clm" and also the plain rules "clm/enu", which are read where "clm"
// is no RIFF file.
Target CrossLanguageRulesTarget() {
  const auto seeds = [] {
    const datakit::CrossLanguageRules rules{{"GED", {{"x", "k"}, {"'a", "'A"}, {"x_#", "h#"}}},
                                            {"frf", {{"R", "r"}, {"@~", "A~"}}}};
    return std::vector<Bytes>{
        datakit::WriteCrossLanguageFile(
            {{"dun", {}}, {"eng,ENU,x", rules}},
            {"source_version 7\r\n", "file_version 2\n", "frf=1\n", "enu=3\n"}),
        datakit::WriteCrossLanguageRules(rules)};
  };
  return {"cross_language_rules", seeds, [](ByteSpan input) {
            test::StageHarness harness;
            const test::TestDictionaries dictionaries(harness, {});
            harness.AddData("clm", input);
            harness.AddData("clm/enu", input);
            CompQueryClmInfo info;
            ReadClmInfo(harness.rsrc(), "ENU", info).Ignore();

            harness.AddComponent("fe_clm", tts_kx_CLM_GetInterface);
            if (harness.AddStage(tts_kx_fe_initlingdb_GetInterface).ok()) {
              for (const auto& [language, text, phonemes] : kSentences) {
                const std::vector<MarkerT> markers = {
                    {.type = MARKER_SYNC, .cur_pos = kBase, .cur_len = u32(text.size())},
                    {.type = MARKER_SET_LANG, .cur_pos = kBase, .arg = language},
                    {.type = MARKER_SET_PHON, .cur_pos = kBase + 2, .arg = phonemes}};
                if (harness.Start().failed() || harness.FeedText(text).failed() ||
                    harness.FeedMarkers(markers).failed())
                  break;
                ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
                harness.Process(result).Ignore();
              }
            }
            harness.CloseStages();
          }};
}

// What a nested front end may be built from.
const std::pair<const char*, GetInterfaceFunction> kNestedComponents[] = {
    {"pp/text_parser", tts_kx_pp_text_parser_GetInterface},
    {"pp/sent_parser", tts_kx_pp_sent_parser_GetInterface},
    {"pp/word_parser", tts_kx_pp_word_parser_GetInterface},
    {"fe/fe_initlingdb", tts_kx_fe_initlingdb_GetInterface},
    {"fe_clm", tts_kx_CLM_GetInterface},
    {"fe/fe_oneword", tts_kx_fe_oneword_GetInterface},
    {"fe/fe_dctlkp", tts_kx_fe_dctlkp_GetInterface}};

// The input is the description of the nested front end, which is opened and transcribes a few
// stretches.
Target NestedFrontEndTarget() {
  const auto seeds = [] {
    std::vector<Bytes> headers;
    for (const bool with_resource : {false, true}) {
      datakit::HeaderWriter header("inner");
      for (const char* stage : {"pp/text_parser", "pp/sent_parser", "pp/word_parser",
                                "fe/fe_initlingdb", "fe/fe_oneword"}) {
        header.Component(stage);
      }
      header.Object("FE_DCTLKP", "fe/fe_dctlkp");
      if (with_resource) header.Resource("x", "a/b;loader=broker");
      header.Parameter("langcode", "enu").Parameter("fecfg", "std").Parameter("voice", "none");
      headers.push_back(datakit::ToBytes(header.Parameter("fedatapackaging", "").Text()));
    }
    return headers;
  };
  return {
      "nested_front_end", seeds, [](ByteSpan input) {
        test::StageHarness harness;
        const test::TestDictionaries dictionaries(harness, {});
        const test::TestRules rules(harness);
        harness.AddData("cfg", datakit::WriteArchive({Member("pipeline", input)}));
        for (const auto& [name, component] : kNestedComponents)
          harness.AddComponent(name, component);
        harness.AddData("pp/text/parser", datakit::StandardEscapes().Write());
        harness.AddData("pp/sent/parser", datakit::StandardSentenceEnds().Write());
        harness.AddData("pp/word/parser", datakit::WordBreaks().Write());
        clcml::ClcmlContext context(harness.rsrc());
        if (context.ObjOpen("cfg").ok()) {
          clcml::Transcription transcription(harness.heap);
          for (const auto& [stretch, language] :
               {std::pair{"42 boats, there.", "enu"}, {"a \x1b\\pause=10\\ b", ""}, {"  ", ""}}) {
            context.Process(stretch, language, "normal", transcription).Ignore();
          }
        }
        context.ObjClose().Ignore();
      }};
}

const Registration kRegistration([] {
  return Targets{CrossLanguageRulesTarget(), NestedFrontEndTarget()};
});

}  // namespace
}  // namespace kx::fuzz
