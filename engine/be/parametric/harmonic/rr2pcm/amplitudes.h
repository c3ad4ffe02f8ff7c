// The amplitudes of a frame's lines: the spectral envelope, shared between harmonics and noise
// above the maximum voiced frequency, and scaled to the frame's energy.
#pragma once

#include "be/parametric/harmonic/rr2pcm/lines.h"

namespace kx::harmonic {

// Fills in lines that were just laid out; harmonics also get their minimum phase. Fails when the
// input lacks what a frame of its voicing needs.
Status SetHarmonicInfo(const Rr2PcmProps& props, const Geometry& geometry, const Frame& frame,
                       LineSet& set);

}  // namespace kx::harmonic
