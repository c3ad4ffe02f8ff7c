// Decodes a range of samples from a polyphone. The frames vary in size and depend on each other, so
// it always starts at the first, and only skims those that lie far ahead of the range.
#pragma once

#include "be/synth/decoders/smc1175mrf22.h"
#include "be/synth/polyphone/polyphone_font.h"

namespace kx::synth {

class PolyphoneDecoder {
 public:
  explicit PolyphoneDecoder(PolyphoneFont& font) : font_(font) {}

  // For a font that is loaded.
  ErrorCode Create();

  // Samples count from the decoder's first, so a polyphone's head starts at kPolyphoneLeadIn. The
  // range lasts until the next operation on the font.
  ErrorCode InitPoly(ChunkExtent coded, u32 first_sample, u32 sample_count);
  ErrorCode DeinitPoly();

  // The next samples of the range; fewer than `out` holds when it or the polyphone ends.
  ErrorCode SmpRequested(std::span<i16> out, size_t& delivered);
  // The same for samples that must be there.
  ErrorCode Read(std::span<i16> out);

 private:
  ErrorCode OneFrame();
  ErrorCode MeasureFrame(Smc1175mrf22::FrameSize& size) const;

  PolyphoneFont& font_;
  Smc1175mrf22 decoder_;
  Smc1175mrf22::Spectrum next_spectrum_;

  ByteSpan coded_;  // from the next frame on
  u32 first_sample_ = 0;
  u32 end_sample_ = 0;
  u32 frame_start_ = 0;  // of the next frame
  std::array<i16, celp::kFrameSamples> frame_{};
  std::span<const i16> leftover_;
};

}  // namespace kx::synth
