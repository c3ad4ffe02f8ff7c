// American English, "ENU": all data of the front end.
#pragma once

#include "samples/data/install/install.h"

namespace kx::samples {

void AddEnglish(const Install& install);

}  // namespace kx::samples
