// The parametric sample voices: one speaker's models, for each of the two vocoders.
#pragma once

#include "samples/data/install/install.h"

namespace kx::samples {

void AddLark(const Install& install);  // MLSA, 16000 Hz
void AddWren(const Install& install);  // harmonic, 22050 Hz

}  // namespace kx::samples
