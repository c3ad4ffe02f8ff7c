// How a sentence lies in the caller's text. The sentence parser tells the word parser, for each
// sentence, through parameters.
#pragma once

#include <array>

#include "common/runtime/param_container.h"
#include "interfaces/markers.h"

namespace kx {

struct ReferenceFrame {
  // The bytes from the sync marker's reference position to the sentence's first character.
  u32 offset = 0;
  // How far the sync marker's reference position was moved on, to a read-out marker among the
  // sentence's leading blanks; and that marker's type and reference span. Zero without a move.
  u32 reset = 0;
  IntMarkerT reset_marker;

  static constexpr std::array<std::string_view, 5> kParams = {
      "pp_sentpar_posrefoffset", "pp_sentpar_refreset", "pp_sentpar_refreset_mrk_tag",
      "pp_sentpar_refreset_mrk_posref", "pp_sentpar_refreset_mrk_lenref"};

  static bool IsPublished(const ParamContainer& params) { return params.Has(kParams[0]); }

  ErrorCode Publish(ParamContainer& params) const {
    const IntMarkerT marker = reset != 0 ? reset_marker : IntMarkerT{};
    const std::array<u32, kParams.size()> values = {offset, reset, marker.type, marker.ref_pos,
                                                    marker.ref_len};
    for (size_t i = 0; i < kParams.size(); ++i) KX_TRY(params.ParamSetUInt(kParams[i], values[i]));
    return kOk;
  }

  static ReferenceFrame Read(const ParamContainer& params) {
    const auto value = [&](size_t index) { return params.UIntOr(kParams[index], 0); };
    return {value(0),
            value(1),
            {.type = MarkerType(value(2)), .ref_pos = value(3), .ref_len = value(4)}};
  }
};

}  // namespace kx
