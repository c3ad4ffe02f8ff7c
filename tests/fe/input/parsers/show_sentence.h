// The word parser's output in one line.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "interfaces/markers.h"

namespace kx::test {

// The text with each marker but the sync marker in its place, as "<type=value>". A word is shown
// in brackets if `with_words`.
inline std::string ShowSentence(const std::string& text, const std::vector<MarkerT>& markers,
                                bool with_words = true) {
  std::vector<std::string> before(text.size() + 1);
  for (const MarkerT& marker : markers) {
    const size_t at = marker.cur_pos - markers[0].cur_pos;
    if (marker.type == MARKER_WORD && with_words) {
      before.at(at) += "[";
      before.at(at + marker.cur_len) += "]";
    } else if (marker.type != MARKER_WORD && marker.type != MARKER_SYNC) {
      const bool has_text = IsStringMarkerType(marker.type);
      before.at(at) += "<" + std::to_string(marker.type) + "=" +
                       (has_text ? marker.CStr() : std::to_string(marker.value())) + ">";
    }
  }
  std::string shown;
  for (size_t at = 0; at < text.size(); ++at) shown += before[at] + text[at];
  return shown + before.back();
}

}  // namespace kx::test
