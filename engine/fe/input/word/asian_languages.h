// Tidies the MARKER_SET_LANGs of an Asian sentence, most of which its tags have turned into.
#pragma once

#include "fe/input/blocks/data_container.h"

namespace kx {

// Puts them first among the markers at their position, and leaves one language at each.
void SettleLanguages(DataContainer& data);

// Drops the switches to Latin text that hold only white space, and those that change nothing.
void RemoveBlankLatinRegions(DataContainer& data);

}  // namespace kx
