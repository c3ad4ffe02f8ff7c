/*
 * Gives a domain manager three chances to rewrite a text together with its markers: once on
 * streams, twice on a sentence record of the linguistic database. Each stage copies its input,
 * lets the manager edit the copy in place, has the first marker take the change of length and then
 * stores the result. The net change in bytes also goes into a running count kept through the rule
 * engine. The stage objects hold no common members; that count and the manager's request, which
 * the orthography stage starts and all three end, are what link them.
 */
#include "fe/prompts/stages/prompt_stages.h"

#include "common/runtime/component.h"
#include "common/sentence/sentence.h"
#include "common/sentence/text_edit.h"
#include "core/streams/stream_opener.h"
#include "fe/core/depes_client/rule_engine.h"
#include "interfaces/domain_mngr.h"
#include "interfaces/synth_stream.h"

namespace kx {
namespace {

enum class Event : u32 {
  kPromptOutOfMemory = 45200,
  kPromptOrthOutOfMemory = 45000,
  kPromptOriOrthOutOfMemory = 57000,
};

enum class Trace : u32 { kDatabases = 270, kDatabasesBefore = 271, kDatabasesAfter = 272 };

using DomainManager = SharedObject<IDomainMngr>;

// The sentence of the linguistic database, copied for the domain manager and written back.
class SentenceCopy {
 public:
  explicit SentenceCopy(Heap heap) : text(heap), markers(heap) {}

  // After a failure the copy may hold the text without its markers, so it must not be written
  // back.
  ErrorCode Take(const Sentence& sentence) {
    KX_TRY(text.Assign(sentence.Text()));
    return markers.Assign(sentence.Markers());
  }

  // The first marker takes the change of length, once.
  ErrorCode WriteBack(const Sentence& sentence, bool with_text) {
    // Without `with_text` the record keeps its old text, while the markers are still stored.
    if (with_text) KX_TRY(sentence.Set(LD_SE_TEXT, text));
    // The step below needs a first marker to carry `delta`. With none, the record's marker field
    // is left alone.
    if (markers.empty()) return kOk;
    // This changes the copy itself and does not reset `delta`, so a second WriteBack on the same
    // copy would count the change twice.
    GrowFirstMarker(markers.span(), delta);
    // The manager may have added markers, so the count is checked here and not when the copy is
    // taken.
    if (markers.size() > kMaxFieldCount) return kLingdbModule.Error(Reason::kNoRoom);
    return sentence.SetArray(LD_SE_MARKERS, markers.span());
  }

  mrblstring text;
  Vector<MarkerT> markers;
  // Set by the manager; signed, since a text can also become shorter.
  i16 delta = 0;
};

// Works on streams, with no sentence record involved. Each input stream is consumed only after its
// changed counterpart has been written.
class FePromptoriorth : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_PROMPTORIORTH", "5.0", 200};
  static constexpr u32 kTag = 62500;
  static constexpr Event kOutOfMemoryEvent = Event::kPromptOriOrthOutOfMemory;

  explicit FePromptoriorth(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(streams_.ObjOpen(rsrc()));
    KX_TRY(manager_.Open(rsrc(), IDomainMngr::kObjectName));
    return rules_.Open(rsrc());
  }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  // Every prompt stage ends the manager's request, which may lack the orthography stage. Ending it
  // twice is harmless: what it keeps is then gone already.
  ErrorCode ProcessEnd() {
    // The result is held back so that the manager's request ends even if closing fails. An error
    // from the manager takes precedence over this one.
    const ErrorCode closed = streams_.CloseStreams();
    KX_TRY(manager_.Call(&IDomainMngr::ProcessEnd));
    return closed;
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    const std::string_view text = streams_.text_in.Peek();
    const std::span<const MarkerT> markers = streams_.markers_in.Peek();
    if (text.empty() && markers.empty()) {
      // The marker stream alone decides whether the input has ended; until then, two empty streams
      // mean a request for more.
      if (streams_.markers_in.ended()) return streams_.CloseOutStreamsOnly();
      result = RESULTS_NONE_NEED_MORE_INPUT;
      return kOk;
    }
    // Text without markers has no position to be matched at: it passes unchanged.
    if (markers.empty()) return streams_.text_out.CopyFrom(streams_.text_in);

    KX_TRY(text_.Assign(text));
    KX_TRY(markers_.Assign(markers));
    // Read before the manager runs and set as an absolute value at the end, so a change made to
    // the count in between is overwritten.
    u32 inserted = 0;
    KX_TRY(rules_.GetInsertedBytes(InsertedBytes::kRunning, inserted));
    KX_TRY(manager_.Call(&IDomainMngr::ConsultOriOrth, text_, markers_));
    // Signed, because the manager can shorten the text: from 10 bytes to 7 the growth is -3, where
    // an unsigned difference would wrap.
    const i64 growth = i64(text_.size()) - i64(text.size());
    GrowFirstMarker(markers_.span(), growth);
    // The manager may have removed the whole text. Nothing is written then, but the input is still
    // consumed.
    if (!text_.empty()) KX_TRY(streams_.text_out.Write(text_.view()));
    KX_TRY(streams_.text_in.ConsumeAll());
    KX_TRY(streams_.markers_out.Write(markers_.span()));
    // Consumes as many markers as were peeked, not as many as were written, because the manager
    // may have changed their number.
    KX_TRY(streams_.markers_in.Consume(markers.size()));
    // A negative growth works through unsigned wrap-around: 20 + u32(-3) gives 17.
    return rules_.SetInsertedBytes(InsertedBytes::kRunning, inserted + u32(growth));
  }

 private:
  TextStreams streams_{log()};
  DomainManager manager_;
  RuleEngine rules_;
  // Working copies for the manager to edit, since the views from Peek are read-only. Process fills
  // both afresh before each consultation.
  mrblstring text_{heap()};
  Vector<MarkerT> markers_{heap()};
};

// Besides handling sentences, this stage passes the resource calls and the start of a request on
// to the manager; the other two do neither.
class FePromptorth : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_PROMPTORTH", "5.0", 187};
  static constexpr u32 kTag = 62339;
  static constexpr Event kOutOfMemoryEvent = Event::kPromptOrthOutOfMemory;

  explicit FePromptorth(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    KX_TRY(manager_.Open(rsrc(), IDomainMngr::kObjectName));
    return rules_.Open(rsrc());
  }
  ErrorCode ObjReopen() { return kOk; }

  ErrorCode ResourceTypes(ContentTypes& types) {
    return manager_.Call(&IDomainMngr::ResourceTypes, types);
  }
  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
    return manager_.Call(&IDomainMngr::ResourceLoad, request, resource);
  }
  ErrorCode ResourceUnload(SafeHandle resource) {
    return manager_.Call(&IDomainMngr::ResourceUnload, resource);
  }
  ErrorCode ResourceEnable(SafeHandle resource) {
    return manager_.Call(&IDomainMngr::ResourceEnable, resource);
  }
  ErrorCode ResourceDisable(SafeHandle resource) {
    return manager_.Call(&IDomainMngr::ResourceDisable, resource);
  }
  ErrorCode ProcessStart(SafeHandle) { return manager_.Call(&IDomainMngr::ProcessStart); }
  ErrorCode ProcessEnd() { return manager_.Call(&IDomainMngr::ProcessEnd); }

  ErrorCode Process(SafeHandle lingdb, ProcessResult& result) {
    result = RESULTS_FULL;
    const Sentence sentence(*lingdb_.table(), lingdb);
    // Markers without text are still handed over here, unlike in FePrompt, which needs both.
    if (sentence.Array(LD_SE_TEXT).size() <= 1 && !sentence.Has(LD_SE_MARKERS)) return kOk;
    SentenceCopy copy(heap());
    KX_TRY(copy.Take(sentence));
    KX_TRY(
        manager_.Call(&IDomainMngr::InsertPromptOrth, copy.text, copy.markers, copy.delta, lingdb));
    KX_TRY(copy.WriteBack(sentence, !copy.text.empty()));
    // Reached only once the record is updated, so a sentence that fails leaves the count as it
    // was.
    return rules_.AddInsertedBytes(InsertedBytes::kRunning, copy.delta);
  }

 private:
  SharedObject<iLingDB> lingdb_;
  DomainManager manager_;
  RuleEngine rules_;
};

class FePrompt : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_PROMPT", "5.0", 186};
  static constexpr u32 kTag = 62338;
  static constexpr Event kOutOfMemoryEvent = Event::kPromptOutOfMemory;

  explicit FePrompt(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    KX_TRY(streams_.Open(rsrc(), kSynthStreamObjectName));
    KX_TRY(manager_.Open(rsrc(), IDomainMngr::kObjectName));
    return rules_.Open(rsrc());
  }
  ErrorCode ObjReopen() { return kOk; }
  ErrorCode ProcessStart(SafeHandle) { return kOk; }
  ErrorCode ProcessEnd() { return manager_.Call(&IDomainMngr::ProcessEnd); }

  ErrorCode Process(SafeHandle lingdb, ProcessResult& result) {
    result = RESULTS_FULL;
    const Sentence sentence(*lingdb_.table(), lingdb);
    if (!sentence.Has(LD_SE_TEXT)) {
      TraceWithoutText(sentence);
      return kOk;
    }
    // The domain manager finds its positions from the first marker.
    if (sentence.Array(LD_SE_TEXT).size() < 2 || sentence.Markers().empty()) return kOk;
    SentenceCopy copy(heap());
    KX_TRY(copy.Take(sentence));
    KX_TRY(manager_.Call(&IDomainMngr::ConsultActivePromptDbs, copy.text, copy.markers, copy.delta,
                         lingdb));
    KX_TRY(copy.WriteBack(sentence, true));
    return rules_.AddInsertedBytes(InsertedBytes::kRunning, copy.delta);
  }

 private:
  // Reports a consultation that changed nothing: an empty text and the same marker bytes appear as
  // the state before and the state after, between a BEG and an END entry with return code 0.
  void TraceWithoutText(const Sentence& sentence) const {
    const std::span<const MarkerT> markers = sentence.Markers();
    if (markers.empty() || !log().HasTraceTuningDataSubscriber()) return;
    const ByteSpan bytes(reinterpret_cast<const u8*>(markers.data()), markers.size_bytes());
    log().OutTraceTuningData(Trace::kDatabases, {"BEG", ""});
    for (const Trace trace : {Trace::kDatabasesBefore, Trace::kDatabasesAfter}) {
      log().OutTraceTuningDataBinary(trace, "TEXT", "text/plain;charset=depes", {});
      log().OutTraceTuningDataBinary(trace, "MARKERS", kMarkerContentType, bytes);
    }
    log().OutTraceTuningData(Trace::kDatabases, {"END", "", "RETC", Hex{0}});
  }

  SharedObject<iLingDB> lingdb_;
  SharedObject<ISynthStream> streams_;
  DomainManager manager_;
  RuleEngine rules_;
};

constexpr ComponentInterface IFePromptoriorth = MakeStageInterface<FePromptoriorth>();
constexpr ComponentInterface IFePromptorth = MakeStageInterface<FePromptorth>();
constexpr ComponentInterface IFePrompt = MakeStageInterface<FePrompt>();

}  // namespace

ErrorCode tts_kx_fe_promptoriorth_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<FePromptoriorth>(IFePromptoriorth, version, table);
}
ErrorCode tts_kx_fe_promptorth_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<FePromptorth>(IFePromptorth, version, table);
}
ErrorCode tts_kx_fe_prompt_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<FePrompt>(IFePrompt, version, table);
}

}  // namespace kx
