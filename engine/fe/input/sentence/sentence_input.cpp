/*
 * Copies a growing front part of the unread text and markers into the blocks, and takes finished
 * elements out of the streams. SetUpBlocks may run many times over the same unread input: it
 * measures the window anew from reach_ and overwrites the pending blocks. The scanner's sentence
 * ends exist only in those blocks, so HoldSentenceEnds has to run before the next set-up, which
 * puts them back. Consume keeps the sync marker of the remaining text in next_sync_, from which
 * the next set-up takes its start position.
 */
#include "fe/input/sentence/sentence_input.h"

#include "common/text/utf8.h"
#include "fe/input/blocks/block_trace.h"
#include "fe/input/sentence/sentence_scanner.h"

namespace kx {
namespace {

enum class Event { kNoSyncMarker = 1931, kMarkerBeforeText = 1932 };

IntMarkerT SyncMarkerAt(const IntMarkerT& place, MarkerOrigin origin) {
  return {
      .origin = origin, .type = MARKER_SYNC, .ref_pos = place.ref_pos, .cur_pos = place.cur_pos};
}

// Up to `length` bytes, cut before a character that lies across the end.
std::string_view TextUpTo(std::string_view text, size_t length) {
  return text.substr(0, tts_kx_utf8_GetCurrentUtf8Offset(text, length));
}

void TraceText(const Log& log, const char* label, const char* padding, std::string_view text) {
  if (text.size() < kMaxTracedText) {
    KX_LOG(log, kLogDetail, "%s%s -%.*s-", label, padding, KX_SV(text));
  } else {
    KX_LOG(log, kLogDetail, "%s > PP_MAX_LOG_MESSAGE, skip trace", label);
  }
}

}  // namespace

// next_sync_ is left alone on purpose, as it may have to outlast a voice switch; ForgetPosition is
// what drops it. With a reach of 0 the first window shows no text until Widen has run.
void SentenceInput::ProcessStart(size_t read_size) {
  data_.Clear();
  request_ = {};
  read_size_ = read_size;
  reach_ = 0;
}

void SentenceInput::NoteNewRead() {
  if (!std::exchange(request_.pending, false)) return;
  if (ended()) {
    KX_LOG(log_, kLogDetail,
           "!![1](fTxtEos==1) && (fMrkEos==1) && (bBlockMoreInputRequest) - NO MORE TEXT SO BLOCK "
           "REQUESTS");
    request_.blocked = true;
  } else if (request_.text_size != 0 && request_.text_size == text.remaining() &&
             request_.marker_count == markers.remaining()) {
    KX_LOG(log_, kLogDetail,
           "!![2](bBlockMoreInputRequest) - NO MORE TEXT & MARKERS SO BLOCK REQUESTS");
    request_.blocked = true;
  }
}

ErrorCode SentenceInput::RequestMore(const char* log_line) {
  if (log_line != nullptr) {
    KX_LOG(log_, kLogDetail, "%s TTSEG_PROCESSING_COMP_RESULTS_NONE_NEED_MORE_INPUT", log_line);
  }
  request_ = {.pending = true, .text_size = text.remaining(), .marker_count = markers.remaining()};
  return kSentParserModule.Error(kNeedMoreInput);
}

ErrorCode SentenceInput::SetUpBlocks() {
  // With neither a kept sync marker nor one in the stream there is no position to count from.
  if (!next_sync_ && markers.empty()) {
    log_.OutPublic(Event::kNoSyncMarker);
    return no_more_comes() ? kSentParserModule.Error(Reason::kFailure) : RequestMore(nullptr);
  }
  const Window window = MeasureWindow(next_sync_ ? next_sync_->cur_pos : markers.Peek()[0].cur_pos);
  full_ = window.full;
  KX_TRY(SetUpTextBlock(window.text));
  return SetUpMarkerBlocks(window.markers);
}

// The unread text up to the window's reach, and the markers that lie in it.
SentenceInput::Window SentenceInput::MeasureWindow(u32 start) const {
  Window window{text.Peek(), markers.Peek()};
  const bool shows_all_text = window.text.size() <= reach_;
  if (!shows_all_text) window.text = TextUpTo(window.text, reach_);
  // Full means cut off at the limit: 50000 unread bytes at a reach of 48000 are full, while
  // exactly 48000 are shown whole and are not.
  window.full = !shows_all_text && reach_ == kMaxText;
  FitMarkers(window, start, shows_all_text);
  return window;
}

// Where the markers would overflow their blocks, the text ends at the first that does not fit.
void SentenceInput::FitMarkers(Window& window, u32 start, bool shows_all_text) const {
  size_t count = 0;
  for (size_t string_bytes = 0; count < window.markers.size(); ++count) {
    const IntMarkerT& marker = window.markers[count];
    // The signed cast catches markers in front of the start: with start 100 and position 96 the
    // difference wraps round, reads as -4 and becomes 0.
    const size_t offset = size_t(std::max(i32(marker.cur_pos - start), 0));
    if (!shows_all_text && offset > window.text.size()) break;
    // The string total is tested before this marker's own string is added, so the one that crosses
    // the limit is still kept. Setting full stops the caller from widening a window that cannot
    // take more.
    if (count == kMaxMarkers || string_bytes > kMaxStringBytes) {
      window.text = TextUpTo(window.text, offset);
      window.full = true;
      break;
    }
    string_bytes += marker.text().size() + 1;
  }
  window.markers = window.markers.first(count);
}

bool SentenceInput::Widen() {
  if (full_ || reach_ >= text.remaining()) return false;
  // With a read size of 1024 and 1500 unread bytes the reach goes 0, 1024, 1500; the next call
  // returns false.
  reach_ = std::min({reach_ + read_size_, text.remaining(), kMaxText});
  return true;
}

ErrorCode SentenceInput::SetUpTextBlock(std::string_view window) {
  if (window.empty()) {
    KX_LOG(log_, kLogDetail, "Empty text block");
  } else {
    TraceText(log_, "Input TXT Stream", "", text.Peek());
    TraceText(log_, "Input TXT", "       ", window);
  }
  return data_.text.Assign(window);
}

ErrorCode SentenceInput::SetUpMarkerBlocks(std::span<const IntMarkerT> window) {
  data_.markers.Clear();
  data_.strings.Clear();
  data_.attachments.Clear();
  KX_TRY(data_.ImportMarkers(window, data_.markers));
  // Markers from the stream are set apart here from those that the stage adds as kSystem;
  // HoldSentenceEnds relies on the difference.
  for (IntMarkerT& marker : data_.markers) marker.origin = MarkerOrigin::kText;
  KX_TRY(PlaceSyncMarker());
  KeepMarkersInText();
  for (const IntMarkerT& end : data_.held_markers) KX_TRY(InsertSentenceEnd(data_.markers, end));
  return kOk;
}

// A sync marker that takes the place of one from the stream counts as that one.
ErrorCode SentenceInput::PlaceSyncMarker() {
  MarkerBlock& block = data_.markers;
  // next_sync_ is set in this case: without it the window starts at the first marker's own
  // position and so holds at least that marker.
  if (block.empty()) {
    KX_LOG(log_, kLogDetail, "no markers - use lastOutSyncMrk");
    return block.Add(SyncMarkerAt(*next_sync_, MarkerOrigin::kSystem));
  }
  const IntMarkerT start = next_sync_.value_or(block[0]);
  if (block[0].type != MARKER_SYNC) {
    KX_LOG(log_, kLogDetail,
           "First Input Stream is not a SYNC marker, so clone it an make it a SYNC marker");
    return block.AddElemAt(0, SyncMarkerAt(start, MarkerOrigin::kSystem));
  }
  block[0] = SyncMarkerAt(start, MarkerOrigin::kText);
  if (!next_sync_) return kOk;
  KX_LOG(log_, kLogDetail, "First Input Stream is a SYNC marker, but update using lastOutSyncMrk");
  if (block.size() > 1 && block[1].cur_pos < start.cur_pos) {
    log_.OutPublic(Event::kMarkerBeforeText, {"pMrk[1].posCur", block[1].cur_pos,
                                              "< pSentPar->lastOutSyncMrk.posCur", start.cur_pos});
  }
  return kOk;
}

// All later steps rely on markers that lie in the text, in order.
void SentenceInput::KeepMarkersInText() {
  const MarkedText pending = PendingText(data_);
  size_t offset = 0;
  for (IntMarkerT& marker : pending.markers) {
    // A running maximum keeps the order: offsets 0, 7, 5 become 0, 7, 7.
    offset = std::max(offset, pending.OffsetOf(marker));
    marker.cur_pos = pending.PositionOf(offset);
  }
}

ErrorCode SentenceInput::HoldSentenceEnds() {
  data_.held_markers.Clear();
  for (const IntMarkerT& marker : data_.markers) {
    // Sentence ends of origin kText are left out, because the next set-up reads them from the
    // stream again.
    if (marker.origin == MarkerOrigin::kSystem && marker.type == MARKER_SENTENCE_BOUNDARY)
      KX_TRY(data_.held_markers.Add(marker));
  }
  return kOk;
}

ErrorCode SentenceInput::Consume(const TextElement& element) {
  KX_TRY(HoldSentenceEnds());
  const IntMarkerT& sync = next_sync_.emplace(data_.markers[0]);
  KX_LOG(log_, kLogDetail, "STORE lastOutSyncMrk %d,%d %d,%d", sync.ref_pos, sync.ref_len,
         sync.cur_pos, sync.cur_len);
  // The element came out of the window, so it is no longer than reach_ and the subtraction cannot
  // wrap: 1024 less 300 leaves 724.
  reach_ -= element.length;  // the window's end stays where it was
  KX_TRY(text.Consume(element.length));
  return markers.Consume(element.input_markers);
}

ErrorCode SentenceInput::ConsumeAll() {
  KX_TRY(text.ConsumeAll());
  return markers.ConsumeAll();
}

}  // namespace kx
