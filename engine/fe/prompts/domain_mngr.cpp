/*
 * Keeps the loaded active-prompt databases grouped by domain and lets the enabled domains put
 * their prompts into a text. Loading a resource creates a database and files it under its domain;
 * markers and callers push domains onto a stack whose bottom part is reserved for automatic
 * enablings. Both consult calls first divide the text into items and then run the databases over
 * them from the top of the stack down. Once ConsultOriOrth has run, ConsultActivePromptDbs leaves
 * the domain markers alone until the object is reopened. The stack holds plain pointers into the
 * domain map, and no domain is ever removed from that map.
 */
#include "fe/prompts/domain_mngr.h"

#include "common/base/mrblmap.h"
#include "common/base/strings.h"
#include "common/runtime/component.h"
#include "fe/prompts/insertion.h"
#include "fe/prompts/matcher.h"
#include "interfaces/synth_stream.h"

namespace kx::prompts {
namespace {

constexpr std::string_view kTnTypesParameter = "domainmngrtntypes";
constexpr std::string_view kAutomaticMode = "automatic";
constexpr std::string_view kTypes[] = {kPromptContentType};

enum class Trace : u32 {
  kLoad = 201,
  kUnload = 202,
  kOriOrth = 210,
  kOriOrthBefore = 211,
  kOriOrthAfter = 212,
  kUserPrompts = 250,
  kUserPromptsBefore = 251,
  kUserPromptsAfter = 252,
  kLookup = 253,
  kDatabases = 270,
  kDatabasesBefore = 271,
  kDatabasesAfter = 272,
};

// A domain stays in the map with an empty list after its last database is unloaded, so that
// pointers to it in enabled_ stay valid.
struct PromptDomain {
  explicit PromptDomain(Heap heap) : apdbs(heap) {}

  Vector<Owned<ActivePromptDb>> apdbs;  // in load order
  // Scratch mark of a single ConsultEnabled walk, which resets it for all domains before it
  // starts.
  bool consulted = false;
};

class DomainManager : public Component {
 public:
  static constexpr ModuleInfo kModule = prompts::kModule;
  static constexpr u32 kTag = 285;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"Entering domain_mngr_%s", "Exiting domain_mngr_%s"};

  explicit DomainManager(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  // The synth stream and the linguistic database are required, and opening fails without them; the
  // other services may still be missing here.
  ErrorCode ObjOpen() {
    KX_TRY(streams_.Open(rsrc(), kSynthStreamObjectName));
    KX_TRY(services_.lingdb.Open(rsrc(), kLingdbObject));
    TakeOptionalServices();
    return kOk;
  }

  // The refresh result is held back rather than returned at once, so that ori_orth_done_ is reset
  // even when the refresh fails. Until ConsultOriOrth runs again, ItemsOfWords then follows the
  // domain markers itself.
  ErrorCode ObjReopen() {
    for (auto& [name, domain] : domains_) {
      for (Owned<ActivePromptDb>& db : domain.apdbs) db->ResetCompatibility();
    }
    const ErrorCode result = RefreshTNTypes();
    ori_orth_done_ = false;
    return result;
  }

  ErrorCode ProcessStart() { return kOk; }
  ErrorCode ProcessEnd() {
    services_.consult_memory.Clear();
    services_.request_memory.Clear();
    return kOk;
  }

  // Pushes the domain on top of the stack without looking for an earlier entry. A domain enabled
  // twice stands there twice and needs two removals, but ConsultEnabled still consults it once, at
  // its topmost place.
  ErrorCode EnableDomain(std::string_view name) {
    PromptDomain* domain = domains_.Find(name);
    if (domain == nullptr) {
      const ErrorCode code = kModule.Error(Reason::kNotFound);
      log().OutPublic(Event::kDomainNotEnabled, {"domain", name, "qzError", Hex{code.value()}});
      return code;
    }
    if (enabled_.Add(domain).failed()) {
      const ErrorCode code = kModule.Error(Reason::kOutOfMemory);
      log().OutPublic(Event::kOutOfMemory);
      log().OutPublic(Event::kDomainNotEnabled, {"domain", name, "qzError", Hex{code.value()}});
      return code;
    }
    KX_LOG(log(), kLogCalls, "    Enable domain [%.*s]", KX_SV(name));
    return kOk;
  }

  // Takes back one automatic enabling; entries above automatic_count_ are not searched, and
  // finding no entry still gives kOk. With the stack [A, B, A] and a count of 2, disabling A
  // leaves [B, A] and a count of 1.
  ErrorCode DisableDomain(std::string_view name) {
    PromptDomain* domain = domains_.Find(name);
    if (domain == nullptr) return kModule.Error(Reason::kNotFound);
    for (size_t i = 0; i < automatic_count_; ++i) {
      if (enabled_[i] != domain) continue;
      enabled_.Remove(i);
      --automatic_count_;
      KX_LOG(log(), kLogCalls, "    Disable domain [%.*s]", KX_SV(name));
      break;
    }
    return kOk;
  }

  // Automatic enablings survive this, since they last until their database is unloaded.
  ErrorCode DisableAllDomains() {
    enabled_.Truncate(automatic_count_);
    KX_LOG(log(), kLogCalls, "    Disable all domains");
    return kOk;
  }

  // Runs the full lookup with no place for the prompt, so a miss is logged here just as it is for
  // ActivePromptFind.
  bool ActivePromptExists(std::string_view identifier) {
    return hlp_FindActivePrompt(identifier, nullptr).ok();
  }
  ErrorCode ActivePromptFind(std::string_view identifier, ActivePrompt& prompt) {
    return hlp_FindActivePrompt(identifier, &prompt);
  }
  ErrorCode ExternalDBRegister() { return kModule.Error(Reason::kNotSupported); }

  ErrorCode ConsultOriOrth(mrblstring& text, Vector<MarkerT>& markers);
  ErrorCode ConsultActivePromptDbs(mrblstring& text, Vector<MarkerT>& markers, i16& delta,
                                   SafeHandle lingdb);
  ErrorCode InsertPromptOrth(mrblstring& text, Vector<MarkerT>& markers, i16& delta,
                             SafeHandle lingdb);

  ErrorCode ResourceTypes(ContentTypes& types) {
    types = kTypes;
    return kOk;
  }
  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource);
  ErrorCode ResourceUnload(SafeHandle resource);
  ErrorCode ResourceEnable(SafeHandle resource) { return SetEnabled(resource, true); }
  ErrorCode ResourceDisable(SafeHandle resource) { return SetEnabled(resource, false); }

 private:
  // The services that a pipeline may open only after this object are taken when first needed.
  void TakeOptionalServices() {
    // A failure to open is ignored and leaves the service unset, so the next call tries again.
    if (!services_.inet) services_.inet.Open(rsrc(), "INET").Ignore();
    if (!services_.fetcher) services_.fetcher.Open(rsrc(), kAudioFetcherObjectName).Ignore();
  }

  ErrorCode hlp_FindActivePrompt(std::string_view identifier, ActivePrompt* prompt);
  ErrorCode RefreshTNTypes();
  void hlp_DisableLastDomain();
  void FollowDomainMarker(const MarkerT& marker);
  ErrorCode SetEnabled(SafeHandle resource, bool enable);
  ErrorCode EnableAutomatically(ActivePromptDb& db);
  ErrorCode ItemsAsWritten(const Vector<MarkerT>& markers, ConsultItems& items);
  ErrorCode ItemsOfWords(const mrblstring& text, const Vector<MarkerT>& markers, i16 delta,
                         ConsultItems& items);
  template <class Insert>
  ErrorCode ForEachNamedPrompt(WorkingSet& set, Insert insert);
  ErrorCode InsertNamedPrompts(WorkingSet& set, ConsultItems& items, const Sentence& sentence);
  ErrorCode ConsultDatabases(WorkingSet& set, ConsultItems& items, const Sentence& sentence);
  // Each database of each enabled domain, once, from the top of the stack down.
  template <class Consult>
  ErrorCode ConsultEnabled(Consult consult);
  void TraceText(Trace trace, std::string_view type, std::string_view text,
                 const Vector<MarkerT>& markers) const {
    TraceSentence(log(), trace, type, text, markers.span());
  }

  // Declared before domains_ because each database is created with these services: members are
  // destroyed in reverse order, so the databases go first.
  PromptServices services_{rsrc(), kModule};
  SharedObject<ISynthStream> streams_;
  mrblmap<mrblstring, PromptDomain> domains_{heap()};
  // Not owned: the entries point at values inside domains_. One domain may appear several times.
  Vector<PromptDomain*> enabled_{heap()};  // the top last
  // Entries with an index below this count are automatic, those from it upwards come from markers
  // or EnableDomain. It must change together with each insertion or removal in the bottom part, or
  // the pops would hit the wrong entries.
  size_t automatic_count_ = 0;             // entries at the bottom, from loading
  // Set by ConsultOriOrth, which has then pushed and popped for the domain markers; following them
  // again would enable each domain twice.
  bool ori_orth_done_ = false;
};

// Searches the domain's databases from the last loaded to the first, so a later load overrides a
// prompt of the same name. The domain need not be on the enabled stack. When all of them fail, the
// caller gets the error of the database loaded first, which is tried last.
ErrorCode DomainManager::hlp_FindActivePrompt(std::string_view identifier, ActivePrompt* prompt) {
  // Cleared up front, so that a failed lookup leaves no earlier prompt in the caller's hands.
  if (prompt != nullptr) *prompt = {};
  std::string_view domain_name;
  std::string_view name;
  ErrorCode result;
  if (!SplitIdentifier(identifier, domain_name, name)) {
    result = kModule.Error(Reason::kNotSupported);
  } else if (PromptDomain* domain = domains_.Find(domain_name); domain == nullptr) {
    result = kModule.Error(Reason::kNotFound);
  } else {
    // This stands when the domain has no databases left and the loop does not run.
    result = kModule.Error(Reason::kNotFound);
    for (size_t i = domain->apdbs.size(); i-- > 0;) {
      result = domain->apdbs[i]->Get(name, prompt);
      if (result.ok()) break;
    }
  }
  if (result.failed()) {
    log().OutPublic(Event::kPromptNotFound, {"prompt", identifier});
    log().OutTraceTuningData(Trace::kLookup, {"NAME", identifier, "ERROR", i32(result.value())});
  } else {
    log().OutTraceTuningData(Trace::kLookup, {"NAME", identifier});
  }
  return result;
}

// Passes one string through all loaded databases, whether their domains are enabled or not, and
// publishes it as a parameter. It must run after each change to the set of databases; a failing
// database ends it before the parameter is written.
ErrorCode DomainManager::RefreshTNTypes() {
  KX_LOG(log(), kLogCalls, "Entering hlp_RefreshTNTypes");
  mrblstring types(heap());
  for (auto& [name, domain] : domains_) {
    for (Owned<ActivePromptDb>& db : domain.apdbs) KX_TRY(db->GetTNTypes(types));
  }
  const ErrorCode result = params().ParamSetStr(kTnTypesParameter, types);
  KX_LOG(log(), kLogCalls, "Exiting hlp_RefreshTNTypes");
  return result;
}

// Pops one entry, but never one of the automatic part.
void DomainManager::hlp_DisableLastDomain() {
  if (enabled_.size() > automatic_count_) {
    enabled_.StackPop();
    KX_LOG(log(), kLogCalls, "    Disable last enabled domain");
  } else {
    KX_LOG(log(), kLogCalls, "    No domains were activated, so could not disable the last domain");
  }
}

// An empty value or the normal name ends the latest enabling; another value names the domain to
// push. An unknown domain has been logged by EnableDomain and does not stop the consultation.
void DomainManager::FollowDomainMarker(const MarkerT& marker) {
  const std::string_view value = marker.text();
  if (value.empty() || value == kNormalName) {
    hlp_DisableLastDomain();
  } else {
    EnableDomain(value).Ignore();
  }
}

// Given the stack [A, B, A] with the top last, this consults A, then B, and skips the lower A.
// Within a domain the last loaded database comes first, as in the lookup by name. The first
// failure ends the walk.
template <class Consult>
ErrorCode DomainManager::ConsultEnabled(Consult consult) {
  for (auto& [name, domain] : domains_) domain.consulted = false;
  for (size_t i = enabled_.size(); i-- > 0;) {
    PromptDomain& domain = *enabled_[i];
    if (domain.consulted) continue;
    for (size_t k = domain.apdbs.size(); k-- > 0;) KX_TRY(consult(*domain.apdbs[k]));
    domain.consulted = true;
  }
  return kOk;
}

// Splits the current item at marker position `position`; the part behind it becomes current.
ErrorCode SplitItem(ConsultItems& items, size_t& current, u32 position, bool consult) {
  // The position must not lie before the item, since the subtraction is unsigned. An item from 10
  // with length 20, split at 18, gives d = 8: it keeps 10 to 18, and the new item starts at 18
  // with length 12. A position behind the item's end yields an empty rest.
  ConsultItem& item = items[current];
  const u32 d = position - item.from;
  const u32 rest = item.len > d ? item.len - d : 0;
  item.len = std::min(item.len, d);
  // The first half is finished before this insertion, which can move the items and leave the
  // reference stale.
  KX_TRY(items.AddElemAt(current + 1, {consult, position, rest}));
  ++current;
  return kOk;
}

// Whether a phonetic-input marker stands at `position`, among the markers up to there.
bool PhoneticAt(std::span<const MarkerT> markers, u32 position) {
  // The scan stops at the first marker behind the position, so it relies on markers in ascending
  // order.
  bool phonetic = false;
  for (size_t j = 0; j < markers.size() && markers[j].cur_pos <= position; ++j)
    phonetic = phonetic || (markers[j].cur_pos == position && markers[j].type == MARKER_SET_PHON);
  return phonetic;
}

ErrorCode DomainManager::ConsultOriOrth(mrblstring& text, Vector<MarkerT>& markers) {
  // Set before the checks, so that a call that fails below also keeps ItemsOfWords from following
  // the domain markers.
  ori_orth_done_ = true;
  if (markers.empty()) return kModule.Error(Reason::kBadArgument);
  ConsultItems items(heap());
  // Done before the test for empty text, because the domain markers of an empty text must still
  // change the stack.
  KX_TRY(ItemsAsWritten(markers, items));
  if (text.empty()) return kOk;
  log().OutTraceTuningData(Trace::kOriOrth, {"BEG", ""});
  TraceText(Trace::kOriOrthBefore, kUtf8ContentType, text, markers);
  // The change of length is counted for this pass alone and is not given back to the caller.
  i16 delta = 0;
  WorkingSet set{text, markers, delta};
  // Tells the databases which pass is running. The result is kept instead of returned at once, so
  // that the flag is cleared on failure too.
  services_.orthography_pass = true;
  const ErrorCode result = ConsultEnabled(
      [&](ActivePromptDb& db) { return tts_kx_activeprompt_db_ConsultOriOrth(db, set, items); });
  services_.orthography_pass = false;
  if (result.ok()) TraceText(Trace::kOriOrthAfter, kUtf8ContentType, text, markers);
  log().OutTraceTuningData(Trace::kOriOrth, {"END", "", "RETC", Hex{result.value()}});
  return result;
}

// Follows the domain markers and divides the text as written into items at inserted audio and
// prompts and where its type or language changes; only text of normal type and language is
// consulted.
ErrorCode DomainManager::ItemsAsWritten(const Vector<MarkerT>& markers, ConsultItems& items) {
  // The first marker spans the whole text, so the walk starts with a single item; the caller has
  // made sure that a marker exists.
  KX_TRY(items.Add({true, markers[0].cur_pos, markers[0].cur_len}));
  size_t current = 0;
  std::string_view language = kNormalName;
  std::string_view type = kNormalName;
  for (size_t k = 0; k < markers.size(); ++k) {
    const MarkerT& marker = markers[k];
    const u32 position = marker.cur_pos;
    ConsultItem& item = items[current];
    const u32 d = position - item.from;
    // Only a marker behind the item's start and not exactly at its end splits it. For an item from
    // 0 with length 20, a marker at 8 splits, while markers at 0 and 20 do not. The first test
    // also guards d, which wraps around for a position before the item.
    const bool splits = position > item.from && item.len != d;
    switch (marker.type) {
      case MARKER_SET_DOMAIN:
        // All domain markers are followed before a database is consulted, so the stack that the
        // last one leaves applies to the whole text.
        FollowDomainMarker(marker);
        break;
      case MARKER_INSERT_AUDIO:
      case MARKER_INSERT_PROMPT:
        if (splits) KX_TRY(SplitItem(items, current, position, item.consult));
        break;
      case MARKER_SET_TN:
      case MARKER_SET_LANG: {
        const bool is_type = marker.type == MARKER_SET_TN;
        std::string_view& changed = is_type ? type : language;
        if (marker.text() == changed) break;
        // A language change that comes with phonetic input at the same position is passed over,
        // and the tracked language stays as it was.
        if (!is_type && PhoneticAt(markers.span(), position)) break;
        changed = marker.text();
        // Both values must be normal: going back to the normal language inside text of a special
        // type leaves the item closed.
        const bool consult = changed == kNormalName && (is_type ? language : type) == kNormalName;
        if (splits) {
          KX_TRY(SplitItem(items, current, position, consult));
        } else if (position == item.from) {
          // Several changes may share a position. If a type marker at 8 has split the item, a
          // language marker at 8 finds itself at the new item's start and only corrects its flag.
          item.consult = consult;
        }
        break;
      }
      default:
        break;
    }
  }
  return kOk;
}

// Prompts that the text names go in before the databases are searched. Each insertion closes its
// stretch as an item that is not consulted, so no database prompt can replace it.
ErrorCode DomainManager::ConsultActivePromptDbs(mrblstring& text, Vector<MarkerT>& markers,
                                                i16& delta, SafeHandle lingdb) {
  services_.consult_memory.Clear();
  TakeOptionalServices();
  if (markers.empty()) return kModule.Error(Reason::kBadArgument);
  // Equal positions are allowed, descending ones are not: the search for items in
  // InsertNamedPrompts only moves forward and would miss a marker that steps back.
  for (size_t k = 1; k < markers.size(); ++k) {
    if (markers[k].cur_pos < markers[k - 1].cur_pos)
      return log().Fail(Event::kMarkersUnordered, Reason::kBadArgument);
  }
  KX_LOG(log(), kLogDetail, "    [%s]", text.CStr());
  ConsultItems items(heap());
  KX_TRY(ItemsOfWords(text, markers, delta, items));
  // Tested after the items are made, so that domain markers have taken effect even without text.
  if (text.empty()) return kOk;

  const Sentence sentence(*services_.lingdb.table(), lingdb);
  WorkingSet set{text, markers, delta};
  KX_TRY(InsertNamedPrompts(set, items, sentence));
  return ConsultDatabases(set, items, sentence);
}

// Follows the domain markers, unless the text as written did, and divides the text into items at
// inserted audio.
ErrorCode DomainManager::ItemsOfWords(const mrblstring& text, const Vector<MarkerT>& markers,
                                      i16 delta, ConsultItems& items) {
  // One item for the whole text, starting at the first marker's position corrected by the change
  // of length so far.
  KX_TRY(items.Add({true, u32(markers[0].cur_pos + delta), u32(text.size())}));
  size_t current = 0;
  for (size_t k = 0; k < markers.size(); ++k) {
    const MarkerT& marker = markers[k];
    if (marker.type == MARKER_SET_DOMAIN && !ori_orth_done_) FollowDomainMarker(marker);
    if (marker.type != MARKER_INSERT_AUDIO) continue;
    const ConsultItem& item = items[current];
    const u32 d = marker.cur_pos - item.from;
    // Text must remain on both sides of the split. With an item from 0 and length 20, a marker at
    // 8 leaves 12 and splits; one at 20 leaves 0 and does not.
    if (marker.cur_pos > item.from && i16(item.len - d) > 0)
      KX_TRY(SplitItem(items, current, marker.cur_pos, item.consult));
  }
  return kOk;
}

// Hands each prompt that a prompt-insertion marker names to `insert`, with the marker's index,
// which an insertion may move; `insert` answers whether the prompt went in. A prompt that no
// database holds, or that is not inserted, is left out with its marker: the application hears no
// prompt there. The first failure ends the walk.
template <class Insert>
ErrorCode DomainManager::ForEachNamedPrompt(WorkingSet& set, Insert insert) {
  Vector<MarkerT>& markers = set.markers;
  for (size_t k = 0; k < markers.size();) {
    if (markers[k].type != MARKER_INSERT_PROMPT) {
      ++k;
      continue;
    }
    mrblstring identifier(heap());
    KX_TRY(identifier.Assign(markers[k].text()));
    ActivePrompt prompt;
    bool inserted = false;
    // A failed lookup has logged its event.
    if (hlp_FindActivePrompt(identifier, &prompt).ok()) {
      KX_LOG(log(), kLogDetail, "    Do User Prompt Insertion for [%s]", identifier.CStr());
      KX_TRY(insert(prompt, k, inserted));
      KX_LOG(log(), kLogDetail, "    [%s]", set.text.CStr());
    }
    if (inserted) {
      ++k;
    } else {
      // The index stays, because the next marker has moved into this place.
      markers.Remove(k);
    }
  }
  return kOk;
}

// The prompts that the text names with a prompt-insertion marker, each into the item at its marker.
ErrorCode DomainManager::InsertNamedPrompts(WorkingSet& set, ConsultItems& items,
                                            const Sentence& sentence) {
  log().OutTraceTuningData(Trace::kUserPrompts, {"BEG", ""});
  TraceText(Trace::kUserPromptsBefore, kDepesContentType, set.text, set.markers);
  const u32 base = set.base();
  // Kept across prompts: markers come in ascending order, so the search resumes at the item found
  // last. An insertion may have divided that item, and its parts follow from the same index.
  size_t found_item = 0;
  const ErrorCode result = ForEachNamedPrompt(
      set, [&](const ActivePrompt& prompt, size_t& k, bool& inserted) -> ErrorCode {
        const u32 position = set.markers[k].cur_pos;
        // Items are half open, so position 8 between items 0 to 8 and 8 to 20 belongs to the
        // second. The end of the text lies in no such range and goes to the item that ends there.
        const auto holds = [&](const ConsultItem& item) {
          return (item.from <= position && position < item.end()) ||
                 (position == item.end() && position == base + set.text.size());
        };
        while (found_item < items.size() && !holds(items[found_item])) ++found_item;
        if (found_item == items.size()) return kModule.Error(Reason::kFailure);
        // A length of 0 leaves it to the insertion to work out which stretch of text the prompt
        // replaces.
        return tts_kx_activeprompt_Insert(prompt, set.OffsetOf(position), 0, set, k, items,
                                          found_item, sentence, inserted);
      });
  TraceText(Trace::kUserPromptsAfter, kDepesContentType, set.text, set.markers);
  log().OutTraceTuningData(Trace::kUserPrompts, {"END", "", "RETC", Hex{result.value()}});
  return result;
}

// The enabled domains' databases, over the items that are still to be consulted.
ErrorCode DomainManager::ConsultDatabases(WorkingSet& set, ConsultItems& items,
                                          const Sentence& sentence) {
  log().OutTraceTuningData(Trace::kDatabases, {"BEG", ""});
  TraceText(Trace::kDatabasesBefore, kDepesContentType, set.text, set.markers);
  // The result is held, so that the closing trace is written after a failure as well.
  const ErrorCode result = ConsultEnabled(
      [&](ActivePromptDb& db) { return tts_kx_activeprompt_db_Consult(db, set, items, sentence); });
  TraceText(Trace::kDatabasesAfter, kDepesContentType, set.text, set.markers);
  // The words are walked only when someone listens to the trace.
  if (log().HasTraceTuningDataSubscriber()) {
    for (const Word word : sentence.Words()) {
      if (!word.Is(WORD_USER_TN) || word.Text(LD_W_TNTAG) != kPhoneticName) continue;
      log().OutTraceTuningData(Trace::kDatabasesAfter,
                               {"PHON", word.Text(LD_W_PHON), "FROM", i32(word.From()), "LEN",
                                i32(word.To() - word.From())});
    }
  }
  log().OutTraceTuningData(Trace::kDatabases, {"END", "", "RETC", Hex{result.value()}});
  return result;
}

// The orthography of each prompt that the text names, at its marker.
ErrorCode DomainManager::InsertPromptOrth(mrblstring& text, Vector<MarkerT>& markers, i16& delta,
                                          SafeHandle lingdb) {
  // No markers means no named prompt, which is success here, unlike in the consult calls.
  if (markers.empty()) return kOk;
  const Sentence sentence(*services_.lingdb.table(), lingdb);
  WorkingSet set{text, markers, delta};
  return ForEachNamedPrompt(
      set, [&](const ActivePrompt& prompt, size_t& k, bool& inserted) -> ErrorCode {
        // The index goes in by reference: new word markers may land before the prompt's marker,
        // and the walk must continue behind that marker, not behind an older position. An error,
        // such as for a prompt without orthography, ends the walk.
        KX_TRY(tts_kx_activeprompt_InsertOrth(prompt, set.OffsetOf(set.markers[k].cur_pos), set, k,
                                              sentence));
        inserted = true;
        return kOk;
      });
}

// Inserts at the top of the automatic part. With A automatic and M from a marker, loading B turns
// [A, M] into [A, B, M] and the count from 1 to 2; pushed on top instead, B would be popped by the
// next end marker. Two automatic databases of one domain make two entries, one for each unload to
// remove.
ErrorCode DomainManager::EnableAutomatically(ActivePromptDb& db) {
  PromptDomain* domain = domains_.Find(db.domain);
  // Below the domains that markers have enabled.
  if (domain == nullptr || enabled_.AddElemAt(automatic_count_, domain).failed()) {
    return kModule.Error(domain == nullptr ? Reason::kNotFound : Reason::kOutOfMemory);
  }
  ++automatic_count_;
  // Set only after the entry exists, since ResourceUnload removes a stack entry for each database
  // that has this flag.
  db.automatic = true;
  KX_LOG(log(), kLogCalls, "    Enable domain [%s]", db.domain.CStr());
  return kOk;
}

// Opens the database first, then finds or creates its domain, stores it, enables it if it is
// automatic, and publishes the new types. The handle stays null unless all steps succeed.
ErrorCode DomainManager::ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
  resource = kNullHandle;
  const std::string_view type = request.content_type;
  if (type.empty() || (request.uri.empty() && request.data.empty()))
    return kModule.Error(Reason::kBadArgument);
  ByteSpan data = request.data;
  FetchedData fetched;
  // Content is fetched here only when the caller gave none and the type does not ask for the
  // broker loader; in that case Open gets the address with empty data.
  if (data.empty() && type.find(";loader=broker") == type.npos) {
    TakeOptionalServices();
    if (!services_.inet) return log().Fail(Event::kNoUriService, Reason::kNotSupported);
    KX_TRY(fetched.Fetch(services_.inet.ref(), request.uri));
    // This is a view of what fetched holds, so fetched is handed to Open along with it.
    data = fetched.content().data;
  }
  log().OutTraceTuningData(Trace::kLoad, {"BEG", "", "NAME", request.uri, "CONTENTTYPE", type});
  Owned<ActivePromptDb> db;
  ErrorCode result = db.Create(heap(), services_);
  if (result.ok()) result = db->Open(type, request.uri, data, std::move(fetched));
  if (result.failed()) {
    log().OutTraceTuningData(Trace::kLoad, {"END", "", "RETC", Hex{result.value()}});
    return result;
  }

  // Refers to the database itself, so it stays usable after the owning pointer has moved into the
  // domain's list.
  ActivePromptDb& opened = *db;
  const auto fail = [&](Event event, ErrorCode code) {
    log().OutPublic(event, {"domain", opened.domain, "qzError", Hex{code.value()}});
    return code;
  };
  PromptDomain* domain = domains_.Find(opened.domain);
  if (domain == nullptr) {
    mrblstring key(heap());
    result = key.Assign(opened.domain);
    if (result.ok()) result = domains_.Insert(std::move(key), PromptDomain(heap()));
    if (result.failed()) return fail(Event::kDomainNotStored, result);
    // Looked up again because the inserted domain was moved into the map.
    domain = domains_.Find(opened.domain);
    KX_LOG(log(), kLogCalls, "Adding %s", opened.domain.CStr());
  }
  // Room first: a refused Add would have taken the database with it.
  if (domain->apdbs.Reserve(domain->apdbs.size() + 1).failed())
    return fail(Event::kDatabaseNotAdded, kModule.Error(Reason::kOutOfMemory));
  KX_TRY(domain->apdbs.Add(std::move(db)));

  // Either the content type or the database's own mode asks for it; the mode is read up to its
  // terminating null.
  if (type.find(";mode=automatic") != type.npos ||
      std::string_view(opened.mode.data()) == kAutomaticMode) {
    result = EnableAutomatically(opened);
    if (result.failed()) {
      fail(Event::kAutomaticEnableFailed, result).Ignore();
      // Takes the database out again. Its automatic flag is still unset, so no stack entry of
      // another database is removed. The event is logged first, because it reads the domain name
      // from the database that goes here.
      ResourceUnload(HandleOf(opened)).Ignore();
      return result;
    }
  }
  result = RefreshTNTypes();
  if (result.ok()) resource = HandleOf(opened);
  log().OutTraceTuningData(Trace::kLoad, {"END", "", "RETC", Hex{result.value()}});
  return result;
}

// The pointer is only compared until a loaded database matches it; a handle that no domain holds
// gives kNotEnabled.
ErrorCode DomainManager::ResourceUnload(SafeHandle resource) {
  ActivePromptDb* db = FromHandle<ActivePromptDb>(resource);
  if (db == nullptr) return kModule.Error(Reason::kBadHandle);
  for (auto& [name, domain] : domains_) {
    for (size_t i = 0; i < domain.apdbs.size(); ++i) {
      if (domain.apdbs[i].get() != db) continue;
      log().OutTraceTuningData(Trace::kUnload, {"BEG", "", "NAME", db->name});
      // Only an enabling that this database made at its load.
      if (db->automatic) {
        // Done while the database still exists, since the domain name is its own string.
        const ErrorCode disabled = DisableDomain(db->domain);
        if (disabled.failed()) {
          log().OutTraceTuningData(Trace::kUnload, {"END", "", "RETC", Hex{disabled.value()}});
          return disabled;
        }
      }
      // This destroys the database, so nothing may use it from here on, and the return below
      // leaves the loops whose list has just changed.
      domain.apdbs.Remove(i);
      log().OutTraceTuningData(Trace::kUnload, {"END", "", "RETC", Hex{0}});
      return RefreshTNTypes();
    }
  }
  return kModule.Error(Reason::kNotEnabled);
}

// Switches the single database and leaves the domain stack as it is. Asking for the state that it
// already has is an error, not a silent success.
ErrorCode DomainManager::SetEnabled(SafeHandle resource, bool enable) {
  ActivePromptDb* db = FromHandle<ActivePromptDb>(resource);
  if (db == nullptr) return kModule.Error(Reason::kBadHandle);
  for (auto& [name, domain] : domains_) {
    for (Owned<ActivePromptDb>& loaded : domain.apdbs) {
      if (loaded.get() != db) continue;
      if (db->enabled == enable) {
        return kModule.Error(enable ? Reason::kAlreadyEnabled : Reason::kNotEnabled);
      }
      db->enabled = enable;
      return kOk;
    }
  }
  return kModule.Error(Reason::kNotEnabled);
}

// The table is built at compile time and shared by all instances. A method added to the interface
// needs its assignment here as well.
constexpr IDomainMngr kDomainMngrTable = [] {
  auto table = MakeObjectInterface<DomainManager, IDomainMngr>();
  table.ProcessStart = kSlot<DomainManager, &DomainManager::ProcessStart, "ProcessStart">;
  table.ProcessEnd = kSlot<DomainManager, &DomainManager::ProcessEnd, "ProcessEnd">;
  table.EnableDomain = kSlot<DomainManager, &DomainManager::EnableDomain>;
  table.DisableDomain = kSlot<DomainManager, &DomainManager::DisableDomain>;
  table.DisableAllDomains = kSlot<DomainManager, &DomainManager::DisableAllDomains>;
  table.ActivePromptExists = kSlot<DomainManager, &DomainManager::ActivePromptExists>;
  table.ConsultActivePromptDbs =
      kSlot<DomainManager, &DomainManager::ConsultActivePromptDbs, "ConsultActivePromptDbs">;
  table.ConsultOriOrth = kSlot<DomainManager, &DomainManager::ConsultOriOrth, "ConsultOriOrth">;
  table.InsertPromptOrth = kSlot<DomainManager, &DomainManager::InsertPromptOrth>;
  table.ExternalDBRegister = kSlot<DomainManager, &DomainManager::ExternalDBRegister>;
  table.ActivePromptFind = kSlot<DomainManager, &DomainManager::ActivePromptFind>;
  table.ResourceTypes = kSlot<DomainManager, &DomainManager::ResourceTypes>;
  table.ResourceLoad = kSlot<DomainManager, &DomainManager::ResourceLoad>;
  table.ResourceUnload = kSlot<DomainManager, &DomainManager::ResourceUnload>;
  table.ResourceEnable = kSlot<DomainManager, &DomainManager::ResourceEnable>;
  table.ResourceDisable = kSlot<DomainManager, &DomainManager::ResourceDisable>;
  return table;
}();

}  // namespace
}  // namespace kx::prompts

namespace kx {

ErrorCode tts_kx_domain_mngr_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<prompts::DomainManager>(prompts::kDomainMngrTable, version, table);
}

}  // namespace kx
