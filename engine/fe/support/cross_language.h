// A nested pipeline runs the front end for a stretch of text in another language. Its stages take
// one whole text at each call and leave their streams open.
#pragma once

#include "common/runtime/param_container.h"

namespace kx {

inline constexpr std::string_view kCrossLanguageParameter = "clcpppipelinemode";
// "yes" or "no": whether a change of language that the text shows may change the voice as well.
inline constexpr std::string_view kVoiceSwitchParameter = "lidvoiceswitch";

inline bool IsCrossLanguagePipeline(const ParamContainer& params) {
  return !params.TextOr(kCrossLanguageParameter).empty();
}

}  // namespace kx
