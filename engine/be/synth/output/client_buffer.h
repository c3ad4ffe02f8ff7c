// Where the joiners write: it fills the buffers that the output chain lends, and hands each over
// with the markers that fall into it. Positions are samples from the start of the block.
#pragma once

#include "be/synth/output/output_target.h"
#include "be/synth/support/phoneme_block.h"

namespace kx::synth {

class ClientBuffer {
 public:
  class MarkerObserver {
   public:
    // Called once for each marker, in order, when it is placed.
    virtual ErrorCode ProcessMarker(const MarkerT& marker) = 0;

   protected:
    ~MarkerObserver() = default;
  };

  // For one block with these markers.
  ClientBuffer(OutputTarget& head, MarkerObserver& observer, std::span<MarkerT> markers)
      : head_(head), observer_(observer), markers_(markers) {}

  ErrorCode Begin() { return head_.Process(ChainMode::kGetBuffer, buffer_, {}); }
  // Hands over the last buffer, with all markers that are left.
  ErrorCode Finish();
  // After `failure`, what was produced still goes out, and the markers that are left go with it
  // unheeded. Gives the failure.
  ErrorCode FinishAfter(ErrorCode failure);

  // When nobody takes more audio, whatever is written is dropped.
  bool IsEndState() const { return buffer_.empty(); }
  i64 written() const { return handed_over_ + i64(fill_); }

  // Places the markers of the range, and any before it that have no place yet. They go no earlier
  // than what has been written and placed.
  ErrorCode PlaceMarkers(MarkerRange range, i64 position, const Log& log) {
    return PlaceUpTo(range.EndWithin(markers_.size(), log), position);
  }

  // `produce` is a function from std::span<i16> to ErrorCode that fills it with the next samples.
  template <class Produce>
  ErrorCode Write(i64 count, Produce produce) {
    while (count > 0) {
      if (!IsEndState() && fill_ == buffer_.size()) KX_TRY(PutOutput(ChainMode::kBlock));
      if (IsEndState()) break;
      const auto piece = buffer_.subspan(fill_, std::min(size_t(count), buffer_.size() - fill_));
      KX_TRY(produce(piece));
      fill_ += piece.size();
      count -= std::ssize(piece);
    }
    return kOk;
  }
  ErrorCode Write(std::span<const i16> samples);
  ErrorCode InsertSilence(i64 count);

 private:
  ErrorCode PlaceUpTo(size_t end, i64 position);
  ErrorCode PutOutput(ChainMode mode);

  OutputTarget& head_;
  MarkerObserver& observer_;
  std::span<i16> buffer_;
  size_t fill_ = 0;
  i64 handed_over_ = 0;

  std::span<MarkerT> markers_;
  bool heeds_markers_ = true;
  size_t markers_handed_over_ = 0;
  size_t markers_placed_ = 0;
  i64 last_marker_position_ = 0;
};

}  // namespace kx::synth
