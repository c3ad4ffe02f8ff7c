/*
 * A pipeline stage that keeps the loaded rule sets and rewrites the text of a request with them.
 * The resource calls add, remove and switch the sets, and a handle refers to a set that rule_sets_
 * owns. For a request, ProcessStart opens the streams if there may be work, Process rewrites the
 * text and ProcessEnd closes the streams. The rewriting runs three passes over one buffer, first
 * the alternative escape, then the typed and last the untyped sets, and the markup stream learns
 * the state after the first. ObjOpen has to come before all this.
 */
#include "fe/normalise/rewrite/ttteg.h"

#include "common/broker/broker.h"
#include "common/runtime/component.h"
#include "core/streams/stream_opener.h"
#include "fe/normalise/rewrite/rule_set.h"
#include "fe/support/cross_language.h"
#include "fe/support/data_names.h"
#include "interfaces/inet.h"

namespace kx {
namespace rewrite {
namespace {

constexpr std::string_view SZ_RETTT_CONTENT_TYPES[] = {kTextContentType, kBinaryContentType};

// What a request's input may be; its stream is told what the alternative escape has made of it.
constexpr std::string_view kInputTypes[] = {kSsmlContentType,
                                            "text/xml",
                                            kUtf16TextContentType,
                                            kUtf8TextContentType,
                                            "text/plain;charset=wchar_t",
                                            "text/plain;charset=windows-1252",
                                            "text/plain;charset=ISO-8859-1"};

constexpr std::string_view kRulesFromMarkup = "rulesetsfrommarkup";
// Looked up at each ProcessStart, without a subscription. A value other than 1 keeps the text
// streams closed, and Process then does nothing.
constexpr std::string_view kEnable = "enablerett";

constexpr Reason kAlreadyLoaded{0x018};

// The names are indexed by the value of the pass, so they must keep the order of the enumeration.
const char* NameOf(Pass pass) {
  constexpr const char* kNames[] = {"UnTypedPrivate", "Typed", "UnTyped"};
  return kNames[size_t(pass)];
}

class Ttteg : public Component {
 public:
  static constexpr const ModuleInfo& kModule = rewrite::kModule;
  static constexpr u32 kTag = 269;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Ttteg(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen();
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);

  ErrorCode ResourceTypes(ContentTypes& types);
  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource);
  ErrorCode ResourceUnload(SafeHandle resource);
  ErrorCode ResourceEnable(SafeHandle resource) { return SetEnabled(resource, true); }
  ErrorCode ResourceDisable(SafeHandle resource) { return SetEnabled(resource, false); }

  ErrorCode ProcessStart(SafeHandle streams);
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd();

 private:
  ErrorCode Load(const ResourceRequest& request, RuleSet& set) const;
  ErrorCode OpenBrokerData(std::string_view name, BrokerData& data) const;
  ErrorCode Find(SafeHandle resource, size_t& index) const;
  ErrorCode SetEnabled(SafeHandle resource, bool enabled);

  ErrorCode OpenStreams(const StreamSite& site);
  ErrorCode RewriteInput();
  ErrorCode RunPass(Pass pass, mrblstring& text, mrblstring& scratch) const;
  ErrorCode RewriteUntilSettled(Vector<const RuleSet*>& sets, mrblstring& text,
                                mrblstring& scratch) const;

  StreamOpener streams_{log()};
  SharedObject<IInetspi> inet_;
  // The rule sets hold a reference to this, so it stands before them and is destroyed after them.
  Substitution substitution_{rsrc()};
  Vector<Owned<RuleSet>> rule_sets_{heap()};  // in the order of loading
  bool rules_from_markup_ = false;
  // Determined once in ObjOpen, so a later change of the parameters has no effect on it.
  bool cross_language_ = false;
  ParamSubscription subscription_{rsrc(), this};

  // The last two are open while the stage is active.
  TextReader markup_in_;
  TextReader text_in_;
  TextWriter text_out_;
};

ErrorCode Ttteg::ObjOpen() {
  KX_TRY(streams_.ObjOpen(rsrc()));
  // The service is optional: without it only the loading of a set that must be fetched by its URI
  // fails.
  inet_.Open(rsrc(), "INET").Ignore();
  KX_TRY(substitution_.ObjOpen());
  // A value that is already set is kept. It is learned by a direct call, and the subscription then
  // covers later changes.
  if (!params().Has(kRulesFromMarkup)) KX_TRY(params().ParamSetStr(kRulesFromMarkup, "0"));
  KX_TRY(ParamLearnChange(kRulesFromMarkup, params().TextOr(kRulesFromMarkup)));
  KX_TRY(subscription_.Add(kRulesFromMarkup));
  cross_language_ = IsCrossLanguagePipeline(params());
  return params().ParamSetUInt(kEnable, 1);
}

// Only "1" and "true", in upper or lower case, switch the flag on; any other value switches it
// off.
ErrorCode Ttteg::ParamLearnChange(std::string_view name, std::string_view value) {
  if (name == kRulesFromMarkup) rules_from_markup_ = value == "1" || EqualsNoCase(value, "true");
  return kOk;
}

ErrorCode Ttteg::ResourceTypes(ContentTypes& types) {
  types = SZ_RETTT_CONTENT_TYPES;
  return kOk;
}

ErrorCode Ttteg::ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
  // The handle stays null on each failure below.
  resource = kNullHandle;
  if (request.content_type.empty() || (request.uri.empty() && request.data.empty()))
    return kBadArgument;
  // A second load is refused only if the request has no requester. Data without a URI have no name
  // to compare.
  if (request.requester.is_null() && !request.uri.empty()) {
    for (const Owned<RuleSet>& set : rule_sets_) {
      if (set->IsLoadedAs(request.uri)) return kModule.Error(kAlreadyLoaded);
    }
  }
  // The set joins rule_sets_ only when it is completely loaded, so a failed load leaves the list
  // as it was.
  Owned<RuleSet> set;
  KX_TRY(set.Create(heap(), rsrc(), substitution_));
  KX_TRY(Load(request, *set));
  KX_TRY(rule_sets_.Add(std::move(set)));
  resource = HandleOf(*rule_sets_.back());
  return kOk;
}

// Data in the request take precedence, and the URI then serves only as the name. Otherwise the
// content type chooses between the broker and a fetch. Mapped or fetched data need to live only
// until LoadRules returns, as the set does not keep them.
ErrorCode Ttteg::Load(const ResourceRequest& request, RuleSet& set) const {
  if (!request.data.empty())
    return set.LoadRules(request.uri, "", request.content_type, request.data);
  if (Contains(request.content_type, kBrokerLoader)) {
    BrokerData data;
    KX_TRY(OpenBrokerData(request.uri, data));
    return set.LoadRules(request.uri, "", request.content_type, data.mapped());
  }
  if (!inet_) return log().Fail(Event::kNoUriService, Reason::kNotSupported);
  FetchedData fetched;
  KX_TRY(fetched.Fetch(inet_.ref(), request.uri));
  const InetContent& content = fetched.content();
  return set.LoadRules(request.uri, content.name, request.content_type, content.data);
}

ErrorCode Ttteg::OpenBrokerData(std::string_view name, BrokerData& data) const {
  const Broker& broker = *rsrc().broker;
  const DataNames names(params());
  if (!names.packaged()) return broker.DataLoad(name, data);
  // The plain name is tried first, and quietly, because the packaged name may still succeed. Lack
  // of memory ends the attempt at once.
  const ErrorCode loaded = broker.DataLoad(name, data, Report::kQuietly);
  if (loaded.ok() || loaded.Is(Reason::kOutOfMemory)) return loaded;
  mrblstring packaged_name(heap());
  KX_TRY(names.Build(packaged_name, {name}));
  return broker.DataLoad(packaged_name, data);
}

// A bad handle has the pipeline offer the resource to the next stage.
ErrorCode Ttteg::Find(SafeHandle resource, size_t& index) const {
  if (FromHandle<RuleSet>(resource) == nullptr) return kModule.Error(Reason::kBadHandle);
  for (index = 0; index < rule_sets_.size(); ++index) {
    if (rule_sets_[index].get() == resource.object) return kOk;
  }
  // The handle is that of a rule set, but not of one in this stage's list.
  return kModule.Error(Reason::kNotEnabled);
}

ErrorCode Ttteg::ResourceUnload(SafeHandle resource) {
  size_t index = 0;
  KX_TRY(Find(resource, index));
  rule_sets_.Remove(index);
  return kOk;
}

ErrorCode Ttteg::SetEnabled(SafeHandle resource, bool enabled) {
  size_t index = 0;
  KX_TRY(Find(resource, index));
  RuleSet& set = *rule_sets_[index];
  // Asking for the state that the set already has is answered with an error and changes nothing.
  if (set.enabled() == enabled)
    return kModule.Error(enabled ? Reason::kAlreadyEnabled : Reason::kNotEnabled);
  set.SetEnabled(enabled);
  return kOk;
}

ErrorCode Ttteg::ProcessStart(SafeHandle streams) {
  // With nothing to rewrite the streams stay closed, and Process takes the closed output as the
  // sign to do nothing.
  if (!cross_language_ && !rules_from_markup_ && rule_sets_.empty()) return kOk;
  const ErrorCode opened = OpenStreams(streams_.Site(streams));
  // Some streams may be open already, so all are closed. The caller gets the error from opening,
  // not one from closing.
  if (opened.failed()) ProcessEnd().Ignore();
  return opened;
}

ErrorCode Ttteg::OpenStreams(const StreamSite& site) {
  ErrorCode markup_opened;
  // The first type that opens is used. Lack of memory ends the search, since another type would
  // not help.
  for (const std::string_view type : kInputTypes) {
    markup_opened = markup_in_.Open(site, type);
    if (markup_opened.ok() || markup_opened.Is(Reason::kOutOfMemory)) break;
  }
  if (params().IntOr(kEnable, 1) == 1) {
    KX_TRY(text_in_.Open(site));
    KX_TRY(text_out_.Open(site));
  }
  // If no type could be opened, this is the failure of the last one tried, and ProcessStart closes
  // the text streams again.
  return markup_opened;
}

// Each stream is closed even if an earlier one fails, and the first failure is returned.
ErrorCode Ttteg::ProcessEnd() {
  ErrorCode result = markup_in_.Close();
  result.KeepFirstFailure(text_in_.Close());
  result.KeepFirstFailure(text_out_.Close());
  return result;
}

ErrorCode Ttteg::Process(SafeHandle, ProcessResult& result) {
  result = RESULTS_FULL;
  if (!text_out_.is_open()) return kOk;
  // A rule may match anywhere in the text, so the stage waits until the input is complete. In a
  // cross-language pipeline it handles what is there on each call, and the output stays open until
  // ProcessEnd.
  if (!cross_language_ && !text_in_.ended()) {
    result = RESULTS_NONE_NEED_MORE_INPUT;
    return kOk;
  }
  KX_TRY(rule_sets_.empty() ? text_out_.CopyFrom(text_in_) : RewriteInput());
  return cross_language_ ? kOk : text_out_.Close();
}

// The buffers are as large as the whole text, so they are not kept.
ErrorCode Ttteg::RewriteInput() {
  mrblstring text(heap());
  mrblstring scratch(heap());
  // The text is copied before it is consumed, as the passes change it in place.
  KX_TRY(text.Assign(text_in_.Peek()));
  KX_TRY(text_in_.ConsumeAll());
  KX_TRY(RunPass(Pass::kAlternativeEscape, text, scratch));
  // Has to stand between the passes: the markup stream gets the text with the alternative escapes
  // rewritten, but without the changes of the later passes.
  if (!text.empty()) KX_TRY(markup_in_.SetRulRes(text));
  KX_TRY(RunPass(Pass::kTyped, text, scratch));
  KX_TRY(RunPass(Pass::kUntyped, text, scratch));
  return text_out_.Write(text);
}

// The set that was loaded last goes first.
ErrorCode Ttteg::RunPass(Pass pass, mrblstring& text, mrblstring& scratch) const {
  const std::string_view language = params().TextOr(kLangCodeParameter);
  Vector<const RuleSet*> sets(heap());
  for (const Owned<RuleSet>& set : rule_sets_) {
    // Inserting at the front reverses the order of loading: sets loaded as A, B, C run as C, B, A.
    if (set->pass() == pass && set->GetEnabledForLng(language))
      KX_TRY(sets.AddElemAt(0, set.get()));
  }

  log().OutTraceTuningData(TracePoint::kPass, {"BEG", "", "NAME", NameOf(pass), "IN", text});
  ErrorCode result;
  if (pass == Pass::kTyped) {
    result = RewriteUntilSettled(sets, text, scratch);
  } else {
    for (size_t i = 0; i < sets.size() && result.ok(); ++i)
      result = sets[i]->Rewrite(text, scratch);
  }
  // Reached after a failure as well, so each "BEG" entry whose pass got this far has its "END".
  log().OutTraceTuningData(TracePoint::kPass, {"END", "", "RETC", result.value(), "OUT", text});
  return result;
}

// A typed set may open a region for another, so after each change all are tried again, except those
// that have already changed the text.
ErrorCode Ttteg::RewriteUntilSettled(Vector<const RuleSet*>& sets, mrblstring& text,
                                     mrblstring& scratch) const {
  mrblstring before(heap());
  // Take C, B, A, where only B finds something at first. C leaves the text alone, B changes it and
  // is removed, and then C and A are tried on the new text. Each change shortens the list, so
  // three sets need at most 3 + 2 + 1 calls.
  for (size_t next = 0; next < sets.size();) {
    // One copy per round is enough: next only rises while the text is unchanged, and a change sets
    // it back to 0.
    if (next == 0) KX_TRY(before.Assign(text));
    KX_TRY(sets[next]->Rewrite(text, scratch));
    if (text == before) {
      ++next;
    } else {
      // Removes the set at the old index and starts again from the front. The list belongs to this
      // pass, so the set itself stays loaded.
      sets.Remove(std::exchange(next, 0));
    }
  }
  return kOk;
}

constexpr ComponentInterface ITtteg = MakeStageInterface<Ttteg>();

}  // namespace
}  // namespace rewrite

ErrorCode tts_kx_ttteg_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<rewrite::Ttteg>(rewrite::ITtteg, version, table);
}

}  // namespace kx
