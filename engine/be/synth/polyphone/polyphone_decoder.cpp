/*
 * Produces a range of samples by running the decoder from the first frame of a polyphone up to the
 * end of the range. InitPoly resets the decoder, maps the coded bytes and sets the range;
 * SmpRequested then decodes frame by frame and keeps what the caller had no room for in leftover_,
 * for the next call. Read is built on it and turns a shortage into a failure. DeinitPoly drops the
 * views before it unmaps the bytes.
 */
#include "be/synth/polyphone/polyphone_decoder.h"

#include "be/synth/support/overlap.h"

namespace kx::synth {
namespace {

using celp::kFrameSamples;

constexpr ErrorCode kNotDecoded = kSynthModule.Error(Reason::kFailure);

constexpr size_t kUnreadHeaderBytes = 8;
constexpr u32 kMaxTables = 4;
constexpr size_t kSpectrumBytes = 5;
// How far ahead of the range these parts of the decoder start, to have settled when it begins.
constexpr u32 kSpectrumLeadFrames = 3;
constexpr u32 kExcitationLeadFrames = 18;

}  // namespace

ErrorCode PolyphoneDecoder::Create() {
  ByteReader header(font_.coder_data());
  header.Skip(kUnreadHeaderBytes);
  // Braced initialisers are evaluated from left to right, so the two fields are read in the order
  // they are stored.
  const Smc1175mrf22::Options options{.silent_subframes = header.U16(),
                                      .forced_mode = u8(header.U16())};
  const ByteSpan tables = header.rest();
  if (!header.Require(header.U32() <= kMaxTables)) return kNotDecoded;
  return decoder_.DecoderOpen(options, tables).ok() ? kOk : kNotDecoded;
}

ErrorCode PolyphoneDecoder::InitPoly(ChunkExtent coded, u32 first_sample, u32 sample_count) {
  decoder_.DecoderResetMemory();
  next_spectrum_ = {};
  first_sample_ = first_sample;
  end_sample_ = first_sample + sample_count;
  frame_start_ = 0;
  leftover_ = {};
  return font_.Map(coded, coded_);
}

ErrorCode PolyphoneDecoder::DeinitPoly() {
  coded_ = {};
  leftover_ = {};
  return font_.Unmap();
}

ErrorCode PolyphoneDecoder::SmpRequested(std::span<i16> out, size_t& delivered) {
  std::span<i16> room = TakePending(leftover_, out);
  // Ends when the caller is served, the coded bytes run out or the range is done, so a short
  // delivery is not an error here.
  while (!room.empty() && !coded_.empty() && frame_start_ < end_sample_) {
    KX_TRY(OneFrame());
    room = TakePending(leftover_, room);
  }
  delivered = out.size() - room.size();
  return kOk;
}

ErrorCode PolyphoneDecoder::Read(std::span<i16> out) {
  size_t delivered = 0;
  KX_TRY(SmpRequested(out, delivered));
  return delivered == out.size() ? kOk : kNotDecoded;
}

// As many sub-frames as the range needs and the polyphone, whose last frame may be short, has.
ErrorCode PolyphoneDecoder::MeasureFrame(Smc1175mrf22::FrameSize& size) const {
  u32 samples = std::min(end_sample_ - frame_start_, kFrameSamples);
  // Drops one sub-frame at a time until the coded size fits the bytes that are left, and fails if
  // even a single one does not fit.
  for (;; samples -= celp::kSubframeSamples) {
    KX_TRY(decoder_.getDecoderBufferSize(coded_, samples * sizeof(i16), frame_start_ == 0, size));
    if (size.coded_bytes <= coded_.size()) return kOk;
    if (size.subframes == 1) return kNotDecoded;
  }
}

ErrorCode PolyphoneDecoder::OneFrame() {
  Smc1175mrf22::FrameSize size;
  KX_TRY(MeasureFrame(size));
  const bool is_first = frame_start_ == 0;
  const bool is_last = frame_start_ + kFrameSamples >= end_sample_;
  const ByteSpan following = coded_.subspan(size.coded_bytes);
  // Without a look ahead the next spectrum stays this frame's own.
  if ((is_first || !is_last) && following.size() >= kSpectrumBytes) {
    KX_TRY(decoder_.getSpectrum(following, next_spectrum_));
  }

  const u32 skipped = first_sample_ - std::min(first_sample_, frame_start_);
  const u32 frames_ahead = skipped / kFrameSamples;
  // If the range starts exactly five frames in, frames 0 and 1 are 5 and 4 ahead and go without
  // their spectrum, but are within the excitation lead. From frame 2 on both parts are decoded.
  const Smc1175mrf22::Work work{size.subframes, frames_ahead <= kSpectrumLeadFrames,
                                frames_ahead <= kExcitationLeadFrames};
  u32 used = 0;
  KX_TRY(is_first ? decoder_.DecoderProcess_F1(coded_, next_spectrum_, work.decode_spectrum, frame_,
                                               used)
                  : decoder_.DecoderProcess(coded_, next_spectrum_, work, frame_, used));
  // A frame with fewer sub-frames than a full one is the last, and empty input stops the loop in
  // SmpRequested.
  coded_ = size.subframes == celp::kSubframes ? following : ByteSpan();

  const u32 decoded = std::min(size.subframes * celp::kSubframeSamples, end_sample_ - frame_start_);
  // A frame that lies wholly before the range has more to skip than it decoded; the minimum then
  // leaves an empty span instead of one out of bounds.
  leftover_ = std::span(frame_).first(decoded).subspan(std::min(skipped, decoded));
  frame_start_ += kFrameSamples;
  return kOk;
}

}  // namespace kx::synth
