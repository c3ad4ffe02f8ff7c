// The most likely trajectory, from the dense normal equations in floating point.
#pragma once

#include "datakit/parametric/model_writer.h"

namespace kx::test {

// Weights each window's mean by its precision, adds up the normal equations and solves them by
// Gaussian elimination. Its time grows steeply with the length, so it suits the few hundred frames
// of a test.
inline std::vector<double> MostLikelyTrajectory(
    const std::vector<datakit::WindowDensities>& frames) {
  constexpr double kWindows[3][3] = {{0, 1, 0}, {-0.5, 0, 0.5}, {1, -2, 1}};
  const int n = int(frames.size());
  // A single frame is its own mean. The equations below would let the curvature window pull it
  // towards 0.
  if (n == 1) return {frames[0].means[0]};
  std::vector rows(n, std::vector<double>(n + 1));  // with the right-hand side
  for (int t = 0; t < n; ++t) {
    for (int k = 0; k < 3; ++k) {
      // Window taps beyond either end are left out, as if the value there were 0.
      for (int i = std::max(t - 1, 0); i <= std::min(t + 1, n - 1); ++i) {
        const double weight = kWindows[k][i - t + 1] * frames[t].precisions[k];
        rows[i][n] += weight * frames[t].means[k];
        for (int j = std::max(t - 1, 0); j <= std::min(t + 1, n - 1); ++j) {
          rows[i][j] += weight * kWindows[k][j - t + 1];
        }
      }
    }
  }
  for (int pivot = 0; pivot < n; ++pivot) {
    for (int i = pivot + 1; i < n; ++i) {
      // There is no search for a pivot. Positive static precisions make the matrix positive
      // definite, so the diagonal does not reach 0.
      const double factor = rows[i][pivot] / rows[pivot][pivot];
      for (int j = pivot; j <= n && factor != 0; ++j) rows[i][j] -= factor * rows[pivot][j];
    }
  }
  std::vector<double> values(n);
  for (int i = n - 1; i >= 0; --i) {
    // Works from the last row up, because a row needs the values behind it.
    for (int j = i + 1; j < n; ++j) rows[i][n] -= rows[i][j] * values[j];
    values[i] = rows[i][n] / rows[i][i];
  }
  return values;
}

inline double FromQ24(i32 value) { return value / double(1 << 24); }

}  // namespace kx::test
