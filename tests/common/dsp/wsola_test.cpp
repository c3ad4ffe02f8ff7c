/*
 * Tests a time scaler that changes the length of speech but not its pitch, along with the vector
 * and downsampling classes it is tested beside. Scale is the path for most cases: it feeds
 * numbered input blocks, drains the output buffer as often as it fills up, and asks for each
 * block's share of the output. A rate is a percentage of the normal speed, so 200 gives about half
 * the samples. Results are compared across block and buffer sizes, since chunking must not change
 * a single sample.
 */
#include "common/dsp/wsola.h"

#include <gmock/gmock.h>

#include <numeric>

#include "common/dsp/downsample.h"
#include "tests/support/signals.h"
#include "tests/support/test_heap.h"

namespace kx {
namespace {

using test::Pcm;
using testing::ElementsAre;

class WsolaTest : public testing::Test {
 protected:
  // Runs the input in blocks, and notes how much output each block gave.
  Pcm Scale(std::span<const i16> input, i32 rate, size_t block_size, size_t buffer_size) {
    Pcm output, buffer(buffer_size);
    WSOLA::BlockId input_id = 1, output_id = 1;
    block_outputs_.clear();
    for (bool is_last = false; !is_last; input_id = WSOLA::NextBlockId(input_id)) {
      is_last = input.size() <= block_size;
      const WSOLA::Block block{input.first(is_last ? input.size() : block_size), rate, is_last,
                               input_id};
      input = input.subspan(block.samples.size());
      WSOLA::Progress progress;
      // The same block is offered again as long as the buffer was filled; moving on earlier would
      // lose the rest of its output.
      do {
        progress = wsola_.TimeScaleInputBuffer(block, buffer);
        output.insert(output.end(), buffer.begin(), buffer.begin() + progress.count);
        for (bool done = true; done;) {
          // The call sets done, and a block that isn't complete must be asked for again later
          // under the same id.
          const u32 length = wsola_.GetOutputLength(output_id, done);
          if (!done) break;
          block_outputs_.push_back(length);
          output_id = WSOLA::NextBlockId(output_id);
        }
      } while (progress.status == WSOLA::Status::kOutputFull);
    }
    return output;
  }

  test::TestHeap heap_;
  WSOLA wsola_{heap_};
  std::vector<u32> block_outputs_;
};

TEST_F(WsolaTest, RateOneHundredIsExactInEveryChunking) {
  for (const u32 sample_rate : {500, 8000, 11025, 16000, 22050}) {
    ASSERT_OK(wsola_.Create(sample_rate));
    const Pcm input = test::Voiced(3000, sample_rate, 120, 90);
    for (const auto& [block, buffer] : {std::pair{3000, 4096}, {1, 100}, {220, 1}, {77, 220}}) {
      EXPECT_EQ(Scale(input, 100, block, buffer), input) << sample_rate << " " << block;
    }
    EXPECT_EQ(Scale({}, 100, 10, 10), Pcm());
    // Runs again without a new Create, so the last block of one run must leave the scaler ready
    // for the next. The 3000 samples split into 1300, 1300 and 400.
    EXPECT_EQ(Scale(input, 100, 1300, 64), input);
    EXPECT_THAT(block_outputs_, ElementsAre(1300, 1300, 400));
  }
}

TEST_F(WsolaTest, LengthScalesWhileAToneKeepsItsPitchAndShape) {
  for (const u32 sample_rate : {8000, 22050}) {
    ASSERT_OK(wsola_.Create(sample_rate));
    // A whole number of samples, 53 at 8000 Hz and 147 at 22050 Hz. The tone's frequency is worked
    // back from it, so that each period repeats exactly.
    const size_t period = sample_rate / 150;
    const Pcm input = test::Voiced(sample_rate / 2, sample_rate, 1.0 * sample_rate / period);
    for (const i32 rate : {50, 130, 200, 400}) {
      SCOPED_TRACE(testing::Message() << sample_rate << " Hz at " << rate);
      const Pcm output = Scale(input, rate, 1000, 512);
      EXPECT_NEAR(output.size(), input.size() * 100.0 / rate, sample_rate / 60.0);
      const auto middle = std::span(output).subspan(output.size() / 4, 7 * period);
      EXPECT_EQ(test::PeriodOf(middle, period / 2, period * 3 / 2), period);
      // Compares six periods with the same stretch one period later, which shows up clicks at the
      // joins.
      EXPECT_GT(test::SnrDb(middle.first(6 * period), middle.last(6 * period)), 30);
      EXPECT_NEAR(std::ranges::max(middle), std::ranges::max(input), 200);
      // Tiny blocks and a buffer of one sample must give the same output as large ones.
      EXPECT_EQ(Scale(input, rate, 37, 1), output);
    }
  }
}

TEST_F(WsolaTest, EveryBlockIsCompletedOnceWithItsShareOfTheOutput) {
  // Blocks so short that slow rates go back over several, fast rates skip some, and the ids wrap.
  constexpr size_t kBlock = 20, kBlocks = 400;
  ASSERT_OK(wsola_.Create(16000));
  const Pcm input = test::Voiced(kBlock * kBlocks, 16000, 100, 200);
  for (const i32 rate : {50, 400}) {
    const Pcm output = Scale(input, rate, kBlock, 100);
    ASSERT_EQ(block_outputs_.size(), kBlocks);
    std::vector<u32> ends(kBlocks);
    std::partial_sum(block_outputs_.begin(), block_outputs_.end(), ends.begin());
    EXPECT_EQ(ends.back(), output.size());
    // Block i should end near its start scaled by the rate: for i = 100 at rate 50 that is 20 *
    // 100 * 2 = 4000, give or take 320 samples.
    for (size_t i = 0; i < kBlocks; ++i) ASSERT_NEAR(ends[i], kBlock * i * 100.0 / rate, 320) << i;
  }
}

TEST_F(WsolaTest, SurvivesFullScaleInputAtAbsurdRates) {
  ASSERT_OK(wsola_.Create(8000));
  Pcm input(400, -32768);
  for (size_t i = 0; i < input.size(); i += 7) input[i] = 32767;
  // The huge rate gives the same output as 420, so the limit in force is no higher than that.
  EXPECT_EQ(Scale(input, 1'000'000'000, 100, 100), Scale(input, 420, 100, 100));
  EXPECT_GT(Scale(input, 1, 100, 100).size(), 50 * input.size());
  // Even a negative rate must finish and give some output.
  EXPECT_FALSE(Scale(input, -5, 100, 100).empty());
}

TEST_F(WsolaTest, DriverWritesEverythingAndReturnsAFailedWrite) {
  ASSERT_OK(wsola_.Create(8000));
  const Pcm input = test::Voiced(1024, 8000, 120);
  Pcm buffer(256), output;
  u32 written = 0;
  const ErrorCode refused(0x80000005);
  // The first write fails, so its error comes back and nothing is counted as written.
  EXPECT_EQ(
      wsola_.rateChange_bet4_approach({input}, buffer, written, [&](auto) { return refused; }),
      refused);
  EXPECT_EQ(written, 0u);

  const auto append = [&](std::span<const i16> samples) {
    output.insert(output.end(), samples.begin(), samples.end());
    // Refuses an empty write, so the driver must not make one.
    return samples.empty() ? refused : kOk;
  };
  WSOLA::BlockId input_id = 1, output_id = 1;
  ASSERT_OK(wsola_.rateChange({input}, buffer, written, input_id, output_id, append));
  EXPECT_EQ(written, 512u);  // whole buffers only, and some 250 samples are held back
  // An empty last block flushes what was held back. That the output equals the input also shows
  // that the failed run above left nothing behind.
  ASSERT_OK(wsola_.rateChange({.is_last = true}, buffer, written, input_id, output_id, append));
  EXPECT_EQ(output, input);
  // Both blocks are complete, so the next output id is 3.
  EXPECT_EQ(output_id, 3);
}

TEST_F(WsolaTest, CreateFailsCleanly) {
  wsola_.Remove();
  // One below 500, the lowest rate that the tests above create.
  EXPECT_EQ(wsola_.Create(499), 0x81002007u);
  heap_.FailEachAllocation([&] { return WSOLA(heap_).Create(22050); });
}

class VectTest : public testing::Test {
 protected:
  // Gives each element a tag equal to its value, so that a test can tell which vector a tag came
  // from.
  Vect Make(const std::vector<i32>& values) {
    Vect vect(heap_);
    EXPECT_OK(vect.SetLength(values.size()));
    std::ranges::copy(values, vect.values().begin());
    std::ranges::copy(values, vect.tags().begin());
    return vect;
  }
  std::vector<i32> Values() { return {out_.values().begin(), out_.values().end()}; }

  test::TestHeap heap_;
  Vect out_{heap_};
};

TEST_F(VectTest, SlicesSplicesAndOverlaps) {
  const Vect source = Make({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(out_.GetSlice(source, 0, 3, 0), 0x81002007u);
  // The end index is included, so 6 is already outside a vector of six.
  EXPECT_EQ(out_.GetSlice(source, 0, 6, 1), 0x81002007u);
  ASSERT_OK(out_.GetSlice(source, 1, 4, 2));
  EXPECT_THAT(Values(), ElementsAre(2, 4));
  // A negative step reads the same range from its end: indexes 3, 2, 1.
  ASSERT_OK(out_.GetSlice(source, 1, 3, -1));
  EXPECT_THAT(Values(), ElementsAre(4, 3, 2));
  ASSERT_OK(out_.Insert(source, Make({9}), 5));
  EXPECT_THAT(Values(), ElementsAre(1, 2, 3, 4, 5, 9, 6));
  ASSERT_OK(out_.Cut(source, 3, 2));
  EXPECT_THAT(Values(), ElementsAre(1, 5, 6));
  ASSERT_OK(out_.OLA(Make({10, 20, 30, 40})));
  // Half of the added vector overlaps the old end: 5 + 10, 6 + 20, and then 30 and 40 are
  // appended.
  EXPECT_THAT(Values(), ElementsAre(1, 15, 26, 30, 40));
  out_.OLAEnd(Make({1, 2}));
  // Adding at the end keeps the length. In the overlap the first element keeps its old tag, 30,
  // and the second takes the new one, 2.
  EXPECT_EQ(out_[3], (ESmpl{31, 30}));
  EXPECT_EQ(out_[4], (ESmpl{42, 2}));
}

TEST_F(VectTest, DecimationHalvesLessOneForEachNegativeProduct) {
  const Vect source = Make(std::vector<i32>(200, 100));
  // Six samples, 20 to 25, give three. Two stages below turn the eight from 80 to 87 into two.
  // Both ranges lie well inside the 200 equal samples, so the ends have no part in the result.
  ASSERT_OK(Downsample::Generate(Downsample::Type::kCorrelation).Vector(source, 20, 25, out_));
  EXPECT_THAT(Values(), ElementsAre(49, 49, 49));
  // Six negative taps in the first stage give 47, one in the second 23.
  ASSERT_OK(Downsample::CascadeVector(2, source, 80, 87, out_));
  EXPECT_THAT(Values(), ElementsAre(23, 23));
}

}  // namespace
}  // namespace kx
