// Joins units that are decoded once each, in three pieces: the head, which is joined to the tail
// that the unit before kept back; the middle, which goes straight to the output; and the unit's own
// tail. The joiners of unit fonts and of polyphones share it and bring what they do not share:
//
//   i16 Weigh(i16 sample, size_t index) const    the sample times the falling overlap window
//   size_t FindBestLag() const                     the shift of the head that continues the tail
//   ErrorCode DecodeMore(std::span<i16> out)       decodes samples of the unit
//   ErrorCode EndPreviousUnit(size_t samples, size_t marker_offset)
//                                                  writes the first samples of the tail; the
//                                                  previous unit's markers go at most the offset in
//   void UpdateSubunits(i64 delta)                 lays out the unit's subunits, `delta` later
//   ErrorCode Write(std::span<i16> samples)        writes samples of the unit, with its markers
//   ErrorCode WriteMiddle(i64 count)               decodes and writes that many
//   ErrorCode InsertSilence(i64 count)
#pragma once

#include "be/synth/support/overlap.h"
#include "common/base/result.h"
#include "common/dsp/fxd.h"

namespace kx::synth {

struct SpliceSizes {
  size_t overlap = kMaxOverlap;  // samples that a matched join cross-fades
  size_t burst = 0;              // samples of a burst that fade in behind its closure
  // The cross-fade clips at full scale rather than wrapping around.
  bool saturates = false;
  // A silence join silences the pieces on either side of the pause rather than fading them.
  bool mutes_silence = false;
};

template <class Joiner>
class Splicer {
 protected:
  explicit Splicer(SpliceSizes sizes) : sizes_(sizes) {}

  size_t overlap() const { return sizes_.overlap; }
  i64 half_overlap() const { return i64(sizes_.overlap / 2); }

  // For a unit that starts `start` samples into what can be decoded around it: decoding starts
  // `lead_in_` samples before it, and `decodable_end_` samples can be decoded.
  void StartUnit(JoinKind join, TailKind tail, i64 start, i64 length) {
    lead_in_ = 0;
    if (join == JoinKind::kSilence) lead_in_ = half_overlap();
    if (join == JoinKind::kMatch) lead_in_ = i64(overlap());
    lead_in_ = std::min(lead_in_, start);

    decodable_end_ = lead_in_ + length;
    if (tail == TailKind::kPause) decodable_end_ += half_overlap();
    if (tail == TailKind::kMatch) decodable_end_ += i64(2 * overlap());
    if (tail == TailKind::kCut) decodable_end_ += 1;

    consumed_ = 0;
    pending_ = {};
  }

  ErrorCode Join(JoinKind join, i64 pause) {
    switch (join) {
      case JoinKind::kSilence:
        return Silence(pause);
      case JoinKind::kPlosiveAfterSilence:
        return PlosiveAfterSilence(pause);
      case JoinKind::kMatch:
        return Match();
      case JoinKind::kPlosive:
        return Plosive();
    }
    return kOk;
  }

  // A block that opens with a pause starts with it.
  ErrorCode FirstSegment(i64 pause) {
    joiner().UpdateSubunits(pause);
    return joiner().InsertSilence(pause);
  }

  // What the unit keeps back for the next join is the rest.
  ErrorCode Middle(TailKind tail, i64 length) {
    i64 reserve = half_overlap();
    if (tail == TailKind::kClosure) reserve = i64(overlap());
    if (tail == TailKind::kCut) reserve = 1;
    const i64 count = lead_in_ + length - reserve - consumed_;
    if (count <= 0) return kOk;
    consumed_ += count;
    return joiner().WriteMiddle(count);
  }

  ErrorCode Tail() { return DecodePiece(tail_, 3 * overlap()); }

  ErrorCode Decode(std::span<i16> out) { return joiner().DecodeMore(TakePending(pending_, out)); }
  ErrorCode DecodePiece(Piece& piece, size_t wanted) {
    return Decode(piece.Prepare(wanted, decodable_end_ - consumed_));
  }

  const SpliceSizes sizes_;
  Piece tail_;  // of the previous unit, also across blocks
  Piece head_;
  // These count samples from where the unit's decoding starts.
  i64 lead_in_ = 0;
  i64 decodable_end_ = 0;
  i64 consumed_ = 0;
  std::span<const i16> pending_;  // of head_: decoded, but not consumed

 private:
  Joiner& joiner() { return static_cast<Joiner&>(*this); }
  const Joiner& joiner() const { return static_cast<const Joiner&>(*this); }

  // Half an overlap on either side of the pause fades.
  ErrorCode Silence(i64 pause) {
    const size_t length = overlap() / 2;
    KX_TRY(DecodePiece(head_, length));
    consumed_ = half_overlap();
    if (sizes_.mutes_silence) {
      tail_ = head_ = {};
    } else {
      FadeOut(tail_.first(length), kSilenceFadeStep);
      FadeIn(head_.first(length), kSilenceFadeStep);
    }
    KX_TRY(joiner().EndPreviousUnit(length, tail_.count));
    joiner().UpdateSubunits(lead_in_ - i64(overlap() / 4) + pause);
    KX_TRY(joiner().InsertSilence(pause));
    return joiner().Write(head_.first(length));
  }

  ErrorCode PlosiveAfterSilence(i64 pause) {
    KX_TRY(DecodePiece(head_, 1));
    consumed_ = 1;
    KX_TRY(joiner().EndPreviousUnit(1, 0));
    KX_TRY(FirstSegment(pause));
    joiner().UpdateSubunits(0);
    return joiner().Write(head_.first(head_.count));
  }

  // The head slides along the tail to where they are most alike, and the two cross-fade there.
  ErrorCode Match() {
    KX_TRY(DecodePiece(head_, 3 * overlap()));
    const size_t lag = joiner().FindBestLag();
    consumed_ = i64(overlap() + lag);
    pending_ = head_.decoded_from(overlap() + lag);

    const std::span<i16> mixed = tail_.first(overlap());
    for (size_t k = 0; k < overlap(); ++k) {
      const i64 sum = i64{Weigh(mixed[k], k)} + Weigh(head_.samples[lag + k], overlap() - k);
      mixed[k] = sizes_.saturates ? Saturate16(sum) : Wrap16(sum);
    }
    KX_TRY(joiner().EndPreviousUnit(overlap() / 2, tail_.count));
    joiner().UpdateSubunits(lead_in_ - half_overlap() - i64(lag));
    return joiner().Write(mixed.subspan(overlap() / 2));
  }

  // The closure fades out, then the burst fades in fast.
  ErrorCode Plosive() {
    KX_TRY(DecodePiece(head_, sizes_.burst));
    consumed_ = i64(sizes_.burst);
    FadeOut(tail_.first(overlap()), 1);
    KX_TRY(joiner().EndPreviousUnit(tail_.count, overlap()));
    const std::span<i16> burst = head_.first(head_.count);
    FadeIn(burst, kBurstFadeStep);
    joiner().UpdateSubunits(0);
    return joiner().Write(burst);
  }

  // These two take the window in steps; the samples do not outlast it.
  void FadeOut(std::span<i16> samples, size_t step) const {
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = Weigh(samples[k], k * step);
  }
  void FadeIn(std::span<i16> samples, size_t step) const {
    for (size_t k = 0; k < samples.size(); ++k) {
      samples[k] = Weigh(samples[k], overlap() - k * step);
    }
  }
  i16 Weigh(i16 sample, size_t index) const { return joiner().Weigh(sample, index); }

  static constexpr size_t kSilenceFadeStep = 2;
};

}  // namespace kx::synth
