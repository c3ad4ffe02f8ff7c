// The loaded models of a parametric voice: for each stream its trees, densities and windows.
#pragma once

#include "be/parametric/models/densities.h"
#include "be/parametric/models/trees.h"
#include "be/parametric/models/voice_param.h"

namespace kx {

// The frames that a window looks at, before and behind its own. Its coefficients are not used.
struct WindowSpan {
  size_t before = 0;
  size_t behind = 0;
};

struct ModelStream {
  enum class Role { kDuration, kSpectrum, kMsd };

  Role role = Role::kDuration;
  size_t dimension = 0;  // static coefficients
  // By state; the duration stream has one tree for all.
  std::array<Tree, kMaxStates> trees;
  std::array<WindowSpan, kWindows> windows;
  MsdPdfSet msd;
};

class VData {
 public:
  explicit VData(Heap heap) : streams_(heap), spectrum_(heap) {}

  // After this every leaf of every tree can be looked up. The models point into `param`'s chunks.
  ErrorCode LoadVData(const Log& log, const VParam& param);

  size_t state_count() const { return durations_.state_count(); }
  std::span<const ModelStream> streams() const { return streams_; }
  const DurPdfSet& durations() const { return durations_; }
  const VqCepPdfSet& spectrum() const { return spectrum_; }

 private:
  ErrorCode LoadModelFile(const Log& log, const StreamParam& param, ModelStream& stream);
  ErrorCode LoadTrees(const StreamParam& param, ModelStream& stream) const;
  bool CanGenerate(const StreamParam& param, const ModelStream& stream) const;

  Vector<ModelStream> streams_;
  DurPdfSet durations_;
  VqCepPdfSet spectrum_;
};

}  // namespace kx
