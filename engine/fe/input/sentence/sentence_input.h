// The sentence parser's two input streams. Text stays in them until its sentence is emitted. For
// each step a window on the front of it is copied into the blocks as the pending text, and widened
// only while it holds no whole element, so that a sentence costs the same however much text waits.
#pragma once

#include "common/runtime/log.h"
#include "core/streams/stream.h"
#include "fe/input/sentence/text_element.h"

namespace kx {

class SentenceInput {
 public:
  SentenceInput(const Log& log, DataContainer& data) : log_(log), data_(data) {}

  TextReader text;
  IntMarkerReader markers;

  // `read_size` is the number of bytes by which the window widens.
  void ProcessStart(size_t read_size);
  // Forgets where the pending text begins; the next sync marker will tell.
  void ForgetPosition() { next_sync_.reset(); }

  // Asking for more. When that brings nothing, or the streams have ended, no more will come.
  void NoteNewRead();
  ErrorCode RequestMore(const char* log_line);
  // Streams that have ended need no request to say so: at a voice switch the stage does not run
  // again before it is ended.
  bool no_more_comes() const { return request_.blocked || ended(); }
  // Streams that have ended bring nothing more, however much has been read since.
  void ClearRequest() { request_ = {.blocked = request_.blocked && ended()}; }
  bool empty() const { return text.empty() && markers.empty(); }
  bool ended() const { return text.ended() && markers.ended(); }

  // Fills the blocks from the window. The sentence ends that were held are put back.
  ErrorCode SetUpBlocks();
  // False when the window shows all that there is, or is as large as the blocks allow.
  bool Widen();
  void WidenFully() { reach_ = kMaxText; }
  bool window_is_full() const { return full_; }
  // Keeps the scanner's sentence ends in the pending text for the next set-up.
  ErrorCode HoldSentenceEnds();

  // Takes an element that has left the pending text out of the streams too.
  ErrorCode Consume(const TextElement& element);
  ErrorCode ConsumeAll();

 private:
  // What one element can hold, with room left in the blocks for what the word parser adds.
  static constexpr size_t kMaxText = 48000;
  static constexpr size_t kMaxMarkers = 4096;
  static constexpr size_t kMaxStringBytes = 16000;

  struct Window {
    std::string_view text;
    std::span<const IntMarkerT> markers;
    bool full = false;  // as large as the blocks allow
  };
  struct Request {
    bool pending = false;
    bool blocked = false;
    // What was unread when the request was made.
    size_t text_size = 0;
    size_t marker_count = 0;
  };

  Window MeasureWindow(u32 start) const;
  void FitMarkers(Window& window, u32 start, bool shows_all_text) const;
  ErrorCode SetUpTextBlock(std::string_view window);
  ErrorCode SetUpMarkerBlocks(std::span<const IntMarkerT> window);
  ErrorCode PlaceSyncMarker();
  void KeepMarkersInText();

  Log log_;
  DataContainer& data_;
  std::optional<IntMarkerT> next_sync_;  // begins the text that is not emitted yet
  Request request_;
  size_t read_size_ = 0;
  // The window: how many bytes of the unread text it may show, and whether it is as large as the
  // blocks allow, so that what it shows is taken as it stands.
  size_t reach_ = 0;
  bool full_ = false;
};

}  // namespace kx
