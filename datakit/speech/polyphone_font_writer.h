// Writes the voice font of a polyphone voice. Field widths are chosen to fit the data.
#pragma once

#include <optional>

#include "common/base/types.h"
#include "datakit/riff_writer.h"

namespace kx::datakit {

struct Polyphone {
  // Units are numbered through all polyphones.
  std::vector<u32> unit_samples;
  // 1175mrf22 frames of 860 samples before the units, the units, and 440 samples behind them.
  Bytes frames;
};

struct PolyphoneFont {
  std::optional<std::string> coder = "1175mrf22";
  u32 words_per_minute = 180;
  u16 silent_subframes = 0;  // of a polyphone's first frame
  u16 forced_mode = 0;
  Bytes tables;  // from Pack1175mrf22Tables
  std::vector<Polyphone> polyphones;
};

Bytes WritePolyphoneFont(const PolyphoneFont& font, const RiffOptions& options = {});

}  // namespace kx::datakit
