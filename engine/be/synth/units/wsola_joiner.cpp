// Joins units without changing their pitch or duration. A unit is decoded once, in three pieces:
// its head, which is joined to the tail that the unit before kept back; its middle, which goes
// straight into the output; and its own tail.
#include "be/synth/support/overlap.h"
#include "be/synth/units/joiner.h"
#include "be/synth/units/synth_units.h"
#include "common/dsp/fxd.h"

namespace kx::synth {
namespace {

constexpr size_t kFadeStep = 2;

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

class WsolaJoiner final : public Joiner {
 public:
  WsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate)
      : params_(*rsrc.paramc),
        log_(rsrc, kSynthModule),
        sample_rate_(sample_rate),
        sizes_(SizesFor(sample_rate)),
        overlap_(sizes_.window.size() - 1),
        table_(rsrc.heap) {}

  void Reset() override {
    table_.Reset();
    tail_ = {};
  }
  ErrorCode Process(PhonemeBlock& block, const VoiceParts& voice, ClientBuffer& out) override;

 private:
  const SynthUnit& unit() const { return table_.units()[index_]; }
  i64 half_overlap() const { return i64(overlap_ / 2); }

  ErrorCode NewUnit();
  ErrorCode Join();
  ErrorCode FirstSegment();
  ErrorCode Silence();
  ErrorCode PlosiveAfterSilence();
  ErrorCode MatchPreviousUnit();
  ErrorCode Plosive();
  ErrorCode Middle();
  ErrorCode Tail();

  size_t FindBestLag() const;
  void FadeOut(std::span<i16> samples, size_t step) const;
  void FadeIn(std::span<i16> samples, size_t step) const;

  ErrorCode Decode(std::span<i16> out);
  ErrorCode DecodePiece(Piece& piece, size_t wanted);

  void UpdateSubunits(i64 delta);
  ErrorCode PlaceDueMarkers(i64 samples_to_come);
  ErrorCode PlaceAllMarkers(const SynthUnit& of, i64 limit);
  ErrorCode EndPreviousUnit(size_t samples, size_t marker_offset);
  ErrorCode Write(std::span<const i16> samples);
  ErrorCode InsertSilence(i64 count);

  ParamContainer& params_;
  Log log_;
  u32 sample_rate_;
  JoinSizes sizes_;
  size_t overlap_;
  SynthUnits table_;
  Piece tail_;  // of the previous unit, also across blocks
  Piece head_;

  ClientBuffer* out_ = nullptr;
  size_t index_ = 0;
  // These count samples from where the unit's decoding starts.
  i64 lead_in_ = 0;
  i64 decodable_end_ = 0;
  i64 consumed_ = 0;
  std::span<const i16> pending_;  // of head_: decoded, but not consumed
  size_t missing_ = 0;            // samples of the unit that the font does not have
};

ErrorCode WsolaJoiner::Process(PhonemeBlock& block, const VoiceParts& voice, ClientBuffer& out) {
  KX_TRY(table_.Build(block, voice, sample_rate_));
  out_ = &out;
  for (size_t u = 0; u < table_.units().size(); ++u) {
    index_ = u;
    KX_TRY(NewUnit());
    KX_TRY(u == 0 && block.phonemes.front().is_silence() ? FirstSegment() : Join());
    KX_TRY(Middle());
    if (out.IsEndState()) return kOk;
    KX_TRY(Tail());
  }
  // The last markers may set the wait period.
  KX_TRY(PlaceAllMarkers(unit(), out.written()));
  if (!block.ends_sentence()) return kOk;
  tail_ = {};
  return out.InsertSilence(table_.trailing_pause() + GetWaitPeriod(params_, sample_rate_));
}

// ---- The pieces of a unit ----

ErrorCode WsolaJoiner::NewUnit() {
  lead_in_ = 0;
  if (unit().join == JoinKind::kSilence) lead_in_ = half_overlap();
  if (unit().join == JoinKind::kMatch) lead_in_ = i64(overlap_);
  lead_in_ = std::min(lead_in_, unit().start);

  decodable_end_ = lead_in_ + unit().length;
  if (unit().tail == TailKind::kPause) decodable_end_ += half_overlap();
  if (unit().tail == TailKind::kMatch) decodable_end_ += i64(2 * overlap_);
  if (unit().tail == TailKind::kCut) decodable_end_ += 1;

  consumed_ = 0;
  pending_ = {};
  missing_ = 0;
  return unit().part->units.Call(&ILookup::Init, u32(unit().start - lead_in_),
                                 u32(Saturate32(decodable_end_)));
}

ErrorCode WsolaJoiner::Middle() {
  i64 reserve = half_overlap();
  if (unit().tail == TailKind::kClosure) reserve = i64(overlap_);
  if (unit().tail == TailKind::kCut) reserve = 1;
  const i64 count = lead_in_ + unit().length - reserve - consumed_;
  if (count <= 0) return kOk;
  consumed_ += count;
  KX_TRY(PlaceAllMarkers(unit(), out_->written() + count));
  return out_->Write(count, [&](std::span<i16> piece) { return Decode(piece); });
}

ErrorCode WsolaJoiner::Tail() {
  KX_TRY(DecodePiece(tail_, 3 * overlap_));
  return unit().part->units.Call(&ILookup::DeInit);
}

// ---- Joins ----

ErrorCode WsolaJoiner::Join() {
  switch (unit().join) {
    case JoinKind::kSilence:
      return Silence();
    case JoinKind::kPlosiveAfterSilence:
      return PlosiveAfterSilence();
    case JoinKind::kMatch:
      return MatchPreviousUnit();
    case JoinKind::kPlosive:
      return Plosive();
  }
  return kOk;
}

ErrorCode WsolaJoiner::FirstSegment() {
  UpdateSubunits(unit().pause);
  return InsertSilence(unit().pause);
}

ErrorCode WsolaJoiner::Silence() {
  const size_t length = overlap_ / 2;
  KX_TRY(DecodePiece(head_, length));
  consumed_ = half_overlap();
  FadeOut(tail_.first(length), kFadeStep);
  KX_TRY(EndPreviousUnit(length, tail_.count));
  UpdateSubunits(lead_in_ - i64(overlap_ / 4) + unit().pause);
  KX_TRY(InsertSilence(unit().pause));
  FadeIn(head_.first(length), kFadeStep);
  return Write(head_.first(length));
}

ErrorCode WsolaJoiner::PlosiveAfterSilence() {
  KX_TRY(DecodePiece(head_, 1));
  consumed_ = 1;
  KX_TRY(EndPreviousUnit(1, 0));
  KX_TRY(FirstSegment());
  UpdateSubunits(0);
  return Write(head_.decoded_from(0));
}

ErrorCode WsolaJoiner::MatchPreviousUnit() {
  KX_TRY(DecodePiece(head_, 3 * overlap_));
  const size_t lag = FindBestLag();
  consumed_ = i64(overlap_ + lag);
  pending_ = head_.decoded_from(overlap_ + lag);

  const std::span<const i16> window = sizes_.window;
  const std::span<i16> mixed = tail_.first(overlap_);
  for (size_t k = 0; k < overlap_; ++k) {
    const i32 rising = (head_.samples[lag + k] * window[overlap_ - k]) >> 15;
    mixed[k] = i16(rising + ((mixed[k] * window[k]) >> 15));
  }
  KX_TRY(EndPreviousUnit(overlap_ / 2, tail_.count));
  UpdateSubunits(lead_in_ - half_overlap() - i64(lag));
  return Write(mixed.subspan(overlap_ / 2));
}

ErrorCode WsolaJoiner::Plosive() {
  KX_TRY(DecodePiece(head_, sizes_.burst));
  consumed_ = i64(sizes_.burst);
  FadeOut(tail_.first(overlap_), 1);
  KX_TRY(EndPreviousUnit(tail_.count, overlap_));
  FadeIn(head_.first(sizes_.burst), kBurstFadeStep);
  UpdateSubunits(0);
  return Write(head_.decoded_from(0));
}

// The earliest shift of the head at which it is most like the tail.
size_t WsolaJoiner::FindBestLag() const {
  constexpr int kProductShift = 3;
  // Lags and sums take the same steps, so the samples in between are never looked at.
  const size_t step = sizes_.correlation_step;
  const size_t lags = overlap_ / step;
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

// These two take the window in steps; the samples do not outlast it.
void WsolaJoiner::FadeOut(std::span<i16> samples, size_t step) const {
  for (size_t k = 0; k < samples.size(); ++k) {
    samples[k] = i16((samples[k] * sizes_.window[k * step]) >> 15);
  }
}

void WsolaJoiner::FadeIn(std::span<i16> samples, size_t step) const {
  for (size_t k = 0; k < samples.size(); ++k) {
    samples[k] = i16((samples[k] * sizes_.window[overlap_ - k * step]) >> 15);
  }
}

// ---- Decoding ----

// The surroundings of a font's last unit may be missing, but a second of speech is damage.
ErrorCode WsolaJoiner::Decode(std::span<i16> out) {
  out = TakePending(pending_, out);
  u32 produced = 0;
  KX_TRY(unit().part->units.Call(&ILookup::Decode, out, produced));
  std::ranges::fill(out.subspan(produced), 0);
  missing_ += out.size() - produced;
  return missing_ < sample_rate_ ? kOk : kSynthModule.Error(Reason::kBadData);
}

ErrorCode WsolaJoiner::DecodePiece(Piece& piece, size_t wanted) {
  return Decode(piece.Prepare(wanted, decodable_end_ - consumed_));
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

ErrorCode WsolaJoiner::InsertSilence(i64 count) {
  KX_TRY(PlaceDueMarkers(count));
  return out_->InsertSilence(count);
}

}  // namespace

ErrorCode CreateWsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, Owned<Joiner>& joiner) {
  return joiner.Create<WsolaJoiner>(rsrc.heap, rsrc, sample_rate);
}

}  // namespace kx::synth
