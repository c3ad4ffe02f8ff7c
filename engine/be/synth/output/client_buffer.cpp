/*
 * Gathers samples in a borrowed buffer and passes it on when it is full or the block ends. Markers
 * are first placed at block-wide positions and later handed over with positions in their buffer,
 * so markers_placed_ runs level with markers_handed_over_ or ahead of it. Both count into the one
 * span of markers, which is changed in place.
 */
#include "be/synth/output/client_buffer.h"

namespace kx::synth {

ErrorCode ClientBuffer::Finish() {
  if (IsEndState()) return kOk;
  KX_TRY(PlaceUpTo(markers_.size(), written()));
  return PutOutput(ChainMode::kLastBlock);
}

ErrorCode ClientBuffer::FinishAfter(ErrorCode failure) {
  heeds_markers_ = false;
  Finish().Ignore();
  return failure;
}

ErrorCode ClientBuffer::Write(std::span<const i16> samples) {
  return Write(std::ssize(samples), [&](std::span<i16> piece) {
    std::ranges::copy(samples.first(piece.size()), piece.begin());
    samples = samples.subspan(piece.size());
    return kOk;
  });
}

ErrorCode ClientBuffer::InsertSilence(i64 count) {
  return Write(count, [](std::span<i16> piece) {
    std::ranges::fill(piece, 0);
    return kOk;
  });
}

ErrorCode ClientBuffer::PlaceUpTo(size_t end, i64 position) {
  while (markers_placed_ < end) {
    last_marker_position_ = std::max({position, written(), last_marker_position_});
    MarkerT& marker = markers_[markers_placed_++];
    marker.cur_pos = u32(last_marker_position_);
    marker.cur_len = 0;
    if (heeds_markers_) KX_TRY(observer_.ProcessMarker(marker));
  }
  return kOk;
}

ErrorCode ClientBuffer::PutOutput(ChainMode mode) {
  const size_t first = markers_handed_over_;
  for (; markers_handed_over_ < markers_placed_; ++markers_handed_over_) {
    MarkerT& marker = markers_[markers_handed_over_];
    // A marker right at the end belongs to the next buffer's first sample, so it waits, except in
    // the last block, where LimitToBlock pulls it onto the final sample.
    if (marker.cur_pos >= written() && mode != ChainMode::kLastBlock) break;
    // With 1000 samples handed over, a marker at 1200 becomes 200.
    marker.cur_pos -= u32(handed_over_);
  }
  const std::span<MarkerT> due = markers_.subspan(first, markers_handed_over_ - first);
  LimitToBlock(due, fill_);
  buffer_ = buffer_.first(fill_);
  handed_over_ += i64(std::exchange(fill_, 0));
  return head_.Process(mode, buffer_, due);
}

}  // namespace kx::synth
