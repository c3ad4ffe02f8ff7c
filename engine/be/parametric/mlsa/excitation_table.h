// The pulse shapes and noise filters of the mixed excitation, read from a file of the form "HMEX".
// Each band of the maximum voiced frequency has a pulse for below it and a filter for above it.
#pragma once

#include "common/base/vector.h"
#include "common/datafiles/riff_reader.h"

namespace kx::mlsa {

inline constexpr u32 kExcitationForm = FourCC("HMEX");
inline constexpr u32 kExcitationVersion = RiffVersion(5, 2, 4);

struct ExcitationBand {
  std::span<const i16> pulse;
  std::span<const i16> noise_filter;  // Q16; never empty
  u32 upper_edge = 0;                 // a Q31 fraction of the sample rate
  i16 pulse_gain = 0;                 // Q14
  i16 noise_gain = 0;                 // Q14
};

class ExcitationTable {
 public:
  explicit ExcitationTable(Heap heap) : bands_(heap), samples_(heap) {}

  ErrorCode loadExcTable(mrblriff_reader& riff);

  size_t pulse_length() const { return pulse_length_; }
  size_t tap_count() const { return tap_count_; }
  // The first band that reaches up to this fraction of the rate; if none does, the first of all.
  const ExcitationBand& BandFor(u32 frequency) const;

 private:
  ErrorCode ReadHeader(const mrblriff_reader& riff, ByteReader in);
  ErrorCode ReadBands(ByteReader in);

  u32 band_count_ = 0;
  size_t pulse_length_ = 0;
  size_t tap_count_ = 0;
  Vector<ExcitationBand> bands_;
  Vector<i16> samples_;  // what the bands point into
};

}  // namespace kx::mlsa
