/*
 * Describes the coder and decodes frames of 4-bit samples. DecoderProcess seeds a local AdpcmState
 * from the head of the frame, then passes it from group to group, so the groups must be decoded in
 * order.
 */
#include "be/synth/decoders/smcadpcmf5.h"

#include "common/base/byte_reader.h"

namespace kx {
namespace {

// Byte 0 of a group has one flag bit per sample, lowest bit first; the nibbles follow, high one
// first. Sample 3 takes bit 3 of byte 0 and the low nibble of byte 2.
void DecodeGroup(AdpcmState& state, ByteSpan group, std::span<i16> out) {
  for (u32 i = 0; i < AdpcmState::kGroupSamples; ++i) {
    const u8 pair = group[1 + i / 2];
    out[i] = state.Advance((group[0] >> i & 1) != 0, i % 2 == 0 ? pair >> 4 : pair & 0xf);
  }
}

}  // namespace

ErrorCode Smcadpcmf5::GetInfo(const CoderQuery& query, CoderInfo& info) {
  // Bits 16 to 24 of the coder id are ignored.
  constexpr u32 kCoderIdMask = 0xfe00ffff;
  if ((!query.query_only && query.version != kVersion) ||
      (query.coder_id & kCoderIdMask) != kCoderId) {
    return kModule.Error(kWrongCoder);
  }
  if (!IsFrameLength(query.mode)) return kModule.Error(Reason::kBadArgument);
  if (query.selector != 0) return kModule.Error(Reason::kNotSupported);

  info = {.version = kVersion};
  info.pcm_bytes_per_frame = query.mode * sizeof(i16);
  info.min_frame_bytes = info.max_frame_bytes = static_cast<u16>(FrameBytes(query.mode));
  info.min_frame_bits = info.max_frame_bits = 8 * info.max_frame_bytes;
  if (!query.query_only) info.state_size = 4;
  return kOk;
}

ErrorCode Smcadpcmf5::DecoderProcess(ByteSpan coded, std::span<i16> out) {
  if (coded.empty()) return kModule.Error(Reason::kNullArgument);
  if (!IsFrameLength(out.size()) || coded.size() != FrameBytes(out.size())) {
    return kModule.Error(Reason::kNoRoom);
  }
  ByteReader in(coded);
  AdpcmState state;
  // The stored byte can be as large as 255, so it is capped to a valid index.
  state.step_index = std::min<i32>(in.U8(), AdpcmState::kMaxStepIndex);
  state.predictor = in.I16();
  for (; !out.empty(); out = out.subspan(AdpcmState::kGroupSamples)) {
    DecodeGroup(state, in.Bytes(AdpcmState::kGroupBytes), out);
  }
  return kOk;
}

}  // namespace kx
