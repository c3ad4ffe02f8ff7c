/*
 * Walks the basic tokens of a sentence and replaces those that a token rule can put into words. At
 * each token the matcher collects matches from the domains that cover it, the match list settles
 * on one, and the expander writes it in place of its tokens. Opening prepares the helpers and
 * loads the rule data of the language, and ProcessStart and ProcessEnd set up and release the
 * regex frames around the sentences. The match list is shared by matcher, checks and expander, and
 * is emptied after each token.
 */
#include "fe/normalise/tokentn/tokentn.h"

#include "common/runtime/component.h"
#include "common/runtime/voice_parameters.h"
#include "fe/normalise/tokentn/expander.h"
#include "fe/normalise/tokentn/matcher.h"
#include "fe/support/data_names.h"

namespace kx {
namespace tokentn {
namespace {

// These three apply where the voice parameters read in Open are not set.
constexpr u16 kDefaultStringCapacity = 32;
constexpr u16 kDefaultFrameBlocks = 5;
constexpr u16 kDefaultFramesPerBlock = 20;

constexpr std::string_view kAnyLanguage = "x";
constexpr size_t kFamilyCodeLength = 2;
constexpr size_t kMaxVoiceNameLength = 26;

class TokenTn : public Component {
 public:
  static constexpr const ModuleInfo& kModule = tokentn::kModule;
  static constexpr u32 kTag = 58764;
  static constexpr Event kOutOfMemoryEvent = Event::kNoObject;
  static constexpr LogScope::Lines kLogLines{"tokentn : %s Begin", "tokentn : %s End (%x)"};

  explicit TokenTn(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() { return ReportOutOfMemory(Open()); }
  ErrorCode ObjReopen();
  ErrorCode ObjClose();
  ErrorCode ProcessStart(SafeHandle streams);
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd();

 private:
  ErrorCode Open();
  ErrorCode LoadLanguage();
  ErrorCode ListIdentifiers(std::string_view language);
  ErrorCode AddIdentifier(DataNames::Pieces pieces);
  ErrorCode NormaliseSentence(const Sentence& sentence);
  ErrorCode NormaliseAt(Token& token);
  ErrorCode ReportOutOfMemory(ErrorCode code) const;

  // The order of these members matters: ranges_, checks_, matcher_ and expander_ are built from
  // members declared above them.
  RegexInstance regex_{rsrc()};
  u16 frame_blocks_ = kDefaultFrameBlocks;
  u16 frames_per_block_ = kDefaultFramesPerBlock;
  Dictionaries dictionaries_;
  RuleEngine rules_;
  SharedObject<iLingDB> lingdb_;

  Vector<mrblstring> identifiers_{
      heap()};  // of the blocks that apply; none while no data are loaded
  FEData data_{rsrc(), log()};
  TokenRecords records_{heap(), log()};
  DomainRanges ranges_{heap(), log(), data_};
  MatchList matches_{heap(), log()};
  Checks checks_{heap(), log(), data_, dictionaries_, matches_};
  Matcher matcher_{log(), data_, regex_, records_, checks_, matches_};
  Expander expander_{heap(), log(), rules_, records_, matches_};
};

ErrorCode TokenTn::Open() {
  const u16 capacity = u16(params().UIntOr("tokentninitstrlen", kDefaultStringCapacity));
  frame_blocks_ = u16(params().UIntOr("tokentnmaxpcreframeblocks", kDefaultFrameBlocks));
  frames_per_block_ = u16(params().UIntOr("tokentnnumframesinblock", kDefaultFramesPerBlock));
  // The regex object must be open before LoadLanguage, which passes it to the reading of the
  // rules. The two frame sizes are only noted here and take effect in ProcessStart.
  KX_TRY(log().Report(regex_.ObjOpen(), Event::kNoRegex));
  KX_TRY(log().Report(dictionaries_.Open(rsrc()), Event::kNoDictionaries));
  KX_TRY(log().Report(rules_.Open(rsrc()), Event::kNoRuleEngine));
  KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
  KX_TRY(matches_.ObjOpen(capacity));
  KX_TRY(checks_.ObjOpen(capacity));
  KX_TRY(expander_.ObjOpen(capacity));
  return LoadLanguage();
}

ErrorCode TokenTn::ObjReopen() {
  // Load requires that nothing is loaded, so the old data go first. The identifiers also serve as
  // the sign that a language is loaded: they are cleared again after a failure, and ProcessStart
  // then refuses to run.
  identifiers_.Clear();
  data_.Unload();
  const ErrorCode loaded = LoadLanguage();
  if (loaded.failed()) identifiers_.Clear();
  return ReportOutOfMemory(loaded);
}

ErrorCode TokenTn::ObjClose() {
  KX_LOG(log(), kLogCalls, "tokentn : loc ObjClose End (%x)", kOk.value());
  return kOk;
}

ErrorCode TokenTn::LoadLanguage() {
  const std::string_view language = Slice(DataNames(params()).language(), 0, kLanguageCodeLength);
  // The order is fixed: the blocks can be selected only when both the identifiers and the loaded
  // data are there.
  KX_TRY(ListIdentifiers(language));
  KX_TRY(data_.Load(language, regex_));
  KX_TRY(ranges_.SelectBlocks(identifiers_));
  return checks_.ReadSettings();
}

// From the general to the particular: "x", "enx", "enu" and the voice.
ErrorCode TokenTn::ListIdentifiers(std::string_view language) {
  const std::string_view voice = DataNames(params()).voice();
  if (voice.size() > kMaxVoiceNameLength) return kFailure;
  KX_TRY(AddIdentifier({kAnyLanguage}));
  // For the language "enu" this joins "en" and "x" to "enx".
  KX_TRY(AddIdentifier({Slice(language, 0, kFamilyCodeLength), kAnyLanguage}));
  KX_TRY(AddIdentifier({language}));
  return AddIdentifier({voice});
}

ErrorCode TokenTn::AddIdentifier(DataNames::Pieces pieces) {
  mrblstring identifier(heap());
  KX_TRY(identifier.AssignAll(pieces));
  MakeLower(identifier.span());
  // Lower case comes before the comparison, so names that differ only in case count as one. An
  // empty voice adds nothing, and a repeated identifier keeps its first, more general place.
  if (identifier.empty() || std::count(identifiers_.begin(), identifiers_.end(), identifier) > 0)
    return kOk;
  KX_LOG(log(), kLogDetail, "tokentn : identifier=\"%s\"", identifier.CStr());
  return identifiers_.Add(std::move(identifier));
}

ErrorCode TokenTn::ProcessStart(SafeHandle) {
  // A loaded language lists at least "x", so an empty list means that there are no data to work
  // with.
  if (identifiers_.empty()) return log().Fail(Event::kNoIdentifiers, Reason::kFailure);
  return log().Report(regex_.Init(frame_blocks_, frames_per_block_), Event::kNoRegexFrames);
}

ErrorCode TokenTn::ProcessEnd() {
  regex_.DeInit();
  return kOk;
}

ErrorCode TokenTn::Process(SafeHandle lingdb, ProcessResult& result) {
  RecordId record = kNoRecord;
  // Only the outcome of this search counts, as a test that there is a sentence; the record it
  // finds is not used further.
  if (lingdb_.table()->findChild(lingdb, LD_SENTENCE_REC, kNoRecord, record).failed())
    return log().Fail(Event::kNoSentence, Reason::kFailure);
  const Sentence sentence(*lingdb_.table(), lingdb);
  // A sentence without text is passed over and still gives a full result.
  if (sentence.Has(LD_SE_TEXT)) {
    KX_LOG(log(), kLogDetail, "<LOGFE> processing sentence : _%s_", sentence.CStr(LD_SE_TEXT));
    {
      LogScope scope(log(), "tokentn : AllInOneLoop", kStepLines);
      KX_TRY(scope.End(ReportOutOfMemory(NormaliseSentence(sentence))));
    }
    records_.Dump("At End of Processing");
  }
  result = RESULTS_FULL;
  return kOk;
}

ErrorCode TokenTn::NormaliseSentence(const Sentence& sentence) {
  // Open checks the spans of the tokens before the domain ranges are set from the same records,
  // and the ranges are merged before the first token asks for them.
  KX_TRY(records_.Open(sentence));
  KX_TRY(ranges_.SetOnSentence(records_));
  ranges_.Merge();
  matcher_.BeginSentence();

  Token token = sentence.FirstToken();
  if (!token) KX_LOG(log(), kLogDetail, "no basic token records to process");
  // After a replacement `token` is the new record, so this step leads on to whatever stands behind
  // it.
  for (; token; token = token.Next()) {
    if (token.Type() > TOKEN_PUNCT) continue;
    const ErrorCode normalised = NormaliseAt(token);
    // Cleared before the result is looked at, so that a failure too leaves no matches behind for
    // the next token or sentence.
    matches_.Clear();
    KX_TRY(normalised);
  }
  return kOk;
}

// After a match `token` is the record that has replaced it.
ErrorCode TokenTn::NormaliseAt(Token& token) {
  const Span span = SpanOf(token);
  std::span<const TnDomainRange> ranges;
  KX_TRY(ranges_.Covering(span, ranges));
  KX_LOG(log(), kLogDetail, "START basic token %u,%u ... %zu active domains", span.from, span.to,
         ranges.size());
  // No domain ends the search early: the matches of all covering ranges are gathered before
  // Resolve chooses among them.
  for (size_t i = 0; i < ranges.size(); ++i) {
    KX_LOG(log(), kLogDetail, "Domain %zu : range %u,%u", i, ranges[i].span.from,
           ranges[i].span.to);
    KX_TRY(matcher_.ApplyDomain(ranges[i], span, token.Type()));
  }
  KX_LOG(log(), kLogDetail, "END of loop for basic token %u,%u", span.from, span.to);

  const TnMatch* match = nullptr;
  KX_TRY(matches_.Resolve(records_.text(), match));
  if (match == nullptr) return kOk;
  // Tells two kinds of failure apart. Once it is set, a failure is passed on; while it is false,
  // only a lack of memory is, and any other failure is reported and then turned into kOk.
  bool expanded = false;
  const ErrorCode code =
      log().Report(expander_.DoExpansionActions(*match, token, expanded), Event::kExpansionFailed);
  // A match that its rule cannot put into words, a number too long for the rule engine's layers
  // for one, keeps its tokens, which are then read as they are written.
  return expanded || code.Is(Reason::kOutOfMemory) ? code : kOk;
}

// Memory that is refused once the object exists has an event of its own.
ErrorCode TokenTn::ReportOutOfMemory(ErrorCode code) const {
  // The reason is carried over into the new error, so NormaliseAt and the callers further up can
  // still tell a lack of memory; other codes come back unchanged.
  return IsContainerOutOfMemory(code) ? log().Fail(Event::kOutOfMemory, code.reason()) : code;
}

constexpr ComponentInterface ITokenizer = MakeStageInterface<TokenTn>();

}  // namespace
}  // namespace tokentn

ErrorCode tts_kx_tokentn_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<tokentn::TokenTn>(tokentn::ITokenizer, version, table);
}

}  // namespace kx
