// The source's log spectrum is sampled along the new axis and turned into a cepstrum again. That is
// linear, so one matrix does it for means, and its squares for variances.
#include "samples/data/parametric/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kx::samples {
namespace {

using datakit::SpectrumPdf;
using std::numbers::pi;
using Row = std::vector<double>;
using Matrix = std::vector<Row>;

constexpr std::size_t kWindows = 3;
constexpr std::size_t kPoints = 256;

// Averaging has flattened the formants. Widening each coefficient about its mean brings them back.
constexpr double kWidening = 1.25;
constexpr std::size_t kFirstWidened = 2;

// Where the engine's fixed-point solver is most exact.
constexpr double kMeanStaticPrecision = 8;
constexpr double kMaxPrecision = 4000;

double Dot(const Row& row, const double* values) {
  return std::inner_product(row.begin(), row.end(), values, 0.0);
}

// What each of the source's coefficients adds to the log amplitude at a frequency.
Row SourceBasis(const SourceModel& model, double hertz) {
  const double angle = Warp(2 * pi * hertz / model.hertz, model.warping);
  Row basis(model.cepstrum_size);
  for (std::size_t m = 0; m < basis.size(); ++m) basis[m] = std::cos(m * angle);
  return basis;
}

void AddScaled(Row& sum, const Row& row, double factor) {
  for (std::size_t m = 0; m < sum.size(); ++m) sum[m] += factor * row[m];
}

class Converter {
 public:
  Converter(const SourceModel& model, const SpectrumForm& form)
      : form_(form),
        size_(model.cepstrum_size),
        matrix_(form.order + 1, Row(size_)),
        centre_(MeanCepstrum(model)) {
    const double scale = form.kind == SpectrumForm::Kind::kFilter ? 2 : 1;
    for (std::size_t point = 0; point < kPoints; ++point) {
      const double share = (point + 0.5) / kPoints;
      const Row basis = SourceBasis(model, form.hertz_at(pi * share));
      for (std::size_t n = 0; n <= form.order; ++n) {
        AddScaled(matrix_[n], basis, (n == 0 ? 1 : scale * std::cos(n * pi * share)) / kPoints);
      }
      even_bases_.push_back(SourceBasis(model, share * form.hertz / 2));
    }
  }

  SpectrumPdf Convert(const SourcePdf& source) const {
    const SourcePdf wide = Widened(source);
    SpectrumPdf pdf;
    for (const Row& row : matrix_) pdf.push_back(Project(wide, row));

    // Sharper formants are louder, which must not change the level.
    Row gradient(size_);
    const double wide_level = LogRms(wide, gradient);
    const double level = LogRms(source, gradient) + form_.log_gain;
    if (form_.kind == SpectrumForm::Kind::kFilter) {
      pdf[0].means[0] += level - wide_level;
    } else {
      for (double& slope : gradient) slope *= 2;
      pdf[0] = Project(source, gradient);
      pdf[0].means[0] = 2 * level;
    }
    return pdf;
  }

 private:
  static Row MeanCepstrum(const SourceModel& model) {
    Row mean(model.cepstrum_size);
    for (const SourceTree& state : model.spectrum) {
      const double weight = 1.0 / double(model.spectrum.size() * state.pdfs.size());
      for (const SourcePdf& pdf : state.pdfs) AddScaled(mean, pdf.means, weight);
    }
    return mean;
  }

  SourcePdf Widened(SourcePdf pdf) const {
    for (std::size_t m = kFirstWidened; m < size_; ++m) {
      pdf.means[m] -= centre_[m];
      for (std::size_t window = 0; window < kWindows; ++window) {
        pdf.means[window * size_ + m] *= kWidening;
      }
      pdf.means[m] += centre_[m];
    }
    return pdf;
  }

  datakit::WindowDensities Project(const SourcePdf& pdf, const Row& row) const {
    Row squares = row;
    for (double& value : squares) value *= value;
    datakit::WindowDensities densities;
    for (std::size_t window = 0; window < kWindows; ++window) {
      densities.means[window] = Dot(row, &pdf.means[window * size_]);
      densities.precisions[window] = 1 / Dot(squares, &pdf.variances[window * size_]);
    }
    return densities;
  }

  // Of the mean spectrum within the new band, and how it changes with each coefficient.
  double LogRms(const SourcePdf& pdf, Row& gradient) const {
    std::ranges::fill(gradient, 0);
    double energy = 0;
    for (const Row& basis : even_bases_) {
      const double power = std::exp(2 * Dot(basis, pdf.means.data()));
      energy += power;
      AddScaled(gradient, basis, power);
    }
    for (double& slope : gradient) slope /= energy;
    return std::log(energy / kPoints) / 2;
  }

  const SpectrumForm& form_;
  std::size_t size_;
  Matrix matrix_;
  Row centre_;
  Matrix even_bases_;  // at evenly spaced frequencies
};

// Only the ratios among a coefficient's precisions matter.
void ScalePrecisions(std::vector<std::vector<SpectrumPdf>>& states, std::size_t coefficient) {
  double sum = 0, count = 0;
  for (const auto& state : states) {
    for (const SpectrumPdf& pdf : state) sum += pdf[coefficient].precisions[0], ++count;
  }
  for (auto& state : states) {
    for (SpectrumPdf& pdf : state) {
      for (double& precision : pdf[coefficient].precisions) {
        precision = std::min(precision * kMeanStaticPrecision * count / sum, kMaxPrecision);
      }
    }
  }
}

}  // namespace

double Warp(double angle, double warping) {
  return angle + 2 * std::atan2(warping * std::sin(angle), 1 - warping * std::cos(angle));
}

std::vector<std::vector<SpectrumPdf>> ConvertSpectra(const SourceModel& model,
                                                     const SpectrumForm& form) {
  const Converter converter(model, form);
  std::vector<std::vector<SpectrumPdf>> states;
  for (const SourceTree& state : model.spectrum) {
    states.emplace_back();
    for (const SourcePdf& pdf : state.pdfs) states.back().push_back(converter.Convert(pdf));
  }
  for (std::size_t n = 0; n <= form.order; ++n) ScalePrecisions(states, n);
  return states;
}

}  // namespace kx::samples
