/*
 * Runs the samples of a phrase through volume, then time-scaling, and on to the client buffer.
 * Begin ties it to a block's markers and a buffer and sets the positions to zero, so it must come
 * before the writes. A write places the due markers first, because they may change the rate and
 * volume that it then reads from the parameters. Samples can stay behind in the time-scaler until
 * a flush.
 */
#include "be/synth/polyphone/phrase_output.h"

#include "be/controls.h"

namespace kx::synth {

void PhraseOutput::Begin(const PhonemeBlock& block, ClientBuffer& out) {
  markers_ = block.markers;
  out_ = &out;
  written_ = anchor_ = scaled_anchor_ = 0;
  passes_unscaled_ = false;
  scaler_.Initialise();
}

i32 PhraseOutput::Rate() const {
  return passes_unscaled_ ? WSOLA::kUnchangedRate : i32(control::kRate.Get(params_));
}

// A new volume holds for all of the samples, a new rate from its marker on.
ErrorCode PhraseOutput::Write(std::span<i16> samples, Subunits subunits, Due due) {
  const i64 end = written_ + std::ssize(samples);
  const i32 rate_before = Rate();
  // If no marker changes the rate, this stays at the first sample and the whole span goes out in
  // the second push. With 1000 samples written, 500 new ones and a rate marker at 1200, the first
  // 200 keep the old rate and 300 get the new one.
  i64 rate_change = written_;
  for (PolySubUnitRecord& subunit : subunits) {
    if (subunit.markers.count == 0) continue;
    if (due == Due::kAll) subunit.start = end;
    if (subunit.start > end) break;
    const i32 rate = Rate();
    KX_TRY(PlaceMarkers(subunit));
    if (Rate() != rate) rate_change = std::max(subunit.start, written_);
  }

  tts_kx_vol_ScaleToLevel(samples, control::kVolume.Get(params_));
  const auto before_change = size_t(rate_change - std::exchange(written_, end));
  KX_TRY(Push(samples.first(before_change), rate_before, false));
  return Push(samples.subspan(before_change), Rate(), false);
}

// A pause that a marker asked for keeps its length at every rate.
ErrorCode PhraseOutput::InsertSilence(i64 count, Subunits subunits) {
  passes_unscaled_ = is_in_marked_pause_;
  for (Piece zeros; count > 0 && !out_->IsEndState(); count -= i64(zeros.count)) {
    KX_TRY(Write(zeros.Prepare(zeros.samples.size(), count), subunits));
  }
  // The flush must come before the flag is cleared, or the end of the pause would be drained at
  // the speaking rate.
  KX_TRY(Flush());
  passes_unscaled_ = false;
  return kOk;
}

// The time-scaler has not reached the phoneme yet, so its place is reckoned from the rate.
ErrorCode PhraseOutput::PlaceMarkers(PolySubUnitRecord& subunit) {
  const i64 rate = is_in_marked_pause_ ? WSOLA::kUnchangedRate : control::kRate.Get(params_);
  const i64 start = std::max(subunit.start, anchor_);
  // The stretch up to this marker still has the old rate, read before the marker takes effect. At
  // twice kUnchangedRate, 1000 samples move the scaled place by 500.
  scaled_anchor_ += (start - std::exchange(anchor_, start)) * WSOLA::kUnchangedRate / rate;

  // Taking the markers out keeps a later write with the same subunits, as in the loop of
  // InsertSilence, from placing them twice.
  const MarkerRange range = std::exchange(subunit.markers, {});
  is_in_marked_pause_ = std::ranges::any_of(range.Of(markers_), [](const MarkerT& marker) {
    return marker.type == MARKER_INSERT_PAUSE && marker.value() != 0;
  });
  return out_->PlaceMarkers(range, scaled_anchor_, log_);
}

ErrorCode PhraseOutput::Push(std::span<const i16> samples, i32 rate, bool is_last) {
  // An empty last push must still reach the time-scaler, since that is how it is drained.
  if (samples.empty() && !is_last) return kOk;
  u32 count = 0;
  return scaler_.rateChange_bet4_approach(
      {samples, rate, is_last}, scaled_, count,
      [&](std::span<const i16> scaled) { return out_->Write(scaled); });
}

}  // namespace kx::synth
