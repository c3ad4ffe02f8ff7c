// The exponential that turns generated logarithms into frequencies.
#pragma once

#include "common/base/types.h"

namespace kx::mlsa {

// The number mantissa * 2^(exponent - 31), with a mantissa from 2^30 to below 2^31.
struct Normalised {
  // With this many fraction bits, rounded down; at most 2^31 - 1.
  i32 ToFixed(int fraction_bits) const;

  i32 mantissa;
  i32 exponent;
};

// e^x for x in Q25. The low ten bits of x are ignored.
Normalised tts_kx_exp_S7_25(i32 x);

}  // namespace kx::mlsa
