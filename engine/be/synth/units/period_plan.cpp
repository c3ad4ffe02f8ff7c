/*
 * Turns the recorded pitch marks of a unit into a list of output periods, whose lengths follow the
 * target pitch and whose number follows the target duration. The recorded periods are first sorted
 * by their marks into left, nominal and right ones; for a unit that continues the recording of the
 * one before, Synchronise then moves the marks and sorts again. Build copies the outer periods and
 * repeats or skips nominal ones. SetUpCrossFading comes last, as it overwrites lengths in two
 * plans that are already built.
 */
#include "be/synth/units/period_plan.h"

#include <cstdlib>

#include "common/dsp/synth_module.h"

namespace kx::synth {
namespace {

constexpr size_t kMaxOutputPeriods = 9999;
constexpr i32 kMinMarkDistance = 32;

// At a pitch of 1250, a voiced period of 200 samples becomes 200 * 1000 / 1250 = 160. Unvoiced
// periods keep their length, but the limits hold for them too.
i32 NewLength(const SourcePeriod& period, i64 pitch) {
  i64 length = period.length;
  if (period.type == PitchMark::kVoiced && pitch > 0) {
    length = DivideRounded(length * kPerMille, pitch);
  }
  return i32(std::clamp<i64>(length, kMinPeriod, kMaxPeriod));
}

}  // namespace

// ---- The recorded periods ----

ErrorCode SourcePeriods::Assign(const PitchMarkRecord& record) {
  Clear();
  unit_length_ = record.unit_length;
  for (const PitchMark& mark : record.marks) {
    KX_TRY(all.Add({mark.position, mark.period, mark.type}));
  }
  return AssignPeriRanges();
}

// A unit that has nominal periods always gets a left one, for the window before its first mark.
ErrorCode SourcePeriods::AssignPeriRanges() {
  // The search relies on marks in ascending order, and gives the end of the list when none reaches
  // `position`.
  const auto first_from = [&](const SourcePeriod* start, i32 position) {
    return std::find_if(start, std::as_const(all).end(),
                        [&](const SourcePeriod& period) { return period.mark >= position; });
  };
  const SourcePeriod* first_nominal = first_from(all.begin(), 0);
  left_count = size_t(first_nominal - all.begin());
  nominal_count = size_t(first_from(first_nominal, unit_length_) - first_nominal);
  if (left_count > 0 || nominal_count == 0) return kOk;

  // The first nominal period becomes the left one, as long as another remains to be nominal.
  left_count = 1;
  if (nominal_count > 1) {
    --nominal_count;
    return kOk;
  }
  // A single period is cut in two, the first half left and the second nominal. The copy keeps the
  // full length, which the next line overwrites: 101 samples give 50 and 51.
  const SourcePeriod whole = all.front();
  const i32 half = all.front().length = whole.length / 2;
  return all.AddElemAt(1, {whole.mark + half, whole.length - half, whole.type});
}

// `previous` must have a nominal period. The end of its last one, counted from this unit's start,
// is where a mark has to lie: a mark at 950 with length 120 in a unit of 1000 samples gives a
// border of 70.
ErrorCode SourcePeriods::Synchronise(const SourcePeriods& previous) {
  const auto model = previous.all.span().first(previous.nominal_end());
  const i32 border = model.back().end() - previous.unit_length_;
  // Taken before any mark moves, so that the last period still ends where the recorded ones did.
  const i32 end = all.back().end();
  const size_t aligned = MarkNearest(border);
  all[aligned].mark = border;
  // Works backwards from the border. Each period takes the length of its counterpart in
  // `previous`, and its mark follows from the one behind it.
  for (size_t back = 1; back <= std::min(aligned, model.size()); ++back) {
    SourcePeriod& period = all[aligned - back];
    period.length = model[model.size() - back].length;
    period.mark = all[aligned - back + 1].mark - period.length;
  }
  RemoveCrowdedMarks(aligned, end);
  // Marks may have crossed the unit's start or been removed, so the old counts no longer hold.
  return AssignPeriRanges();
}

// Mark 0 only when there is no other.
size_t SourcePeriods::MarkNearest(i32 position) const {
  const auto distance = [&](size_t index) { return std::abs(all[index].mark - position); };
  size_t nearest = all.size() > 1 ? 1 : 0;
  while (nearest + 1 < all.size() && distance(nearest + 1) < distance(nearest)) ++nearest;
  return nearest;
}

void SourcePeriods::RemoveCrowdedMarks(size_t aligned, i32 end) {
  // Marks less than 32 samples behind the aligned one go. With marks at 70, 90 and 180, the one at
  // 90 is dropped and the first period becomes 110 long.
  size_t next = aligned + 1;
  while (next < all.size() && all[next].mark - all[aligned].mark < kMinMarkDistance) ++next;
  all.Remove(aligned + 1, next - aligned - 1);
  for (size_t i = aligned; i + 1 < all.size(); ++i) all[i].length = all[i + 1].mark - all[i].mark;

  while (all.size() > 1 && end - all.back().mark < kMinMarkDistance) all.StackPop();
  // The last period left takes over the samples of those dropped behind it.
  all.back().length = end - all.back().mark;
}

// ---- The periods to play ----

i64 TotalLength(std::span<const OutputPeriod> periods) {
  i64 total = 0;
  for (const OutputPeriod& period : periods) total += period.length;
  return total;
}

ErrorCode PeriodPlan::Build(const SourcePeriods& source, const ProsodyTarget& target) {
  Clear();
  KX_TRY(AddUnchanged(source, 0, source.left_count));
  left_count = all.size();
  KX_TRY(AddNominal(source, target));
  nominal_count = all.size() - left_count;
  return AddUnchanged(source, source.nominal_end(), source.all.size());
}

ErrorCode PeriodPlan::Add(OutputPeriod period) {
  return all.size() < kMaxOutputPeriods ? all.Add(period) : kSynthModule.Error(Reason::kNoRoom);
}

ErrorCode PeriodPlan::AddUnchanged(const SourcePeriods& source, size_t first, size_t end) {
  // Lengths are copied as recorded, without the limits of NewLength; SetUpCrossFading may replace
  // them later.
  for (size_t k = first; k < end; ++k) KX_TRY(Add({u32(k), source.all[k].length}));
  return kOk;
}

// Each period is played for as long as its middle falls into its share of the new duration. Noise
// that is repeated would hum, so every other repetition of it runs backwards.
ErrorCode PeriodPlan::AddNominal(const SourcePeriods& source, const ProsodyTarget& target) {
  const auto scaled = [&](i64 length) {
    return DivideRounded(length * target.duration, kPerMille);
  };
  i64 recorded = 0;
  for (const SourcePeriod& period : source.nominal()) recorded += period.length;
  const i64 duration = scaled(recorded);
  // The pitch runs linearly over the new duration: from 1000 to 1200, it is 1100 halfway. An empty
  // duration would divide by zero.
  const auto pitch_at = [&](i64 time) {
    const i64 rise = target.pitch_end - target.pitch_begin;
    return target.pitch_begin + (duration > 0 ? DivideRounded(time * rise, duration) : 0);
  };

  i64 time = 0;
  i64 share_end = 0;
  for (size_t k = source.left_count; k < source.nominal_end(); ++k) {
    const SourcePeriod& period = source.all[k];
    const bool is_last = k + 1 == source.nominal_end();
    // Time that one period overruns is missing from the share of the next. At duration 500, two
    // periods of 100 have shares ending at 50 and 100: the first plays up to 100, and the second,
    // with its middle at 150, is skipped.
    share_end += scaled(period.length);
    for (bool repeats_backwards = false;
         time + period.length / 2 <= share_end || (is_last && time == 0);
         repeats_backwards = !repeats_backwards) {
      const i32 length = NewLength(period, pitch_at(time));
      KX_TRY(Add({u32(k), length, repeats_backwards && period.type != PitchMark::kVoiced}));
      // At least kMinPeriod is added, so the loop ends, and a last period forced in at time 0
      // plays just once.
      time += length;
    }
  }
  return kOk;
}

void PeriodPlan::LogPeriods(const Log& log, u32 level, const SourcePeriods& source) const {
  if (!log.IsOn(level)) return;
  for (size_t i = 0; i < all.size(); ++i) {
    const OutputPeriod& period = all[i];
    const SourcePeriod& recorded = source.all[period.source];
    if (i == left_count) log.OutText(level, "  --- start of nominal part\n");
    log.OutText(level, "  peri num: %d, type: %d, orig len: %d, new len: %d, rev: %d\n",
                int(period.source), recorded.type, recorded.length, period.length,
                period.is_reversed);
    if (i + 1 == nominal_end()) log.OutText(level, "  --- end of nominal part\n");
  }
}

// Each unit gives at most half of its nominal periods to either neighbour.
CrossFade PeriodPlan::SetUpCrossFading(PeriodPlan& previous, i32 max_length) {
  CrossFade fade;
  const size_t right_count = previous.all.size() - previous.nominal_end();
  // Rounded down here and up for the side before the border, so a unit's two fades never claim the
  // same period: of five, two go to the unit before and three to the next.
  const size_t most_behind = std::min(right_count, nominal_count / 2);
  for (size_t i = 0; i < most_behind && fade.behind < max_length; ++i) {
    fade.behind += previous.all[previous.nominal_end() + i].length = nominal()[i].length;
  }

  const size_t most_before = std::min(left_count, (previous.nominal_count + 1) / 2);
  size_t kept = 0;
  // Counts outwards from the border, so the innermost left period matches the last nominal one of
  // `previous`.
  while (kept < most_before && fade.before < max_length) {
    ++kept;
    fade.before += all[left_count - kept].length =
        previous.all[previous.nominal_end() - kept].length;
  }
  all.Remove(0, left_count - kept);
  left_count = kept;
  // Whole periods can overshoot: three of 100 reach a limit of 250, and the fade is cut to 250.
  return {std::min(fade.before, max_length), std::min(fade.behind, max_length)};
}

}  // namespace kx::synth
