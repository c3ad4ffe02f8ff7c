/*
 * Codes 16-bit samples as a sign and a 4-bit magnitude each. EncodeVssq5 pads the input to whole
 * frames and carries one AdpcmState through them, while EncodeGroup codes a group and advances
 * that state.
 */
#include "datakit/speech/vssq5_encoder.h"

#include <cstdlib>
#include <stdexcept>

#include "be/synth/decoders/smcadpcmf5.h"

namespace kx::datakit {
namespace {

void EncodeGroup(std::span<const i16> samples, AdpcmState& state, ByteWriter& out) {
  std::array<u8, AdpcmState::kGroupBytes> group{};
  for (u32 i = 0; i < AdpcmState::kGroupSamples; ++i) {
    const i32 change = (samples[i] >> AdpcmState::kSampleShift) - state.predictor;
    // Takes the largest magnitude whose cell starts at or below the change, so a change beyond the
    // last cell gets kMaxMagnitude.
    u32 magnitude = AdpcmState::kMaxMagnitude;
    while (state.CellStart(magnitude) > std::abs(change)) --magnitude;
    // The state advances by the coded values, not the true sample, so a coding error enters the
    // next difference instead of adding up.
    state.Advance(change < 0, magnitude);
    group[0] |= (change < 0) << i;
    // Byte 0 collects the signs, and an even sample takes the high half of its byte: sample 3 has
    // bit 3 of byte 0 and the low half of byte 2.
    group[1 + i / 2] |= i % 2 == 0 ? magnitude << 4 : magnitude;
  }
  out.Append(group);
}

}  // namespace

CodedSpeech EncodeVssq5(std::span<const i16> pcm, u32 frame_samples) {
  if (!Smcadpcmf5::IsFrameLength(frame_samples)) throw std::invalid_argument("bad frame length");
  std::vector<i16> padded(pcm.begin(), pcm.end());
  // Rounds up to whole frames, so 700 samples at 320 a frame become 960, and empty input gives no
  // frames.
  padded.resize((pcm.size() + frame_samples - 1) / frame_samples * frame_samples);

  ByteWriter frames;
  AdpcmState state;
  for (size_t i = 0; i < padded.size(); i += AdpcmState::kGroupSamples) {
    // The state runs on between frames, but a frame opens with a copy of it, so decoding can begin
    // there.
    if (i % frame_samples == 0) frames.U8(state.step_index).I16(state.predictor);
    EncodeGroup(std::span(padded).subspan(i), state, frames);
  }
  return {"vssq5", ByteWriter().U16(Smcadpcmf5::kVersion).U16(frame_samples).Take(), frames.Take()};
}

}  // namespace kx::datakit
