// The quantised densities of a voice's model streams: durations, the spectrum, and the "MSD"
// streams, which have a value only in voiced frames. The codes stay in the voice file.
//
// States count from 0 here, and leaves from 1. Loading checks all that a lookup with a leaf up to
// the state's pdf_count relies on.
#pragma once

#include <array>

#include "be/parametric/models/quantiser.h"
#include "common/runtime/log.h"
#include "interfaces/speech_frames.h"

namespace kx {

inline constexpr size_t kMaxStates = 7;
// The value itself, its slope and its curvature.
inline constexpr size_t kWindows = 3;

struct Gaussian {
  i32 mean = 0;              // Q24
  i32 inverse_variance = 0;  // Q12
};
using WindowGaussians = std::array<Gaussian, kWindows>;

// The records of each state's densities.
class StateRecords {
 public:
  // The states' blocks follow each other, each at a multiple of four.
  void Read(ByteReader& in, PackedArray<u16> counts, size_t record_size);

  size_t pdf_count(size_t state) const { return blocks_[state].size() / record_size_; }
  ByteSpan Record(size_t state, u16 leaf) const {
    return blocks_[state].subspan((leaf - 1) * record_size_, record_size_);
  }

 private:
  std::array<ByteSpan, kMaxStates> blocks_;
  size_t record_size_ = 1;
};

class DurPdfSet {
 public:
  ErrorCode loadQuantizedDurFile(const Log& log, ByteSpan data);

  size_t state_count() const { return state_count_; }
  size_t pdf_count() const { return pdf_count_; }

  // The frames of each state: its mean plus `rho` (Q1.15) times its variance.
  void FindDurPDF(u16 leaf, i16 rho, std::span<u32> frames) const;

 private:
  size_t state_count_ = 0;
  size_t pdf_count_ = 0;
  std::array<Quantiser, 2 * kMaxStates> quantisers_;  // of the means, then of the variances
  Codes codes_;
};

class MsdPdfSet {
 public:
  ErrorCode loadQuantizedMsdFile(const Log& log, ByteSpan data, size_t state_count, TrackKind kind);

  size_t window_count() const { return window_count_; }
  size_t pdf_count(size_t state) const { return records_.pdf_count(state); }

  WindowGaussians FindMsdPDF(size_t state, u16 leaf) const;
  // How likely the state is to be voiced, Q24.
  i32 VoicedWeight(size_t state, u16 leaf) const;

 private:
  enum Value { kMean, kInverseVariance, kWeight, kValues };

  u16 q_ = 0;
  u16 code_width_ = 0;
  size_t window_count_ = 0;
  std::array<Quantiser, kWindows * kValues> quantisers_;
  StateRecords records_;
};

// The energy coefficient has codes of its own. The others are cut into "splits", and a density
// names a codebook entry for the means of each split and window, and one for the inverse variances.
class VqCepPdfSet {
 public:
  explicit VqCepPdfSet(Heap heap) : energy_(heap), places_(heap), codebooks_(heap) {}

  ErrorCode loadVQQuantizedCepFile(const Log& log, ByteSpan data);
  ErrorCode loadCodebookSet(const Log& log, ByteSpan data);

  size_t state_count() const { return state_count_; }
  size_t window_count() const { return window_count_; }
  size_t dimension() const { return places_.size() + 1; }
  size_t pdf_count(size_t state) const { return records_.pdf_count(state); }

  // For a set with kWindows windows.
  WindowGaussians FindContPDF(size_t state, u16 leaf, size_t coefficient) const;

 private:
  struct Codebook {
    static constexpr size_t kMaxLength = 16;

    ErrorCode Load(const Log& log, ByteReader& in);
    i32 dequantCbkVectorElem(u16 entry, size_t element) const;

    u16 length = 0;
    u16 entry_count = 0;
    std::array<Quantiser, kMaxLength> quantisers;
    Codes codes;
  };
  // Where a coefficient is found.
  struct Place {
    u16 split;
    u16 element;
  };

  ErrorCode ReadEnergyQuantisers(ByteReader& in);
  ErrorCode ReadSplits(ByteReader& in, u16 order);
  bool CodebooksFit() const;
  size_t codebooks_in_use() const { return 2 * window_count_ * split_count_; }
  size_t energy_bytes() const { return energy_.size() * energy_width_; }
  Codes EntriesOf(ByteSpan record) const { return {record.subspan(energy_bytes()), entry_width_}; }

  size_t state_count_ = 0;
  size_t window_count_ = 0;
  size_t split_count_ = 0;
  u16 energy_width_ = 0;
  u16 entry_width_ = 0;
  Vector<Quantiser> energy_;  // for each window: of the mean, of the inverse variance
  Vector<Place> places_;      // from coefficient 1 on
  Vector<Codebook> codebooks_;
  StateRecords records_;
};

}  // namespace kx
