/*
 * Takes speech frames apart for synthesis, one at a time: a spectrum row, plus log F0 and log MVF
 * where the flags announce them. Open must succeed before Take. The reading positions live in the
 * tracks, not in the reader, and so carry over from chunk to chunk.
 */
#include "be/parametric/synth/frame_reader.h"

#include "be/parametric/mlsa/exp.h"
#include "be/parametric/synth_module.h"
#include "common/dsp/fxd.h"

namespace kx::bet3 {
namespace {

i32 Exponential(std::optional<i32> log_q24, int fraction_bits) {
  // Doubling turns Q24 into the Q25 that the exponential takes; logarithms of 64 and more
  // saturate.
  if (!log_q24) return 0;
  return mlsa::tts_kx_exp_S7_25(Saturate32(i64{*log_q24} * 2)).ToFixed(fraction_bits);
}

// A track that has fewer rows than the flags promise repeats its last.
std::optional<i32> TakeIfFlagged(StreamTrack& track, u8 flags) {
  const u32 rows = track.frame_count();
  if ((flags & FrameFlag(track.kind)) == 0 || rows == 0) return std::nullopt;
  // Only flagged frames advance the index, as the track has no rows for the others.
  track.read_index = std::min(track.read_index, rows - 1);
  return track.Row(track.read_index++).front();
}

}  // namespace

i32 SpeechFrame::F0(int fraction_bits) const { return Exponential(log_f0, fraction_bits); }
i32 SpeechFrame::Mvf() const { return Exponential(log_mvf, 0); }

// Counts from the current frame on and needs both bits, so it is 0 if the current frame lacks
// either.
u32 SpeechFrame::CountVoicedRun() const {
  constexpr u8 kVoiced = FrameFlag(TrackKind::kLogF0) | FrameFlag(TrackKind::kLogMvf);
  const auto end = std::find_if(flags_ahead.begin(), flags_ahead.end(),
                                [](u8 flags) { return (flags & kVoiced) != kVoiced; });
  return u32(end - flags_ahead.begin());
}

ErrorCode FrameReader::Open(SpeechFramesRef frames) {
  *this = {};
  if (frames != nullptr) {
    flags_ = frames->frame_flags;
    for (StreamTrack& track : frames->tracks) {
      if (track.kind == TrackKind::kSpectrum) spectrum_ = &track;
      if (track.kind == TrackKind::kLogF0) log_f0_ = &track;
      if (track.kind == TrackKind::kLogMvf) log_mvf_ = &track;
    }
  }
  const bool complete = spectrum_ != nullptr && log_f0_ != nullptr && log_mvf_ != nullptr;
  return complete ? kOk : tts_kx_SynthBet3Module.Error(Reason::kNullArgument);
}

SpeechFrame FrameReader::Take(u32 index) {
  // `index` counts within the chunk, read_index within the sentence, as the flags do. After a
  // chunk of 50 frames, index 0 goes with flag 50. Frames must therefore be taken once each and in
  // order.
  const auto ahead = flags_.subspan(std::min<size_t>(spectrum_->read_index++, flags_.size()));
  const u8 flags = ahead.empty() ? 0 : ahead.front();
  return {.spectrum = spectrum_->Row(index),
          .log_f0 = TakeIfFlagged(*log_f0_, flags),
          .log_mvf = TakeIfFlagged(*log_mvf_, flags),
          .flags_ahead = ahead};
}

}  // namespace kx::bet3
