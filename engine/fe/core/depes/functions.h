// What a rule can call besides other rules. Each works on the positions `start` to `end` - 1,
// behind which the layers are free.
#pragma once

#include "fe/core/depes/columns.h"

namespace kx::depes {

// These answer false when they lack room or a layer.

// Numbers the last nine hyphens of layer 0 from the end, on layer 3.
bool tts_kx_COUNTSYL(Columns& columns, int start, int end);
// Copies layer 0 onto layer 1.
bool tts_kx_COPY_L1_TO_L2(Columns& columns, int start, int end);
// When layer 1 ends with a question mark, puts the question tag before the last three syllables of
// layer 0.
bool tts_kx_TAGTQ(Columns& columns, int start, int& end);

// Puts the fields of a dictionary entry on layers 0, 1, ...; an empty field keeps its layer's text.
bool WriteEntry(Columns& columns, int start, int& end, std::string_view entry, char separator);

}  // namespace kx::depes
