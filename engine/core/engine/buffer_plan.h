// Decides how much audio and which markers go into one output buffer. A marker goes with the buffer
// that holds its sample, and the markers of one sample stay together as long as they fit.
#pragma once

#include "interfaces/markers.h"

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

}  // namespace kx
