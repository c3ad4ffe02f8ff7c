#include "fe/input/blocks/block_editor.h"

namespace kx {

u32 MapPosCur(std::span<const IntMarkerT> markers, u32 position) {
  u32 cur_end = 0;
  u32 ref_end = 0;
  for (const IntMarkerT& marker : markers) {
    if (marker.cur_pos > position) break;
    if (marker.origin != MarkerOrigin::kText || marker.cur_end() > position) continue;
    if (marker.cur_end() < cur_end || marker.ref_end() < ref_end) continue;
    cur_end = marker.cur_end();
    ref_end = marker.ref_end();
  }
  return position - cur_end + ref_end;
}

ErrorCode MarkerEditor::InjectFixedRefMarker(const IntMarkerT& marker) {
  GoForward([&](const IntMarkerT& other) {
    return std::pair(other.cur_pos, other.cur_len) >= std::pair(marker.cur_pos, marker.cur_len);
  });
  return Insert(marker);
}

ErrorCode MarkerEditor::InjectMarker(IntMarkerT marker) {
  marker.ref_pos = MapPosCur(marker.cur_pos);
  marker.ref_len = std::max(MapPosCur(marker.cur_end()), marker.ref_pos) - marker.ref_pos;
  return InjectFixedRefMarker(marker);
}

}  // namespace kx
