/*
 * Runs the segmentation stage: a sentence is analysed, laid out in layers, put through the grammar
 * and edited where the result differs. ProcessStart has to come before the sentences, because its
 * probe sets has_grammar_; without a grammar, Rewrite passes on what Analyse made of the input.
 * The sentence and its layers are members that are refilled for each call.
 */
#include "fe/wordparsers/segmentation/fe_word_seg.h"

#include "fe/support/settings.h"
#include "fe/wordparsers/segmentation/analysis.h"
#include "fe/wordparsers/segmentation/changes.h"
#include "fe/wordparsers/stage/sentence_rewriting.h"

namespace kx {
namespace {

using namespace wordseg;

class WordSeg final : public SentenceRewritingStage {
 public:
  static constexpr ModuleInfo kModule = wordseg::kModule;
  static constexpr u32 kTag = 86237;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit WordSeg(const ResourceBundle& rsrc) : SentenceRewritingStage(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(OpenServices());
    return ObjReopen();
  }

  ErrorCode ObjReopen() {
    FeSettings settings(dictionaries_);
    // The presence of the setting decides, not its value.
    sentence_.form = settings["backtrans"].present() ? Form::kCharacters : Form::kPinyin;
    return settings.status();
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    KX_TRY(streams_.OpenStreams(streams));
    const ErrorCode probed = ProbeGrammar();
    // The streams are closed again, but the error returned is the probe's.
    if (probed.failed()) ProcessEnd().Ignore();
    return probed;
  }

  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

 private:
  // Tries the grammar on an empty layer. Apart from lack of memory, a failure counts as a missing
  // grammar, and the stage goes on without it.
  ErrorCode ProbeGrammar() {
    KX_TRY(rules_.SetLayer(0, ""));
    const ErrorCode run = rules_.ExecModule(kGrammar);
    if (run.Is(Reason::kOutOfMemory)) return run;
    has_grammar_ = run.ok();
    if (!has_grammar_) KX_LOG(log(), kLogDetail, "depes grammar %.*s not present", KX_SV(kGrammar));
    return kOk;
  }

  ErrorCode Rewrite(std::string_view text, std::span<const MarkerT> markers,
                    Rewritten& rewritten) override {
    bool segmentable = false;
    KX_TRY(Analyse(text, markers, sentence_, segmentable));
    if (segmentable && has_grammar_) KX_TRY(Segment());
    // This points into sentence_, so it holds until the next call fills that anew.
    rewritten = {&sentence_.text, sentence_.markers};
    return kOk;
  }

  ErrorCode Segment() {
    LayerPair result;
    bool consistent = false;
    KX_TRY(layers_.Build(sentence_));
    KX_TRY(layers_.RunGrammar(rules_, log(), result, consistent));
    // Layers that no longer agree leave the sentence as Analyse made it.
    if (consistent) {
      KX_TRY(ApplyChanges(layers_.input(), result, sentence_));
      sentence_.LogMarkers("After DEPES result processing");
    }
    sentence_.LogTexts("AFTER DEPES ", "AFTER DEPES ", "AFTER DEPES ");
    return kOk;
  }

  bool has_grammar_ = false;
  SegSentence sentence_{log(), heap()};
  SegLayers layers_{heap()};
};

constexpr ComponentInterface IWordSeg = MakeStageInterface<WordSeg>();

}  // namespace

ErrorCode tts_kx_fe_word_seg_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<WordSeg>(IWordSeg, version, table);
}

}  // namespace kx
