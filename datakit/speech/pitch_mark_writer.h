// Writes the pitch marks of a voice font, the RIFF form "PIMK". The broker finds the file under the
// font's name followed by "/pmk". Field widths are chosen to fit the data.
#pragma once

#include <array>
#include <optional>

#include "common/base/types.h"
#include "datakit/riff_writer.h"

namespace kx::datakit {

struct MarkedPeriod {
  u16 length = 0;  // samples up to the next mark
  u16 type = 1;    // 1: voiced
};

struct MarkedUnit {
  i16 length = 0;                     // samples
  i16 first_mark = 0;                 // from the unit's start; may lie before it
  std::vector<MarkedPeriod> periods;  // none: the unit has no record
};

struct PitchMarkFile {
  std::optional<std::string> fingerprint;  // must be the font's
  std::optional<std::string> preamble;
  std::array<u16, 9> deciles{};
  std::vector<MarkedUnit> units;

  std::array<u8, 3> version{3, 0, 0};
  u32 units_per_block = 32;
  u32 period_change_bits = 5;  // 0: every new period is stored whole
};

Bytes WritePitchMarks(const PitchMarkFile& file, const RiffOptions& options = {});

}  // namespace kx::datakit
