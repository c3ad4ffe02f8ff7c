// The cross-language rules, which write a foreign language's phonemes with those of the voice's
// own: read by the component query and applied where a text gives foreign phonemes.
#include "core/compquery/language_info.h"
#include "datakit/phoneme_map_writer.h"
#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "fe/pronunciation/clm.h"
#include "fuzz/target.h"
#include "tests/support/dictionary/test_dictionaries.h"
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

const Registration kRegistration([] { return Targets{CrossLanguageRulesTarget()}; });

}  // namespace
}  // namespace kx::fuzz
