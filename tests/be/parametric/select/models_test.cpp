// The pieces under the stage: solver, number formats, densities and trees.
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "be/parametric/models/fixed_point.h"
#include "be/parametric/models/select_module.h"
#include "be/parametric/models/trees.h"
#include "be/parametric/select/mlpg.h"
#include "tests/be/parametric/select/reference.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

using namespace datakit;

// GoogleTest builds a new fixture for each test, so each starts from the same seed and draws the
// same numbers on every run.
class ModelsTest : public testing::Test {
 protected:
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<>(low, high)(random);
  }
  // Means within 4 of 0, precisions up to 1000.
  WindowDensities RandomDensities() {
    WindowDensities densities;
    for (double& mean : densities.means) mean = Uniform(-4, 4);
    for (double& precision : densities.precisions) precision = Uniform(1, 1000);
    return densities;
  }
  template <class Pdf>
  std::vector<Clusters<Pdf>> RandomStates(auto make) {
    std::vector<Clusters<Pdf>> states(3);
    size_t count = 5;
    // The count grows before use and gives 8, 11 and 14 densities. Unequal states make a mix-up of
    // state and leaf show.
    for (auto& state : states) std::generate_n(std::back_inserter(state.pdfs), count += 3, make);
    return states;
  }
  // Half a step of a range, and what the engine's own formats lose.
  static double HalfStep(double range, int code_bytes, int q) {
    // The codes split the range into 255 or 65535 steps. For a range of 8.1 in one byte, half a
    // step is about 0.016. The second term allows for the last of q fraction bits, and the odd
    // 0.501 and 1.01 leave a little slack for rounding.
    return 0.501 * range / ((1 << 8 * code_bytes) - 1) + std::ldexp(1.01, -q);
  }
  // An ASSERT leaves this function but not its caller, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE. The range of 8.1 covers means from -4 to 4. Inverse variances have 12
  // fraction bits, hence the 4096.
  static void ExpectNear(const WindowGaussians& found, const WindowDensities& wanted, int bytes) {
    for (size_t k = 0; k < 3; ++k) {
      ASSERT_NEAR(FromQ24(found[k].mean), wanted.means[k], HalfStep(8.1, bytes, 16));
      ASSERT_NEAR(found[k].inverse_variance / 4096.0, wanted.precisions[k],
                  HalfStep(1000, bytes, 12));
    }
  }

  std::mt19937 random{1};
  TestRuntime runtime{kLogNotice};
  Log log{runtime.rsrc, kSelectBet3Module};
};

TEST_F(ModelsTest, SolverAgreesWithTheDenseSolution) {
  // One solver serves all lengths in turn, so Begin must clear what the run before left behind.
  PStream solver(runtime.heap);
  // The second scale makes products that 64 bits do not hold.
  for (const double scale : {0.1, 300.0}) {
    // With 1, 2 and 3 frames the slope and curvature windows, which reach one frame to each side,
    // hang over an end of the sequence. 500 is an ordinary length.
    for (const size_t length : {1, 2, 3, 500}) {
      std::vector<WindowDensities> frames;
      ASSERT_OK(solver.Begin(length));
      for (size_t t = 0; t < length; ++t) {
        WindowDensities& frame = frames.emplace_back();
        WindowGaussians gaussians;
        for (size_t k = 0; k < 3; ++k) {
          frame.means[k] = k == 0 ? Uniform(5, 12) : Uniform(-0.3, 0.3);
          // Whole numbers survive the conversion to 12 fraction bits exactly, so both solvers work
          // on the same precisions. The largest, 100 * 300 * 4096, still fits 32 bits, and the
          // smallest is 1, not 0.
          frame.precisions[k] = std::round(Uniform(10, k == 0 ? 30 : 100) * scale);
          gaussians[k] = {i32(frame.means[k] * (1 << 24)), i32(frame.precisions[k] * 4096)};
        }
        solver.Add(gaussians);
      }
      // Called once all the frames announced to Begin have been added; the values can be read
      // afterwards.
      solver.mlpg2();
      const std::vector<double> expected = MostLikelyTrajectory(frames);
      for (size_t t = 0; t < length; ++t) {
        ASSERT_NEAR(FromQ24(solver.value(t)), expected[t], 2e-3) << length << " " << t;
      }
    }
  }
}

TEST_F(ModelsTest, NumberFormats) {
  // 12345 * 32767 / 32768 is 12344.6 and comes out as 12345, and -1.5 becomes -2, so the product
  // is rounded and not cut.
  EXPECT_EQ(tts_kx_mul_Q18_14_Q1_15_to_Q18_14(12345, 0x7fff), 12345);
  EXPECT_EQ(tts_kx_mul_Q18_14_Q1_15_to_Q18_14(-3, 0x4000), -2);
  // The exact quotient would be 0x555555. The divisions work with fewer bits and leave the low
  // ones 0: eight here, twelve in the next line, and six of 0x1555 in the one after. These coarse
  // results are expected bit for bit, so a more precise division would fail.
  EXPECT_EQ(tts_kx_div_int32_int32_to_Q8_24(1, 3), 0x555500);
  EXPECT_EQ(tts_kx_div_Q8_24_Q12_20_to_Q8_24(1 << 24, 3 << 20), 0x555000);
  EXPECT_EQ(tts_kx_div_Q18_14_Q18_14_to_Q18_14(1 << 14, tts_kx_int32_to_Q18_14(3)), 0x1540);
  // 1.5 does not fit a format that ends just below 1. It wraps around: 49152 - 65536 = -16384.
  EXPECT_EQ(tts_kx_Q18_14_to_Q1_15(3 << 13), -16384);

  // A step of 128 with 8 fraction bits is 0.5, so code 5 stands for 3 + 5 * 0.5 = 5.5. The 16 and
  // 32768 below are the scales for 4 and 15 fraction bits.
  const Quantiser halves{.offset = 3, .offset_q = 0, .step_q = 8, .step = 128};
  EXPECT_EQ(dequantValueToS32(5, halves, 4), 5.5 * 16);
  EXPECT_EQ(dequantValueToU32(5, halves, 15), 5.5 * 32768);
  EXPECT_EQ(dequantValueToS32(0, {.offset = 2047}, 20), 0x7fffffff);
  // The unsigned conversion also ends at the largest signed value, not at 0xffffffff.
  EXPECT_EQ(dequantValueToU32(0, {.offset = 65535, .step_q = 10}, 20), 0x7fffffff);
}

TEST_F(ModelsTest, SpectrumComesBackWithinHalfAStep) {
  for (const SpectrumCoding coding : {SpectrumCoding{1, 1, 16}, {1, 2, 3}, {2, 1, 7}, {2, 2, 16}}) {
    const auto states = RandomStates<SpectrumPdf>([&] {
      SpectrumPdf pdf(20);
      for (WindowDensities& densities : pdf) densities = RandomDensities();
      return pdf;
    });
    const SpectrumData data = WriteSpectrumPdfs(states, coding);
    VqCepPdfSet set(runtime.heap);
    ASSERT_OK(set.loadVQQuantizedCepFile(log, data.pdfs));
    ASSERT_OK(set.loadCodebookSet(log, data.codebooks));
    for (size_t state = 0; state < states.size(); ++state) {
      ASSERT_EQ(set.pdf_count(state), states[state].pdfs.size());
      // Leaves are numbered from 1 as the trees return them, while the source densities count from
      // 0.
      for (u16 leaf = 1; leaf <= set.pdf_count(state); ++leaf) {
        for (size_t c = 0; c < 20; ++c) {
          ASSERT_NO_FATAL_FAILURE(ExpectNear(set.FindContPDF(state, leaf, c),
                                             states[state].pdfs[leaf - 1][c], coding.code_bytes));
        }
      }
    }
  }
}

TEST_F(ModelsTest, MsdStreamsComeBackWithinHalfAStep) {
  for (const TrackKind kind : {TrackKind::kLogF0, TrackKind::kLogMvf}) {
    for (const int bytes : {1, 2}) {
      const auto states = RandomStates<MsdPdf>([&] {
        return MsdPdf{RandomDensities(), Uniform(0, 1)};
      });
      const Bytes data = WriteMsdPdfs(states, kind, bytes);
      MsdPdfSet set;
      ASSERT_OK(set.loadQuantizedMsdFile(log, data, states.size(), kind));
      for (size_t state = 0; state < states.size(); ++state) {
        for (u16 leaf = 1; leaf <= states[state].pdfs.size(); ++leaf) {
          const MsdPdf& wanted = states[state].pdfs[leaf - 1];
          ASSERT_NO_FATAL_FAILURE(ExpectNear(set.FindMsdPDF(state, leaf), wanted.value, bytes));
          // Weights lie between 0 and 1, so their range is about 1 and their step much finer than
          // that of the means.
          ASSERT_NEAR(FromQ24(set.VoicedWeight(state, leaf)), wanted.voiced_weight,
                      HalfStep(1.01, bytes, 18));
        }
      }
    }
  }
  // 3774880 in Q20 is about 3.6, and the random means reach far below it. The comparisons above
  // still expect those means back as they were written.
  EXPECT_TRUE(runtime.log.HasLine("in Q20), clamping to minimum (3774880)"));
  const std::vector<Clusters<MsdPdf>> too_sharp{{{}, {{{{5, 0, 0}, {3000, 1, 1}}}}}};
  // A precision of 1000 could be written above; 3000 is beyond what the format holds, and the
  // writer throws instead of storing something else.
  EXPECT_THROW(WriteMsdPdfs(too_sharp, TrackKind::kLogF0), std::out_of_range);
}

TEST_F(ModelsTest, DurationsRoundAndStayInBounds) {
  std::array<u32, 3> frames;
  DurPdfSet set;
  for (const int bytes : {1, 2}) {
    // The first list holds the means of two leaves, the second their variances.
    const Bytes data =
        WriteDurationPdfs({{{0.4, 0.6, 20}, {0, 0, 8}}, {{9, 1, 3}, {2, 8, 0}}}, bytes);
    ASSERT_OK(set.loadQuantizedDurFile(log, data));
    set.FindDurPDF(1, 0, frames);
    // Without a correction the means are rounded: 0.4 gives 0 frames and 0.6 gives 1.
    EXPECT_THAT(frames, testing::ElementsAre(0, 1, 20));
    // The factor is -0.5 with 15 fraction bits and is applied to the variance: 9 - 0.5 * 2 = 8,
    // and 1 - 0.5 * 8 = -3, which ends at 0 frames.
    set.FindDurPDF(2, -0x4000, frames);
    EXPECT_THAT(frames, testing::ElementsAre(8, 0, 3));
  }
  // By hand: a mean of 10 + 7 * 2 frames, an over-long one, and 3.
  ByteWriter data;
  // The step of 512 with 8 fraction bits is 2. The steps that follow are 0, so the other values
  // equal their offsets.
  data.Array<u16>(std::array{1, 0, 1, 3, 8, 512, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 0, 0});
  // Six offsets, the number of densities, and six one-byte codes. Code 7 gives 7 * 2 = 14 on top
  // of the offset 10.
  data.Array<u16>(std::array{10, 4000, 3, 0, 0, 0, 1, 0}).U8(7).Zeros(5);
  ASSERT_OK(set.loadQuantizedDurFile(log, data.bytes()));
  set.FindDurPDF(1, 0, frames);
  // The over-long 4000 does not get through as a long state; it comes out as 12 frames.
  EXPECT_THAT(frames, testing::ElementsAre(24, 12, 3));
}

TEST_F(ModelsTest, BadHeadersAreNamed) {
  const Bytes durations = WriteDurationPdfs({{{1}}});
  const Bytes msd = WriteMsdPdfs({{{}, {{}}}}, TrackKind::kLogF0);
  const SpectrumData spectrum = WriteSpectrumPdfs({{{}, {SpectrumPdf(3)}}});
  const struct {
    // Has to be a reference. The loop picks the loader by comparing addresses with the originals,
    // and a copy would match none of them.
    const Bytes& data;
    size_t offset;
    u8 value;
    u32 code;
    const char* line;
  } cases[] = {{durations, 0, 2, 0x84e02004, "DurFile: invalid quantization format"},
               {durations, 4, 3, 0x84e02004, "DurFile: invalid value for code length"},
               {durations, 6, 8, 0x84e02004, "the number of HMM states is illegal"},
               {msd, 0, 2, 0x84e02004, "FreqFile: invalid quantization format"},
               {msd, 4, 4, 0x84e02004, "invalid value for number of streams"},
               {msd, 6, 0, 0x84e02004, "FreqFile: invalid value for code length"},
               {spectrum.pdfs, 0, 3, 0x84e02004, "CepFile: invalid quantization format"},
               {spectrum.pdfs, 10, 2, 0x84e02004, nullptr},
               {spectrum.pdfs, 16, 0, 0x84e0200a, nullptr},
               {spectrum.codebooks, 0, 2, 0x84e02004, "Hdr: invalid quantization format"},
               {spectrum.codebooks, 4, 151, 0x84e02004, "Number of codebooks is too high"},
               {spectrum.codebooks, 4, 0, 0x84e0200a, nullptr},
               {spectrum.codebooks, 32, 17, 0x84e02004, "invalid value for codebook vector length"},
               {spectrum.codebooks, 36, 4, 0x84e02004, "Codebook: invalid value for code length"}};
  for (const auto& [data, offset, value, code, line] : cases) {
    // One byte of a copy is overwritten, which keeps the original intact for the cases after it.
    Bytes damaged = data;
    damaged[offset] = value;
    VqCepPdfSet set(runtime.heap);
    EXPECT_EQ(&data == &durations ? DurPdfSet().loadQuantizedDurFile(log, damaged)
              : &data == &msd ? MsdPdfSet().loadQuantizedMsdFile(log, damaged, 1, TrackKind::kLogF0)
              : &data == &spectrum.pdfs ? set.loadVQQuantizedCepFile(log, damaged)
                                        : set.loadCodebookSet(log, damaged),
              code);
    // The log is not emptied between the cases, so a line must be worded for a single one of them.
    // Cases with nullptr check the code alone.
    EXPECT_TRUE(line == nullptr || runtime.log.HasLine(line)) << line;
  }
}

TEST_F(ModelsTest, RandomTreesAgreeWithANaiveEvaluator) {
  constexpr int kPhonemes = 40, kAbsent = 33;
  UsextractVoiceConfig voice(runtime.heap);
  // Comes before Begin, which sets the layers up from the voice's configuration.
  voice.SwitchOnParametricLayers();
  UsextractLayers layers(runtime.heap);
  ASSERT_OK(layers.Begin(voice, {}));
  // The assignment inside the call sets the count that the layers keep and passes the same number
  // to Allocate.
  ASSERT_OK(layers.Allocate(log, layers.phoneme_count = kPhonemes));
  std::map<int, std::vector<int>> values;
  for (int p = 0; p < kPhonemes; ++p) {
    for (const int kind : {2, 9})
      layers[Layer(kind)].Set(p, values[kind].emplace_back(random() % 256));
    // Durations are kept as words, not bytes, and run from 20 to 29 to lie on both sides of the
    // limit in the evaluator below.
    layers.Words(Layer::kDuration).Set(p, values[3].emplace_back(20 + random() % 10));
  }
  // The naive counterpart of the engine's question. The order of its tests matters: values has no
  // entries for the absent feature, and durations need their own rule before the general lookup.
  const auto matches = [&](const Question& question, int p) {
    // Features 252 to 255 ask about the phoneme two before, one before, one after and two after:
    // 255 - 253 = 2.
    const int f = question.feature, at = p + (f == 252 ? -2 : f == 253 ? -1 : f - 253);
    if (f == kAbsent) return false;
    // A duration is compared in tenths to fit a byte: 25 becomes 250, while 26 would be 260 and
    // counts as 255.
    if (f == 3) return question.values.contains(values[3][p] <= 25 ? 10 * values[3][p] : 255);
    if (f < 252) return question.values.contains(values[f][p]);
    // A neighbour outside the text counts as 255, so a question that lists 255 is true there.
    return question.values.contains(at < 0 || at >= kPhonemes ? 255 : values[2][at]);
  };

  std::vector<DecisionTree> sources(30);
  for (DecisionTree& tree : sources) {
    const int size = 1 + random() % 20;
    for (int node = 0; node < size; ++node) {
      const int feature = std::array{2, 3, 9, kAbsent, 252, 253, 254, 255}[random() % 8];
      Question question = Question::Between(feature, random() % 256, 255 - random() % 10);
      // Every other question on average loses about a third of its values, so that plain ranges
      // and sets with holes both occur.
      if (random() % 2) std::erase_if(question.values, [&](int) { return random() % 3 == 0; });
      // Branches point forwards by one to three nodes, which guarantees that a walk ends. A target
      // behind the last node becomes a leaf.
      const auto branch = [&] {
        const int next = node + 1 + random() % 3;
        return next < size ? DecisionTree::Next(next) : DecisionTree::Leaf(random() % 100);
      };
      tree.nodes.push_back({question, branch(), branch()});
    }
  }
  const Bytes chunk = WriteDecisionTrees(sources);
  TreeSet trees(runtime.heap);
  ASSERT_OK(tts_kx_LoadTreesFile(chunk, trees));
  for (size_t t = 0; t < sources.size(); ++t) {
    for (int p = 0; p < kPhonemes; ++p) {
      DecisionTree::Branch at = DecisionTree::Next(0);
      while (!at.is_leaf) {
        const DecisionTree::Node& node = sources[t].nodes[at.index];
        at = matches(node.question, p) ? node.yes : node.no;
      }
      // The search numbers its leaves from 1, the source from 0.
      ASSERT_EQ(trees[t].TreeSearch(layers, p), at.index + 1);
    }
  }
}

TEST_F(ModelsTest, MalformedTreesAreRefused) {
  using T = DecisionTree;
  const auto load = [&](const Bytes& chunk) {
    TreeSet trees(runtime.heap);
    return tts_kx_LoadTreesFile(chunk, trees);
  };
  // Builds three nodes in a row and leaves the last branch to the caller, so that a single link
  // decides whether the chunk is sound.
  const auto chain_to = [](T::Branch end) {
    const Question question = Question::In(2, {1});
    return WriteDecisionTrees({{{{question, T::Leaf(0), T::Next(1)},
                                 {question, T::Leaf(0), T::Next(2)},
                                 {question, T::Leaf(0), end}}}});
  };
  Bytes good = chain_to(T::Leaf(1));
  // Shows that the chain itself loads, so the refusals below come from the changed link.
  EXPECT_OK(load(good));
  // Back to an earlier node, to the node itself, and past the last one. The first two would keep a
  // search going round for ever.
  EXPECT_EQ(load(chain_to(T::Next(1))), 0x84e02004);
  EXPECT_EQ(load(chain_to(T::Next(2))), 0x84e02004);
  EXPECT_EQ(load(chain_to(T::Next(3))), 0x84e02004);
  // A set without trees has an error code of its own.
  EXPECT_EQ(load(WriteDecisionTrees({})), 0x84e0200a);
  // The same chunk with its last byte missing.
  EXPECT_EQ(load({good.begin(), good.end() - 1}), 0x84e02004);
  good[9] = 2;  // more values than the table has
  EXPECT_EQ(load(good), 0x84e02004);
}

// Values that do not ascend are searched as if they did: low 0, high 1, middle 0, which matches 1.
TEST_F(ModelsTest, AQuestionSearchesItsValuesInTheOrderStored) {
  UsextractVoiceConfig voice(runtime.heap);
  voice.SwitchOnParametricLayers();
  UsextractLayers layers(runtime.heap);
  ASSERT_OK(layers.Begin(voice, {}));
  ASSERT_OK(layers.Allocate(log, layers.phoneme_count = 3));
  // Each phoneme gets its own position as its value, so a search at position p asks whether p is
  // in the list.
  for (u8 p = 0; p < 3; ++p) layers[Layer::kPhoneme].Set(p, p);
  // One tree: one node that asks whether the phoneme is one of {1, 0}; no gives 1, yes gives 2.
  const Bytes chunk = {'0', 0, 1, 0, 4, 0, 0, 0, u8(Layer::kPhoneme), 2, 1, 0, 2, 0,
                       1,   0, 0, 0, 1, 0, 2, 0};
  TreeSet trees(runtime.heap);
  ASSERT_OK(tts_kx_LoadTreesFile(chunk, trees));
  // The middle entry is the 1 itself, so the first probe finds it and the search takes the yes
  // branch.
  EXPECT_EQ(trees[0].TreeSearch(layers, 1), 2);
  EXPECT_EQ(trees[0].TreeSearch(layers, 0), 1)
      << "0 lies behind the middle, where it is not sought";
  EXPECT_EQ(trees[0].TreeSearch(layers, 2), 1);
}

}  // namespace
}  // namespace kx::test
