// Decides what goes into one output buffer: how much audio, which markers with which positions, and
// the message that hands it over. A marker goes with the buffer that holds its sample, and the
// markers of one sample stay together as long as they fit.
#pragma once

#include <algorithm>

#include "interfaces/markers.h"
#include "interfaces/ttseg.h"

namespace kx {

// Whether the parameter "markermode" selects this marker.
bool IsDeliverable(const MarkerT& marker, u32 marker_mode);

struct PendingOutput {
  u32 first_sample = 0;  // in the scale of the markers' positions
  u32 samples = 0;
  bool ended = false;  // no more audio will follow
  std::span<const MarkerT> markers;
};

struct BufferPlan {
  u32 samples = 0;
  size_t markers_taken = 0;     // the first so many deliverable ones
  size_t markers_consumed = 0;  // those, and the others among and behind them
};

BufferPlan PlanBuffer(const PendingOutput& pending, u32 sample_capacity, u32 marker_capacity,
                      u32 marker_mode);

// Marker positions never go back: each is at least the buffer's first sample and the position of
// the marker before it.
class PositionFloor {
 public:
  explicit PositionFloor(u32 first_sample) : floor_(first_sample) {}

  u32 floor() const { return floor_; }
  bool IsBelow(u32 position) const { return position < floor_; }
  // The position, raised to the floor; the floor then stands there.
  u32 Raise(u32 position) { return floor_ = std::max(position, floor_); }

 private:
  u32 floor_;
};

// The messages of the filled buffers of one delivery, pass by pass: kFilledInTextUnit while a text
// unit is among the unconsumed markers, else the previous pass's message, kFilled at first; with
// the end flag on the buffer that takes the ended stream's last sample.
class MessageChoice {
 public:
  // `markers` are all those unread. Without marker data at all, no message gets the end flag.
  MessageChoice(std::span<const MarkerT> markers, bool stream_ended);

  // `unconsumed` counts the markers from this pass's first one to the end.
  OutputMessage Next(size_t unconsumed, bool takes_last_sample);

 private:
  size_t behind_last_unit_;  // markers, counted from the last, behind the last text unit
  bool flags_end_;
  OutputMessage message_ = OutputMessage::kFilled;
};

}  // namespace kx
