// The classifier models that stages read under names of their own: loaded where the stage loads
// them, and then used by that stage on a sentence.
#include "datakit/classifiers/crf_writer.h"
#include "datakit/classifiers/igtree_writer.h"
#include "fe/normalise/punctuation/fe_puncsptn.h"
#include "fe/pronunciation/words/fe_oneword.h"
#include "fe/prosody/common/phrasing.h"
#include "fe/prosody/document_class/fe_sprop.h"
#include "fe/prosody/prominence/fe_prmfx.h"
#include "fuzz/target.h"
#include "tests/fe/prosody/pandp/pandp_fixture.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx::fuzz {
namespace {

// The stages, in the order of the first byte of an input.
enum class Stage : u8 {
  // The position in this list is the byte stored in seeds and saved inputs, so moving an entry
  // changes which stage an old input reaches.
  kPunctuation,
  kProminence,
  kDocumentClass,
  kOnePassPhrasing,
  kTwoPassPhrasing,
  kLetterToSound,
  // Serves as the divisor that maps the first byte to a stage, so it must stay last.
  kCount
};

// Writes the sentence into the harness and calls Process once. A stage may refuse what a damaged
// model leads to, so the outcome is ignored: what counts is that the call returns.
void Run(test::StageHarness& harness, const test::SentenceSpec& sentence) {
  test::WriteSentence(harness.sentence(), sentence);
  ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
  harness.Process(result).Ignore();
}

// Marks such as quotes, classified by the model "statpunc_quotes".
void RunPunctuation(ByteSpan model) {
  test::StageHarness harness;
  SetParameters(harness.params(), {{kFeCfgParameter, "std"}});
  // The archive is written around the model here, so the input alters the tree and not the
  // archive's own structure. The name ends in the "std" given as kFeCfgParameter.
  harness.AddData("clc/enu/std", datakit::WriteArchive({Member("statpunc_quotes", model)}));
  datakit::DictionaryWriter language;
  language.Setting("statpunc", "«|»|Quotes|").Setting("statpuncorthmap", "open|<|");
  const test::TestDictionaries dictionaries(harness, language);
  const test::TestRules rules(harness, "layers 2");
  // The order is fixed: the data, dictionaries and rules are in place before the stage is added,
  // and the sentence runs only if the stage also starts. A model refused on the way leads straight
  // to CloseStages.
  if (harness.AddStage(tts_kx_fe_puncsptn_GetInterface).ok() && harness.Start().ok()) {
    // Positions count UTF-8 bytes, and each quote mark takes two: "b" is at 4, "7" at 8 and the
    // last "c" at 13. The first marker sits on its opening mark, the last one just after its own.
    // The second quotation is left open.
    Run(harness, {.text = "«a b» 7, «c",
                  .markers = {{.type = MARKER_WORD, .ref_pos = 0, .cur_pos = 0},
                              {.type = MARKER_WORD, .ref_pos = 4, .cur_pos = 4},
                              {.type = MARKER_WORD, .ref_pos = 8, .cur_pos = 8},
                              {.type = MARKER_WORD, .ref_pos = 13, .cur_pos = 13}}});
  }
  // Called on each path, and explicitly: the dictionaries and rules were declared after the
  // harness and are destroyed before it, so the stages close while both still exist.
  harness.CloseStages();
}

// Makes a word with one annotation, a list of name:value pairs parted by semicolons, such as
// "POS:JJ;PRM:19".
test::WordSpec Annotated(const char* text, const char* nlu) { return {text, {{LD_W_NLU, nlu}}}; }

// The prominence of each word, predicted by the voice's tree.
void RunProminence(ByteSpan model) {
  test::StageHarness harness;
  SetParameters(harness.params(), {{kLangCodeParameter, "enu"},
                                   {kVoiceParameter, "Ann"},
                                   {kFeCfgParameter, "std"},
                                   {prosody::kProminenceActiveParameter, "1"}});
  // The name is built from the parameters above: language, voice in lower case ("Ann" becomes
  // "ann") and configuration.
  harness.AddData("clc/enu/ann/std", datakit::WriteArchive({Member("igtree", model)}));
  if (harness.AddStage(tts_kx_fe_prmfx_GetInterface).ok() && harness.Start().ok()) {
    // The words differ in what the seed's tree looks at: part of speech, and the prominence of the
    // word before. "big" brings a PRM value of its own, while the others carry only a POS.
    Run(harness, {.words = {{WORD_PHRASE, "the"},
                            Annotated("the", "POS:DT"),
                            Annotated("big", "POS:JJ;PRM:19"),
                            Annotated("old", "POS:JJ"),
                            Annotated("hat", "POS:NN")}});
  }
  harness.CloseStages();
}

// The class of a document, from the words of its text.
void RunDocumentClass(ByteSpan model) {
  test::StageHarness harness;
  SetParameters(harness.params(),
                {{kLangCodeParameter, "enu"}, {kVoiceParameter, "Ann"}, {kFeCfgParameter, "std"}});
  harness.AddData("clc/enu/ann/std",
                  datakit::WriteArchive({Member("crf/dcls/enu/ann/std/default", model)}));
  // There is no Start and no Run here: this stage is driven by RunText, which takes raw text and
  // its markers.
  if (harness.AddStage(tts_kx_fe_sprop_GetInterface).ok()) {
    // Holds "once" and "world", the words that the seed model's features name, so that the seed
    // has something to match.
    constexpr std::string_view kText = "Once upon a time the world was new. The end.";
    constexpr u32 kLength = kText.size();
    // One marker spans the whole text. The text is plain ASCII, so its 44 characters are also 44
    // bytes.
    harness.RunText(kText, {{.type = MARKER_SYNC, .ref_len = kLength, .cur_len = kLength}})
        .Ignore();
  }
  harness.CloseStages();
}

// Phrase boundaries from the trees of one or two passes.
void RunPhrasing(ByteSpan model, bool two_passes) {
  test::StageHarness harness;
  SetParameters(harness.params(), {{kVoiceParameter, "Ann"}, {kFeCfgParameter, "std"}});
  harness.AddData("pandp/enu", datakit::WritePandP(test::EnglishRules()));
  std::vector<datakit::ArchiveFile> models;
  // The pass count decides which member names the archive offers: two for two passes, one for a
  // single pass.
  for (const char* name :
       two_passes ? std::vector{"igtree2ps", "igtree2pw"} : std::vector{"igtree1p"}) {
    // Both trees of the two-pass form get the same bytes, so one input is enough for either form.
    models.push_back(Member(std::string("igtree/bnd/enu/std/") + name, model));
  }
  harness.AddData("clc/enu/std", datakit::WriteArchive(models));
  const test::TestDictionaries dictionaries(harness, {});
  const test::TestRules grammar(harness, "layers 3");
  if (harness.AddStage(tts_kx_fe_phrasing_GetInterface).ok() && harness.Start().ok()) {
    // The tags S and W are values that the seed trees branch on. The second sentence adds
    // boundaries given in advance (BND), and the third a marked span with a hyphenated word in it.
    for (const char* sentence : {"a/S b/W c,/NN d/S", "a/S//BND:N b/W//BND:S c/X//BND:W d/S e/X",
                                 "<date May/X 5th/X a-b/X > now/V"}) {
      Run(harness, test::Tagged(sentence));
    }
  }
  harness.CloseStages();
}

// The words that the dictionary lacks, read by the language's letter-to-sound tree.
void RunLetterToSound(ByteSpan model) {
  test::StageHarness harness;
  SetParameters(harness.params(), {{kLangCodeParameter, "enu"}});
  // The tree is the whole data file here, with no archive around it.
  harness.AddData("lts/enu", model);
  datakit::DictionaryWriter language;
  language["g2p"].AddFields("a", {"'e", "N", "spell"});
  const test::TestDictionaries dictionaries(harness, language);
  const test::TestRules rules(harness, "layers 2");
  if (harness.AddStage(tts_kx_fe_oneword_GetInterface).ok() && harness.Start().ok()) {
    // Mostly the letters a and b, which the seed tree has branches for, along with a doubled
    // letter, an apostrophe, a hyphen and letters that the tree lacks.
    Run(harness, {.text = "Abba cabbage's Zyzzyva-bac"});
  }
  harness.CloseStages();
}

// Must mirror the split in the run function below: one stage byte, then the model. A seed for
// kDocumentClass starts with 2.
Bytes Seed(Stage stage, const Bytes& model) {
  Bytes seed{u8(stage)};
  seed.insert(seed.end(), model.begin(), model.end());
  return seed;
}

// The first byte picks the stage; the rest is its model.
Target StageModelsTarget() {
  const auto seeds = [] {
    // A node is a default class with branches by feature value, taken in the order of the feature
    // names. Here "start" gives "open", "end" gives "stray" or, if "startpred" is "open", "close",
    // and anything else gives "other".
    const datakit::IgTree quotes{
        .feature_names = {"pos", "startpred", "class"},
        .root = {"other", {{"start", {"open"}}, {"end", {"stray", {{"open", {"close"}}}}}}},
        .parameters = {{"punctuation", "«»"}, {"dist2endmaxshort", "3"}}};
    // "L" gives 2. "A" gives 1, or 0 when the previous word's prominence is 1. The feature
    // "unknown" is listed, but no branch tests it.
    const datakit::IgTree prominence{
        .feature_names = {"accentable", "prm_previous_word", "unknown", "class"},
        .root = {"0", {{"L", {"2"}}, {"A", {"1", {{"1", {"0"}}}}}}},
        .parameters = {{"accentable_pos", " NN JJ "}},
        .accentable_pos = " DT "};
    datakit::Crf document_class{
        .labels = {"tale", "news"}, .parameters = {{"uni500", "once world"}}, .autouni = true};
    document_class.AddUnigram("ukwworld", "news", 1);
    document_class.AddUnigram("ukwonce", "tale", 1);
    // In the first phrasing sentence this tree gives 1 for the words tagged S, 2 for the one
    // tagged W, and the default "." for the one tagged NN.
    const datakit::IgTree boundaries{{"pos_current", "class"}, {".", {{"S", {"1"}}, {"W", {"2"}}}}};
    // Fills both trees of the two-pass form, so S yields "+" and other tags yield "-" in either
    // pass.
    const datakit::IgTree strong{{"pos_current", "class"}, {"-", {{"S", {"+"}}}}};
    const datakit::IgTree letters{.feature_names = {"0", "-1", "class"},
                                  .root = {"_", {{"b", {"b"}}, {"a", {"-\"@", {{"#", {"'A"}}}}}}},
                                  .feature_order = {1, 0},
                                  .short_paths = true};
    return std::vector<Bytes>{Seed(Stage::kPunctuation, datakit::WriteIgTree(quotes)),
                              Seed(Stage::kProminence, datakit::WriteIgTree(prominence)),
                              Seed(Stage::kDocumentClass, datakit::WriteCrf(document_class)),
                              Seed(Stage::kOnePassPhrasing, datakit::WriteIgTree(boundaries)),
                              Seed(Stage::kTwoPassPhrasing, datakit::WriteIgTree(strong)),
                              Seed(Stage::kLetterToSound, datakit::WriteIgTree(letters))};
  };
  return {"stage_models", seeds, [](ByteSpan input) {
            // The stage byte is read below, so an empty input has to leave first. An input of one
            // byte goes on with an empty model.
            if (input.empty()) return;
            const ByteSpan model = input.subspan(1);
            // The remainder gives each byte value a stage, so no input is wasted: with six stages,
            // 6 is kPunctuation again and 255 is kOnePassPhrasing.
            switch (Stage(input[0] % u8(Stage::kCount))) {
              case Stage::kPunctuation:
                return RunPunctuation(model);
              case Stage::kProminence:
                return RunProminence(model);
              case Stage::kDocumentClass:
                return RunDocumentClass(model);
              case Stage::kOnePassPhrasing:
                return RunPhrasing(model, false);
              case Stage::kTwoPassPhrasing:
                return RunPhrasing(model, true);
              case Stage::kLetterToSound:
                return RunLetterToSound(model);
              // Cannot come out of the remainder; it is listed so that the switch names each
              // enumerator.
              case Stage::kCount:
                return;
            }
          }};
}

const Registration kRegistration([] { return Targets{StageModelsTarget()}; });

}  // namespace
}  // namespace kx::fuzz
