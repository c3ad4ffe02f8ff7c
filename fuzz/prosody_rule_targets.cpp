// The rule files of phrasing and prosody: the phrasing stage's rules, and those of Mandarin that
// keep a word with the next one in a phrase and that join characters into prosodic words. Each is
// loaded where the engine loads it and then applied to a few sentences.
#include "datakit/classifiers/crf_writer.h"
#include "datakit/objects/block_stream.h"
#include "datakit/prosody/mandarin_writers.h"
#include "fe/prosody/prosodic_words/fe_pw.h"
#include "fe/prosody/weak_phrasing/weak_phrasing.h"
#include "fuzz/target.h"
#include "tests/fe/prosody/pandp/pandp_fixture.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/stage_harness.h"

namespace kx::fuzz {
namespace {

using prosody::BoundaryType;
using prosody::WeakWord;

// The input is the phrasing rules, beside a statistical model that marks every verb as a break.
Target PhrasingRulesTarget() {
  const auto seeds = [] {
    // The first file mixes rules that test the word itself, the next one and the previous one with
    // a note, uneven spacing and a line that is no rule. The second holds a single rule in
    // scrambled form, so that this way of reading is reached from the start.
    return std::vector<Bytes>{
        datakit::WriteSpRules({"0_last-pos(v|p)^1_first-character(的)-->", " # note",
                               "0_has-pos(n)^ 1_ has-pos(u)^-1_last-character(很)-->x",
                               "2_first-pos(a|vn)-->", "broken"}),
        datakit::WriteSpRules({"0_has-pos(v)-->"}, {.scrambled = true})};
  };
  return {"phrasing_rules", seeds, [](ByteSpan input) {
            TestInstall install;
            // The language and configuration set here reappear in lower case in the names of the
            // archive and of its two members below, so a change to one needs a change to the
            // others.
            SetParameters(
                install.params(),
                {{kLangCodeParameter, "MNC"}, {kVoiceParameter, "li"}, {kFeCfgParameter, "cfg4"}});
            // The pattern reads the third column of the current word: the value n favours E and v
            // favours B, with equal weights.
            datakit::Crf model{.labels = {"B", "E"}, .patterns = {"u:%x[0,2]"}};
            model.AddUnigram("u:n", "E", 1);
            model.AddUnigram("u:v", "B", 1);
            install.AddData("clc/mnc/cfg4",
                            datakit::WriteArchive({{"crfphrase_mnc_cfg4", datakit::WriteCrf(model)},
                                                   Member("sprules_mnc_cfg4", input)}));
            datakit::DictionaryWriter language;
            language.Setting("statbnd_include", "CRF").Setting("statbnd_NEU_KEYS", "two");
            language.Setting("statbnd_two", "2");
            const test::TestDictionaries dictionaries(install, language);
            prosody::WeakPhrasing phrasing(install.rsrc());
            if (phrasing.Load(dictionaries.view()).failed()) return;
            // The words are declared inside the loop, so the second pass starts from the same
            // values even if Process wrote to them in the first. The rules are loaded once for
            // both.
            for (const bool customised : {true, false}) {
              // The first two words fit the first rule of the seed: the word tagged v is followed
              // by one that begins with "的". Other entries vary what may be set: a boundary
              // already given, a style, punctuation within the text, or a tag that is no part of
              // speech.
              WeakWord words[] = {{"很-好看", "v", BoundaryType::kUnset, "h@n214{SEP1}hau35"},
                                  {"的", "u"},
                                  {"研究", "vn-adv", BoundaryType::kWeak},
                                  {"书,", "n"},
                                  {"了", "u", BoundaryType::kUndecided, "", "neutralstyle"},
                                  {"学生们", "n"},
                                  {"啊", "{T:comma}"}};
              phrasing.Process(words, customised);
            }
          }};
}

test::WordSpec Chinese(const std::string& text, const std::string& pos,
                       const std::string& phonemes = "a55") {
  // pos is appended to "POS:" unchanged, so a caller can add further fields through it: "n;BND:W"
  // gives "POS:n;BND:W".
  return {text, {{LD_W_NLU, "POS:" + pos}, {LD_W_PHON, phonemes}, {LD_W_LNG, "mnc"}}};
}

// The input is the prosodic-word rules; the single characters are grouped too unless the input's
// size is odd.
Target ProsodicWordRulesTarget() {
  const auto seeds = [] {
    // Patterns of the first seed occur in the sentences below: "v-了-n" in 吃 了 午饭, "不-v" in 不 去,
    // and "a-不-a" in 好 不 好. The second seed is scrambled and has a much larger number, 5000.
    return std::vector<Bytes>{
        datakit::WriteProsodicWordRules(
            {{{"v-了-n", 64}, {"v-了", 8}, {"不-v", 8}, {"a-不-a", 32}}, {"之"}}),
        datakit::WriteProsodicWordRules({{{"n-的", 3}, {"的-n-n", 5000}}, {"的", "们"}},
                                        {.scrambled = true})};
  };
  return {
      "prosodic_word_rules", seeds, [](ByteSpan input) {
        test::StageHarness harness;
        SetParameters(harness.params(), {{kLangCodeParameter, "mnc"}, {kFeCfgParameter, "std"}});
        harness.AddData("clc/mnc/std", datakit::WriteArchive({Member("prosodyword", input)}));
        datakit::DictionaryWriter language;
        // The setting must be made before the dictionaries are built from language. An input of
        // 101 bytes turns the grouping off; one of 100 leaves the setting out.
        if (input.size() % 2 == 1) language.Setting("fepw_enable_cscgroup", "no");
        const test::TestDictionaries dictionaries(harness, language);
        if (harness.AddStage(tts_kx_fe_pw_GetInterface).ok() && harness.Start().ok()) {
          // In UTF-8 the first two characters take three bytes each and have a space after them,
          // so 午饭 starts at 8 and its first character ends at 11, the range of the WORD_DCT entry.
          // The second sentence has no text of its own and ends in three numerals, single
          // characters in a row that can be grouped.
          const test::SentenceSpec sentences[] = {
              {.text = "吃 了 午饭 不 去",
               .words = {Chinese("吃", "v", "a"),
                         Chinese("了", "u", "b"),
                         Chinese("午饭", "n;BND:W", "c{SEP1}d"),
                         {WORD_DCT, 8, 11},
                         Chinese("不", "d", "e"),
                         Chinese("去", "v", "f")}},
              {.words = {Chinese("好", "a"), Chinese("不", "d"), Chinese("好", "a"),
                         Chinese("我们", "r", "a.b"), Chinese("的", "u", "d11"), Chinese("之", "y"),
                         Chinese("书", "n"), Chinese("一", "m"), Chinese("二", "m"),
                         Chinese("三", "m")}}};
          for (const test::SentenceSpec& sentence : sentences) {
            test::WriteSentence(harness.sentence(), sentence);
            ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
            harness.Process(result).Ignore();
          }
        }
        // Stands outside the if, so the stages are closed also when adding or starting one failed.
        harness.CloseStages();
      }};
}

// The phrasing stage with its rules from the input, on two tagged sentences.
Target PandPTarget() {
  const auto seeds = [] {
    datakit::PandPFile tree = test::EnglishRules();
    tree.use_tree = true;
    return std::vector<Bytes>{datakit::WritePandP(test::EnglishRules()), datakit::WritePandP(tree),
                              datakit::WritePandP(datakit::PandPFile{})};
  };
  return {
      "pandp", seeds, [](ByteSpan input) {
        test::StageHarness harness;
        // The voice and configuration are set before anything else, as the stage starts with the
        // parameters it finds.
        SetParameters(harness.params(), {{kVoiceParameter, "Ann"}, {kFeCfgParameter, "std"}});
        harness.AddData("pandp/enu", input);
        test::TestDictionaries dictionaries(harness, {});
        test::TestRules rules(harness, "layers 3");
        if (harness.AddStage(tts_kx_fe_phrasing_GetInterface).failed() || harness.Start().failed())
          return;
        for (const char* sentence :
             {"Well,/UH/O the/DT/B-NP/S_CLASS:news wa-ter/NN/I-NP walk/VB/I-NP has/VB/B-VP "
              "o-pened/VB/I-VP a/DT/B-NP new/JJ/I-NP path?/NN/I-NP",
              "on/IN/O <date the/DT 3rd/NN May/NN > is/AUX/B-VP that/WP Smith/NNP/I-NP/"
              "S_NAME:x"}) {
          // Each sentence is written into the harness just before it is processed, so both go
          // through the same started stage, and the second is tried even when the first fails.
          test::WriteSentence(harness.sentence(), test::Tagged(sentence));
          ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
          harness.Process(result).Ignore();
        }
        harness.CloseStages();
      }};
}

const Registration kRegistration([] {
  return Targets{PandPTarget(), PhrasingRulesTarget(), ProsodicWordRulesTarget()};
});

}  // namespace
}  // namespace kx::fuzz
