// The surface features from which the class of a text is predicted. Each is a short code and a
// value: "Hello,  World!" has "sl1 wl4 cc1 pc1 1whello lc! sc0". Stored models are trained on the
// values exactly as they come out here, odd ones included.
#pragma once

#include "common/base/mrblstring.h"

namespace kx::prosody {

// Lower case, no punctuation, single blanks and none at the end.
ErrorCode NormalizeForFeatures(std::string_view raw, mrblstring& normalized);

struct SpropInput {
  std::string_view raw;
  std::string_view normalized;
  std::string_view keywords;  // separated by blanks
};

// Replaces `features` by those of the input, separated by blanks.
ErrorCode tts_kx_sprop_get_features(const SpropInput& input, mrblstring& features);

}  // namespace kx::prosody
