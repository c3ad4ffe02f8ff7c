// The vocoder's second stage: from a frame's harmonics to 16-bit samples, by overlap-add of
// short-time spectra. Nothing is allocated after the set-up.
#pragma once

#include "be/parametric/harmonic/frames.h"
#include "be/parametric/harmonic/rr2pcm/debuzz.h"
#include "be/parametric/harmonic/rr2pcm/phases.h"
#include "be/parametric/harmonic/rr2pcm/props.h"
#include "be/parametric/harmonic/rr2pcm/waveform.h"

namespace kx::harmonic {

class Rr2Pcm {
 public:
  explicit Rr2Pcm(Heap heap) : windows_(heap), debuzzer_(heap), lines_(heap), relaid_lines_(heap) {}

  // Once for each object. The other operations need this to have succeeded.
  Status InitByProps(const Rr2PcmProps& props);

  // Between utterances: forgets the phases and the de-emphasis memory.
  void Reset();

  // Writes the samples from the last frame's centre to this one's, so a change of the rate factor
  // shows in the count one frame later. A frame that fails writes nothing.
  Status ProcessFrame(const RrInput& in, PcmOutput& out);

  // The maximum voiced frequency that the last frame was rendered with, in Hz.
  i32 GetMvf() const { return mvf_; }

 private:
  Frame Describe(const RrInput& in);
  std::span<i32> RenderRisingHalf(const Frame& frame, const Geometry& geometry);

  Rr2PcmProps props_;
  WindowSet windows_;
  Debuzzer debuzzer_;
  PhaseTracker phases_;
  OverlapAdder overlap_;
  Random random_;
  const Geometry* previous_ = nullptr;  // the last frame's
  i32 f0_ = 0;
  i32 mvf_ = 0;

  // Work space. The second of each pair is for the frame in the last frame's geometry.
  LineSet lines_;
  LineSet relaid_lines_;
  WindowedFrame signal_;
  WindowedFrame second_signal_;
};

}  // namespace kx::harmonic
