// The vocoder's first stage: from a frame's cepstrum and pitch to the amplitudes and phases of its
// harmonics. It carries nothing from one frame to the next.
#pragma once

#include "be/parametric/harmonic/frames.h"
#include "be/parametric/harmonic/mrcc2rr/mrcc.h"
#include "be/parametric/harmonic/mrcc2rr/props.h"

namespace kx::harmonic {

class Mrcc2Rr {
 public:
  // The other operations need this to have succeeded.
  Status InitByProps(const Mrcc2RrProps& props);

  Status ProcessFrame(const MrccInput& in, RrInput& out);

  // The frame's amplitude 2^(c0 / 2), before any gain.
  i32 GetEnergy(const MrccInput& in) const;

 private:
  i32 F0AsFractionOfRate(const MrccInput& in) const;

  Mrcc2RrProps props_;
  Mrcc solver_;
};

}  // namespace kx::harmonic
