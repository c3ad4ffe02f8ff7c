// Turns a voice's harmonic-vocoder settings into the properties of the two stages.
#pragma once

#include "be/parametric/harmonic/mrcc2rr/props.h"
#include "be/parametric/harmonic/rr2pcm/props.h"
#include "interfaces/mrcc_param.h"

namespace kx::harmonic {

struct PRMBLK {
  // Gives both stages the defaults of the voice's sample rate, which must be one they support, and
  // then every value that the voice sets.
  Status ReadParameters(const MRCC_Param& param);

  Mrcc2RrProps mrcc2rr;
  Rr2PcmProps rr2pcm;
};

}  // namespace kx::harmonic
