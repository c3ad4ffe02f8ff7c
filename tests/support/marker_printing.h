// Markers in assertions: they compare by the text of their strings, and print readably.
#pragma once

#include <ostream>

#include "interfaces/markers.h"

namespace kx {

// The types are compared first, so the type of `a` can then decide for both markers whether text
// or raw bits are compared.
template <class Marker>
bool SameMarker(const Marker& a, const Marker& b) {
  return a.type == b.type && a.ref_pos == b.ref_pos && a.ref_len == b.ref_len &&
         a.cur_pos == b.cur_pos && a.cur_len == b.cur_len &&
         (IsStringMarkerType(a.type) ? a.text() == b.text() : a.arg.bits() == b.arg.bits());
}

template <class Marker>
std::ostream& PrintMarker(std::ostream& out, const Marker& marker) {
  // A string marker at 3 of length 5 in both texts prints its type name, then ref(3,5) cur(3,5)
  // and the quoted text.
  out << tts_kx_getMarkerString(marker.type) << " ref(" << marker.ref_pos << ',' << marker.ref_len
      << ") cur(" << marker.cur_pos << ',' << marker.cur_len << ") ";
  if (IsStringMarkerType(marker.type)) return out << '"' << marker.text() << '"';
  return out << marker.arg.bits();
}

inline bool operator==(const MarkerT& a, const MarkerT& b) { return SameMarker(a, b); }
inline std::ostream& operator<<(std::ostream& out, const MarkerT& marker) {
  return PrintMarker(out, marker);
}

inline bool operator==(const IntMarkerT& a, const IntMarkerT& b) {
  // A null extension counts as an empty one. The string_view on one side below makes the
  // comparison go by characters, not by address.
  const auto extension = [](const IntMarkerT& m) { return m.extension ? m.extension : ""; };
  return SameMarker(a, b) && a.origin == b.origin && a.extension_alphabet == b.extension_alphabet &&
         std::string_view(extension(a)) == extension(b);
}
inline std::ostream& operator<<(std::ostream& out, const IntMarkerT& marker) {
  PrintMarker(out, marker) << (marker.origin == MarkerOrigin::kSystem ? " [INT]" : "");
  // A null extension prints nothing and an empty one prints ext "", although the two compare
  // equal.
  return marker.extension != nullptr ? out << " ext \"" << marker.extension << '"' : out;
}

}  // namespace kx
