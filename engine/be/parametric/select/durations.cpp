/*
 * Finds how many frames each state lasts and marks the phonemes that start a chunk. FindDurations
 * takes the lengths from the duration tree and densities, then fits them to the wanted
 * milliseconds, for all phonemes if the voice aligns them and otherwise for silences.
 * MarkChunkBreaks comes after it, because cutting by time adds up the frames found. It sets marks
 * and clears none.
 */
#include "be/parametric/select/durations.h"

#include <numeric>

#include "be/parametric/models/fixed_point.h"

namespace kx {
namespace {

// What every voice's phoneme map makes of a silence.
constexpr u8 kSilenceCode = 1;
constexpr i64 kHalfFrame = 1 << 23;  // Q8.24

i64 Sum(std::span<const u32> frames) {
  return std::accumulate(frames.begin(), frames.end(), i64{0});
}

u32 AtLeastOneFrame(i64 frames) { return u32(std::max<i64>(frames, 1)); }

// Stretches the inner states, so that the silence lasts `target` frames.
void SetSilenceDuration(std::span<u32> states, i64 target) {
  const bool shorten = target < Sum(states) || target <= i64(states.size());
  for (u32& frames : states) frames = shorten ? 1 : AtLeastOneFrame(frames);
  // Each state keeps at least one frame, so five states asked for three frames last five.
  if (target <= i64(states.size()) || states.size() < 3) return;

  const std::span<u32> inner = states.subspan(1, states.size() - 2);
  i64 left = target - states.front() - states.back();
  const i64 scale = tts_kx_div_int32_int32_to_Q8_24(left, Sum(inner));
  for (u32& frames : inner.first(inner.size() - 1)) {
    frames = AtLeastOneFrame(tts_kx_mul_int32_Q8_24_to_int32(i64{frames}, scale));
    left -= frames;
  }
  // Takes what is left, so that rounding loses no frame. States 2, 4, 6, 3, 2 with target 30 leave
  // 26 for the inner 13; at scale 2 they become 8, 12 and 6.
  inner.back() = AtLeastOneFrame(left);
}

// Scales all states alike. What rounding leaves over is carried to the next phoneme. Both Q8.24.
void AlignPhoneme(std::span<u32> states, i64 target, i64& carry) {
  if (target == 0) return;
  // The scale divides by this sum, so it must not be zero.
  if (Sum(states) == 0) std::fill(states.begin(), states.end(), 1);
  const i64 goal = target + carry;
  const i64 scale = tts_kx_div_Q8_24_Q12_20_to_Q8_24(goal, tts_kx_int32_to_Q12_20(Sum(states)));
  for (u32& frames : states) {
    const i64 scaled = tts_kx_mul_int32_Q8_24_to_Q8_24(i64{frames}, scale);
    frames = AtLeastOneFrame(tts_kx_Q8_24_to_int32(scaled + kHalfFrame - 1));
  }
  // Negative when too much was given: a goal of 9.5 frames met with 10 leaves -0.5 for the next
  // phoneme.
  carry = goal - tts_kx_int32_to_Q8_24(Sum(states));
}

// The last two phonemes start no chunk of their own.
bool BreaksAfter(const UsextractLayers& layers, size_t phoneme, u8 weakest_boundary) {
  // Of ten phonemes, index 7 is the last that a break can follow, which also keeps the mark at
  // `phoneme + 1` within `phones`.
  return phoneme + 2 < layers.phoneme_count &&
         layers[Layer::kBoundary][phoneme] >= weakest_boundary;
}

void BreakAtBoundaries(const UsextractLayers& layers, u8 weakest, std::span<PhoneModel> phones) {
  for (size_t phoneme = 0; phoneme < phones.size(); ++phoneme) {
    if (BreaksAfter(layers, phoneme, weakest)) phones[phoneme + 1].starts_chunk = true;
  }
}

// Also before each phoneme that would make a chunk too long.
void LimitChunks(u32 limit, std::span<PhoneModel> phones) {
  u64 length = 0;
  for (PhoneModel& phone : phones) {
    if (length + phone.frames > limit) phone.starts_chunk = true;
    // With limit 1000, phonemes of 600, 300 and 200 frames break before the third, as 1100 is too
    // long, and the count restarts at 200. Marks set earlier restart it too.
    length = phone.frames + (phone.starts_chunk ? 0 : length);
  }
}

}  // namespace

void FindDurations(const Bet3Voice& voice, const UsextractLayers& layers,
                   std::span<PhoneModel> phones) {
  const Tree& tree = voice.data.streams().front().trees.front();
  const i64 frame_ms = voice.param.frame_size;
  i64 carry = -kHalfFrame;
  for (size_t phoneme = 0; phoneme < phones.size(); ++phoneme) {
    const std::span<u32> states =
        std::span(phones[phoneme].state_frames).first(voice.data.state_count());
    voice.data.durations().FindDurPDF(tree.TreeSearch(layers, phoneme), voice.param.duration_scale,
                                      states);
    const i64 wanted_ms = layers.Words(Layer::kDuration)[phoneme];
    if (voice.param.align_phonemes) {
      AlignPhoneme(states, tts_kx_div_int32_int32_to_Q8_24(wanted_ms, frame_ms), carry);
    } else if (layers[Layer::kPhoneme][phoneme] == kSilenceCode) {
      // Whole frames only: 203 ms at 5 ms a frame make 40.
      SetSilenceDuration(states, wanted_ms / frame_ms);
    }
    phones[phoneme].frames = u32(Sum(states));
  }
}

void MarkChunkBreaks(const VParam& param, const UsextractLayers& layers,
                     std::span<PhoneModel> phones) {
  switch (param.breaker) {
    case Breaker::kPhrase:
      return BreakAtBoundaries(layers, Boundary::kPause, phones);
    case Breaker::kWord:
      return BreakAtBoundaries(layers, Boundary::kWord, phones);
    case Breaker::kSyllable:
      return BreakAtBoundaries(layers, Boundary::kSyllable, phones);
    case Breaker::kPhraseTime:
      // Phrases go first, so that the limit counts from their starts.
      BreakAtBoundaries(layers, Boundary::kPause, phones);
      return LimitChunks(param.chunk_length, phones);
    case Breaker::kTime:
      return LimitChunks(param.chunk_length, phones);
    case Breaker::kNone:
      return;
  }
}

}  // namespace kx
