// Bends the pitch of the chosen units towards that of their neighbours: a smooth contour is laid
// through the units' own pitches, and each unit is told how far it lies from it.
//
// A unit's pitch is a byte from 91 to 175, with 17 1/3 steps to the octave. The contour is computed
// on a scale three times as fine, which starts at 1; 0 is no pitch on either.
#pragma once

#include "be/uselect/search/search_input.h"
#include "interfaces/unit_layers.h"

namespace kx::uselect {

u8 ScaledLogOfPitchByte(u8 pitch);
u16 ScaledLogToHz(u8 scaled_log);

class PitchSmoother {
 public:
  // The pitch of a unit at its two ends.
  struct Segment {
    bool operator==(const Segment&) const = default;

    u16 start = 0;
    u16 end = 0;
  };

  explicit PitchSmoother(Heap heap) : recorded_(heap), contour_(heap), rows_(heap), ratios_(heap) {}

  // The ratios for a block's units. With `ends_sentence` the last unit, which is never played, has
  // no say in the contour.
  ErrorCode ComputeRatios(const DataParts& parts, std::span<const u32> ids, bool ends_sentence);
  ErrorCode LeaveUnchanged(size_t positions) { return ratios_.Fill(positions, {}); }
  std::span<const PitchRatios> ratios() const { return ratios_; }

  // Replaces the segments by the connected line that, in the least squares, comes closest to their
  // ends and, `stiffness` times as much, to their slopes. A failure leaves them as they are.
  ErrorCode smooth_f0(std::span<Segment> segments, u8 stiffness);

 private:
  // Of a tridiagonal system with one unknown for each end of a segment.
  struct Row {
    i64 left = 0;
    i64 diagonal = 0;
    i64 right = 0;
    i64 value = 0;
  };

  void SetUpRows(std::span<const Segment> segments, u8 stiffness);
  void Eliminate(u8 stiffness);

  Vector<Segment> recorded_;
  Vector<Segment> contour_;
  Vector<Row> rows_;
  Vector<PitchRatios> ratios_;
};

}  // namespace kx::uselect
