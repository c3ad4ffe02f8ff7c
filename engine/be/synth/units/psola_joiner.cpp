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
  std::span<i16> Cut(i32 mark, i32 length, bool before_mark, bool reversed);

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
      current_.plan.SetUpCrossFading(previous_.plan, fade_ms * i32(sample_rate_) / 1000);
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

// Between two marks of the output, what follows the first in the recording fades out and what
// precedes the second fades in. The end of the last period counts as a mark. What fades out ends
// with its source period, so that a shortened period does not bring in speech of the next; what
// fades in spans the whole output period, so that a lengthened one has no gap.
ErrorCode PsolaJoiner::SynthesisePeriods(const PsolaUnit& unit, const UnitEnvelope& envelope,
                                         ClientBuffer& out) {
  const std::span<const SourcePeriod> source = unit.source.all;
  const std::span<const OutputPeriod> plan = unit.plan.all;
  const auto half_at = [&](const OutputPeriod& period, i32 length, bool before_mark) {
    const size_t k = period.source;
    const i32 mark = k < source.size() ? source[k].mark : source.back().end();
    return Cut(mark, length, before_mark, period.is_reversed);
  };

  i64 time = position_ - TotalLength(plan.first(unit.plan.left_count));
  for (size_t j = 0; j < plan.size() && time < envelope.out.end; ++j) {
    const OutputPeriod& period = plan[j];
    const size_t after_mark = period.is_reversed ? period.source - 1 : period.source;
    const i32 falling = std::min(period.length, source[after_mark].length);
    KX_TRY(adder_.Add(half_at(period, falling, false), time, Slope::kFalling, envelope, out));
    time += period.length;
    const OutputPeriod next = j + 1 < plan.size() ? plan[j + 1] : OutputPeriod{period.source + 1};
    const std::span<i16> rising = half_at(next, period.length, true);
    KX_TRY(adder_.Add(rising, time - std::ssize(rising), Slope::kRising, envelope, out));
  }
  return kOk;
}

// A copy of the speech on one side of a mark; reversed, it is the mirror image of the other side.
std::span<i16> PsolaJoiner::Cut(i32 mark, i32 length, bool before_mark, bool reversed) {
  length = std::clamp(length, 0, kMaxPeriod);
  const i32 start = speech_origin_ + mark - (before_mark != reversed ? length : 0);
  const i32 from = std::max(start, 0);
  const i32 to = std::min(start + length, i32(speech_.size()));
  const std::span<i16> cut = std::span(half_period_).first(size_t(length));
  if (to - from < length) std::ranges::fill(cut, 0);
  if (from < to)
    std::copy(&speech_[size_t(from)], speech_.begin() + to, &cut[size_t(from - start)]);
  if (reversed) std::ranges::reverse(cut);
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
