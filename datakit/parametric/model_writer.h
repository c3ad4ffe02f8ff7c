// The densities of a parametric voice in floating point, and their quantised form.
//
// Each value is coded on an even scale between its lowest and highest in the stream, so it comes
// back within half a step. A value that the engine's formats cannot hold throws std::out_of_range:
//
//   means              below 128 in size; durations below 4000 frames
//   precisions         spectrum below 32768, log F0 below 2048, other MSD streams below 8192;
//                      the engine resolves 1/4096
//
// A precision is an inverse variance. Only the ratios among one coefficient's precisions shape its
// trajectory, so they may all be scaled to fit.
#pragma once

#include <array>

#include "datakit/parametric/decision_tree.h"
#include "interfaces/speech_frames.h"

namespace kx::datakit {

// For the value, its slope [-1/2, 0, 1/2] and its curvature [1, -2, 1].
struct WindowDensities {
  std::array<double, 3> means{};
  std::array<double, 3> precisions{};
};

// In frames, for each state.
struct DurationPdf {
  std::vector<double> means;
  std::vector<double> variances = {};  // zeros where there are none
};

// For each cepstral coefficient, the energy first.
using SpectrumPdf = std::vector<WindowDensities>;

struct MsdPdf {
  WindowDensities value;
  double voiced_weight = 1;
};

// Densities and the tree that chooses among them.
template <class Pdf>
struct Clusters {
  DecisionTree tree;
  std::vector<Pdf> pdfs;
};

struct SpectrumCoding {
  int code_bytes = 2;
  // Of a codebook entry's number. Each distinct vector gets an entry, so one byte allows 256.
  int entry_bytes = 2;
  std::size_t split_length = 16;
};

// The data of "PDF3" chunks, behind their names. The last two take the clusters of each state.
Bytes WriteDurationPdfs(const std::vector<DurationPdf>& pdfs, int code_bytes = 2);
Bytes WriteMsdPdfs(const std::vector<Clusters<MsdPdf>>& states, TrackKind kind, int code_bytes = 2);
struct SpectrumData {
  Bytes pdfs;
  Bytes codebooks;  // the payload of "CBK3"
};
SpectrumData WriteSpectrumPdfs(const std::vector<Clusters<SpectrumPdf>>& states,
                               const SpectrumCoding& coding = {});

}  // namespace kx::datakit
