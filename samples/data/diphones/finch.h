// Finch, the unit-selection voice of the sample install.
#pragma once

#include "samples/data/install/install.h"

namespace kx::samples {

void AddFinch(const Install& install);

}  // namespace kx::samples
