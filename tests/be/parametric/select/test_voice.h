// A parametric voice of three phonemes, and words for it to speak.
#pragma once

#include <cmath>

#include "be/layers/layer_kinds.h"
#include "datakit/parametric/voice_writer.h"
#include "tests/support/sentence/test_sentence.h"

namespace kx::test {

using datakit::DecisionTree, datakit::ParametricVoice, datakit::Question, datakit::WindowDensities;
using Settings = std::map<std::string, std::string>;

inline constexpr size_t kStates = 5, kDimension = 3;
// The densities of every stream are those of "#", "a" and "s", in this order.
inline constexpr std::string_view kAlphabet = "#as";

// The first coefficient sets the phonemes apart, with means of 0, 3.5 and 7 in every state. The
// others move with the state: for "a" in state 4 they are 0.4 - 0.2 = 0.2.
inline WindowDensities Spectrum(size_t phoneme, size_t state, size_t coefficient) {
  const double mean = coefficient == 0 ? 3.5 * phoneme : 0.1 * state - 0.2 * phoneme;
  return {{mean, 0.01 * state, 0}, {4.0 + phoneme, 16, 8}};
}
inline WindowDensities Pitch(size_t state) {
  return {{std::log(100 + 10 * state), 0.02, 0}, {5, 50, 20}};
}

// A silence has 20 frames, "a" 15 and "s" 10; only "a" is voiced.
inline ParametricVoice TestVoice(Settings settings = {}) {
  ParametricVoice voice;
  // Keys that are already present stay as they are, so a caller's setting wins over these
  // defaults.
  settings.insert(
      {{"FRAME_SIZE", "5"}, {"VOL", "100"}, {"MVF_BOOST", "100"}, {"VUV_REL_AMP", "100"}});
  voice.settings = settings;
  voice.alphabet = kAlphabet;
  const auto is = [&](char symbol) {
    return Question::In(Layer::kPhoneme, {voice.PhonemeCode(symbol)});
  };
  // A node holds a question, then where "no" and "yes" lead. "#" ends at leaf 0, "a" passes node 1
  // to leaf 1, and anything else falls to leaf 2, which keeps to the order of kAlphabet.
  const DecisionTree tree{{{is('#'), DecisionTree::Next(1), DecisionTree::Leaf(0)},
                           {is('a'), DecisionTree::Leaf(2), DecisionTree::Leaf(1)}}};
  // The middle state of "s" lasts no frames at all: 2 + 3 + 0 + 3 + 2 = 10.
  voice.durations = {tree, {{{2, 4, 8, 4, 2}}, {{1, 2, 3, 4, 5}}, {{2, 3, 0, 3, 2}}}};
  voice.msd_streams = {{TrackKind::kLogF0, {}}, {TrackKind::kLogMvf, {}, 0}};
  for (size_t state = 0; state < kStates; ++state) {
    voice.spectrum.push_back({tree, {}});
    for (size_t p = 0; p < kAlphabet.size(); ++p) {
      voice.spectrum.back().pdfs.push_back(
          {Spectrum(p, state, 0), Spectrum(p, state, 1), Spectrum(p, state, 2)});
    }
    const WindowDensities bandwidth{{std::log(7000), 0, 0}, {1, 1, 1}};
    for (const int stream : {0, 1}) {
      const WindowDensities value = stream == 0 ? Pitch(state) : bandwidth;
      // The weight of 0.9 stands at leaf 1 in both streams, so pitch and bandwidth agree on which
      // phoneme is voiced.
      voice.msd_streams[stream].states.push_back({tree, {{value, 0}, {value, 0.9}, {value, 0}}});
    }
  }
  return voice;
}

inline WordSpec Spoken(const char* phonetics, u16 pause_ms = 0) {
  return {"ab", {{LD_W_PHON, phonetics}, {LD_W_PRM, "0"}, {LD_W_SILDUR, pause_ms}}};
}

}  // namespace kx::test
