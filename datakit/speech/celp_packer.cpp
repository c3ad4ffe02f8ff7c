/*
 * Packs CELP field values into the bit streams and tables of two coders. Both share PackFrame,
 * which is steered by a Layout: how many pulse sets a sub-frame has, how many bits count the extra
 * ones, and which sets are short or carry a gain. For 155mrf22 one layout serves the whole stream;
 * for 1175mrf22 it is chosen for each frame, and a prefix names the mode.
 */
#include "datakit/speech/celp_packer.h"

#include "datakit/bit_writer.h"

namespace kx::datakit {
namespace {

constexpr u16 kVersion155 = 4005;
constexpr size_t kSubframes = 4;
constexpr u32 kAbsoluteLagBits = 9;
constexpr u32 kPitchGainBits = 8;
constexpr u32 kCodeGainBits = 6;

struct Layout {
  u32 min_sets = 1;
  u32 extra_sets_bits = 0;
  bool first_set_is_short = false;
  u32 relative_lag_bits = 5;
  bool gain_per_set = false;
};

// A short set has four pulses, the others five.
void PackPulseSet(BitWriter& out, const CelpPulseSet& set, bool is_short, bool with_gain) {
  out.PackU32(set.signs, is_short ? 4 : 5).PackU32(set.positions, is_short ? 17 : 20);
  if (with_gain) out.PackU32(set.gain, kCodeGainBits);
}

void PackFrame(BitWriter& out, const LspCodebookSet& codebooks, const Layout& layout,
               const CelpFrame& frame) {
  // With no bits for it, this checks that every sub-frame has just the mode's sets.
  for (size_t s = 0; s < kSubframes; ++s) {
    // A missing sub-frame counts as having the minimum, so it writes zero and the number of count
    // fields stays four. With a minimum of 4 and 3 bits, 4 to 11 sets are stored as 0 to 7.
    const i64 sets =
        s < frame.subframes.size() ? std::ssize(frame.subframes[s].sets) : layout.min_sets;
    out.PackU32(sets - layout.min_sets, layout.extra_sets_bits);
  }
  for (size_t stage = 0; stage < codebooks.size(); ++stage) {
    // Too few indices make at() throw std::out_of_range.
    out.PackU32(frame.lsp_indices.at(stage), codebooks[stage].index_bits);
  }
  for (size_t s = 0; s < frame.subframes.size(); ++s) {
    const CelpSubframe& subframe = frame.subframes[s];
    // Odd sub-frames hold a change of lag that the caller has already biased: 5 bits with a bias
    // of 15 cover -15 to 16, and 7 bits with 63 cover -63 to 64.
    out.PackU32(subframe.lag, s % 2 == 0 ? kAbsoluteLagBits : layout.relative_lag_bits);
    out.PackU32(subframe.pitch_gain, kPitchGainBits);
    for (size_t k = 0; k < subframe.sets.size(); ++k) {
      // The second and third sets are short and later ones long, so four sets after a long first
      // one have 5, 4, 4 and 5 pulses.
      const bool is_short = k == 0 ? layout.first_set_is_short : k <= 2;
      PackPulseSet(out, subframe.sets[k], is_short, k == 0 || layout.gain_per_set);
    }
  }
}

Layout LayoutOf(Mode1175 mode, const CelpFrame& frame) {
  switch (mode) {
    case Mode1175::kFewSets:
      return {.extra_sets_bits = 2};
    case Mode1175::kManySets:
      return {.min_sets = 4, .extra_sets_bits = 3, .relative_lag_bits = 7, .gain_per_set = true};
    case Mode1175::kForced:
      // The stream carries no count in this mode, so the first sub-frame sets it and the others
      // must match. A frame without sub-frames throws.
      return {.min_sets = static_cast<u32>(frame.subframes.at(0).sets.size())};
    default:
      // The first three modes are numbered from 0, so kThreeSets, which is 2, gives 3 sets.
      return {.min_sets = static_cast<u32>(mode) + 1};
  }
}

// What the tables of both coders begin with.
void WriteStageSizes(ByteWriter& out, const LspCodebookSet& codebooks, u32 stabilisation_mode) {
  out.U32(std::ssize(codebooks));
  for (const LspCodebook& stage : codebooks) out.U32(std::ssize(stage.entries));
  for (const LspCodebook& stage : codebooks) out.U32(stage.index_bits);
  out.U32(0).U32(stabilisation_mode).Zeros(3 * sizeof(u32));
}

void WriteEntries(ByteWriter& out, const LspCodebookSet& codebooks) {
  for (const LspCodebook& stage : codebooks) {
    for (const auto& entry : stage.entries) out.Array<i16>(entry);
  }
}

}  // namespace

CodedSpeech Pack155mrf22(const LspCodebookSet& codebooks, const std::vector<CelpFrame>& frames,
                         const Options155& options) {
  ByteWriter coder_data;
  coder_data.U16(kVersion155).U16(options.mode).U16(options.overhead_frames).U16(0);
  WriteStageSizes(coder_data, codebooks, options.stabilisation_mode);
  WriteEntries(coder_data, codebooks);

  const bool is_middle_rate = options.mode % 2 == 0;
  // Modes 0 and 2 both give two short sets, while modes 1 and 3 give as many sets as their number,
  // with a long first one.
  const Layout layout{.min_sets = is_middle_rate ? 2u : options.mode % 4u,
                      .first_set_is_short = is_middle_rate};
  ByteWriter stream;
  for (const CelpFrame& frame : frames) {
    if (frame.subframes.size() != kSubframes) throw std::invalid_argument("a frame is not whole");
    // A fresh bit writer makes each frame start on a byte. In mode 1, with 8-bit indices, a frame
    // takes 184 bits plus 8 for each stage, or 23 bytes plus one for each stage.
    BitWriter out(BitOrder::kLeastSignificantFirst);
    PackFrame(out, codebooks, layout, frame);
    stream.Append(out.bytes());
  }
  return {"155mrf22", coder_data.Take(), stream.Take()};
}

Bytes Pack1175mrf22Tables(const std::vector<LspCodebookSet>& sets) {
  ByteWriter tables, descriptions;
  tables.U32(std::ssize(sets));
  for (const LspCodebookSet& codebooks : sets) {
    ByteWriter set;
    WriteStageSizes(set, codebooks, /*stabilisation_mode=*/0);
    for (const LspCodebook& stage : codebooks) set.U32(stage.shift);
    WriteEntries(set, codebooks);
    // The sizes of all sets stand together before the first description, so the descriptions are
    // gathered apart and appended at the end.
    tables.U32(std::ssize(set.bytes()));
    descriptions.Append(set.bytes());
  }
  return tables.Append(descriptions.bytes()).Take();
}

Bytes Pack1175mrf22Frame(const std::vector<LspCodebookSet>& sets, Mode1175 mode,
                         const CelpFrame& frame) {
  BitWriter out(BitOrder::kLeastSignificantFirst);
  if (mode != Mode1175::kForced) {
    const auto ones = static_cast<u32>(mode);
    // The prefix is as many one bits as the mode's number and then a zero, lowest bit first:
    // kThreeSets writes 1, 1, 0 and kOneSet a single 0.
    out.PackU32((1 << ones) - 1, ones + 1);
  }
  // kOneSet needs a second set of codebooks, or at() throws.
  PackFrame(out, sets.at(mode == Mode1175::kOneSet ? 1 : 0), LayoutOf(mode, frame), frame);
  return out.bytes();
}

Bytes Pack1175mrf22FirstFrame(const std::vector<CelpPulseSet>& sets) {
  BitWriter out(BitOrder::kLeastSignificantFirst);
  // These sets are all long with a gain, 31 bits each, and no lag, pitch gain or LSP index goes
  // with them.
  for (const CelpPulseSet& set : sets)
    PackPulseSet(out, set, /*is_short=*/false, /*with_gain=*/true);
  return out.bytes();
}

}  // namespace kx::datakit
