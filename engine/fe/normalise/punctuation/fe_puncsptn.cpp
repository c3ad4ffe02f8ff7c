/*
 * Builds the normalised text of a sentence in `text_` and stores it once it is complete. `Process`
 * runs the statistics, lets the rewriter fill the buffer, and then passes it through the region
 * ends, the language map and the spacing, each working on what the step before left. What
 * `ObjOpen` and `ObjReopen` load decides whether the language map takes part and how the rewriter
 * treats plain text.
 */
#include "fe/normalise/punctuation/fe_puncsptn.h"

#include "common/runtime/component.h"
#include "fe/normalise/punctuation/events.h"
#include "fe/normalise/punctuation/language_map.h"
#include "fe/normalise/punctuation/region_rewriter.h"
#include "fe/normalise/punctuation/spacing.h"
#include "fe/normalise/punctuation/statistical_punctuation.h"
#include "fe/support/cross_language.h"
#include "fe/support/data_names.h"

namespace kx::punctuation {
namespace {

ErrorCode DeleteAbbreviationTokens(const Sentence& sentence) {
  // `DeleteAndAdvance` already leaves `token` on the next one, so a further `Next` would skip a
  // token.
  for (Token token = sentence.FirstToken(); token;) {
    if (token.Is(TOKEN_DCT)) {
      KX_TRY(token.DeleteAndAdvance());
    } else {
      token = token.Next();
    }
  }
  return kOk;
}

class Puncsptn : public Component {
 public:
  static constexpr ModuleInfo kModule = kPuncsptnModule;
  static constexpr u32 kTag = 62339;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Puncsptn(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen();
  ErrorCode ObjReopen();
  ErrorCode ProcessStart(SafeHandle) { return kOk; }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return kOk; }

 private:
  SharedObject<iLingDB> lingdb_;
  RuleEngine rules_;
  Dictionaries dictionaries_;
  StatisticalPunctuation statistics_{rsrc(), log()};
  // Built with `rules_`, which must therefore be declared above it.
  RegionRewriter rewriter_{rules_, log(), heap()};
  bool old_data_ = false;
  mrblstring types_{heap()};  // each followed by "|"
  mrblstring text_{heap()};
  Vector<u32> positions_{heap()};
};

// The two settings that are read here are not read again when the stage is reopened.
ErrorCode Puncsptn::ObjOpen() {
  KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
  KX_TRY(rules_.Open(rsrc()));
  KX_TRY(dictionaries_.Open(rsrc()));
  KX_TRY(ObjReopen());

  FeSettings settings(dictionaries_);
  // `ObjReopen` has just set this flag from the configuration, so the override has to come after
  // it.
  if (settings["fasttn"].present()) rewriter_.set_skips_plain_text(false);
  KX_TRY(types_.Assign(settings["esctn"].entries()[0].text));
  // The last byte is overwritten, not added to, so that the last type ends in a bar as well. An
  // empty text has no such byte, and the index would wrap.
  if (!types_.empty()) types_[types_.size() - 1] = '|';
  return settings.status();
}

ErrorCode Puncsptn::ObjReopen() {
  KX_TRY(dictionaries_.HasOldData(old_data_));
  const std::string_view configuration = DataNames(params()).configuration();
  // Set both ways, so that no value from an earlier call lingers.
  rewriter_.set_skips_plain_text(EqualsNoCase(configuration, "zolmar") ||
                                 EqualsNoCase(configuration, "tarnel"));
  FeSettings settings(dictionaries_);
  return statistics_.Load(settings);
}

ErrorCode Puncsptn::Process(SafeHandle lingdb, ProcessResult& result) {
  result = RESULTS_FULL;
  const Sentence sentence(*lingdb_.table(), lingdb);
  const size_t old_length = sentence.Text().size();
  if (old_length == 0) return kOk;
  KX_TRY(sentence.Require(LD_SE_MARKERS));

  KX_TRY(statistics_.Process(sentence));
  KX_TRY(rewriter_.Rewrite(sentence, text_));
  KX_TRY(SettleRegionEnds(sentence, dictionaries_, params().Has(kCrossLanguageParameter), text_));
  if (old_data_) {
    KX_TRY(LanguageMapExpansion(sentence, text_, types_, log(), heap()).Run(dictionaries_));
  }
  KX_TRY(NormaliseSpacing(sentence, text_, positions_));
  // Counted after the spacing, so that blanks added or removed there are included: 20 bytes grown
  // to 26 give 6, and a shorter text gives a negative number.
  KX_TRY(rules_.AddInsertedBytes(InsertedBytes::kRunning, i64(text_.size()) - i64(old_length)));
  KX_LOG(log(), kLogDetail, "Space normalization: %s", text_.CStr());
  MoveMarkersOffWordEnds(sentence.Markers(), text_);
  KX_TRY(sentence.Set(LD_SE_TEXT, text_));
  return DeleteAbbreviationTokens(sentence);
}

constexpr ComponentInterface IFePuncsptn = MakeStageInterface<Puncsptn>();

}  // namespace
}  // namespace kx::punctuation

kx::ErrorCode kx::tts_kx_fe_puncsptn_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<punctuation::Puncsptn>(punctuation::IFePuncsptn, version, table);
}
