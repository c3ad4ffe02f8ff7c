/*
 * Ties the steps that restore vowels into one stage of the text pipeline. Opening loads what
 * lasts, namely the tag map and the models; each request reads its settings; each sentence goes
 * through Rewrite. There the steps work in turn on the records of the shared sentence_, and its
 * Finish makes the new text and markers from them.
 */
#include "fe/wordparsers/arabic/fe_ara_parser.h"

#include "fe/support/data_names.h"
#include "fe/wordparsers/arabic/decomposition.h"
#include "fe/wordparsers/arabic/dictionary_step.h"
#include "fe/wordparsers/arabic/disambiguation.h"
#include "fe/wordparsers/arabic/ngram_step.h"
#include "fe/wordparsers/stage/sentence_rewriting.h"

namespace kx {
namespace {

using namespace arabic;

class AraParser final : public SentenceRewritingStage {
 public:
  static constexpr ModuleInfo kModule = arabic::kModule;
  static constexpr u32 kTag = 85954;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit AraParser(const ResourceBundle& rsrc) : SentenceRewritingStage(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(OpenServices());
    return ObjReopen();
  }

  // with_pos_ becomes true only at the very end, so a failure on the way leaves it off. The old
  // models are released first, as this may run again on an open object.
  ErrorCode ObjReopen() {
    with_pos_ = false;
    models_.known.Deinit();
    models_.unknown.Deinit();
    models_.dumps_features = params().IntOr("araparsergetfv", 0) == 1;
    KX_TRY(ReadPosMap(dictionaries_, pos_map_));
    // Without this dictionary opening still succeeds, and words are looked up for a single form
    // instead of candidates.
    if (!dictionaries_.Exists(kPosDictionary)) return kOk;
    if (!models_.dumps_features) {
      KX_TRY(LoadModel("diacritizerKNOWNPOS_igtree", models_.known));
      KX_TRY(LoadModel("diacritizerOOVPOS_igtree", models_.unknown));
    }
    with_pos_ = true;
    return kOk;
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    KX_TRY(streams_.OpenStreams(streams));
    const ErrorCode read = settings_.Read(dictionaries_, params(), log());
    // Closes the streams that were just opened and frees what was read so far. The caller gets the
    // error of the reading, not that of the clean-up.
    if (read.failed()) ProcessEnd().Ignore();
    return read;
  }

  ErrorCode ProcessEnd() {
    settings_.FreeRequestData();
    return streams_.CloseStreams();
  }

 private:
  ErrorCode LoadModel(std::string_view own_name, IgTreeModel& model) {
    mrblstring name(heap());
    KX_TRY(DataNames(params()).Build(name, {own_name}, {.always_packaged = true}));
    mrblriff_reader riff(rsrc());
    const ErrorCode opened =
        riff.ObjOpen(RiffSource::kBroker, name, IgTreeModel::kForm, IgTreeModel::kVersion);
    // Lack of memory keeps its own code; any other failure is logged with the model's name and
    // makes opening fail.
    if (opened.Is(Reason::kOutOfMemory)) return kOutOfMemory;
    if (opened.failed()) return log().Fail(Event::kNoModel, Reason::kFailure, {"treename:", name});
    return model.Init(riff);
  }

  ErrorCode Rewrite(std::string_view text, std::span<const MarkerT> markers,
                    Rewritten& rewritten) override {
    KX_TRY(sentence_.Prepare(text, markers));
    KX_TRY(FindForms());
    KX_TRY(sentence_.Finish());
    // Hands out pointers into sentence_, so the result holds only until the next sentence is
    // prepared.
    rewritten = {&sentence_.text(), sentence_.markers()};
    return kOk;
  }

  ErrorCode FindForms() {
    // A word on its own gives n-grams no context, so it goes to the dictionaries even in the mode
    // for n-grams only.
    if (settings_.mode != AraParserMode::kNgramsOnly || IsIsolatedWord(sentence_)) {
      KX_TRY(LookUpWords(sentence_, dictionaries_, with_pos_));
      if (with_pos_) KX_TRY(DecomposeUnknownWords(sentence_, rules_, pos_map_));
      // Must follow both steps above, since it chooses among the candidates that they collect.
      if (with_pos_) KX_TRY(ChooseCandidates(sentence_, models_));
    }
    return settings_.mode != AraParserMode::kDictionaryOnly ? ApplyNgrams(sentence_, dictionaries_)
                                                            : kOk;
  }

  bool with_pos_ = false;
  PosMap pos_map_{heap()};
  PosModels models_{heap()};
  Settings settings_{heap()};
  // Refers to settings_, which is therefore declared before it and destroyed after it.
  AraSentence sentence_{settings_, log(), heap()};
};

constexpr ComponentInterface IAraParser = MakeStageInterface<AraParser>();

}  // namespace

ErrorCode tts_kx_fe_ara_parser_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<AraParser>(IAraParser, version, table);
}

}  // namespace kx
