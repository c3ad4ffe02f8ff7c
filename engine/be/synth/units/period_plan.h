// PSOLA's plan for one half-phone: which of its recorded pitch periods are played, and how far
// apart. The nominal periods are those that start within the unit; the left and right ones around
// them serve to cross-fade with the neighbours.
#pragma once

#include "common/runtime/log.h"
#include "interfaces/unit_lookup.h"

namespace kx::synth {

inline constexpr i32 kMinPeriod = 16;
inline constexpr i32 kMaxPeriod = 961;
inline constexpr i32 kPerMille = 1000;

// a / b to the nearest whole number; b > 0.
constexpr i64 DivideRounded(i64 a, i64 b) { return (a + (a < 0 ? -b : b) / 2) / b; }

// A list that falls into left, nominal and right periods.
template <class T>
struct PeriodList {
  explicit PeriodList(Heap heap) : all(heap) {}

  void Clear() {
    all.Clear();
    left_count = nominal_count = 0;
  }
  size_t nominal_end() const { return left_count + nominal_count; }
  std::span<const T> nominal() const { return all.span().subspan(left_count, nominal_count); }

  Vector<T> all;
  size_t left_count = 0;
  size_t nominal_count = 0;
};

struct SourcePeriod {
  i32 end() const { return mark + length; }

  i32 mark = 0;  // samples from the unit's start
  i32 length = 0;
  u16 type = 0;
};

class SourcePeriods : public PeriodList<SourcePeriod> {
 public:
  using PeriodList::PeriodList;

  ErrorCode Assign(const PitchMarkRecord& record);
  // Moves the first marks onto those of the unit that was recorded just before this one.
  ErrorCode Synchronise(const SourcePeriods& previous);

  i32 unit_length() const { return unit_length_; }

 private:
  ErrorCode AssignPeriRanges();
  size_t MarkNearest(i32 position) const;
  void RemoveCrowdedMarks(size_t aligned, i32 end);

  i32 unit_length_ = 0;
};

// All in thousandths of what was recorded. A pitch of 0 keeps it too.
struct ProsodyTarget {
  i32 pitch_begin = kPerMille;
  i32 pitch_end = kPerMille;
  i32 duration = kPerMille;
};

struct OutputPeriod {
  u32 source = 0;
  i32 length = 0;
  bool is_reversed = false;
};

// Samples before and behind the border of two units.
struct CrossFade {
  i32 before = 0;
  i32 behind = 0;
};

class PeriodPlan : public PeriodList<OutputPeriod> {
 public:
  using PeriodList::PeriodList;

  // kNoRoom for more than 9999 periods.
  ErrorCode Build(const SourcePeriods& source, const ProsodyTarget& target);
  void LogPeriods(const Log& log, u32 level, const SourcePeriods& source) const;

  // Gives the outer periods of both plans the lengths of the nominal periods that they overlap,
  // and drops the left periods of this one that overlap none.
  CrossFade SetUpCrossFading(PeriodPlan& previous, i32 max_length);

 private:
  ErrorCode Add(OutputPeriod period);
  ErrorCode AddUnchanged(const SourcePeriods& source, size_t first, size_t end);
  ErrorCode AddNominal(const SourcePeriods& source, const ProsodyTarget& target);
};

i64 TotalLength(std::span<const OutputPeriod> periods);

}  // namespace kx::synth
