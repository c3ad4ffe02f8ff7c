/*
 * Decodes variable-rate CELP frames of up to 320 samples, whose header decides how many pulse sets
 * each sub-frame has and so where the frame ends. Size queries and decoding parse that header the
 * same way: the mode first, then the LSP indices, whose number and widths depend on the mode.
 * Synthesis runs on LSPs interpolated over three neighbouring frames, which is why a decode also
 * takes the spectrum of the next one. DecoderOpen must come first; after that previous_lsp_,
 * filtered_ and the synthesis memories carry over, so frames must be decoded in order.
 */
#include "be/synth/decoders/smc1175mrf22.h"

#include <algorithm>

namespace kx {
namespace {

constexpr u32 kSubframeBytes = celp::kSubframeSamples * sizeof(i16);
constexpr u32 kFramePcmBytes = celp::kFrameSamples * sizeof(i16);
constexpr u16 kMaxForcedMode = 3;
constexpr u32 kMaxIndexBits = 32;
constexpr u32 kMaxStageShift = 8;

struct Mode {
  celp::SubframeLayout layout;
  // Added to the layout's own count: 2 bits on 1 set give 1 to 4 sets, and 3 bits on 4 sets give 4
  // to 11, which is just kMaxPulseSets.
  u32 extra_sets_bits = 0;  // a header field for each sub-frame adds to its pulse sets
  bool uses_second_set = false;
};

// By the number of 1 bits that a frame has before its first 0.
constexpr std::array<Mode, 5> kModes{{
    {.layout = {.pulse_sets = 1}, .uses_second_set = true},
    {.layout = {.pulse_sets = 2}},
    {.layout = {.pulse_sets = 3}},
    {.layout = {.pulse_sets = 1}, .extra_sets_bits = 2},
    {.layout = {.pulse_sets = 4, .relative_lag_bits = 7, .gain_per_set = true},
     .extra_sets_bits = 3},
}};

// Empty input fails even if no bytes are needed, as for a first frame whose four sub-frames are
// all silent.
ErrorCode CheckLength(ByteSpan coded, size_t needed) {
  if (coded.empty()) return Smc1175mrf22::kModule.Error(Reason::kNullArgument);
  return coded.size() < needed ? Smc1175mrf22::kModule.Error(Reason::kNoRoom) : kOk;
}

celp::Lpc LspToLpc(std::span<const i32> lsp) {
  std::array<i32, celp::kOrder> cosines{};
  tts_kx_fxd_LspToCosLsp__32BITX(lsp, cosines);
  celp::Lpc lpc{};
  tts_kx_fxd_HighPrecisionCosLspToAi__32BIT(cosines, lpc);
  return lpc;
}

// A frame's LSPs hold at its centre: the first half comes from the previous frame's, and the second
// leads to the next one's.
celp::Lpc SubframeLpc(u32 subframe, std::span<const i32> previous, std::span<const i32> current,
                      std::span<const i32> next) {
  // How far each sub-frame's centre lies from the earlier frame's centre towards the later one's:
  // 0.625, 0.875, 0.125 and 0.375. The centre of sub-frame 0 is 2.5 sub-frames past the centre of
  // the previous frame, and 2.5 / 4 = 0.625.
  constexpr std::array<i32, celp::kSubframes> s32prev{5 << 20, 7 << 20, 1 << 20, 3 << 20};  // Q23
  const bool is_first_half = subframe < celp::kSubframes / 2;
  std::array<i32, celp::kOrder> lsp{};
  tts_kx_fxd_InterpolateVectors_32BIT(is_first_half ? previous : current,
                                      is_first_half ? current : next, lsp, s32prev[subframe]);
  // Blending LSPs that are in ascending order gives ascending LSPs and so a stable filter, which
  // blending the LPCs would not ensure.
  celp::Lpc lpc = LspToLpc(lsp);
  celp::ExpandBandwidth(lpc);
  return lpc;
}

}  // namespace

CoderInfo Smc1175mrf22::GetInfo(Options options, bool query_only) {
  return {.min_bit_rate = 21500,
          .max_bit_rate = 21500,
          .delay = celp::kDelaySamples,
          .subframes = celp::kSubframes,
          .version = kVersion,
          .first_option = options.silent_subframes,
          .pcm_bytes_per_frame = kFramePcmBytes,
          .min_frame_bytes = 104,
          .max_frame_bytes = 213,
          .min_frame_bits = 832,
          .max_frame_bits = 1704,
          .state_size = static_cast<u16>(query_only ? 0 : 2512),
          .scratch_size = static_cast<u16>(query_only ? 0 : 1404),
          .second_option = options.forced_mode};
}

// ---- Opening ----

ErrorCode Smc1175mrf22::DecoderOpen(Options options, ByteSpan tables) {
  options_ = options;
  sets_ = {};
  ByteReader in(tables);
  size_t index = 0;
  // All the lengths stand before the first set. Sets beyond the second are still parsed and
  // checked, but not kept.
  for (const u32 length : in.Array<u32>(in.U32())) {
    CodebookSet set;
    if (!in.Require(ReadCodebookSet(in.Sub(length), set))) break;
    if (index < sets_.size()) sets_[index++] = set;
  }
  if (!in.ok()) return kModule.Error(Reason::kNoRoom);
  DecoderResetMemory();
  return kOk;
}

bool Smc1175mrf22::ReadCodebookSet(ByteReader in, CodebookSet& set) {
  set.stage_count = in.U32();
  // A count above five fails the reader, and the loop below then never indexes the five-element
  // arrays.
  in.Require(set.stage_count <= celp::kLspStages);
  const PackedArray<u32> entry_counts = in.Array<u32>(set.stage_count);
  const PackedArray<u32> index_bits = in.Array<u32>(set.stage_count);
  in.Array<u32>(5);  // the encoder's settings, and a stabilisation mode that has no effect here
  const PackedArray<u32> shifts = in.Array<u32>(set.stage_count);
  for (u32 s = 0; s < set.stage_count && in.ok(); ++s) {
    set.index_bits[s] = index_bits[s];
    // In 32 bits, 0x10000000 entries times 16 would wrap to 0 and pass for an empty codebook.
    set.stages[s] = {in.Array<i16>(u64{entry_counts[s]} * celp::kOrder), shifts[s]};
    in.Require(index_bits[s] <= kMaxIndexBits && (s == 0 || shifts[s] <= kMaxStageShift));
  }
  return in.Require(in.at_end());
}

void Smc1175mrf22::DecoderResetMemory() {
  synthesis_ = {};
  filtered_ = {};
  std::ranges::transform(celp::EquallySpacedLsp(), previous_lsp_.begin(),
                         [](i16 angle) { return angle << kLspWideningShift; });
}

// ---- The layout of a frame ----

ErrorCode Smc1175mrf22::ReadMode(ooc::EBitMap& fields, Header& header) const {
  Mode mode{.layout = {.pulse_sets = options_.forced_mode}};
  // A forced mode leaves uses_second_set false, even with one pulse set; the same layout chosen by
  // the prefix 0 uses the second set. Values above 3 act like 0.
  if (options_.forced_mode == 0 || options_.forced_mode > kMaxForcedMode) {
    size_t ones = 0;
    while (ones < kModes.size() && fields.GetNBits(1) == 1) ++ones;
    if (ones == kModes.size()) return kModule.Error(Reason::kBadData);
    mode = kModes[ones];
  }
  header.spectrum.uses_second_set = mode.uses_second_set;
  for (celp::SubframeLayout& layout : header.layouts) {
    layout = mode.layout;
    layout.pulse_sets += fields.GetNBits(mode.extra_sets_bits);
  }
  return fields.ok() ? kOk : kModule.Error(Reason::kNoRoom);
}

void Smc1175mrf22::ReadSpectrum(ooc::EBitMap& fields, Spectrum& spectrum) const {
  const CodebookSet& set = sets_[spectrum.uses_second_set];
  for (u32 s = 0; s < set.stage_count; ++s)
    spectrum.indices[s] = fields.GetNBits(set.index_bits[s]);
}

// The bit map comes by value, so the caller's copy still stands at the first sub-frame. The result
// counts from the start of the frame, header included.
u32 Smc1175mrf22::Header::FrameBytes(ooc::EBitMap behind_header, u32 subframes) const {
  for (u32 s = 0; s < subframes; ++s) behind_header.Skip(layouts[s].Bits(s));
  return static_cast<u32>(behind_header.bytes_used());
}

u32 Smc1175mrf22::FirstFrameBytes() const {
  // The clamp keeps the subtraction from wrapping below zero when the option exceeds four.
  const u32 silent = std::min<u32>(options_.silent_subframes, celp::kSubframes);
  return ((celp::kSubframes - silent) * celp::OnsetBits() + 7) / 8;
}

ErrorCode Smc1175mrf22::getDecoderBufferSize(ByteSpan coded, u32 wanted_pcm_bytes,
                                             bool is_first_frame, FrameSize& size) const {
  size = {};
  if (wanted_pcm_bytes == 0) return kOk;
  // An odd byte is dropped, and a part of a sub-frame counts as a whole one: 325 wanted bytes give
  // 324, and (324 + 159) / 160 = 3 sub-frames.
  size.pcm_bytes = std::min(wanted_pcm_bytes, kFramePcmBytes) / sizeof(i16) * sizeof(i16);
  size.subframes = (size.pcm_bytes + kSubframeBytes - 1) / kSubframeBytes;
  if (is_first_frame) {
    size.coded_bytes = FirstFrameBytes();
    return kOk;
  }
  ooc::EBitMap fields(coded);
  Header header;
  KX_TRY(ReadMode(fields, header));
  ReadSpectrum(fields, header.spectrum);
  size.coded_bytes = header.FrameBytes(fields, size.subframes);
  return kOk;
}

ErrorCode Smc1175mrf22::getSpectrum(ByteSpan coded, Spectrum& spectrum) const {
  ooc::EBitMap fields(coded);
  Header header;
  KX_TRY(ReadMode(fields, header));
  ReadSpectrum(fields, header.spectrum);
  KX_TRY(CheckLength(coded, fields.bytes_used()));
  spectrum = header.spectrum;
  return kOk;
}

// ---- Decoding ----

ErrorCode Smc1175mrf22::DecodeLsp(const Spectrum& spectrum, WideLsp& lsp) const {
  const CodebookSet& set = sets_[spectrum.uses_second_set];
  const auto stages = std::span(set.stages).first(set.stage_count);
  if (!tts_kx_fxd_MultiStageVectorDecodeLsp__32BIT(spectrum.indices, stages, lsp)) {
    return kModule.Error(Reason::kNoRoom);
  }
  tts_kx_fxd_OrderCheckLsp__S32(lsp);
  return kOk;
}

ErrorCode Smc1175mrf22::DecoderProcess(ByteSpan coded, const Spectrum& next, const Work& work,
                                       celp::Frame out, u32& coded_bytes) {
  coded_bytes = 0;
  KX_TRY(CheckLength(coded, 1));
  const u32 subframes = std::min(work.subframes, celp::kSubframes);
  ooc::EBitMap fields(coded);
  Header header;
  KX_TRY(ReadMode(fields, header));
  ReadSpectrum(fields, header.spectrum);
  const u32 frame_bytes = header.FrameBytes(fields, subframes);
  KX_TRY(CheckLength(coded, frame_bytes));

  // Until the loop starts only locals change, so a frame that fails leaves the decoder's memories
  // as they were. Without the spectrum, lsp keeps the previous value, and the assignment after the
  // loop changes nothing.
  WideLsp lsp = previous_lsp_;
  WideLsp next_lsp{};
  if (work.decode_spectrum) {
    KX_TRY(DecodeLsp(header.spectrum, lsp));
    KX_TRY(DecodeLsp(next, next_lsp));
  }
  for (u32 s = 0; s < subframes; ++s) {
    if (work.decode_excitation) synthesis_.DecodeExcitation(fields, s, header.layouts[s]);
    if (work.decode_spectrum) {
      synthesis_.Filter(s, SubframeLpc(s, previous_lsp_, lsp, next_lsp), filtered_);
    }
    std::ranges::copy(filtered_, celp::SubframeOf(out, s).begin());
  }
  previous_lsp_ = lsp;
  synthesis_.EndFrame();
  coded_bytes = frame_bytes;
  return kOk;
}

ErrorCode Smc1175mrf22::DecoderProcess_F1(ByteSpan coded, const Spectrum& spectrum, bool synthesise,
                                          celp::Frame out, u32& coded_bytes) {
  coded_bytes = 0;
  KX_TRY(CheckLength(coded, FirstFrameBytes()));
  KX_TRY(DecodeLsp(spectrum, previous_lsp_));

  // One filter serves the whole frame, without the bandwidth expansion of SubframeLpc. The
  // spectrum is the following frame's, and keeping it in previous_lsp_ lets that frame's first
  // half start from the same envelope.
  const celp::Lpc lpc = LspToLpc(previous_lsp_);
  ooc::EBitMap fields(coded);
  for (u32 s = 0; s < celp::kSubframes; ++s) {
    if (s < options_.silent_subframes) {
      synthesis_.SkipOnset();
    } else {
      synthesis_.DecodeOnset(fields, s);
    }
    if (synthesise) synthesis_.Filter(s, lpc, filtered_);
    std::ranges::copy(filtered_, celp::SubframeOf(out, s).begin());
  }
  synthesis_.EndFrame();
  coded_bytes = FirstFrameBytes();
  return kOk;
}

}  // namespace kx
