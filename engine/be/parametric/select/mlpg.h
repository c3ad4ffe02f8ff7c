// Finds the most likely trajectory of one coefficient, given for each frame the densities of its
// value, its slope [-1/2, 0, 1/2] and its curvature [1, -2, 1]. The windows are cut at both ends.
//
// That is a banded system R c = r, which a Cholesky decomposition solves in linear time.
#pragma once

#include "be/parametric/models/densities.h"

namespace kx {

class PStream {
 public:
  explicit PStream(Heap heap) : frames_(heap) {}

  // Starts a new trajectory. It must be given exactly so many frames.
  ErrorCode Begin(size_t frame_count) {
    filled_ = 0;
    return frames_.Resize(frame_count);
  }
  void Add(const WindowGaussians& gaussians, size_t frame_count = 1) {
    while (frame_count-- > 0) frames_[filled_++].gaussians = gaussians;
  }

  void mlpg2();
  // Q24.
  i32 value(size_t frame) const { return frames_[frame].value; }

 private:
  struct Frame {
    WindowGaussians gaussians;
    // The row of R from its diagonal on, and of r; all Q24. The decomposition turns the
    // off-diagonals into factors, the forward step `right` into its own solution.
    i64 diagonal, first, second, right;
    i32 value;
  };

  void ConstW_Calc_R_and_r();
  void ConstW_Cholesky();
  void ConstW_Cholesky_forward();
  void ConstW_Cholesky_backward();

  Vector<Frame> frames_;
  size_t filled_ = 0;
};

}  // namespace kx
