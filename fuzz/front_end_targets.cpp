// The front end's models and tables: classifiers, prompt databases and the tables that identify
// languages.
#include "datakit/classifiers/crf_writer.h"
#include "datakit/classifiers/igtree_writer.h"
#include "datakit/lid/lid_trainer.h"
#include "datakit/prompts/apdb_writer.h"
#include "fe/core/crf/crf.h"
#include "fe/core/igtree/igtree.h"
#include "fe/multilingual/lid/identifier.h"
#include "fe/prompts/matcher.h"
#include "fuzz/prompt_seeds.h"
#include "fuzz/target.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/stage_harness.h"

namespace kx::fuzz {
namespace {

Target IgTreeTarget() {
  const auto seeds = [] {
    // The three columns are the two values that a query supplies, "word" and "next", and the
    // "class" it gets back, which is why Process below is given an array of two.
    return std::vector<Bytes>{datakit::WriteIgTree(
        {{"word", "next", "class"},
         {"none", {{"well", {"weak", {{",", {"strong"}}, {datakit::kAnyValue, {"weak"}}}}}}},
         {{"word", "well"}}})};
  };
  return {
      "igtree", seeds, InDataFile(kDataFile, [](TestInstall& install) {
        mrblriff_reader riff(install.rsrc());
        IgTreeModel model(install.heap);
        // The name has to be the one given to InDataFile above, since the input is reached through
        // the broker and not passed in. If opening fails, Init is not tried.
        if (riff.ObjOpen(RiffSource::kBroker, kDataFile, IgTreeModel::kForm, IgTreeModel::kVersion)
                .failed() ||
            model.Init(riff).failed())
          return;
        // On the unchanged seed these two values follow different branches: "," has one of its
        // own, and "other" falls to kAnyValue.
        for (const std::string_view next : {",", "other"}) {
          std::string_view answer;
          model.Process(std::array<std::string_view, 2>{"well", next}, answer).Ignore();
        }
      })};
}

Target CrfTarget() {
  const auto seeds = [] {
    // The first pattern puts the word at the current position into the feature name, so the word
    // "runs" yields u:runs, the feature weighted below. Pattern "b" has no such field, and its
    // weight belongs to the label pair N, V.
    datakit::Crf crf{
        .labels = {"N", "V"}, .patterns = {"u:%x[0,0]", "b"}, .forcing_rules = {"-1_0(the|a)-->N"}};
    crf.AddUnigram("u:runs", "V", 2);
    crf.AddBigram("b", "N", "V", 0.5);
    std::vector<Bytes> files;
    // One model is written in four ways, so that the fuzzer starts with a valid example of each
    // combination: the low bit of form chooses binary, the next one sparse and markov.
    for (int form = 0; form < 4; ++form) {
      crf.binary = form & 1;
      crf.sparse = crf.markov = form & 2;
      files.push_back(datakit::WriteCrf(crf, {.version = ""}));
    }
    return files;
  };
  return {"crf", seeds, InDataFile(kDataFile, [](TestInstall& install) {
            mrblriff_reader riff(install.rsrc());
            CrfModel model(install.rsrc());
            if (riff.ObjOpen(RiffSource::kBroker, kDataFile, CrfModel::kForm, kRiffUnversioned)
                    .failed() ||
                model.Init(riff).failed())
              return;
            Vector<mrblstring> labels(install.heap);
            model.Process(std::array<std::string_view, 3>{"the", "dog x", "runs"}, labels).Ignore();
          })};
}

// An active-prompt database, opened and matched in the text as written.
Target PromptDatabaseTarget() {
  const auto seeds = [] { return std::vector<Bytes>{datakit::WriteApdb(RichPrompts("eng", "v"))}; };
  return {"apdb", seeds, [](ByteSpan input) {
            TestInstall install;
            // The seed is written for "eng" and "v", so these values must change together with the
            // arguments of RichPrompts.
            SetParameters(install.params(), {{kLangCodeParameter, "eng"}, {kVoiceParameter, "v"}});
            prompts::PromptServices services(install.rsrc(), prompts::kModule);
            prompts::ActivePromptDb db(services);
            if (db.Open(prompts::kPromptContentType, "", input, {}).failed()) return;
            mrblstring text(install.heap), types(install.heap);
            Vector<MarkerT> markers(install.heap);
            i16 delta = 0;
            prompts::WorkingSet set{text, markers, delta};
            prompts::ConsultItems items(install.heap);
            // The marker and the item both span the whole text, 21 bytes, and read its size, so
            // Assign has to come first in the chain.
            if (text.Assign("say hello there, now.").failed() ||
                markers.Add({.type = MARKER_SYNC, .cur_len = u32(text.size())}).failed() ||
                items.Add({true, 0, u32(text.size())}).failed()) {
              return;
            }
            db.GetTNTypes(types).Ignore();
            prompts::tts_kx_activeprompt_db_ConsultOriOrth(db, set, items).Ignore();
            // Consulting a fixed text need not touch every record, so each prompt is also filled
            // in by its index, its words are read, and it is looked up again by the name just
            // read.
            for (const prompts::PartsGroup& group : db.groups) {
              for (u32 i = 0; i < group.count; ++i) {
                prompts::ActivePrompt prompt;
                db.hlp_FillActivePrompt(group, i, prompt);
                for (size_t k = 0; k < prompt.wordCount; ++k) prompt.Word(k);
                db.Get(prompt.name, nullptr).Ignore();
              }
            }
          }};
}

// The input is the common file of the identification tables, which the dictionary service reads
// as it opens.
Target LidTablesTarget() {
  const auto seeds = [] {
    return std::vector<Bytes>{
        datakit::LidTrainer()
            .Learn("latn", "enu", "the weather was fine this morning and we walked")
            .Learn("latn", "frf", "le temps était beau ce matin et nous avons marché")
            .Learn("cyrl", "rur", "утром была хорошая погода")
            .CommonData()
            .Finish()};
  };
  return {"lid_tables", seeds, InDataFile("lid", [](TestInstall& install) {
            test::InstallDictionary(install, {});
            // The order of these declarations counts: locals are destroyed in reverse, so the
            // dictionaries go before the registration, and the registration before the service
            // whose table and handle it was given.
            OwnedObject<IFeDctLkp> service;
            ObjectRegistration registration;
            Dictionaries dictionaries;
            lid::LidLanguageModel model(install.rsrc().heap, DctSource::kCommon);
            // The service is opened first, then registered under its object name, and only then
            // are the dictionaries opened and the model read from them. Each step uses the one
            // before, and the first failure ends the run.
            if (install.broker().OpenComponent("fe/fe_dctlkp", install.rsrc(), service).failed() ||
                registration
                    .Open(install.rsrc(), IFeDctLkp::kObjectName,
                          {1, service.table(), service.handle()})
                    .failed() ||
                dictionaries.Open(install.rsrc()).failed() ||
                model.ReadLanguages(dictionaries, "enu").failed() ||
                model.ReadScripts(dictionaries).failed())
              return;
            lid::Identifier identifier(dictionaries, Log(nullptr, lid::kModule),
                                       install.rsrc().heap);
            // The first text mixes both scripts of the seed with digits, a hyphen and an accented
            // letter; the others are the short cases, a single letter and no text at all.
            for (const std::string_view text :
                 {"The weather, le temps: утром 12 ab-cd été!", "x", ""}) {
              identifier.Identify(text, model, {.main_language{"enu"}}).Ignore();
              identifier.IdentifyMonolingual(text, model).Ignore();
            }
          })};
}

// The list is handed over as a function, so when the targets are built is left to Registration.
const Registration kRegistration([] {
  return Targets{CrfTarget(), IgTreeTarget(), LidTablesTarget(), PromptDatabaseTarget()};
});

}  // namespace
}  // namespace kx::fuzz
