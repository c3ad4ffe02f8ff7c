// Linear prediction in floating point, as the measure for the fixed-point code.
#pragma once

#include <cmath>
#include <vector>

namespace kx::test {

using Reals = std::vector<double>;

inline Reals Convolve(const Reals& a, const Reals& b) {
  Reals product(a.size() + b.size() - 1);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) product[i + j] += a[i] * b[j];
  }
  return product;
}

// 1, a1 .. an for line spectral frequencies in radians.
inline Reals LspToPolynomial(const Reals& lsp) {
  Reals halves[2] = {{1, 1}, {1, -1}};
  for (size_t i = 0; i < lsp.size(); ++i) {
    halves[i % 2] = Convolve(halves[i % 2], {1, -2 * std::cos(lsp[i]), 1});
  }
  Reals a(lsp.size() + 1);
  for (size_t i = 0; i < a.size(); ++i) a[i] = (halves[0][i] + halves[1][i]) / 2;
  return a;
}

// Appends to `output` what 1 / A(z) makes of one more sample.
inline void FilterAllPole(const Reals& a, double sample, Reals& output) {
  for (size_t k = 1; k < a.size() && k <= output.size(); ++k)
    sample -= a[k] * output[output.size() - k];
  output.push_back(sample);
}

}  // namespace kx::test
