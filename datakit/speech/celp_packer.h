// Packs the frames and tables of the two CELP coders, 155mrf22 and 1175mrf22, from their field
// values. It does not analyse speech. Fields that do not fit their mode throw std::logic_error.
#pragma once

#include <array>

#include "datakit/speech/coded_speech.h"

namespace kx::datakit {

struct CelpPulseSet {
  u32 signs = 0;
  u32 positions = 0;
  u32 gain = 0;  // stored for the first set, and for all in Mode1175::kManySets
};

struct CelpSubframe {
  u32 lag = 0;  // even sub-frames: the lag less 54; odd ones: its change plus 15, or plus 63
  u32 pitch_gain = 0;
  std::vector<CelpPulseSet> sets;
};

struct CelpFrame {
  std::vector<u32> lsp_indices;         // one for each stage
  std::vector<CelpSubframe> subframes;  // four, or fewer in a polyphone's last frame
};

// One stage of an LSP quantiser.
struct LspCodebook {
  std::vector<std::array<i16, 16>> entries;
  u32 index_bits = 8;  // always 8 in 155mrf22
  u32 shift = 0;       // 1175mrf22 only: later stages count 2^(8 - shift) in Q23
};
using LspCodebookSet = std::vector<LspCodebook>;

// ---- 155mrf22 ----

struct Options155 {
  u16 mode = 1;  // 1: one pulse set; 0 and 2: two; 3: three
  u16 overhead_frames = 2;
  u32 stabilisation_mode = 3;
};

CodedSpeech Pack155mrf22(const LspCodebookSet& codebooks, const std::vector<CelpFrame>& frames,
                         const Options155& options = {});

// ---- 1175mrf22 ----

enum class Mode1175 {
  kOneSet,  // the only mode that uses the second set of codebooks
  kTwoSets,
  kThreeSets,
  kFewSets,   // one to four in each sub-frame
  kManySets,  // four to eleven in each sub-frame, each with its gain
  kForced,    // no prefix: the decoder is opened with the number of sets
};

// The decoder's tables, which start with the number of sets.
Bytes Pack1175mrf22Tables(const std::vector<LspCodebookSet>& sets);

Bytes Pack1175mrf22Frame(const std::vector<LspCodebookSet>& sets, Mode1175 mode,
                         const CelpFrame& frame);

// A polyphone's first frame: a pulse set for each sub-frame that is not silent.
Bytes Pack1175mrf22FirstFrame(const std::vector<CelpPulseSet>& sets);

}  // namespace kx::datakit
