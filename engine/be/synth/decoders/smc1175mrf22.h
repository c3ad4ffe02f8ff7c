// The 1175mrf22 speech decoder of the polyphone voices: the variable-rate form of 155mrf22. Each
// frame announces its mode, and with it its size, by a prefix code.
//
// For each polyphone the caller resets the decoder, decodes the first frame with DecoderProcess_F1
// and the others with DecoderProcess, and gives both the spectrum of the frame that follows. Every
// `coded` argument starts at a frame and may run on beyond it. Failures are kNoRoom for a frame
// that is cut short or names a missing codebook entry, and kBadData for an unknown prefix.
#pragma once

#include "be/synth/decoders/celp.h"
#include "be/synth/decoders/coder_info.h"
#include "common/dsp/lsp.h"

namespace kx {

class Smc1175mrf22 {
 public:
  static constexpr ModuleInfo kModule{"SMC1175MRF22", "5.0", 196};
  static constexpr u16 kVersion = 4007;

  struct Options {
    u16 silent_subframes = 0;  // at the start of a polyphone's first frame; they are not coded
    u16 forced_mode = 0;       // 1 to 3: frames have no prefix, and that many pulse sets
  };

  // A frame's coded spectral envelope.
  struct Spectrum {
    celp::LspIndices indices{};
    bool uses_second_set = false;  // the frames of the lowest rate have codebooks of their own
  };

  struct FrameSize {
    u32 coded_bytes = 0;
    u32 pcm_bytes = 0;
    u32 subframes = 0;
  };

  // Far ahead of the wanted samples a caller can save work. Without the spectrum, the output is the
  // last filtered sub-frame again; without the excitation, that is silent.
  struct Work {
    u32 subframes = celp::kSubframes;  // a polyphone's last frame may hold fewer
    bool decode_spectrum = true;
    bool decode_excitation = true;
  };

  static CoderInfo GetInfo(Options options, bool query_only = false);

  // The tables hold the LSP codebooks. They are not copied, and must outlive the decoder.
  ErrorCode DecoderOpen(Options options, ByteSpan tables);
  void DecoderResetMemory();

  // The size of a frame of which `wanted_pcm_bytes` are to be decoded. Reads only its prefix.
  ErrorCode getDecoderBufferSize(ByteSpan coded, u32 wanted_pcm_bytes, bool is_first_frame,
                                 FrameSize& size) const;
  // Not for a polyphone's first frame, which has no spectrum.
  ErrorCode getSpectrum(ByteSpan coded, Spectrum& spectrum) const;

  // Fills the first work.subframes sub-frames of `out`.
  ErrorCode DecoderProcess(ByteSpan coded, const Spectrum& next, const Work& work, celp::Frame out,
                           u32& coded_bytes);
  ErrorCode DecoderProcess_F1(ByteSpan coded, const Spectrum& spectrum, bool synthesise,
                              celp::Frame out, u32& coded_bytes);

 private:
  using WideLsp = std::array<i32, celp::kOrder>;  // Q23 radians

  struct CodebookSet {
    u32 stage_count = 0;
    std::array<LspStage, celp::kLspStages> stages;
    std::array<u32, celp::kLspStages> index_bits{};
  };

  // All that comes before a frame's sub-frames.
  struct Header {
    std::array<celp::SubframeLayout, celp::kSubframes> layouts;
    Spectrum spectrum;

    u32 FrameBytes(ooc::EBitMap behind_header, u32 subframes) const;
  };

  static bool ReadCodebookSet(ByteReader in, CodebookSet& set);
  ErrorCode ReadMode(ooc::EBitMap& fields, Header& header) const;
  void ReadSpectrum(ooc::EBitMap& fields, Spectrum& spectrum) const;
  u32 FirstFrameBytes() const;
  ErrorCode DecodeLsp(const Spectrum& spectrum, WideLsp& lsp) const;

  Options options_;
  std::array<CodebookSet, 2> sets_;
  celp::Synthesis synthesis_;
  WideLsp previous_lsp_{};
  std::array<i16, celp::kSubframeSamples> filtered_{};
};

}  // namespace kx
