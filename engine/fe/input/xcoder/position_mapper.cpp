// "xcoder/mrksync": maps the reference spans of markers from the converted text back to the
// caller's. Without a sync stream no text was converted, and it does nothing.
#include "common/text/utf8.h"
#include "fe/input/xcoder/xcoder_stage.h"

namespace kx {
namespace {

// The markers whose place the application reads in its own text: the prompt's gives the escape
// that named it or the text that matched it.
constexpr MarkerType kMappedTypes[] = {MARKER_WORD,
                                       MARKER_PARAGRAPH_BOUNDARY,
                                       MARKER_INSERT_PAUSE,
                                       MARKER_SET_PITCH_100,
                                       MARKER_SET_RATE_100,
                                       MARKER_SET_RATE_WPM,
                                       MARKER_SET_READ_MODE,
                                       MARKER_SET_VOICE,
                                       MARKER_SET_VOLUME_100,
                                       MARKER_SET_WAIT_FACTOR,
                                       MARKER_INSERT_BOOKMARK,
                                       MARKER_INSERT_PROMPT,
                                       MARKER_SYNC};

bool IsMapped(MarkerType type) {
  return std::count(std::begin(kMappedTypes), std::end(kMappedTypes), type) > 0;
}

// The part of the sync stream that is still held: the offsets of the converted bytes from `base`
// on.
class SyncWindow {
 public:
  SyncWindow(const Log& log, u32 base, std::span<const u32> offsets)
      : log_(log), base_(base), offsets_(offsets) {}

  u32 Map(u32 position) const {
    if (offsets_.empty()) return 0;
    if (position < base_) {
      KX_LOG(log_, kLogNotice,
             "Marker text position is before the synch object, charPos=%u, syncPos=%u, "
             "return position=%u",
             position, base_, offsets_.front());
      return offsets_.front();
    }
    const size_t index = position - base_;
    if (index < offsets_.size()) return offsets_[index];
    if (index > offsets_.size()) {
      KX_LOG(log_, kLogNotice,
             "Marker text position is beyond the end of the sync object, charPos=%u, "
             "maxSyncPos=%u, return position=%u",
             position, u32(base_ + offsets_.size()), EndOfText());
    }
    return EndOfText();
  }

  // How many entries stand before the character that holds `position`. The last character stays.
  size_t EntriesBefore(u32 position) const {
    if (offsets_.empty() || position < base_) return 0;
    return StartOfCharacter(std::min<size_t>(position - base_, offsets_.size() - 1));
  }

 private:
  // All bytes of a character carry the same offset.
  size_t StartOfCharacter(size_t index) const {
    while (index > 0 && offsets_[index - 1] == offsets_[index]) --index;
    return index;
  }

  // A character of four bytes came from a surrogate pair.
  u32 EndOfText() const {
    const size_t last_length = offsets_.size() - StartOfCharacter(offsets_.size() - 1);
    return offsets_.back() + (last_length == kMaxUtf8Length ? 2 : 1) * sizeof(char16_t);
  }

  const Log& log_;
  u32 base_;
  std::span<const u32> offsets_;
};

class PositionMapper : public XcoderStage {
 public:
  static constexpr u32 kTag = 854;

  explicit PositionMapper(const ResourceBundle& rsrc) : XcoderStage(rsrc) {}

  ErrorCode ProcessStart(SafeHandle streams) {
    ErrorCode code = sync_in_.Open(Site(streams), kXcoderSyncContentType);
    if (code.Is(Reason::kNotFound)) return kOk;
    if (code.ok()) code = Open(markers_in_, streams, kMarkerContentType);
    if (code.ok()) code = Open(markers_out_, streams, kMarkerContentType);
    if (code.failed()) ProcessEnd().Ignore();
    return code;
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    if (!markers_out_.is_open()) return kOk;
    const std::span<const MarkerT> markers = markers_in_.Peek();
    if (markers.empty()) return markers_in_.ended() ? markers_out_.Close() : kOk;

    std::span<MarkerT> mapped;
    KX_TRY(Reserve(markers_out_, "marker output", markers.size(), mapped));
    std::copy(markers.begin(), markers.end(), mapped.begin());
    const SyncWindow sync(log(), sync_in_.position(), sync_in_.Peek());
    // A back end may report a pause at the start of a text unit behind the unit's first word, so
    // only what lies before the latest text unit is done with.
    u32 settled = 0;
    for (MarkerT& marker : mapped) {
      if (!IsMapped(marker.type)) continue;
      if (marker.IsTextUnit()) settled = std::max(settled, marker.ref_pos);
      const u32 start = sync.Map(marker.ref_pos);
      marker.ref_len = std::max(sync.Map(marker.ref_pos + marker.ref_len), start) - start;
      marker.ref_pos = start;
    }
    ErrorCode code = markers_out_.Commit(markers.size());
    code.KeepFirstFailure(markers_in_.Consume(markers.size()));
    code.KeepFirstFailure(sync_in_.Consume(sync.EntriesBefore(settled)));
    return code;
  }

  ErrorCode ProcessEnd() { return Close(sync_in_, markers_in_, markers_out_); }

 private:
  StreamReader<u32> sync_in_;
  MarkerReader markers_in_;
  MarkerWriter markers_out_;
};

constexpr ComponentInterface IXCoderMrkSync = MakeStageInterface<PositionMapper>();

}  // namespace

ErrorCode tts_kx_xcoder_mrksync_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<PositionMapper>(IXCoderMrkSync, version, table);
}

}  // namespace kx
