// Joins half-phones by pitch-synchronous overlap-add, at the target pitch and at the parameters
// "pitch" and "rate". Each is planned when it is reached and played one later, once its cross-fade
// with the next is known.
#include "be/synth/units/joiner.h"
#include "be/synth/units/overlap_adder.h"
#include "be/synth/units/synth_units.h"
#include "common/dsp/unit_time.h"

namespace kx::synth {
namespace {

using control::kPitch;
using control::kRate;
using Slope = OverlapAdder::Slope;

constexpr ModuleInfo kPsolaModule{"PSOLA", "5.0", 216};
constexpr u32 kLogUnits = 99;
constexpr u32 kLogPeriods = 100;

constexpr i32 kMaxUnitSamples = 24000;
// On either side of a border.
constexpr i32 kCrossFadeMs = 100;
constexpr i32 kAdjacentCrossFadeMs = 1;
constexpr i32 kMsPerSecond = 1000;

struct PsolaUnit {
  explicit PsolaUnit(Heap heap) : source(heap), plan(heap) {}

  bool is_speech() const { return source.nominal_count > 0; }

  int index = -1;  // none before the block's first
  UnitRef recorded;
  MarkerRange markers;
  i64 silence = 0;  // samples
  SourcePeriods source;
  PeriodPlan plan;
  CrossFade fade_in;
};

// Where an output period starts in the recording, and which way the speech runs from there.
struct SourceMark {
  i32 position = 0;  // samples from the unit's start
  bool is_reversed = false;
};

SourceMark MarkOf(std::span<const SourcePeriod> source, const OutputPeriod& period) {
  return {source[period.source].mark, period.is_reversed};
}

// The mark of the source period after the last one played, or the end of the last one there is.
SourceMark MarkAfter(std::span<const SourcePeriod> source, const OutputPeriod& last) {
  const size_t next = last.source + 1;
  return {next < source.size() ? source[next].mark : source.back().end()};
}

u32 PauseMsOf(const HalfPhone& half) {
  const u32 pause_ms = half.opens_phoneme() ? half.phoneme().pause_ms : 0;
  return pause_ms == 0 && half.phoneme().is_silence() ? 1 : pause_ms;
}

FadeRegion Around(i64 border, CrossFade fade) {
  return {border - fade.before, border + fade.behind};
}

ErrorCode IsAdjacent(UnitRef first, UnitRef second, bool& adjacent) {
  adjacent = false;
  if (first.id == 0 || second.id == 0 || first.part != second.part || !first.part->units) {
    return kOk;
  }
  UnitDataRecord first_data, second_data;
  KX_TRY(first.GetUnitData(first_data));
  KX_TRY(second.GetUnitData(second_data));
  adjacent = FollowsInRecording(first_data, second_data);
  return kOk;
}

class PsolaJoiner final : public Joiner {
 public:
  PsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate)
      : params_(*rsrc.paramc),
        log_(rsrc, kPsolaModule),
        sample_rate_(sample_rate),
        synchronises_(params_.IntOr("pmksync", 0) != 0),
        marks_(rsrc.heap),
        previous_(rsrc.heap),
        current_(rsrc.heap),
        speech_(rsrc.heap) {}

  ErrorCode Process(PhonemeBlock& block, const VoiceParts& voice, ClientBuffer& out) override;

 private:
  ErrorCode PlanUnit(const HalfPhone& half, int index);
  ErrorCode ReadPeriods();
  ErrorCode PlanPeriods(PitchRatios pitch, i32 duration);

  ErrorCode Synthesise(const PsolaUnit& unit, CrossFade fade_out, ClientBuffer& out);
  ErrorCode SynthesisePeriods(const PsolaUnit& unit, const UnitEnvelope& envelope,
                              ClientBuffer& out);
  void LogUnit(const PsolaUnit& unit) const;
  ErrorCode GetDecodedUnitData(const PsolaUnit& unit);
  ErrorCode DecodeFromFont(UnitRef unit, i32 left, i32 right);
  ErrorCode DecodeFromPolyphone(UnitRef unit, i32 left, i32 right);
  std::span<i16> FallingHalf(std::span<const SourcePeriod> source, const OutputPeriod& period);
  std::span<i16> SpeechAfter(SourceMark mark, i32 length);
  std::span<i16> SpeechBefore(SourceMark mark, i32 length);
  std::span<i16> Copy(i32 start, i32 length, bool mirrored);

  ParamContainer& params_;
  Log log_;
  u32 sample_rate_;
  bool synchronises_;
  const VoiceParts* voice_ = nullptr;

  PitchMarkRecord marks_;
  PsolaUnit previous_;
  PsolaUnit current_;
  i64 position_ = 0;  // where the next unit to be played starts

  Vector<i16> speech_;
  i32 speech_origin_ = 0;  // the index of the unit's first sample
  std::array<i16, kMaxPeriod> half_period_{};
  OverlapAdder adder_;
};

ErrorCode PsolaJoiner::Process(PhonemeBlock& block, const VoiceParts& voice, ClientBuffer& out) {
  // The block before has played all of the pause that the two share.
  if (!block.starts_sentence()) block.phonemes.front().pause_ms = 0;
  voice_ = &voice;
  adder_.Reset();
  position_ = 0;
  previous_.index = -1;
  previous_.source.Clear();
  previous_.plan.Clear();
  for (size_t h = 0; h < HalfPhone::CountIn(block) && !out.IsEndState(); ++h) {
    const HalfPhone half(block, h);
    for (const MarkerT& marker : half.markers().Of(block.markers)) {
      KX_TRY(CheckPsolaMarker(params_, marker));
    }
    KX_TRY(PlanUnit(half, int(h)));
    // The markers of a unit that gives nothing go with the next.
    if (current_.silence == 0 && !current_.is_speech()) continue;
    KX_TRY(Synthesise(previous_, current_.fade_in, out));
    std::swap(previous_, current_);
  }
  KX_TRY(Synthesise(previous_, {}, out));
  return block.ends_sentence() ? out.InsertSilence(GetWaitPeriod(params_, sample_rate_)) : kOk;
}

// ---- Planning ----

ErrorCode PsolaJoiner::PlanUnit(const HalfPhone& half, int index) {
  const auto duration = i32(DivideRounded(kPerMille * kRate.standard, kRate.Get(params_)));
  const i64 pause = tts_kx_Convert2SamplesX(sample_rate_, i32(PauseMsOf(half)));
  current_.index = index;
  current_.recorded = voice_->splitGID(half.unit_id());
  current_.markers = half.markers();
  current_.silence = DivideRounded(pause * duration, kPerMille);
  current_.source.Clear();
  current_.plan.Clear();
  current_.fade_in = {};
  if (current_.silence > 0) return kOk;

  KX_TRY(ReadPeriods());
  bool adjacent = false;
  if (synchronises_ && previous_.is_speech() && current_.is_speech()) {
    KX_TRY(IsAdjacent(previous_.recorded, current_.recorded, adjacent));
  }
  if (adjacent) KX_TRY(current_.source.Synchronise(previous_.source));
  if (!current_.is_speech()) return kOk;

  KX_TRY(PlanPeriods(half.pitch(), duration));
  const i32 fade_ms = adjacent ? kAdjacentCrossFadeMs : kCrossFadeMs;
  const CrossFade fade = current_.fade_in =
      current_.plan.SetUpCrossFading(previous_.plan, fade_ms * i32(sample_rate_) / kMsPerSecond);
  KX_LOG(log_, kLogUnits, "crossfading lengths between unit %d and %d: %d+%d\n", previous_.index,
         index, fade.before, fade.behind);
  return kOk;
}

ErrorCode PsolaJoiner::ReadPeriods() {
  const UnitRef unit = current_.recorded;
  if (unit.id >= unit.part->unit_count) return kSynthModule.Error(Reason::kBadArgument);
  KX_TRY(unit.part->pitch_marks.Call(&IPmkLookup::UnitPeriInfo, unit.id, marks_));
  return current_.source.Assign(marks_);
}

ErrorCode PsolaJoiner::PlanPeriods(PitchRatios pitch, i32 duration) {
  const i64 percent = kPitch.Get(params_);
  const ProsodyTarget target{i32(DivideRounded(pitch.start * percent, kPitch.standard)),
                             i32(DivideRounded(pitch.end * percent, kPitch.standard)), duration};
  if ((target.pitch_begin < 1) != (target.pitch_end < 1)) {
    return kSynthModule.Error(Reason::kNotInitialised);
  }
  KX_TRY(current_.plan.Build(current_.source, target));
  KX_LOG(log_, kLogUnits, "modified unit %d: f0Beg=%d, f0End=%d, dur=%d\n", current_.index,
         target.pitch_begin, target.pitch_end, target.duration);
  current_.plan.LogPeriods(log_, kLogPeriods, current_.source);
  return kOk;
}

// ---- Playing ----

ErrorCode PsolaJoiner::Synthesise(const PsolaUnit& unit, CrossFade fade_out, ClientBuffer& out) {
  if (unit.index < 0 || out.IsEndState()) return kOk;
  if (log_.IsOn(kLogUnits)) LogUnit(unit);
  KX_TRY(out.PlaceMarkers(unit.markers, position_, log_));
  const i64 end = position_ + unit.silence + TotalLength(unit.plan.nominal());
  const UnitEnvelope envelope{Around(position_, unit.fade_in), Around(end, fade_out)};
  if (unit.is_speech()) {
    KX_TRY(GetDecodedUnitData(unit));
    KX_TRY(SynthesisePeriods(unit, envelope, out));
  }
  position_ = end;
  return adder_.Flush(envelope.out.start, out);
}

// Between two marks of the output, the speech behind the first falls away while the speech before
// the second rises. That rises over the whole output period, so that a lengthened period has no
// gap. The last period rises towards the mark that follows its own in the recording.
ErrorCode PsolaJoiner::SynthesisePeriods(const PsolaUnit& unit, const UnitEnvelope& envelope,
                                         ClientBuffer& out) {
  const std::span<const SourcePeriod> source = unit.source.all;
  const std::span<const OutputPeriod> plan = unit.plan.all;
  i64 time = position_ - TotalLength(plan.first(unit.plan.left_count));  // of the period's mark
  for (size_t j = 0; j < plan.size() && time < envelope.out.end; ++j) {
    const OutputPeriod& period = plan[j];
    const SourceMark next =
        j + 1 < plan.size() ? MarkOf(source, plan[j + 1]) : MarkAfter(source, period);
    KX_TRY(adder_.Add(FallingHalf(source, period), time, Slope::kFalling, envelope, out));
    time += period.length;
    const std::span<i16> rising = SpeechBefore(next, period.length);
    KX_TRY(adder_.Add(rising, time - std::ssize(rising), Slope::kRising, envelope, out));
  }
  return kOk;
}

// Behind its mark a period plays its source period, or, reversed, the one before the mark. It ends
// with that period, so that a shortened period does not bring in speech of the next.
std::span<i16> PsolaJoiner::FallingHalf(std::span<const SourcePeriod> source,
                                        const OutputPeriod& period) {
  const SourcePeriod& played = source[period.is_reversed ? period.source - 1 : period.source];
  return SpeechAfter(MarkOf(source, period), std::min(period.length, played.length));
}

// The output hears the recording forwards from a plain mark and backwards from a reversed one.
std::span<i16> PsolaJoiner::SpeechAfter(SourceMark mark, i32 length) {
  length = std::clamp(length, 0, kMaxPeriod);
  return mark.is_reversed ? Copy(mark.position - length, length, true)
                          : Copy(mark.position, length, false);
}

std::span<i16> PsolaJoiner::SpeechBefore(SourceMark mark, i32 length) {
  length = std::clamp(length, 0, kMaxPeriod);
  return mark.is_reversed ? Copy(mark.position, length, true)
                          : Copy(mark.position - length, length, false);
}

// `length` samples of the unit's speech from `start` on, zero outside it.
std::span<i16> PsolaJoiner::Copy(i32 start, i32 length, bool mirrored) {
  start += speech_origin_;
  const i32 from = std::max(start, 0);
  const i32 to = std::min(start + length, i32(speech_.size()));
  const std::span<i16> cut = std::span(half_period_).first(size_t(length));
  if (to - from < length) std::ranges::fill(cut, 0);
  if (from < to)
    std::copy(&speech_[size_t(from)], speech_.begin() + to, &cut[size_t(from - start)]);
  if (mirrored) std::ranges::reverse(cut);
  return cut;
}

void PsolaJoiner::LogUnit(const PsolaUnit& unit) const {
  if (!unit.is_speech()) {
    log_.OutText(kLogUnits, "PMK: %d 0 %d\n", unit.index, int(unit.silence));
    log_.OutText(kLogUnits, "synthesizing silence for unit %d, len=%d\n", unit.index,
                 int(unit.silence));
    return;
  }
  log_.OutText(kLogUnits, "synthesizing unit %d\n", unit.index);
  log_.OutText(kLogUnits, "PMK: %d", unit.index);
  for (const OutputPeriod& period : unit.plan.all) {
    log_.OutText(kLogUnits, " %d %d", unit.source.all[period.source].type, period.length);
  }
  log_.OutText(kLogUnits, "\n");
}

// ---- Decoding ----

ErrorCode PsolaJoiner::GetDecodedUnitData(const PsolaUnit& unit) {
  const i32 left = std::max(-unit.source.all.front().mark, 0);
  const i32 right = std::max(unit.source.all.back().end() - unit.source.unit_length(), 0);
  return unit.recorded.part->units ? DecodeFromFont(unit.recorded, left, right)
                                   : DecodeFromPolyphone(unit.recorded, left, right);
}

ErrorCode PsolaJoiner::DecodeFromFont(UnitRef unit, i32 left, i32 right) {
  UnitDataRecord data;
  KX_TRY(unit.GetUnitData(data));
  const i32 start = tts_kx_Convert2Samples(sample_rate_, i32(data.start));
  speech_origin_ = std::min(left, start);
  const i64 total =
      i64{speech_origin_} + tts_kx_Convert2Samples(sample_rate_, i32(data.duration)) + right;
  if (total > kMaxUnitSamples) return kSynthModule.Error(Reason::kNoRoom);
  KX_TRY(speech_.Resize(size_t(total)));
  return unit.part->units.Call(&ILookup::GetDecodedData, u32(start - speech_origin_),
                               speech_.span());
}

ErrorCode PsolaJoiner::DecodeFromPolyphone(UnitRef unit, i32 left, i32 right) {
  constexpr u32 kMargin = 10;
  KX_TRY(speech_.Resize(kMaxUnitSamples));
  UnitContext context{u32(left), u32(right) + kMargin};
  u32 total = 0;
  KX_TRY(unit.part->polyphones.Call(&IRhelp2Lookup::LoadUnitData, unit.id, context, speech_.span(),
                                    total));
  speech_.Truncate(total);
  speech_origin_ = i32(context.left);
  return kOk;
}

}  // namespace

ErrorCode CheckPsolaMarker(ParamContainer& params, const MarkerT& marker) {
  switch (marker.type) {
    case MARKER_SET_RATE_100:
      return kRate.Propose(params, kRate.Clamp(marker.value()));
    case MARKER_SET_PITCH_100:
      return kPitch.Propose(params, kPitch.Clamp(marker.value()));
    case MARKER_SET_DEFAULT:
      KX_TRY(kRate.Reset(params));
      return kPitch.Reset(params);
    default:
      return kOk;
  }
}

ErrorCode CreatePsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, Owned<Joiner>& joiner) {
  return joiner.Create<PsolaJoiner>(rsrc.heap, rsrc, sample_rate);
}

}  // namespace kx::synth
