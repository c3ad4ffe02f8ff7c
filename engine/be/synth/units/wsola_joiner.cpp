// Joins the units of a voice font without changing their pitch or duration: with the overlap and
// the window of the sampling rate, a plain cross-correlation, and the middle of each unit decoded
// straight into the output.
#include "be/synth/support/splicer.h"
#include "be/synth/units/joiner.h"
#include "be/synth/units/synth_units.h"
#include "common/dsp/fxd.h"

namespace kx::synth {
namespace {

// Falls from one to zero, in Q15. Two weights at mirrored places add up to kWindowSum.
constexpr i32 kWindowSum = 32736;
template <size_t kOverlap>
constexpr std::array<i16, kOverlap + 1> kOverlapWindow = [] {
  std::array<i16, kOverlap + 1> window{};
  for (size_t k = 0; k <= kOverlap / 2; ++k) {
    window[k] = i16(const_math::Round(kWindowSum * FallingHann(k, window.size())));
    window[kOverlap - k] = i16(kWindowSum - window[k]);
  }
  return window;
}();

struct JoinSizes {
  std::span<const i16> window;
  size_t correlation_step;
  size_t burst;
};

JoinSizes SizesFor(u32 sample_rate) {
  switch (sample_rate) {
    case 8000:
      return {kOverlapWindow<80>, 2, 16};
    case 11025:
      return {kOverlapWindow<112>, 2, 22};
    case 16000:
      return {kOverlapWindow<160>, 4, 32};
    default:
      return {kOverlapWindow<kMaxOverlap>, 4, 44};
  }
}

// Lengthens the first subunit by `delta`, or shortens the first ones, each down to one sample.
void AdjustDurations(std::span<SynthSubunit> subunits, i64 delta) {
  if (subunits.front().duration + delta >= 0) {
    subunits.front().duration += delta;
    return;
  }
  i64 left = delta + subunits.front().duration;
  for (size_t k = 1; k < subunits.size(); ++k) {
    left += subunits[k].duration - 1;
    if (left <= 1) continue;
    for (SynthSubunit& swallowed : subunits.first(k)) swallowed.duration = 1;
    subunits[k].duration = left;
    return;
  }
  subunits.front().duration = 1;
}

class WsolaJoiner final : public Joiner, Splicer<WsolaJoiner> {
 public:
  WsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate)
      : WsolaJoiner(rsrc, sample_rate, SizesFor(sample_rate)) {}

  void Reset() override {
    table_.Reset();
    tail_ = {};
  }
  ErrorCode Process(PhonemeBlock& block, const VoiceParts& voice, ClientBuffer& out) override;

 private:
  friend Splicer;

  WsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, const JoinSizes& sizes)
      : Splicer({.overlap = sizes.window.size() - 1, .burst = sizes.burst}),
        params_(*rsrc.paramc),
        log_(rsrc, kSynthModule),
        sample_rate_(sample_rate),
        window_(sizes.window),
        correlation_step_(sizes.correlation_step),
        table_(rsrc.heap) {}

  const SynthUnit& unit() const { return table_.units()[index_]; }

  ErrorCode NewUnit();

  i16 Weigh(i16 sample, size_t index) const { return i16((sample * window_[index]) >> 15); }
  size_t FindBestLag() const;

  ErrorCode DecodeMore(std::span<i16> out);
  void UpdateSubunits(i64 delta);
  ErrorCode PlaceDueMarkers(i64 samples_to_come);
  ErrorCode PlaceAllMarkers(const SynthUnit& of, i64 limit);
  ErrorCode EndPreviousUnit(size_t samples, size_t marker_offset);
  ErrorCode Write(std::span<const i16> samples);
  ErrorCode WriteMiddle(i64 count);
  ErrorCode InsertSilence(i64 count);

  ParamContainer& params_;
  Log log_;
  u32 sample_rate_;
  std::span<const i16> window_;
  size_t correlation_step_;
  SynthUnits table_;

  ClientBuffer* out_ = nullptr;
  size_t index_ = 0;
  size_t missing_ = 0;  // samples of the unit that the font does not have
};

ErrorCode WsolaJoiner::Process(PhonemeBlock& block, const VoiceParts& voice, ClientBuffer& out) {
  KX_TRY(table_.Build(block, voice, sample_rate_));
  out_ = &out;
  for (size_t u = 0; u < table_.units().size(); ++u) {
    index_ = u;
    KX_TRY(NewUnit());
    const bool opens_with_pause = u == 0 && block.phonemes.front().is_silence();
    KX_TRY(opens_with_pause ? FirstSegment(unit().pause) : Join(unit().join, unit().pause));
    KX_TRY(Middle(unit().tail, unit().length));
    if (out.IsEndState()) return kOk;
    KX_TRY(Tail());
    KX_TRY(unit().part->units.Call(&ILookup::DeInit));
  }
  // The last markers may set the wait period.
  KX_TRY(PlaceAllMarkers(unit(), out.written()));
  if (!block.ends_sentence()) return kOk;
  tail_ = {};
  return out.InsertSilence(table_.trailing_pause() + GetWaitPeriod(params_, sample_rate_));
}

ErrorCode WsolaJoiner::NewUnit() {
  StartUnit(unit().join, unit().tail, unit().start, unit().length);
  missing_ = 0;
  return unit().part->units.Call(&ILookup::Init, u32(unit().start - lead_in_),
                                 u32(Saturate32(decodable_end_)));
}

// The earliest shift of the head at which it is most like the tail.
size_t WsolaJoiner::FindBestLag() const {
  constexpr int kProductShift = 3;
  // Lags and sums take the same steps, so the samples in between are never looked at.
  const size_t step = correlation_step_;
  const size_t lags = overlap() / step;
  std::array<i16, 3 * kMaxOverlap / 2> tail, head;
  for (size_t k = 0; k < 3 * lags; ++k) {
    tail[k] = tail_.samples[k * step];
    head[k] = head_.samples[k * step];
  }

  size_t best = 0;
  i64 best_sum = std::numeric_limits<i64>::min();
  for (size_t lag = 0; lag <= lags; ++lag) {
    i64 sum = 0;
    for (size_t k = 0; k < 2 * lags; ++k) sum += (tail[k] * head[lag + k]) >> kProductShift;
    if (sum > best_sum) {
      best_sum = sum;
      best = lag;
    }
  }
  return best * step;
}

// The surroundings of a font's last unit may be missing, but a second of speech is damage.
ErrorCode WsolaJoiner::DecodeMore(std::span<i16> out) {
  u32 produced = 0;
  KX_TRY(unit().part->units.Call(&ILookup::Decode, out, produced));
  std::ranges::fill(out.subspan(produced), 0);
  missing_ += out.size() - produced;
  return missing_ < sample_rate_ ? kOk : kSynthModule.Error(Reason::kBadData);
}

// ---- Output and markers ----

// Lays the subunits out from the present output position, `delta` samples longer in all.
void WsolaJoiner::UpdateSubunits(i64 delta) {
  const std::span<SynthSubunit> subunits = table_.SubunitsOf(unit());
  AdjustDurations(subunits, delta);
  i64 position = out_->written();
  for (SynthSubunit& subunit : subunits) {
    subunit.position = position;
    position += subunit.duration;
  }
}

ErrorCode WsolaJoiner::PlaceDueMarkers(i64 samples_to_come) {
  for (SynthSubunit& subunit : table_.SubunitsOf(unit())) {
    if (subunit.position > out_->written() + samples_to_come) break;
    KX_TRY(out_->PlaceMarkers(std::exchange(subunit.markers, {}), subunit.position, log_));
  }
  return kOk;
}

ErrorCode WsolaJoiner::PlaceAllMarkers(const SynthUnit& of, i64 limit) {
  for (SynthSubunit& subunit : table_.SubunitsOf(of)) {
    const i64 position = std::min(subunit.position, limit);
    KX_TRY(out_->PlaceMarkers(std::exchange(subunit.markers, {}), position, log_));
  }
  return kOk;
}

// Writes the start of the tail. The markers that its unit still has go at most `marker_offset`
// samples into it.
ErrorCode WsolaJoiner::EndPreviousUnit(size_t samples, size_t marker_offset) {
  if (index_ > 0) {
    const i64 limit = out_->written() + i64(std::min(samples, marker_offset));
    KX_TRY(PlaceAllMarkers(table_.units()[index_ - 1], limit));
  }
  return out_->Write(tail_.first(samples));
}

ErrorCode WsolaJoiner::Write(std::span<const i16> samples) {
  KX_TRY(PlaceDueMarkers(std::ssize(samples)));
  return out_->Write(samples);
}

// Straight from the font into the output.
ErrorCode WsolaJoiner::WriteMiddle(i64 count) {
  KX_TRY(PlaceAllMarkers(unit(), out_->written() + count));
  return out_->Write(count, [&](std::span<i16> piece) { return Decode(piece); });
}

ErrorCode WsolaJoiner::InsertSilence(i64 count) {
  KX_TRY(PlaceDueMarkers(count));
  return out_->InsertSilence(count);
}

}  // namespace

ErrorCode CreateWsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, Owned<Joiner>& joiner) {
  return joiner.Create<WsolaJoiner>(rsrc.heap, rsrc, sample_rate);
}

}  // namespace kx::synth
