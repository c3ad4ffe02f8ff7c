/*
 * Changes the pitch and length of one recording by playing its pitch pulses again at new
 * distances. The constructor finds the boundary and plans a speed and gain for each side; pulses
 * are then numbered outwards from the boundary. CutHalf adds pulses as longer halves are asked for
 * and describes each cut relative to the boundary. AppendTo finally renders every pulse planned so
 * far, so it must follow the last cut, or a cut could reach past the speech.
 */
#include "samples/data/diphones/take.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx::samples {
namespace {

using uselect::Half;

constexpr double kSamplesPerMs = kDiphoneHertz / 1000.0;
constexpr int kUnvoicedPeriod = 160;
// Pulses planned and marked beyond the outer edge of a cut.
constexpr size_t kMarginPeriods = 2;
constexpr double kAudibleLevel = 100;
// Recorded periods for each one played.
constexpr double kSlowest = 0.7, kFastest = 1.5, kFastestBeforePause = 3;
constexpr double kLongestRelease = 1.5;  // of a stop, in usual halves
// The share of a level's deviation, in decibels, that is corrected, and the bound on it.
constexpr double kLevelling = 0.8, kMostGain = 2;

bool IsStop(const Phoneme& phoneme) {
  return phoneme.manner == Manner::kPlosive || phoneme.manner == Manner::kAffricate;
}

// The first or last recorded mark of a phoneme stands for its middle.
double MiddleLevel(const Diphone& diphone, Half half) {
  // Averages the two outermost marks, so a recording needs at least two.
  const auto& levels = diphone.levels;
  return half == Half::kRight ? (levels[0] + levels[1]) / 2
                              : (levels.back() + levels.end()[-2]) / 2;
}

// Beside a pause, the boundary is the first quiet mark, and is silenced.
int BoundaryOf(const Diphone& diphone) {
  int mark = diphone.boundary;
  if (diphone.first->code == kSilence) {
    // A soft sound is measured against itself: if its last level is 240, quiet means below 60,
    // while at 2000 the fixed limit of 100 holds.
    const double quiet = std::min(kAudibleLevel, diphone.levels.back() / 4);
    while (mark + 2 < diphone.last_mark() && diphone.levels[mark] < quiet) ++mark;
    // The loop stops at the first mark that is loud enough, so one step back is the last quiet
    // one. The bound keeps it from falling before the recording.
    return std::max(mark - 1, 0);
  }
  if (diphone.second->code != kSilence) return mark;
  const double loudest = *std::max_element(&diphone.levels[0], &diphone.levels[mark]);
  const double quiet = std::min(kAudibleLevel, loudest / 4);
  while (mark > 1 && diphone.levels[mark - 1] < quiet) --mark;
  return mark;
}

double LoudnessOf(Tone tone) {
  constexpr double kLoudness[] = {0.96, 1.08, 1.26, 1.32};
  return kLoudness[int(tone)];
}

// The falling half of a Hann window.
double Fade(int distance, int width) {
  // Fades of equal width add up to one where they cross, so overlapping pulses keep their level:
  // for a width of 160, 40 samples in gives 0.85 and the opposite fade 0.15.
  return distance < width ? (1 + std::cos(std::numbers::pi * distance / width)) / 2 : 0;
}

}  // namespace

TypicalLevels MeasureLevels(const Diphones& diphones) {
  std::map<const Phoneme*, std::vector<double>> found;
  for (const auto& [name, diphone] : diphones) {
    found[diphone.first].push_back(MiddleLevel(diphone, Half::kRight));
    found[diphone.second].push_back(MiddleLevel(diphone, Half::kLeft));
  }
  TypicalLevels medians;
  for (auto& [phoneme, levels] : found) {
    std::ranges::sort(levels);
    // The median keeps a few odd recordings from moving the target. Of an even number it takes the
    // upper middle one.
    medians[phoneme] = levels[levels.size() / 2];
  }
  return medians;
}

// PlanSide reads the recording, the tone and the boundary, so these members must be declared ahead
// of the two sides.
Take::Take(const Diphone& diphone, Tone tone, const TypicalLevels& levels)
    : diphone_(diphone),
      tone_(tone),
      boundary_(BoundaryOf(diphone)),
      first_(PlanSide(Half::kRight, levels)),
      second_(PlanSide(Half::kLeft, levels)) {}

// ---- Which pulses are played ----

Take::Side Take::PlanSide(Half half, const TypicalLevels& levels) const {
  const bool is_first = half == Half::kRight;
  const Phoneme& phoneme = *(is_first ? diphone_.first : diphone_.second);
  const Phoneme& neighbour = *(is_first ? diphone_.second : diphone_.first);
  Side side{.phoneme = &phoneme,
            .direction = is_first ? -1 : 1,
            .recorded = is_first ? boundary_ : diphone_.last_mark() - boundary_};
  const double period = phoneme.voiced ? kDiphoneHertz / HertzOf(tone_) : kUnvoicedPeriod;
  // Counts pulses of the new pitch. A right half of "aa" before a voiced sound, in the high tone,
  // has 71.25 * 16 = 1140 samples, or 7.7 periods of 148.4. With 12 recorded periods the speed
  // would be 1.56 and is held to 1.5.
  const double usual_periods = UsualHalfMs(phoneme, half, neighbour) * kSamplesPerMs / period;

  if (IsStop(phoneme)) {
    // A closure keeps its speed and gain as they are. The return also comes before any division by
    // the usual length, which is 0 for a plosive behind a pause.
    if (!is_first) return side;
    const int release = PeriodsOfRelease();
    side.speed = std::max(1.0, release / (usual_periods * kLongestRelease));
    // Every cut must reach back to the burst, however short its style is. With a release of 10
    // periods and 4.56 usual ones, the speed is 10 / 6.84 = 1.46 and the minimum 7 + 1 = 8.
    side.min_periods = int(std::ceil(release / side.speed)) + 1;
    return side;
  }
  // The recordings are slow, and a sound that dies away must do so in full.
  const double fastest = neighbour.code == kSilence && is_first ? kFastestBeforePause : kFastest;
  if (phoneme.voiced) side.speed = std::clamp(side.recorded / usual_periods, kSlowest, fastest);
  // A recording at half the usual level is raised by 2 to the power 0.8, or 1.74. Larger
  // deviations count as a factor of two.
  side.gain = std::pow(
      std::clamp(levels.at(&phoneme) / MiddleLevel(diphone_, half), 1 / kMostGain, kMostGain),
      kLevelling);
  return side;
}

// From the burst of the first phoneme to the boundary.
int Take::PeriodsOfRelease() const {
  constexpr double kShareOfPeak = 0.25;
  const auto closure = diphone_.excitations.begin();
  auto burst = std::max_element(closure, closure + boundary_ + 1);
  // The burst begins where excitation first exceeds a quarter of its peak without a gap. For 5, 8,
  // 30, 100, 60 and a boundary at mark 4, that is mark 2, so the release has 2 periods.
  const double threshold = *burst * kShareOfPeak;
  while (burst != closure && burst[-1] > threshold) --burst;
  return boundary_ - int(burst - closure);
}

// Beyond its recording a voiced sound is held, and noise runs to and fro so that it does not hum.
Take::Pulse Take::PulseAt(const Side& side, int number) const {
  const Phoneme& phoneme = *side.phoneme;
  const int wanted = int(std::lround(number * side.speed));
  int distance = std::min(wanted, side.recorded);
  if (!phoneme.voiced && !IsStop(phoneme) && wanted > side.recorded) {
    // With 10 recorded periods the swing is 3, and the distances after 10 run 9, 8, 7, 8, 9, 10
    // and so on.
    const int swing = std::clamp(side.recorded - 1, 1, 3);
    distance =
        std::max(0, side.recorded - swing + std::abs((wanted - distance) % (2 * swing) - swing));
  }
  const int mark = boundary_ + side.direction * distance;
  // Ahead of the burst there is only closure: silence for an unvoiced stop, and the outermost
  // pulse at half gain for a voiced one.
  const bool before_closure = IsStop(phoneme) && side.direction < 0 && wanted > side.recorded;
  const int recorded_period =
      side.direction < 0 ? diphone_.PeriodAfter(mark) : diphone_.PeriodBefore(mark);
  // The period is the distance to the next pulse towards the boundary. Unvoiced ones are kept
  // between 80 and 240 samples, so CutHalf always advances.
  return {.mark = mark,
          .gain = phoneme.code == kSilence || (before_closure && !phoneme.voiced)
                      ? 0
                      : GainAt(mark) * (before_closure ? 0.5 : 1),
          .period = phoneme.voiced ? int(std::lround(kDiphoneHertz / HertzOf(tone_)))
                                   : std::clamp(recorded_period, kUnvoicedPeriod / 2,
                                                kUnvoicedPeriod * 3 / 2)};
}

// Blends the two gains by ratio across the recording, so no step is heard at the boundary. It
// needs both sides planned, so PlanSide must not call it.
double Take::GainAt(int mark) const {
  const double share = double(mark) / diphone_.last_mark();
  return LoudnessOf(tone_) * std::pow(first_.gain, 1 - share) * std::pow(second_.gain, share);
}

// Pulses are only ever appended, which keeps earlier cuts valid.
void Take::Grow(Side& side, size_t periods) const {
  while (side.pulses.size() < periods)
    side.pulses.push_back(PulseAt(side, int(side.pulses.size()) + 1));
}

Cut Take::CutHalf(Half half, double ms) {
  Side& side = half == Half::kRight ? first_ : second_;
  size_t count = 0;
  int length = 0;
  for (;; length += side.pulses[count++].period) {
    Grow(side, count + kMarginPeriods);
    // Stops at the whole period nearest to the length. For 320 samples and periods of 167 it takes
    // two, or 334, since a third would overshoot by more than half a period.
    if (int(count) >= side.min_periods &&
        length + side.pulses[count].period / 2 > ms * kSamplesPerMs)
      break;
  }

  const auto period_of = [](const Side& of, size_t index) {
    return datakit::MarkedPeriod{u16(of.pulses[index].period), of.phoneme->voiced};
  };
  // A left half also lists the one period before the boundary, which may not have been planned
  // yet.
  Grow(first_, 1);
  Cut cut;
  (half == Half::kRight ? cut.begin : cut.end) = side.direction * length;
  // Periods are listed in order of time, so the first side is walked from its outermost pulse
  // inwards. With two periods of 167 in the cut, it begins at -334 and its first mark is at -668.
  for (size_t i = half == Half::kRight ? count + kMarginPeriods : 1; i-- > 0;) {
    cut.first_mark -= cut.periods.emplace_back(period_of(first_, i)).length;
  }
  for (size_t i = 0; half == Half::kLeft && i < count + kMarginPeriods; ++i) {
    cut.periods.push_back(period_of(second_, i));
  }
  return cut;
}

// ---- The sound ----

// What follows one pulse fades out while what leads up to the next fades in.
void Take::AppendPeriod(Pulse from, Pulse to, int length, std::vector<i16>& speech) const {
  // Neither fade is wider than the recorded distance to the neighbouring mark, so no other pulse
  // is dragged in and no index leaves the recording. If the new period is longer than both
  // together, silence fills the gap.
  const int falling = std::min(length, diphone_.PeriodAfter(from.mark));
  const int rising = std::min(length, diphone_.PeriodBefore(to.mark));
  for (int n = 0; n < length; ++n) {
    const int ahead = length - n;
    double sum = 0;
    if (n < falling)
      sum += from.gain * Fade(n, falling) * diphone_.samples[diphone_.marks[from.mark] + n];
    if (ahead < rising)
      sum += to.gain * Fade(ahead, rising) * diphone_.samples[diphone_.marks[to.mark] - ahead];
    speech.push_back(i16(std::clamp<long>(std::lround(sum), INT16_MIN, INT16_MAX)));
  }
}

int Take::AppendTo(std::vector<i16>& speech) const {
  const bool at_pause = first_.phoneme->code == kSilence || second_.phoneme->code == kSilence;
  const Pulse centre{.mark = boundary_, .gain = at_pause ? 0 : GainAt(boundary_)};
  const std::vector<Pulse>&before = first_.pulses, &after = second_.pulses;
  // The first side was planned outwards and is played inwards, ending on the pulse at the
  // boundary. The position is taken there, between the two sides, because cuts count from it.
  for (size_t i = before.size(); i-- > 0;) {
    AppendPeriod(before[i], i > 0 ? before[i - 1] : centre, before[i].period, speech);
  }
  const int position = int(speech.size());
  for (size_t i = 0; i < after.size(); ++i) {
    AppendPeriod(i > 0 ? after[i - 1] : centre, after[i], after[i].period, speech);
  }
  return position;
}

}  // namespace kx::samples
