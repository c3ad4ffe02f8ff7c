// The stage "fe/fe_initlingdb": each call takes one sentence from the word parser's streams into
// the linguistic database, and has it cut into tokens.
#include "common/base/sort.h"
#include "common/runtime/component.h"
#include "common/sentence/text_edit.h"
#include "core/streams/stream_opener.h"
#include "fe/core/lingdb_stages/init_events.h"
#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "fe/core/lingdb_stages/region_tokens.h"

namespace kx {
namespace {

// A type that is not listed counts as content, so a new marker type is kept at the end of the
// stream until it is added here.
bool OnlyChangesASetting(const MarkerT& marker) {
  switch (marker.type) {
    case MARKER_SET_PITCH_100:
    case MARKER_SET_RATE_100:
    case MARKER_SET_VOLUME_100:
    case MARKER_SET_WAIT_FACTOR:
    case MARKER_SET_LANG:
    case MARKER_SYNC:
      return true;
    default:
      return false;
  }
}

// The markers at the base stay in front, whatever the positions of the others.
void SortByPosition(std::span<MarkerT> markers) {
  // The sort is stable, so markers at the same position keep the order in which they arrived.
  StableSort(markers.subspan(LeadingMarkerCount(markers)),
             [](const MarkerT& a, const MarkerT& b) { return a.cur_pos < b.cur_pos; });
}

// Process only peeks at the streams while it fills the database, and consumes them once everything
// is stored. A failure on the way therefore returns with the input still unconsumed.
class Initlingdb : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_INITLINGDB", "5.0", 153};
  static constexpr u32 kTag = 62336;
  static constexpr InitEvent kOutOfMemoryEvent = InitEvent::kOutOfMemory;

  explicit Initlingdb(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen();
  ErrorCode ObjReopen();
  ErrorCode ObjClose() { return cross_language_.Close(); }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

 private:
  ErrorCode ProcessWithoutText(const Sentence& sentence, ProcessResult& result);
  ErrorCode StoreSentence(const Sentence& sentence, std::string_view text);
  ErrorCode StoreMarkers(const Sentence& sentence, std::span<const MarkerT> markers) const;

  SharedObject<iLingDB> lingdb_;
  Dictionaries dictionaries_;
  StreamOpener streams_{log()};
  TextReader text_in_;
  MarkerReader markers_in_;
  CrossLanguageMap cross_language_{rsrc()};
  RegionName region_name_{rsrc(), log(), dictionaries_};
  // This takes region_name_ and cross_language_, which must stay declared above it, as members are
  // constructed in the order of declaration.
  RegionTokens region_tokens_{rsrc(), log(), region_name_, cross_language_};
  Vector<MarkerT> markers_{heap()};  // their strings are the stream's
};

ErrorCode Initlingdb::ObjOpen() {
  KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
  KX_TRY(streams_.ObjOpen(rsrc()));
  KX_TRY(dictionaries_.Open(rsrc()));
  streams_.RegisterInStream(text_in_);
  streams_.RegisterInStream(markers_in_);
  KX_TRY(cross_language_.Open());
  // Opening ends with the same steps as reopening, which load what depends on the language. The
  // cross-language object has to be open by then, because loading rules calls it.
  return ObjReopen();
}

ErrorCode Initlingdb::ObjReopen() {
  KX_TRY(region_name_.Refresh());
  return cross_language_.LoadRules();
}

ErrorCode Initlingdb::Process(SafeHandle lingdb, ProcessResult& result) {
  result = RESULTS_FULL;
  const Sentence sentence(*lingdb_.table(), lingdb);
  KX_TRY(sentence.Reset());
  const std::string_view text = text_in_.Peek();
  // No bytes at all means that the stream has no sentence to give, which differs from an empty
  // sentence.
  if (text.empty()) return ProcessWithoutText(sentence, result);

  KX_TRY(sentence.Set(LD_SE_EOS, 0));
  // An empty sentence arrives as its NUL alone. It keeps its markers but gets neither LD_SE_TEXT
  // nor tokens.
  const bool empty_sentence = text.size() == 1 && text[0] == '\0';
  KX_TRY(empty_sentence ? StoreMarkers(sentence, markers_in_.Peek())
                        : StoreSentence(sentence, UpToNul(text)));
  // The text view and the strings of markers_ belong to the streams, so nothing may be consumed
  // before the sentence is stored.
  KX_TRY(text_in_.ConsumeAll());
  return markers_in_.ConsumeAll();
}

ErrorCode Initlingdb::ProcessWithoutText(const Sentence& sentence, ProcessResult& result) {
  const std::span<const MarkerT> markers = markers_in_.Peek();
  bool end_of_stream = markers_in_.ended();
  if (markers.empty()) {
    // A nested pipeline is run once for each stretch, and cannot wait for more.
    const bool nested = !params().TextOr("clcpppipelinemode").empty();
    // The method still runs to its end here and sets LD_SE_EOS to 0.
    if (!end_of_stream && !nested) result = RESULTS_NONE_NEED_MORE_INPUT;
  } else if (end_of_stream && std::all_of(markers.begin(), markers.end(), OnlyChangesASetting)) {
    // Settings behind the last sentence change nothing. Before more text they are a sentence's,
    // and the stream goes on.
  } else {
    KX_TRY(StoreMarkers(sentence, markers));
  }
  KX_TRY(markers_in_.ConsumeAll());
  // Each successful path through Process sets LD_SE_EOS, which the stage that writes the sentence
  // out requires.
  return sentence.Set(LD_SE_EOS, end_of_stream ? 1 : 0);
}

ErrorCode Initlingdb::StoreSentence(const Sentence& sentence, std::string_view text) {
  KX_TRY(log().Report(sentence.Set(LD_SE_TEXT, text), InitEvent::kWriteFailed));
  KX_LOG(log(), kLogDetail, "Initializing LINGDB with %.*s", KX_SV(text));

  // The stream's markers are read-only, so a copy is made that can be changed and sorted.
  KX_TRY(markers_.Assign(markers_in_.Peek()));
  for (MarkerT& marker : markers_) {
    if (marker.type == MARKER_WORD) marker.cur_len = 0;
  }
  SortByPosition(markers_);
  KX_TRY(dictionaries_.Tokenize(sentence.handle(), markers_));
  KX_TRY(region_tokens_.Create(sentence, markers_));
  // The list has been handed to the region tokens since the first sort, so its order is
  // established again before it is stored.
  SortByPosition(markers_);
  return StoreMarkers(sentence, markers_);
}

ErrorCode Initlingdb::StoreMarkers(const Sentence& sentence,
                                   std::span<const MarkerT> markers) const {
  // Without markers the field is not written at all, instead of being set to an empty array.
  if (markers.empty()) return kOk;
  return log().Report(sentence.SetArray(LD_SE_MARKERS, markers), InitEvent::kWriteFailed);
}

constexpr ComponentInterface IFeInitlingdb = MakeStageInterface<Initlingdb>();

}  // namespace

ErrorCode tts_kx_fe_initlingdb_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Initlingdb>(IFeInitlingdb, version, table);
}

}  // namespace kx
