/*
 * Passes text and markers from the input streams to the output streams, and puts class annotations
 * around the words of a piece whose class the input does not state. PassPiece copies the markers,
 * has Classify work on the copy and then writes it out. Markup in the input takes precedence over
 * the model: a class that it opens is remembered in open_class_ from piece to piece until it is
 * closed, and meanwhile no annotations are inserted. Without a loaded model everything passes
 * through unchanged.
 */
#include "fe/prosody/document_class/fe_sprop.h"

#include "common/runtime/component.h"
#include "common/sentence/nlu_string.h"
#include "core/streams/stream_opener.h"
#include "fe/prosody/document_class/class_model.h"

namespace kx {
namespace prosody {
namespace {

enum class Event { kOutOfMemory = 39000 };

constexpr std::string_view kClassStart = "S_CLASS";
constexpr std::string_view kClassEnd = "E_CLASS";

// The class that a piece's own markup opens first, and the one that it closes last.
struct ClassMarkup {
  explicit ClassMarkup(std::span<const MarkerT> markers) {
    for (const MarkerT& marker : markers) {
      if (marker.type != MARKER_NLU) continue;
      const std::string_view nlu = marker.text();
      // The two tests are independent, so one annotation may both open and close a class. The
      // values are views into the marker strings and last no longer than those.
      if (!start && tts_kx_hlp_NLUStrFind(nlu, kClassStart)) start = NluValue(nlu, kClassStart);
      if (tts_kx_hlp_NLUStrFind(nlu, kClassEnd)) end = NluValue(nlu, kClassEnd);
    }
  }

  std::optional<std::string_view> start;
  std::optional<std::string_view> end;
};

const char* ShortName(MarkerType type) {
  return type == MARKER_WORD   ? "WORD"
         : type == MARKER_NLU  ? "NLU"
         : type == MARKER_SYNC ? "SYNC"
                               : "?";
}

class Sprop : public Component {
 public:
  static constexpr ModuleInfo kModule = kSpropModule;
  static constexpr u32 kTag = 501;
  static constexpr u32 kClassTag = 501;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Sprop(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(streams_.ObjOpen(rsrc()));
    return model_.Load();
  }
  // The streams opened by ObjOpen are kept; only the model is loaded anew.
  ErrorCode ObjReopen() { return model_.Load(); }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    KX_LOG(log(), kLogDetail, "fe_sprop_Process: start");
    // Set before the work, so the caller gets this result on failure as well.
    result = RESULTS_FULL;
    const ErrorCode code = PassPiece();
    KX_LOG(log(), kLogDetail, "fe_sprop_Process: end (fRet=0x%x)", code.value());
    return code;
  }

  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

 private:
  ErrorCode PassPiece();
  ErrorCode Classify(std::string_view text);
  ErrorCode FollowMarkup(const ClassMarkup& markup);
  ErrorCode InsertClassMarkers(std::string_view label);
  ErrorCode InsertBefore(size_t index, const mrblstring& annotation);
  void DumpMarkers() const;

  TextStreams streams_{log()};
  SpropModel model_{rsrc()};
  mrblstring open_class_{heap()};  // of markup that has not been closed yet
  // The piece's markers. Their strings lie in the input stream, or are these two.
  Vector<MarkerT> markers_{heap()};
  mrblstring start_annotation_{heap()};
  mrblstring end_annotation_{heap()};
};

ErrorCode Sprop::PassPiece() {
  const std::string_view text = streams_.text_in.Peek();
  KX_TRY(markers_.Assign(streams_.markers_in.Peek()));
  DumpMarkers();
  const bool text_ended = streams_.text_in.ended();
  const bool markers_ended = streams_.markers_in.ended();
  if (text_ended != markers_ended) {
    KX_LOG(log(), kLogWarning, "_read_streams: detected sync loss: bEndText=%d, bEndMrk=%d",
           text_ended, markers_ended);
  }

  if (!text.empty()) {
    KX_LOG(log(), kLogCalls, "fe_sprop_Process: input = %.*s", KX_SV(text));
    // An error here returns before anything is written or consumed.
    if (model_.is_loaded()) KX_TRY(Classify(text));
  }
  DumpMarkers();
  KX_TRY(streams_.text_out.CopyFrom(streams_.text_in));
  KX_TRY(streams_.markers_out.Write(markers_));
  // The markers in markers_ still point at strings in the input stream, so the input may be
  // released only after they are written.
  KX_TRY(streams_.markers_in.ConsumeAll());
  // The end of either stream closes the output, even when the other has not ended and the loss of
  // sync was logged.
  return text_ended || markers_ended ? streams_.CloseOutStreamsOnly() : kOk;
}

ErrorCode Sprop::Classify(std::string_view text) {
  const ClassMarkup markup(markers_);
  KX_TRY(FollowMarkup(markup));
  std::string_view label;
  // The model also runs on a piece whose class is known, with that class as the reference, so that
  // its label can be traced next to the right one.
  ErrorCode result = model_.Label(text, open_class_, label);
  // Both tests are needed: an S_CLASS with an empty value leaves open_class_ empty, yet the piece
  // has markup of its own.
  if (result.ok() && !markup.start && open_class_.empty()) result = InsertClassMarkers(label);
  // Cleared after labelling, so the piece that closes a class still counts as part of it. This
  // happens even when labelling failed.
  if (markup.end) open_class_.Clear();
  return result;
}

ErrorCode Sprop::FollowMarkup(const ClassMarkup& markup) {
  if (markup.start) {
    if (!open_class_.empty()) {
      KX_LOG(log(), kLogWarning,
             "unbalanced NLU mark-up: S_CLASS:%s implicitly closed by S_CLASS:%.*s",
             open_class_.CStr(), KX_SV(*markup.start));
    }
    KX_TRY(open_class_.Assign(*markup.start));
  }
  // The closing value may be just the beginning of the open one, and an empty value matches any
  // class. A mismatch is logged but does not keep Classify from closing the class.
  if (markup.end && !open_class_.view().starts_with(*markup.end)) {
    KX_LOG(log(), kLogWarning, "unbalanced NLU mark-up: S_CLASS:%s closed by E_CLASS:%.*s",
           open_class_.CStr(), KX_SV(*markup.end));
  }
  return kOk;
}

ErrorCode Sprop::InsertClassMarkers(std::string_view label) {
  std::optional<size_t> first_word;
  size_t last_word = 0;
  for (size_t i = 0; i < markers_.size(); ++i) {
    if (markers_[i].type != MARKER_WORD) continue;
    if (!first_word) first_word = i;
    last_word = i;
  }
  if (!first_word) {
    KX_LOG(log(), kLogError, "unable to insert NLU CLASS markers");
    return kModule.Error(Reason::kBadArgument);
  }
  KX_TRY(start_annotation_.AssignAll({kClassStart, ":", label}));
  KX_TRY(end_annotation_.AssignAll({kClassEnd, ":", label}));
  KX_TRY(InsertBefore(*first_word, start_annotation_));
  // The first insertion has moved the last word up by one. With words at 1 and 4, the start
  // annotation takes index 1, the last word is then at 5, and the end annotation goes in at 5, in
  // front of it.
  return InsertBefore(last_word + 1, end_annotation_);
}

// The new marker takes its positions from the marker now at `index`, which must exist. It keeps a
// pointer to the annotation's characters, so that string has to stay unchanged until the markers
// are written; this is why both annotations are members.
ErrorCode Sprop::InsertBefore(size_t index, const mrblstring& annotation) {
  const MarkerT& word = markers_[index];
  return markers_.AddElemAt(index, {.type = MARKER_NLU,
                                    .ref_pos = word.ref_pos,
                                    .cur_pos = word.cur_pos,
                                    .arg = annotation.CStr()});
}

void Sprop::DumpMarkers() const {
  // PassPiece calls this before and after classification, so the guard spares two walks over the
  // markers when details are not logged.
  if (!log().IsOn(kLogDetail)) return;
  int index = 0;
  for (const MarkerT& marker : markers_) {
    log().OutText(kLogDetail, "mrk[%02d] = %-4s (%05d) %3d %3d %3d %3d %p %s", index++,
                  ShortName(marker.type), int(marker.type), int(marker.ref_pos),
                  int(marker.ref_len), int(marker.cur_pos), int(marker.cur_len),
                  static_cast<const void*>(marker.arg.string()), marker.CStr());
  }
}

constexpr ComponentInterface ISProp = MakeStageInterface<Sprop>();

}  // namespace
}  // namespace prosody

ErrorCode tts_kx_fe_sprop_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<prosody::Sprop>(prosody::ISProp, version, table);
}

}  // namespace kx
