// The CELP decoders in floating point, working on field values, and random frames to give them.
#pragma once

#include <random>

#include "be/synth/decoders/celp_gains.h"
#include "datakit/speech/celp_packer.h"
#include "tests/support/lpc_reference.h"

namespace kx::test {

// Decodes CELP fields in plain floating point, to check the real decoders against, and draws
// random codebooks and frames from a fixed seed. For each sub-frame, Excite or ExciteOnset appends
// 80 samples to the excitation, and Filter then turns those last 80 into output; leaving Filter
// out only primes the state. The lag, the pitch gain and the gain errors carry over, so sub-frames
// must come in order.
class CelpReference {
 public:
  struct Layout {
    u32 first_set_pulses = 5;
    bool gain_per_set = false;
  };

  // The LSPs in radians; later stages count a quarter, halved by each unit of their shift.
  static Reals Lsp(const datakit::LspCodebookSet& set, const std::vector<u32>& indices) {
    Reals lsp(16);
    for (size_t s = 0; s < set.size(); ++s) {
      const double weight = s == 0 ? 1 : 0.25 / (1 << set[s].shift);
      for (size_t k = 0; k < 16; ++k) lsp[k] += weight * set[s].entries[indices[s]][k] / 8192;
    }
    return lsp;
  }

  static Reals Mix(Reals a, const Reals& b, double weight) {
    for (size_t k = 0; k < a.size(); ++k) a[k] += weight * (b[k] - a[k]);
    return a;
  }

  void Excite(const datakit::CelpSubframe& fields, size_t subframe, Layout layout) {
    // Even sub-frames carry the lag itself, odd ones its change from the sub-frame before: field 0
    // gives 54, and field 20 after that gives 54 + 20 - 15 = 59.
    lag_ =
        subframe % 2 == 0 ? fields.lag + 54 : lag_ + fields.lag - (layout.gain_per_set ? 63 : 15);
    const double pitch_gain = tts_kx_smc155mrf22_fxd_qgp[fields.pitch_gain] / 16384.0;
    for (int i = 0; i < 80; ++i) excitation_.push_back(excitation_[excitation_.size() - lag_]);
    // Scaling waits until all 80 samples are copied. With a lag of 54 the last 26 repeat samples
    // just appended, and would otherwise take the gain twice.
    for (double& value : Current()) value *= pitch_gain;

    double first_gain = 0;
    for (size_t k = 0; k < fields.sets.size(); ++k) {
      const u32 pulses = k == 0 ? layout.first_set_pulses : k <= 2 ? 4 : 5;
      Reals code = Pulses(fields.sets[k], pulses);
      // pitch_gain_ is still the previous sub-frame's here. The echo goes in before the energy is
      // measured, so the first gain allows for it.
      for (size_t i = lag_; i < 80; ++i) code[i] += pitch_gain_ * code[i - lag_];
      if (k == 0) first_gain = Gain(0, fields.sets[0].gain, Energy(code));
      const bool own_gain = k > 0 && layout.gain_per_set;
      // Without a gain of its own, a set after the first takes 2/3, 1/2, 2/5 and from then on 1/3
      // of the first gain. With one, it is predicted from its bare pulse count, leaving out the
      // echo.
      Add(code, own_gain ? Gain(k, fields.sets[k].gain, pulses)
                         : first_gain * 2 / (std::min<size_t>(k, 4) + 2));
    }
    pitch_gain_ = pitch_gain;
  }

  // Without a set, the sub-frame is silent.
  void ExciteOnset(const datakit::CelpPulseSet* set) {
    excitation_.resize(excitation_.size() + 80);
    if (set != nullptr) {
      Reals code = Pulses(*set, 5);
      // The gain is 0.2 only at the very start and 0 after any onset sub-frame, so this scales by
      // 1.2 at most once.
      for (double& value : code) value *= 1 + pitch_gain_;
      Add(code, Gain(0, set->gain, Energy(code)));
    }
    pitch_gain_ = 0;
  }

  void Filter(const Reals& lsp, double gamma = 32505 / 32768.0) {
    Reals a = LspToPolynomial(lsp);
    for (size_t k = 0; k < a.size(); ++k) a[k] *= std::pow(gamma, k);
    for (const double value : Current()) FilterAllPole(a, value, output);
  }

  // The height of a pulse in the excitation.
  double Gain(size_t memory, u32 index, double energy) {
    Reals& errors = errors_[memory];
    // Five bare pulses and fresh errors give 36 + 24.08 / 2 - 1.79 * 14 = 22.98 dB.
    const double predicted = 36 - Decibels((energy + 0.01) * 4096 / 80) / 2 + 0.68 * errors[0] +
                             0.58 * errors[1] + 0.34 * errors[2] + 0.19 * errors[3];
    const double scale = index == 63 ? 16 : index >= 61 ? 4 : index >= 59 ? 2 : 1;
    const double stored = tts_kx_smc155mrf22_fxd_qgc[index];
    errors.insert(errors.begin(), Decibels(stored) + 20 * std::log10(scale));
    return std::pow(10, predicted / 20) * stored * scale / 4096;
  }

  std::span<double> Current() { return std::span(excitation_).last(80); }

  Reals output;

 private:
  static Reals Pulses(const datakit::CelpPulseSet& set, u32 pulses) {
    Reals code(80);
    u32 position =
        pulses == 5 ? set.positions % 16 * 5 : set.positions % 32 / 2 * 5 + set.positions % 2;
    u32 spacings = set.positions >> (pulses == 5 ? 4 : 5);
    for (u32 k = 0; k < pulses; ++k, spacings /= 16) {
      code[position] = set.signs >> k & 1 ? 1 : -1;
      // Each step moves to the next residue modulo 5, so no two pulses of a set meet. Positions
      // 0x21 with five pulses give 5, 16, 17, 18 and 19.
      position = (position + 1 + spacings % 16 * 5) % 80;
    }
    return code;
  }

  static double Energy(const Reals& code) {
    double energy = 0;
    for (const double value : code) energy += value * value;
    return energy;
  }

  // The decoder takes its logarithms of multiples of 32 only, which is part of the format.
  static double Decibels(double q12) { return 20 * std::log10(std::floor(q12 / 32) / 128); }

  void Add(const Reals& code, double gain) {
    for (size_t i = 0; i < 80; ++i) Current()[i] += gain * code[i];
  }

  // Long enough for the largest first lag that RandomCelp draws, 339 + 54 = 393.
  Reals excitation_ = Reals(397);
  std::vector<Reals> errors_{11, Reals(4, -14)};
  double pitch_gain_ = 0.2;
  size_t lag_ = 0;
};

class RandomCelp {
 public:
  u32 Below(u32 limit) { return random_() % limit; }

  // Spectra with clear but stable resonances.
  datakit::LspCodebookSet Codebooks(std::vector<u32> index_bits = {8, 8, 8, 8, 8}, u32 shift = 0) {
    datakit::LspCodebookSet set;
    for (const u32 bits : index_bits) {
      datakit::LspCodebook stage{.index_bits = bits, .shift = shift};
      stage.entries.resize(kEntries);
      for (auto& entry : stage.entries) {
        // Five stages move a value by at most 300 + 4 * 75 = 600, less than half of 1513, so the
        // LSPs stay in order.
        for (u32 k = 0; k < 16; ++k)
          entry[k] = static_cast<i16>(Below(600) - 300 + (set.empty() ? 1513 * (k + 1) : 0));
      }
      set.push_back(stage);
    }
    return set;
  }

  // Gains from the middle of the table: runs of high ones would overflow.
  datakit::CelpPulseSet PulseSet(bool is_short) {
    return {Below(is_short ? 16 : 32), Below(1 << (is_short ? 17 : 20)), 14 + Below(16)};
  }

  // Half of the lags are shorter than a sub-frame.
  datakit::CelpFrame Frame(u32 min_sets, u32 max_sets, CelpReference::Layout layout = {}) {
    datakit::CelpFrame frame;
    for (int stage = 0; stage < 5; ++stage) frame.lsp_indices.push_back(Below(kEntries));
    for (int s = 0; s < 4; ++s) {
      const u32 change = layout.gain_per_set ? 30 + Below(98) : Below(32);
      datakit::CelpSubframe subframe{s % 2 ? change : Below(Below(2) ? 26 : 340), Below(128)};
      for (u32 k = 0, sets = min_sets + Below(max_sets - min_sets + 1); k < sets; ++k) {
        // This must agree with the pulse counts in Excite, as short and long sets divide their
        // position bits differently.
        subframe.sets.push_back(PulseSet(k == 0 ? layout.first_set_pulses == 4 : k <= 2));
      }
      frame.subframes.push_back(subframe);
    }
    return frame;
  }

 private:
  static constexpr u32 kEntries = 100;
  std::mt19937 random_{7};
};

}  // namespace kx::test
