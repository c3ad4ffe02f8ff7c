// Lowers the maximum voiced frequency (MVF) of frames that would buzz: the quiet ones, and those
// with much of their amplitude in the high band.
#pragma once

#include <optional>

#include "be/parametric/harmonic/rr2pcm/lines.h"
#include "common/base/vector.h"

namespace kx::harmonic {

class Debuzzer {
 public:
  explicit Debuzzer(Heap heap) : history_(heap) {}

  Status Init(const DebuzzSettings& settings);

  // The MVF to render the frame with, in Hz.
  i32 ProcessMvf(const Rr2PcmProps& props, const Frame& frame);

 private:
  i32 Smooth(i32 ratio);

  Vector<i32> history_;  // the last ratios, as a ring
  size_t ratios_seen_ = 0;
};

}  // namespace kx::harmonic
