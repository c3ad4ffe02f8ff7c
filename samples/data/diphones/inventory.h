// Finch's units: each half of each phoneme, beside each neighbour, in each of its styles.
#pragma once

#include "samples/data/diphones/take.h"

namespace kx::samples {

// Where a unit lies in the voice's speech.
struct UnitSound {
  int boundary = 0;  // the sample that the cut counts from
  Cut cut;
};

struct Inventory {
  std::vector<datakit::UselUnit> units;
  std::vector<UnitSound> sounds;  // for each unit
  std::vector<i16> speech;
};

Inventory MakeInventory(const Diphones& diphones);

// Where two phonemes meet, the codeword of a unit's edge names its take. This counts what two takes
// differ in.
int TakeDistance(int codeword, int other);

}  // namespace kx::samples
