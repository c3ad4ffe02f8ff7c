// The harmonic vocoder, which voices of the synthesis type "rcc" speak through. It renders a frame
// of mel cepstrum, pitch and maximum voiced frequency in two stages: Mrcc2Rr samples the envelope
// at the harmonics, and Rr2Pcm adds noise to them and overlaps them with the frame before.
// All of it is integer arithmetic, and nothing is allocated for a frame.
#pragma once

#include <span>

#include "be/parametric/harmonic/frames.h"
#include "common/base/heap.h"
#include "interfaces/mrcc_param.h"

namespace kx {

// Every failure is the synthesis stage's kNullArgument, except that of an allocation.
class RccSyn {
 public:
  RccSyn();
  ~RccSyn();

  // Replaces any earlier set-up, also when it fails. `param` is not needed afterwards. It must give
  // SAMPLE_RATE and AMPPAR_SIZE; at rates other than 22 kHz the default window set has no tables,
  // and FRAME_SIZE_INC_NUM and FRAME_SIZE_DEC_NUM must be 0.
  ErrorCode init_Synthesis(Heap heap, const MRCC_Param& param);
  void deinit_Synthesis();

  // Between utterances. Does nothing without a set-up.
  void reset_Synthesis();

  // `samples` lasts until the next call. Its length follows the rate factor, one frame late.
  ErrorCode SynthesisOneFrame(const MrccInput& input, std::span<const i16>& samples);

  // The frame's amplitude 2^(c0 / 2); 0 without a set-up.
  i32 GetEnergy(const MrccInput& input) const;

 private:
  struct Stages;

  Owned<Stages> stages_;
};

}  // namespace kx
