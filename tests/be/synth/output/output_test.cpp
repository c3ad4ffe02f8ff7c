// The rate and the volume stage, each between a client buffer and a target that records.
#include <gmock/gmock.h>

#include "be/synth/output/client_buffer.h"
#include "be/synth/output/rate_stage.h"
#include "be/synth/output/volume_stage.h"
#include "tests/support/signals.h"
#include "tests/support/test_install.h"

namespace kx::synth {
namespace {

using test::Pcm;

MarkerT At(u32 position, MarkerType type, u32 value = 0) {
  return {.type = type, .cur_pos = position, .arg = value};
}

// The fixture is itself the target behind the stage under test. It collects the samples and the
// markers' positions, and hands out room_ as the next buffer to fill.
class OutputTest : public testing::Test, public OutputTarget, ClientBuffer::MarkerObserver {
 protected:
  ErrorCode Process(ChainMode mode, std::span<i16>& buffer, std::span<MarkerT> markers) override {
    // A marker's position counts from the start of its block. Adding the samples received so far
    // makes it absolute, so this must come before the block is appended.
    for (const MarkerT& marker : markers) positions_.push_back(marker.cur_pos + pcm_.size());
    pcm_.insert(pcm_.end(), buffer.begin(), buffer.end());
    // The last block is answered with an empty buffer, as nothing more is to be written.
    buffer = mode == ChainMode::kLastBlock ? std::span<i16>() : room_;
    return kOk;
  }
  ErrorCode ProcessMarker(const MarkerT&) override { return kOk; }

  // Sends one task through the stage: begin, place the markers one at a time at their own
  // positions, write the input and finish. Markers go first because they must be known when their
  // samples pass.
  void Run(OutputTarget& stage, const Pcm& input, std::vector<MarkerT> markers = {}) {
    pcm_.clear();
    positions_.clear();
    ClientBuffer out(stage, *this, markers);
    const Log log(install_.rsrc(), kSynthModule);
    ASSERT_OK(out.Begin());
    for (u32 i = 0; i < markers.size(); ++i) {
      ASSERT_OK(out.PlaceMarkers({i, 1}, markers[i].cur_pos, log));
    }
    ASSERT_OK(out.Write(input));
    ASSERT_OK(out.Finish());
  }

  test::TestInstall install_;
  // This refers into install_, which must therefore be declared before it.
  ParamContainer& params_ = install_.params();
  Pcm room_ = Pcm(300);
  Pcm pcm_;
  std::vector<u32> positions_;
};

TEST_F(OutputTest, VolumeRampsAlongItsCurves) {
  VolumeStage volume(install_.rsrc(), *this);
  for (const auto& [rate, steps] :
       {std::pair{8000, 255}, {11025, 345}, {16000, 495}, {22050, 676}}) {
    ASSERT_OK(volume.ObjOpen(rate));
    // Volume 80 leaves the samples at 20000, 60 halves them and the default brings 20000 back. 900
    // is taken as 100, which drives them to the limit of 32767.
    Run(volume, Pcm(3000, 20000),
        {At(0, MARKER_SET_VOLUME_100, 80), At(100, MARKER_SET_VOLUME_100, 60),
         At(1000, MARKER_SET_DEFAULT), At(2000, MARKER_SET_VOLUME_100, 900)});
    EXPECT_EQ(pcm_[99], 20000);
    // A ramp takes about 31 ms, for example 676 / 22050. Its end points are left out, so u stays
    // between 0 and 1. Falling is fast at first and rising slow: at u = 0.5 they stand near 12600
    // and 13775, not at 15000.
    for (int k = 0; k < steps; ++k) {
      const double u = (k + 1.0) / (steps + 1);
      ASSERT_NEAR(pcm_[100 + k], 20000 - 10000 * std::log10(1 + 9 * u), 2) << k;
      ASSERT_NEAR(pcm_[1000 + k], 10000 + 10000 * std::expm1(u) / std::expm1(1), 3) << k;
    }
    EXPECT_EQ(pcm_[100 + steps], 10000);
    EXPECT_EQ(pcm_[1000 + steps], 20000);
    EXPECT_EQ(pcm_.back(), 32767);
    EXPECT_EQ(params_.TextOr("volume"), "100");
  }
}

TEST_F(OutputTest, ABreakResetsTheVolumeOfTheNextTask) {
  VolumeStage volume(install_.rsrc(), *this);
  ASSERT_OK(volume.ObjOpen(8000));
  ASSERT_OK(params_.ParamSetUInt("volume", 60));
  // There is no task to break until a buffer has been asked for. The break then drops the volume
  // of 60, and the next task passes its samples unchanged.
  EXPECT_EQ(volume.Break(), 0x81002011);
  std::span<i16> buffer;
  ASSERT_OK(volume.Process(ChainMode::kGetBuffer, buffer, {}));
  ASSERT_OK(volume.Break());
  Run(volume, Pcm(5, 100));
  EXPECT_EQ(pcm_, Pcm(5, 100));
}

TEST_F(OutputTest, TheRateCanBeGivenInWordsPerMinute) {
  ASSERT_OK(params_.ParamSetUInt("rate", 120));
  RateStage rate(install_.rsrc(), *this);
  ASSERT_OK(rate.ObjOpen(22050));
  // At first 100 percent is 200 words per minute, so 120 percent is 240, and 300 words are 150
  // percent.
  EXPECT_EQ(params_.TextOr("ratewpm"), "240");
  ASSERT_OK(params_.ParamSetUInt("ratewpm", 300));
  EXPECT_EQ(params_.TextOr("rate"), "150");
  EXPECT_EQ(params_.ParamSetUInt("ratewpm", 801), 0x8100200f);
  EXPECT_EQ(params_.ParamSetUInt("wordspermin", 0), 0x8100200f);
  ASSERT_OK(params_.ParamSetUInt("wordspermin", 100));
  // With 100 words as the base, 250 words are 250 percent: 20000 / 2.5 = 8000. The marker with 999
  // is out of range and must change nothing.
  Run(rate, Pcm(20000), {At(0, MARKER_SET_RATE_WPM, 250), At(5, MARKER_SET_RATE_100, 999)});
  EXPECT_NEAR(pcm_.size(), 8000, 300);
}

TEST_F(OutputTest, APausePassesUnscaled) {
  RateStage rate(install_.rsrc(), *this);
  ASSERT_OK(rate.ObjOpen(22050));
  Run(rate, test::Voiced(31000, 22050, 120),
      {At(0, MARKER_INSERT_PAUSE, 500), At(0, MARKER_SET_RATE_100, 200), At(10000, MARKER_WORD),
       At(21000, MARKER_WORD), At(30000, MARKER_INSERT_PAUSE, 500)});
  // The first pause covers 500 ms, about 11000 samples, so the word at 10000 does not move. The
  // next one has 10000 samples at double speed before it: 11000 + 5000. The last pause keeps its
  // 1000 samples although the rate is still 200.
  EXPECT_EQ(positions_[2], 10000);
  EXPECT_NEAR(positions_[3], 11000 + 5000, 400);
  EXPECT_NEAR(pcm_.size(), 11000 + 9500 + 1000, 400);
  EXPECT_EQ(params_.TextOr("pausestatus"), "0");

  std::span<i16> buffer = room_;
  EXPECT_EQ(rate.Process(ChainMode::kBlock, buffer, {}), 0x81002011);
}

TEST_F(OutputTest, CrowdedMarkersStayInOrderAndNearTheirSamples) {
  RateStage rate(install_.rsrc(), *this);
  ASSERT_OK(rate.ObjOpen(22050));
  room_.resize(100000);
  for (const u32 percent : {50, 100, 400}) {
    for (const u32 distance : {1, 7, 40}) {
      SCOPED_TRACE(testing::Message() << percent << "%, every " << distance);
      ASSERT_OK(params_.ParamSetUInt("rate", percent));
      std::vector<MarkerT> markers;
      for (u32 i = 0; i < 500; ++i) markers.push_back(At(i * distance, MARKER_WORD));
      Run(rate, test::Voiced(20000, 22050, 120), markers);
      ASSERT_EQ(positions_.size(), markers.size());
      EXPECT_TRUE(std::ranges::is_sorted(positions_));
      for (u32 i = 0; i < markers.size(); ++i) {
        // At 100 percent and 40 samples apart the markers must not move at all. Elsewhere they may
        // shift a little, but not change places.
        const bool is_exact = percent == 100 && distance == 40;
        ASSERT_NEAR(positions_[i], i * distance * 100.0 / percent, is_exact ? 0 : 1500) << i;
      }
    }
  }
}

}  // namespace
}  // namespace kx::synth
