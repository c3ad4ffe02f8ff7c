/*
 * Runs a sentence through the rule module and writes the result back. `Process` removes nested
 * word records, has `WordLayers` turn the sentence into parallel layers, passes these to the rule
 * engine in `RunRules`, and lets `SentenceEditor` apply what `RuleOutput` made of the answer. The
 * steps must keep this order, as each reads what the one before left in the shared members.
 * Sentences without real words, or with too long a text layer, keep their text.
 */
#include "fe/normalise/output/fe_normout.h"

#include "common/runtime/component.h"
#include "fe/normalise/output/sentence_editor.h"
#include "fe/support/settings.h"

namespace kx::normout {
namespace {

class Normout : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_NORMOUT", "5.0", 184};
  static constexpr u32 kTag = 62387;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Normout(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    KX_TRY(rules_.Open(rsrc()));
    KX_TRY(dictionaries_.Open(rsrc()));
    return ObjReopen();
  }
  ErrorCode ObjReopen() {
    FeSettings settings(dictionaries_);
    shows_tokens_ = settings["usetntag"].Only().StartsWithOne();
    return settings.status();
  }
  ErrorCode ProcessStart(SafeHandle) { return kOk; }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return kOk; }

 private:
  ErrorCode DropNestedWords(const Sentence& sentence) const;
  ErrorCode RunRules(std::string_view sentence_text);

  SharedObject<iLingDB> lingdb_;
  RuleEngine rules_;
  Dictionaries dictionaries_;
  bool shows_tokens_ = false;
  // `output_` and `editor_` keep references to `layers_`, and `editor_` one to `output_`, so each
  // is declared after what it refers to and destroyed before it.
  WordLayers layers_{dictionaries_, heap()};
  Vector<u8> weights_{heap()};
  RuleOutput output_{layers_, log(), heap()};
  SentenceEditor editor_{layers_, output_, log(), heap()};
};

ErrorCode Normout::Process(SafeHandle lingdb, ProcessResult& result) {
  result = RESULTS_FULL;
  const Sentence sentence(*lingdb_.table(), lingdb);
  const std::string_view text = sentence.Text();
  if (text.empty()) return kOk;
  KX_TRY(sentence.Require(LD_SE_MARKERS));
  LogMarkers(log(), "Markers IN", sentence.Markers());

  KX_TRY(DropNestedWords(sentence));
  KX_TRY(layers_.Build(sentence, shows_tokens_));
  // The rule engine would cut a longer text short.
  if (layers_.pieces().empty() || layers_[kText].size() > kMaxLayerBytes) return kOk;
  KX_TRY(RunRules(text));
  KX_TRY(editor_.Apply(sentence));
  LogMarkers(log(), "Markers OUT", sentence.Markers());
  // The count is signed because the rules may shorten the text: from 12 bytes to 9 it is -3. Only
  // the length of the old `text` is needed here, after the edit.
  return rules_.AddInsertedBytes(InsertedBytes::kRunning,
                                 i64(sentence.Text().size()) - i64(text.size()));
}

ErrorCode Normout::DropNestedWords(const Sentence& sentence) const {
  u16 end = 0;
  for (Word word = sentence.FirstWord(); word;) {
    // `end` is the furthest end of the real words kept so far. After a word at 0 to 9, one at 4 to
    // 9 is dropped, while one at 9 to 12 reaches further and stays.
    if (IsRealWord(word) && word.From() <= end && word.To() <= end) {
      KX_LOG(log(), kLogWarning, "Dropping nested word record");
      KX_TRY(word.DeleteAndAdvance());
      continue;
    }
    if (IsRealWord(word)) end = std::max(end, word.To());
    word = word.Next();
  }
  return kOk;
}

ErrorCode Normout::RunRules(std::string_view sentence_text) {
  KX_LOG(log(), kLogDetail, "ORIG   : %.*s", KX_SV(sentence_text));
  for (u16 layer = kText; layer < (shows_tokens_ ? kLayerCount : kTokens); ++layer) {
    const mrblstring& content = layers_[Layer(layer)];
    KX_LOG(log(), kLogDetail, "L%d: %s", layer + 1, content.CStr());
    KX_TRY(layer == kTokens ? rules_.SetOptionalLayer(layer, content)
                            : rules_.SetLayer(layer, content));
  }
  // Each input column starts with weight 1, standing for itself. After the rules have run, the
  // weights tell `RuleOutput` how many input columns an output column covers.
  KX_TRY(weights_.Fill(layers_.columns(), 1));
  KX_TRY(rules_.SetMarkers(weights_.span()));
  KX_TRY(rules_.ExecModule("normout"));

  std::string_view text;
  std::string_view plain_text;
  ByteSpan weights;
  KX_TRY(rules_.GetLayer(kText, text));
  KX_TRY(rules_.GetLayer(kPlainText, plain_text));
  KX_TRY(rules_.GetMarkers(weights));
  KX_LOG(log(), kLogDetail, "O1     : %.*s", KX_SV(text));
  KX_LOG(log(), kLogDetail, "O4     : %.*s", KX_SV(plain_text));
  KX_LOG(log(), kLogDetail, "ORIGL1 : %.*s", KX_SV(sentence_text));
  return output_.Read(sentence_text, text, plain_text, weights);
}

constexpr ComponentInterface IFeNormout = MakeStageInterface<Normout>();

}  // namespace
}  // namespace kx::normout

kx::ErrorCode kx::tts_kx_fe_normout_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<normout::Normout>(normout::IFeNormout, version, table);
}
