// The element interfaces that give a stream its own copies of the strings of markers.
#pragma once

#include "interfaces/synth_stream.h"

namespace kx {

extern const IElem IElemMarkerT;
extern const IElem IElemIntMarkerT;

}  // namespace kx
