// The pitch marks of a voice font, the RIFF form "PIMK":
//
//   PMKH        three version bytes, u32 number of units; comes before PMPP
//   PMKF, PMKP  fingerprint and preamble; optional
//   PMFD        nine u16 deciles
//   PMPP        u32 units per block, then the widths and biases of the packed fields
//   PMBO, PMUO  packed: where each block of units starts, and where each unit ends in its block
//   PMUD        the units' packed records, which stay in the file
//
// A record holds the first mark, the unit's length, and runs of periods of one type. Fields are
// packed most significant bit first.
#pragma once

#include <optional>

#include "be/synth/font/lookup_component.h"
#include "interfaces/unit_lookup.h"

namespace kx {

class PitchMarkData {
 public:
  static constexpr u32 kTag = FourCC("PIMK");

  explicit PitchMarkData(const ResourceBundle& rsrc) : preamble_(rsrc.heap) {}

  ErrorCode Load(const ResourceBundle& rsrc, std::string_view name);

  std::string_view preamble() const { return preamble_; }
  const std::optional<mrblstring>& fingerprint() const { return fingerprint_; }
  const PitchDeciles& deciles() const { return deciles_; }

  // Where the unit's record lies in the file; the size is 0 when it has none.
  ErrorCode Locate(u32 unit, ChunkExtent& record) const;
  // Adds the record's marks to an empty result.
  ErrorCode Unpack(ByteSpan packed, PitchMarkRecord& record) const;

 private:
  class FieldReader;

  struct BiasedField {
    u32 width = 0;
    u32 bias = 0;  // a negative one wraps around
  };

  struct Packing {
    u32 units_per_block = 0;
    u32 leading_bits = 0;  // of two fields that only version 1.0.0 has, and nothing uses
    BiasedField first_mark, unit_length, period;
    u32 period_change_bits = 0;  // 0: a new period is always given whole
    u32 run_type_bits = 0;
    u32 run_count_bits = 0;
    u32 block_offset_bits = 0;
    u32 unit_offset_bits = 0;
  };

  ErrorCode ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk);
  ErrorCode ReadSmallChunk(mrblriff_reader& riff, u32 id);
  void ReadPacking(ByteReader& in);
  u16 UnpackPeriod(FieldReader& fields, u16 previous) const;

  std::array<u8, 3> version_{0xff, 0xff, 0xff};
  u32 unit_count_ = 0;
  Packing packing_;
  RiffDetachedData block_starts_;
  RiffDetachedData unit_ends_;
  ChunkExtent records_;
  PitchDeciles deciles_{};
  mrblstring preamble_;
  std::optional<mrblstring> fingerprint_;
};

}  // namespace kx
