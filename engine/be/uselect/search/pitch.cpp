/*
 * Computes start and end pitch ratios for a run of units in integer arithmetic. ComputeRatios
 * reads the recorded pitch bytes onto the finer scale, clears outliers from a copy and has
 * smooth_f0 lay the contour through that copy; the recorded values stay intact because the ratios
 * compare the two. smooth_f0 makes one row per knot, so SetUpRows, Eliminate and its own backward
 * loop have to run in this order on the same rows_ and with the same stiffness. A 0 stands for an
 * unknown pitch, and a unit without a usable pitch keeps its ratio unchanged.
 */
#include "be/uselect/search/pitch.h"

namespace kx::uselect {
namespace {

using Segment = PitchSmoother::Segment;

constexpr u8 kLowestPitchByte = 91;
constexpr u8 kHighestPitchByte = 175;
// With three steps per byte, 91 becomes 3 and 175 becomes 3 * 85 = 255, the last index of kHertz
// and the most that a u8 holds. A wider byte range or a finer step would not fit.
constexpr u8 kStepsPerPitchByte = 3;

constexpr u8 kStiffness = 2;
// Of the block's mean.
constexpr u32 kLowestPercent = 50;
constexpr u32 kHighestPercent = 200;
// A unit that would have to be bent further is better left alone.
constexpr u32 kLowestRatio = 750;
constexpr u32 kHighestRatio = 1300;

// Fixed-point factor of the rows, so that the integer divisions of the elimination lose little.
constexpr i64 kRowScale = 512;
constexpr i64 kRowLimit = 1 << 21;

// Within 1 Hz of 36.62 * 2^(index / 52).
constexpr std::array<u16, 256> kHertz = {
    0,    37,   38,   38,  39,  39,  40,  40,  41,  41,  42,  42,  43,  44,  44,  45,   45,   46,
    47,   47,   48,   48,  49,  50,  50,  51,  52,  52,  53,  54,  55,  55,  56,  57,   58,   58,
    59,   60,   61,   62,  62,  63,  64,  65,  66,  67,  68,  68,  69,  70,  71,  72,   73,   74,
    75,   76,   77,   78,  79,  80,  81,  83,  84,  85,  86,  87,  88,  89,  91,  92,   93,   94,
    96,   97,   98,   99,  101, 102, 104, 105, 106, 108, 109, 111, 112, 114, 115, 117,  118,  120,
    122,  123,  125,  126, 128, 130, 132, 133, 135, 137, 139, 141, 143, 145, 146, 148,  150,  152,
    154,  157,  159,  161, 163, 165, 167, 170, 172, 174, 177, 179, 181, 184, 186, 189,  191,  194,
    196,  199,  202,  204, 207, 210, 213, 216, 218, 221, 224, 227, 230, 234, 237, 240,  243,  246,
    250,  253,  256,  260, 263, 267, 270, 274, 278, 281, 285, 289, 293, 297, 301, 305,  309,  313,
    317,  322,  326,  330, 335, 339, 344, 348, 353, 358, 363, 367, 372, 377, 382, 388,  393,  398,
    403,  409,  414,  420, 426, 431, 437, 443, 449, 455, 461, 467, 473, 480, 486, 493,  499,  506,
    513,  520,  527,  534, 541, 548, 556, 563, 571, 578, 586, 594, 602, 610, 618, 626,  635,  643,
    652,  661,  670,  679, 688, 697, 706, 716, 725, 735, 745, 755, 765, 775, 786, 796,  807,  818,
    829,  840,  851,  863, 874, 886, 898, 910, 922, 934, 947, 960, 973, 986, 999, 1012, 1026, 1040,
    1054, 1068, 1082, 1097};

void DropOutliers(std::span<Segment> segments) {
  u32 sum = 0, count = 0;
  for (const auto& [start, end] : segments) {
    sum += start + end;
    count += (start != 0) + (end != 0);
  }
  if (count == 0) return;
  // The mean is settled before anything is dropped, so the order of the segments does not matter.
  // For 30, 120, 120 and 120 it is 390 / 4 = 97; 30 is then at 30 percent and becomes 0. Unknown
  // ends come out at 0 percent and stay 0.
  for (Segment& segment : segments) {
    for (u16* value : {&segment.start, &segment.end}) {
      const u32 percent = *value * 100 / (sum / count);
      if (percent < kLowestPercent || percent > kHighestPercent) *value = 0;
    }
  }
}

u16 RatioOf(u16 wanted, u16 recorded) {
  // A recorded 0 has to be caught here, since kHertz[0] is 0 and would be the divisor. A wanted 0
  // needs no test: its ratio is 0, which is below kLowestRatio.
  if (recorded == 0 || wanted >= kHertz.size()) return PitchRatios::kUnchanged;
  const u32 ratio = kHertz[wanted] * PitchRatios::kUnchanged / kHertz[recorded];
  return ratio < kLowestRatio || ratio > kHighestRatio ? PitchRatios::kUnchanged : u16(ratio);
}

// Where two segments meet; either side may be 0, for unknown.
constexpr i64 KnotBetween(i64 before, i64 after) {
  return before != 0 && after != 0 ? (before + after) / 2 : before + after;
}

}  // namespace

u8 ScaledLogOfPitchByte(u8 pitch) {
  const bool is_known = pitch >= kLowestPitchByte && pitch <= kHighestPitchByte;
  return is_known ? u8(kStepsPerPitchByte * (pitch - kLowestPitchByte + 1)) : 0;
}

u16 ScaledLogToHz(u8 scaled_log) { return kHertz[scaled_log]; }

ErrorCode PitchSmoother::ComputeRatios(const DataParts& parts, std::span<const u32> ids,
                                       bool ends_sentence) {
  KX_TRY(LeaveUnchanged(ids.size()));
  KX_TRY(recorded_.Fill(ids.size(), {}));
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::optional<UnitRef> ref = parts.splitGID(ids[i]);
    if (!ref) continue;
    const UnitRecording unit = ref->part->units->Recording(ref->unit, parts.voice().params);
    recorded_[i] = {ScaledLogOfPitchByte(unit.start.pitch), ScaledLogOfPitchByte(unit.end.pitch)};
  }
  KX_TRY(contour_.Assign(recorded_));
  // Comes before DropOutliers, so that the last unit does not shift the mean either.
  if (ends_sentence) contour_.back() = {};
  DropOutliers(contour_);
  KX_TRY(smooth_f0(contour_, kStiffness));

  for (size_t i = 0; i < ids.size(); ++i) {
    ratios_[i].start = RatioOf(contour_[i].start, recorded_[i].start);
    // Neighbours share a knot after smoothing, so the next unit's start is also this unit's end.
    // The last unit has no successor, and its end stays unchanged.
    if (i + 1 < ids.size()) ratios_[i].end = RatioOf(contour_[i + 1].start, recorded_[i].end);
  }
  return kOk;
}

ErrorCode PitchSmoother::smooth_f0(std::span<Segment> segments, u8 stiffness) {
  KX_TRY(kUselectModule.Relabel(rows_.Fill(segments.size() + 1, {})));
  SetUpRows(segments, stiffness);
  Eliminate(stiffness);
  i64 knot = 0;
  // Runs backwards because each knot needs the one to its right. Half the diagonal is added to
  // round to the nearest step, and a row without a diagonal gives 0, an unknown pitch.
  for (size_t i = rows_.size(); i-- > 0;) {
    const Row& row = rows_[i];
    knot = row.diagonal != 0 ? (row.diagonal / 2 + row.value - row.right * knot) / row.diagonal : 0;
    if (i < segments.size()) segments[i].start = u16(knot);
    if (i > 0) segments[i - 1].end = u16(knot);
  }
  return kOk;
}

void PitchSmoother::SetUpRows(std::span<const Segment> segments, u8 stiffness) {
  const LayerView<const Segment> padded(segments);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const i64 knot = KnotBetween(padded[i - 1].end, padded[i].start);
    rows_[i] = {.diagonal = knot != 0 ? kRowScale : 0, .value = knot * kRowScale};
  }
  // Ties the two knots of a segment by its slope. For a lone segment from 100 to 110 with
  // stiffness 2, the spring is 1024, both diagonals are 1536 and the values are 40960 and 66560,
  // which solve to 100 and 110 again.
  const i64 spring = stiffness * kRowScale;
  for (size_t i = 0; i < segments.size(); ++i) {
    const auto [start, end] = segments[i];
    if (start == 0 || end == 0) continue;
    Row &first = rows_[i], &second = rows_[i + 1];
    first.diagonal += spring;
    second.diagonal += spring;
    first.right = second.left = -spring;
    first.value -= spring * (end - start);
    second.value += spring * (end - start);
  }
}

void PitchSmoother::Eliminate(u8 stiffness) {
  const i64 limit = kRowLimit / std::max<i64>(stiffness, 1);
  for (size_t i = 0; i + 1 < rows_.size(); ++i) {
    Row &row = rows_[i], &next = rows_[i + 1];
    // Halving a whole row keeps its solution, apart from rounding. It holds a positive value times
    // next.left, which is -stiffness * 512, to a magnitude of at most 2^21 * 512 = 2^30.
    while (row.diagonal != 0 && row.value > limit) {
      row.value /= 2;
      row.diagonal /= 2;
      row.right /= 2;
    }
    if (row.diagonal == 0) continue;
    next.diagonal -= (row.diagonal / 2 + row.right * next.left) / row.diagonal;
    next.value -= (row.diagonal / 2 + next.left * row.value) / row.diagonal;
  }
}

}  // namespace kx::uselect
