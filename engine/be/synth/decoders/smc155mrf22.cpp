/*
 * Decodes CELP frames whose size and pulse layout are fixed by the mode given to DecoderOpen. Each
 * frame holds five 8-bit LSP indices and then the excitation fields of four sub-frames, which
 * DecoderProcess reads in that order and filters one by one. Interpolation starts from
 * previous_lsp_ and the excitation from the memories in synthesis_, so frames must be decoded in
 * order or after DecoderResetMemory.
 */
#include "be/synth/decoders/smc155mrf22.h"

#include <algorithm>

namespace kx {
namespace {

constexpr u32 kLspIndexBits = 8;

struct Rate {
  u32 bit_rate;
  u16 frame_bytes;
  celp::SubframeLayout layout;
};

constexpr Rate kLowRate{15500, 28, {.pulse_sets = 1}};
constexpr Rate kMiddleRate{20400, 37, {.pulse_sets = 2, .first_set_pulses = 4}};
constexpr Rate kHighRate{27000, 49, {.pulse_sets = 3}};
constexpr Rate kRateOfMode[Smc155mrf22::kMaxMode + 1] = {kMiddleRate, kLowRate, kMiddleRate,
                                                         kHighRate};

}  // namespace

ErrorCode Smc155mrf22::GetInfo(const CoderQuery& query, CoderInfo& info) {
  if ((!query.query_only && query.version != kVersion) || query.coder_id != kCoderId) {
    return kModule.Error(kWrongCoder);
  }
  if (query.mode > kMaxMode) return kModule.Error(Reason::kBadArgument);
  // Opening accepts selectors 0 and 1, a mere query only 0.
  if (query.selector > (query.query_only ? 0 : 1)) return kModule.Error(Reason::kNotSupported);

  const Rate& rate = kRateOfMode[query.mode];
  info = {.delay = celp::kDelaySamples,
          .subframes = celp::kSubframes,
          .version = kVersion,
          .pcm_bytes_per_frame = celp::kFrameSamples * sizeof(i16)};
  info.min_bit_rate = info.max_bit_rate = rate.bit_rate;
  info.min_frame_bytes = info.max_frame_bytes = rate.frame_bytes;
  info.min_frame_bits = info.max_frame_bits = 8 * rate.frame_bytes;
  if (!query.query_only) {
    info.state_size = 1664;
    info.scratch_size = 864;
  }
  return kOk;
}

ErrorCode Smc155mrf22::DecoderOpen(u16 mode, ByteSpan tables) {
  if (mode > kMaxMode) return kModule.Error(Reason::kBadArgument);
  mode_ = mode;

  ByteReader in(tables);
  in.Require(in.U32() == celp::kLspStages);
  const PackedArray<u32> entry_counts = in.Array<u32>(celp::kLspStages);
  in.Array<u32>(celp::kLspStages + 1);  // these and the three below are the encoder's
  stabilisation_mode_ = in.U32();
  in.Array<u32>(3);
  for (size_t s = 0; s < entry_counts.size(); ++s) {
    stages_[s].codebook = in.Array<i16>(u64{entry_counts[s]} * celp::kOrder);
  }
  // Data left over after the last codebook fails, as does data cut short.
  if (!in.Require(in.at_end())) return kModule.Error(Reason::kNoRoom);
  DecoderResetMemory();
  return kOk;
}

void Smc155mrf22::DecoderResetMemory() {
  synthesis_ = {};
  previous_lsp_ = celp::EquallySpacedLsp();
}

ErrorCode Smc155mrf22::DecoderProcess(FrameUse use, ByteSpan coded, celp::Frame out) {
  const Rate& rate = kRateOfMode[mode_];
  if (coded.empty()) return kModule.Error(Reason::kNullArgument);
  if (coded.size() < rate.frame_bytes) return kModule.Error(Reason::kNoRoom);

  ooc::EBitMap fields(coded);
  celp::LspIndices indices{};
  for (u32& index : indices) index = fields.GetNBits(kLspIndexBits);
  // A primed frame keeps this flat spectrum, which then becomes previous_lsp_, so the first normal
  // frame after it interpolates from there. Its indices are read all the same, because the
  // excitation fields lie behind them.
  celp::Lsp lsp = celp::EquallySpacedLsp();
  if (use == FrameUse::kNormal) {
    if (!tts_kx_fxd_MultiStageVectorDecodeLsp(indices, stages_, lsp)) {
      return kModule.Error(Reason::kNoRoom);
    }
    tts_kx_fxd_OrderCheckLsp(lsp, stabilisation_mode_);
  }

  for (u32 s = 0; s < celp::kSubframes; ++s) {
    synthesis_.DecodeExcitation(fields, s, rate.layout);
    if (use == FrameUse::kNormal) {
      synthesis_.Filter(s, SubframeLpc(s, lsp), celp::SubframeOf(out, s));
    } else {
      std::ranges::copy(synthesis_.Excitation(s), celp::SubframeOf(out, s).begin());
    }
  }
  // Replaced only after the loop, in which SubframeLpc still needs the LSPs of the previous frame.
  previous_lsp_ = lsp;
  synthesis_.EndFrame();
  return kOk;
}

celp::Lpc Smc155mrf22::SubframeLpc(u32 subframe, const celp::Lsp& current) const {
  // Quarters in Q15: the frame's own LSPs count for 0.25, 0.5 and 0.75 in the first three
  // sub-frames. The last takes them as they are; its factor of 32768 would not fit an i16.
  constexpr std::array<i16, 3> s16InterpolationFactorTable{8192, 16384, 24576};
  celp::Lsp lsp = current;
  if (subframe < s16InterpolationFactorTable.size()) {
    tts_kx_fxd_InterpolateVectors(previous_lsp_, current, lsp,
                                  s16InterpolationFactorTable[subframe]);
  }
  std::array<i16, celp::kOrder> cosines{};
  tts_kx_fxd_LspToCosLsp(lsp, cosines);
  celp::Lpc lpc{};
  tts_kx_fxd_HighPrecisionCosLspToAi(cosines, lpc);
  celp::ExpandBandwidth(lpc);
  return lpc;
}

}  // namespace kx
