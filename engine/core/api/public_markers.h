// Turns the engine's markers into the records that the application reads.
#pragma once

#include "common/base/vector.h"
#include "interfaces/markers.h"
#include "kx_tts.h"

namespace kx {

// The value of the parameter "markermode" with which the extended types are delivered too.
inline constexpr u32 kAllMarkers = 0xffffffff;

class PublicMarkers {
 public:
  explicit PublicMarkers(Heap heap) : texts_(heap) {}

  // The length of what the API wrote ahead of the caller's text; positions are moved back by it.
  void set_prefix_length(u32 length) { prefix_length_ = length; }

  // Markers without a public type are left out. The records' texts last until the next call.
  ErrorCode Convert(std::span<const MarkerT> markers, u32 marker_mode,
                    std::span<KX_MARKINFO> records, u32& count);

 private:
  u32 prefix_length_ = 0;
  Vector<char> texts_;
};

}  // namespace kx
