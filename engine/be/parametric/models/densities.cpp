/*
 * Parses the quantised model tables of a voice and turns a state and a leaf into frame counts or
 * into a mean and an inverse variance per window. The loaders check formats, widths and ranges,
 * keep the offsets and steps in the object, and leave the codes as views into the caller's bytes,
 * which must therefore outlive the sets. Lookups find a record, dequantise its codes and shift
 * them to the common formats with no checks of their own, so they may follow only a successful
 * load. In the spectrum set, loadVQQuantizedCepFile has to come before loadCodebookSet, whose last
 * step compares the codebooks with the records already found.
 */
#include "be/parametric/models/densities.h"

#include "be/parametric/models/fixed_point.h"
#include "be/parametric/models/select_module.h"

namespace kx {
namespace {

constexpr u16 kLinearFormat = 1;
constexpr size_t kAlignment = 4;
constexpr u16 kMaxCodebooks = 150;

constexpr int kMeanQ = 24;
constexpr int kInverseVarianceQ = 12;
constexpr u16 kSpectrumQ = 16;
constexpr u16 kDurationQ = 15;
constexpr int kFrameQ = 14;
constexpr i32 kLongestState = 65532000;  // in kFrameQ: nearly 4000 frames

struct MsdFormat {
  u16 q;
  i32 usual_minimum;  // of the means
};

constexpr MsdFormat FormatOf(TrackKind kind) {
  switch (kind) {
    case TrackKind::kLogF0:
      return {20, 3774880};  // 3.6
    case TrackKind::kLogMvf:
      return {18, 5 << 18};
    default:
      return {0, 0};
  }
}

ErrorCode Refuse(const Log& log, const char* message) {
  KX_LOG(log, kLogNotice, "%s", message);
  return kMalformedModel;
}

// Every kind of data begins with its format and a word without meaning.
u16 ReadFormat(ByteReader& in) {
  const u16 format = in.U16();
  in.Skip(sizeof(u16));
  return format;
}

// A count of 0 means an empty table only while the reader is still within its data. Otherwise the
// bytes ended early, and the model is malformed.
ErrorCode RefuseEmptyTable(const ByteReader& in) {
  return in.ok() ? kEmptyModelTable : kMalformedModel;
}

// Values in Q20 have the mean moved left by 4 bits and the inverse variance right by 8. `q` may be
// at most 24, and below 12 the inverse variance becomes 0.
constexpr Gaussian GaussianOf(i32 mean, i32 inverse_variance, int q) {
  return {mean << (kMeanQ - q),
          q >= kInverseVarianceQ ? inverse_variance >> (q - kInverseVarianceQ) : 0};
}

}  // namespace

// There is room for kMaxStates blocks, so the caller must bound the number of counts first. The
// record size must not be 0, since pdf_count divides by it.
void StateRecords::Read(ByteReader& in, PackedArray<u16> counts, size_t record_size) {
  record_size_ = record_size;
  for (size_t state = 0; state < counts.size(); ++state) {
    in.Align(kAlignment);
    blocks_[state] = in.Bytes(counts[state] * record_size);
  }
}

ErrorCode DurPdfSet::loadQuantizedDurFile(const Log& log, ByteSpan data) {
  ByteReader in(data);
  if (ReadFormat(in) != kLinearFormat) {
    return Refuse(log, "LoadQuantizedDurFile: invalid quantization format");
  }
  const u16 width = in.U16();
  if (!IsCodeWidth(width))
    return Refuse(log, "LoadQuantizedDurFile: invalid value for code length");
  state_count_ = in.U16();
  if (state_count_ < 1 || state_count_ > kMaxStates) {
    return Refuse(log, "LoadDurFile : the number of HMM states is illegal");
  }
  const std::span<Quantiser> quantisers = std::span(quantisers_).first(2 * state_count_);
  // The four 16-bit words read so far take 8 bytes, so the reader stands at the multiple of four
  // that ReadQuantisers needs.
  ReadQuantisers<u16>(in, quantisers);
  for (Quantiser& quantiser : quantisers) ConvertOffset(quantiser, kDurationQ);
  pdf_count_ = in.U16();
  in.Align(kAlignment);
  codes_ = Codes(in.Bytes(pdf_count_ * quantisers.size() * width), width);
  return in.ok() ? kOk : kMalformedModel;
}

// Works in Q14 and rounds only at the end. A mean of 6 frames, a variance of 4 and a `rho` of
// 16384 (one half) give 98304 + 32768 = 131072, which is 8 frames. A negative `rho` shortens the
// state, but not below 0. `frames` needs room for state_count() values.
void DurPdfSet::FindDurPDF(u16 leaf, i16 rho, std::span<u32> frames) const {
  const auto dequantDur = [&](size_t value) {
    // A leaf's row holds the means of all states and then their variances. With 5 states, leaf 3
    // starts at code 20, so state 1 has its mean at 21 and its variance at 26.
    const u16 code = codes_[(leaf - 1) * 2 * state_count_ + value];
    return i32(dequantValueToU32(code, quantisers_[value], kDurationQ) >> (kDurationQ - kFrameQ));
  };
  i32 previous = 0;
  for (size_t state = 0; state < state_count_; ++state) {
    const i32 spread = tts_kx_mul_Q18_14_Q1_15_to_Q18_14(dequantDur(state_count_ + state), rho);
    const i32 length = std::max(WrapAdd(dequantDur(state), spread), 0);
    // An overlong state gets half of what the state before it got: after 8 frames it gets 4, and a
    // second one in a row gets 2. As the first state it gets 0.
    previous = length > kLongestState ? previous / 2 : length;
    frames[state] = u32(ShiftRound(previous, kFrameQ));
  }
}

ErrorCode MsdPdfSet::loadQuantizedMsdFile(const Log& log, ByteSpan data, size_t state_count,
                                          TrackKind kind) {
  ByteReader in(data);
  if (ReadFormat(in) != kLinearFormat) {
    return Refuse(log, "LoadQuantizedFreqFile: invalid quantization format");
  }
  window_count_ = in.U16();
  if (window_count_ < 1 || window_count_ > kWindows) {
    return Refuse(log, "LoadQuantizedFreqFile: invalid value for number of streams");
  }
  code_width_ = in.U16();
  if (!IsCodeWidth(code_width_)) {
    return Refuse(log, "LoadQuantizedFreqFile: invalid value for code length");
  }
  const PackedArray<u16> counts = in.Array<u16>(state_count);
  in.Align(kAlignment);

  const MsdFormat format = FormatOf(kind);
  q_ = format.q;
  const std::span<Quantiser> quantisers = std::span(quantisers_).first(window_count_ * kValues);
  ReadQuantisers<i16>(in, quantisers);
  for (Quantiser& quantiser : quantisers) ConvertOffset(quantiser, q_);
  const size_t record_size = quantisers.size() * code_width_;
  // Records are padded to a multiple of four: three windows of three one-byte codes take 9 bytes
  // and occupy 12. Without the padding, every leaf after the first would be read from the wrong
  // place.
  records_.Read(in, counts, (record_size + kAlignment - 1) / kAlignment * kAlignment);
  if (!in.ok()) return kMalformedModel;

  if (quantisers[kMean].offset < format.usual_minimum) {
    KX_LOG(log, kLogNotice,
           "LoadQuantizedFreqFile : minimum Log pitch value is too small (%d in Q%d), clamping to "
           "minimum (%d)\n",
           quantisers[kMean].offset, q_, format.usual_minimum);
  }
  return kOk;
}

// Windows that the stream lacks keep a mean and an inverse variance of 0.
WindowGaussians MsdPdfSet::FindMsdPDF(size_t state, u16 leaf) const {
  const Codes codes(records_.Record(state, leaf), code_width_);
  const auto dequantMsd = [&](size_t at) {
    return dequantValueToS32(codes[at], quantisers_[at], q_);
  };
  WindowGaussians gaussians;
  for (size_t window = 0; window < window_count_; ++window) {
    const size_t at = window * kValues;
    gaussians[window] = GaussianOf(dequantMsd(at + kMean), dequantMsd(at + kInverseVariance), q_);
  }
  return gaussians;
}

// Each window's record has a weight, but only that of the first window is used.
i32 MsdPdfSet::VoicedWeight(size_t state, u16 leaf) const {
  const Codes codes(records_.Record(state, leaf), code_width_);
  return i32(dequantValueToU32(codes[kWeight], quantisers_[kWeight], q_) << (kMeanQ - q_));
}

ErrorCode VqCepPdfSet::loadVQQuantizedCepFile(const Log& log, ByteSpan data) {
  ByteReader in(data);
  entry_width_ = ReadFormat(in);
  if (!IsCodeWidth(entry_width_)) {
    return Refuse(log, "LoadVQQuantizedCepFile: invalid quantization format");
  }
  state_count_ = in.U16();
  window_count_ = in.U16();
  const u16 order = in.U16();
  in.Require(in.U16() == 1);
  const size_t entries_per_pdf = in.U16();
  energy_width_ = in.U16();
  if (!in.Require(IsCodeWidth(energy_width_) && state_count_ <= kMaxStates)) return kMalformedModel;
  if (state_count_ == 0 || window_count_ == 0) return kEmptyModelTable;

  KX_TRY(ReadEnergyQuantisers(in));
  KX_TRY(ReadSplits(in, order));
  // A record may hold more entries than the codebooks in use. The spare ones count towards the
  // record size, so that the next record is found, but are not looked up.
  in.Require(entries_per_pdf >= codebooks_in_use());
  const PackedArray<u16> counts = in.Array<u16>(state_count_);
  records_.Read(in, counts, energy_bytes() + entries_per_pdf * entry_width_);
  return in.ok() ? kOk : kMalformedModel;
}

// Each is stored as the first of a list.
ErrorCode VqCepPdfSet::ReadEnergyQuantisers(ByteReader& in) {
  Vector<Quantiser> list(energy_.heap());
  for (size_t index = 0; index < 2 * window_count_; ++index) {
    const u16 count = in.U16();
    in.Align(kAlignment);
    // Each quantiser takes at least 8 bytes, 4 for its step and 4 for its offset. Asking for that
    // room first keeps a damaged count from causing a large allocation.
    if (count == 0 || !in.RequireRoom(count, 2 * sizeof(u32))) return RefuseEmptyTable(in);
    KX_TRY(list.Resize(count));
    ReadQuantisers<i32>(in, list);
    KX_TRY(energy_.Add(list.front()));
  }
  return kOk;
}

ErrorCode VqCepPdfSet::ReadSplits(ByteReader& in, u16 order) {
  split_count_ = in.U16();
  in.Align(kAlignment);
  const PackedArray<u16> starts = in.Array<u16>(split_count_);
  in.Align(kAlignment);
  if (starts.empty()) return RefuseEmptyTable(in);

  KX_TRY(places_.Resize(order));
  u16 split = 0;
  for (u16 index = 0; index < order; ++index) {
    // `starts` holds the first index of each split, and index 0 is coefficient 1. With starts 0
    // and 10, index 12 falls into split 1 as element 2. The first start has to be 0, or the check
    // below fails at index 0 and the subtraction would wrap.
    if (split + 1u < starts.size() && index >= starts[split + 1]) ++split;
    in.Require(index >= starts[split]);
    places_[index] = {split, u16(index - starts[split])};
  }
  return kOk;
}

ErrorCode VqCepPdfSet::loadCodebookSet(const Log& log, ByteSpan data) {
  ByteReader in(data);
  if (ReadFormat(in) != kLinearFormat) {
    return Refuse(log, "ReadQCodeBookSetHdr: invalid quantization format");
  }
  const u16 count = in.U16();
  if (count > kMaxCodebooks) {
    return Refuse(log, "ReadQCodeBookSetHdr : Number of codebooks is too high, aborting\n");
  }
  if (count == 0) return RefuseEmptyTable(in);
  in.Align(kAlignment);
  in.Skip(count * sizeof(u32));
  KX_TRY(codebooks_.Resize(count));
  for (Codebook& codebook : codebooks_) KX_TRY(codebook.Load(log, in));
  // Codebook::Load returns kOk even if the reader ran out, so a set that was cut short is refused
  // here, before CodebooksFit looks at any entry.
  return in.ok() && CodebooksFit() ? kOk : kMalformedModel;
}

ErrorCode VqCepPdfSet::Codebook::Load(const Log& log, ByteReader& in) {
  length = in.U16();
  // `quantisers` has kMaxLength places, so the length must be bounded before they are filled.
  if (length > kMaxLength) {
    return Refuse(log, "LoadQuantizedCodebook: invalid value for codebook vector length\n");
  }
  entry_count = in.U16();
  const u16 width = in.U16();
  if (!IsCodeWidth(width)) {
    return Refuse(log, "LoadQuantizedCodebook: invalid value for code length\n");
  }
  in.Align(kAlignment);
  ReadQuantisers<i16>(in, std::span(quantisers).first(length));
  for (Quantiser& quantiser : quantisers) {
    // Offsets finer than Q16 keep their format, and dequantValueToS32 aligns them at each lookup.
    if (quantiser.offset_q <= kSpectrumQ) ConvertOffset(quantiser, kSpectrumQ);
  }
  in.Align(kAlignment);
  codes = Codes(in.Bytes(size_t{entry_count} * length * width), width);
  return kOk;
}

// Whether every element and entry that a density can ask for is there.
bool VqCepPdfSet::CodebooksFit() const {
  if (codebooks_.size() < codebooks_in_use()) return false;
  for (const Place& place : places_) {
    // Steps through the same split in each row of codebooks. With 3 windows and 2 splits there are
    // 12 codebooks, and split 1 uses 1, 3, 5, 7, 9 and 11.
    for (size_t book = place.split; book < codebooks_in_use(); book += split_count_) {
      if (place.element >= codebooks_[book].length) return false;
    }
  }
  for (size_t state = 0; state < state_count_; ++state) {
    for (size_t leaf = 1; leaf <= pdf_count(state); ++leaf) {
      // The cast loses nothing, because the counts of records were stored in 16 bits.
      const Codes entries = EntriesOf(records_.Record(state, u16(leaf)));
      for (size_t book = 0; book < codebooks_in_use(); ++book) {
        if (entries[book] >= codebooks_[book].entry_count) return false;
      }
    }
  }
  return true;
}

i32 VqCepPdfSet::Codebook::dequantCbkVectorElem(u16 entry, size_t element) const {
  return dequantValueToS32(codes[size_t{entry} * length + element], quantisers[element],
                           kSpectrumQ);
}

WindowGaussians VqCepPdfSet::FindContPDF(size_t state, u16 leaf, size_t coefficient) const {
  const ByteSpan record = records_.Record(state, leaf);
  const auto dequantEnergy = [&](size_t at) {
    return dequantValueToS32(Codes(record, energy_width_)[at], energy_[at], kSpectrumQ);
  };
  // The codebooks form a row for each window's means, and then one for its inverse variances.
  const auto deVQSpectrum = [&](size_t row) {
    const Place place = places_[coefficient - 1];
    // With 2 splits, the inverse variance of window 1 is in row 3 + 1 = 4, so split 1 finds it in
    // codebook 4 * 2 + 1 = 9.
    const size_t book = row * split_count_ + place.split;
    return codebooks_[book].dequantCbkVectorElem(EntriesOf(record)[book], place.element);
  };
  WindowGaussians gaussians;
  // Coefficient 0, the energy, has its codes at the front of the record, in pairs of mean and
  // inverse variance. It must not reach deVQSpectrum, where `coefficient - 1` would wrap.
  for (size_t window = 0; window < kWindows; ++window) {
    gaussians[window] =
        coefficient == 0
            ? GaussianOf(dequantEnergy(2 * window), dequantEnergy(2 * window + 1), kSpectrumQ)
            : GaussianOf(deVQSpectrum(window), deVQSpectrum(kWindows + window), kSpectrumQ);
  }
  return gaussians;
}

}  // namespace kx
