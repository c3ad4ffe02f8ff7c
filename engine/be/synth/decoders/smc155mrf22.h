// The 155mrf22 speech decoder: CELP at 22050 Hz, with frames of a fixed size at one of three rates.
#pragma once

#include "be/synth/decoders/celp.h"
#include "be/synth/decoders/coder_info.h"
#include "common/dsp/lsp.h"

namespace kx {

class Smc155mrf22 {
 public:
  static constexpr ModuleInfo kModule{"SMC155MRF22", "5.0", 98};
  static constexpr u32 kCoderId = 0x102102;
  static constexpr u16 kVersion = 4005;
  // Mode 1 is 15500 bit/s, 0 and 2 are 20400 bit/s, 3 is 27000 bit/s.
  static constexpr u16 kMaxMode = 3;

  // A priming frame only brings the excitation and gain memories up to date, which is much
  // cheaper; its output is the bare excitation.
  enum class FrameUse { kNormal, kPriming };

  static ErrorCode GetInfo(const CoderQuery& query, CoderInfo& info);

  // The tables hold the LSP codebooks. They are not copied, and must outlive the decoder.
  ErrorCode DecoderOpen(u16 mode, ByteSpan tables);
  void DecoderResetMemory();

  // Decodes the frame at the front of `coded`. kNoRoom when it is cut short, or names an entry that
  // its codebook does not have.
  ErrorCode DecoderProcess(FrameUse use, ByteSpan coded, celp::Frame out);

 private:
  celp::Lpc SubframeLpc(u32 subframe, const celp::Lsp& current) const;

  u16 mode_ = 0;
  u32 stabilisation_mode_ = 0;
  std::array<LspStage, celp::kLspStages> stages_;
  celp::Synthesis synthesis_;
  celp::Lsp previous_lsp_{};
};

}  // namespace kx
