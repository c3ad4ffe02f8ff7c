// The mixed excitation and its data file.
#include "be/parametric/mlsa/excitation.h"

#include <random>

#include "tests/be/parametric/mlsa/model.h"
#include "tests/support/test_install.h"

namespace kx::mlsa {
namespace {

using datakit::Bytes;
using datakit::WriteExcitation;
using test::Pcm;

// Builds small excitation files in memory, loads them into an MVFExcitation and compares its
// output, period by period, with values worked out by hand. Load replaces the source, and each
// Period call then moves its state on: the noise generator, the filter history and the tail of the
// last pulse. The order of the calls within a test is therefore part of what it checks, and Reset
// or another Load starts afresh. The last tests turn to the file format, with damaged files for
// the reader and impossible contents for the writer.
constexpr ExcitationGains kPulseOnly{.noise = 0};

// The next `count` values of the white noise at gain 1.
Pcm WhiteNoise(std::minstd_rand0& generator, size_t count) {
  Pcm noise(count);
  // The generator yields 1 to 2^31 - 2, so the difference fits an i32 and the shift by 18 leaves
  // -4096 to 4095. The generator is taken by reference, so the next call goes on where this one
  // stopped.
  for (i16& sample : noise) sample = i16(((1 << 30) - i32(generator())) >> 18);
  return noise;
}

class ExcitationTest : public testing::Test {
 protected:
  ErrorCode Load(const Bytes& file, u32 quality_level = 1) {
    // The reader is local, and the tests mostly pass a temporary as `file`, so neither outlives
    // the load.
    mrblriff_reader riff(install.rsrc());
    KX_TRY(riff.ObjOpenEx("test", file, kExcitationForm, kExcitationVersion));
    source.emplace(install.heap);
    return source->createMVFExcitation(riff, wave_t(22050), quality_level, 551);
  }

  Pcm Period(size_t length, u16 mvf, ExcitationGains gains = {}) {
    // Filled with a value other than zero, so that samples the source fails to write show up.
    Pcm period(length, 12345);
    source->filterExcitationWithShapingFilter(mvf, gains, period);
    return period;
  }

  test::TestInstall install;
  std::optional<MVFExcitation> source;
};

TEST_F(ExcitationTest, ChoosesTheBandByTheMvf) {
  // Each band gives its upper edge as a fraction of the sampling rate, then its pulse and its
  // noise taps. The first edge is 0.1 x 22050 = 2205 Hz, hence the cases 2204 and 2206.
  ASSERT_OK(Load(WriteExcitation({{0.1, {0.25}, {0}}, {0.2, {0.5}, {0}}, {0.3, {1.5}, {0}}},
                                 {.scrambled = true})));
  // A pulse of 1 in a period of t samples is 2048 sqrt(t).
  const std::pair<u16, int> cases[] = {{82, 0},      {83, 4096},    {2204, 4096},
                                       {2206, 8192}, {6000, 24576}, {7000, 4096}};
  // For 64 samples a pulse of 0.25 is 0.25 x 2048 x 8 = 4096. An MVF of 82 counts as unvoiced, and
  // 7000, above the last edge of 6615 Hz, falls back to the first band.
  for (const auto& [mvf, height] : cases) EXPECT_NEAR(Period(64, mvf, kPulseOnly)[0], height, 1);
  EXPECT_EQ(Period(256, 83, kPulseOnly)[0], 8192);
  EXPECT_EQ(Period(64, 83, {.pulse = 8192, .noise = 0})[0], 2048);
  // 1.5 x 2048 x 20 would be 61440, so the sample is held at the 16-bit limit.
  EXPECT_EQ(Period(400, 6000, kPulseOnly)[0], 32767);
}

TEST_F(ExcitationTest, ALongPulseReachesIntoTheNextVoicedPeriodOnly) {
  std::vector<double> ramp;
  for (int i = 0; i < 300; ++i) ramp.push_back(i / 4096.0);
  ASSERT_OK(Load(WriteExcitation({{0.5, ramp, {0}}})));
  // `slope` is the step of this period's own ramp: 2048 x sqrt(100) / 4096 = 5 for 100 samples.
  // `tail_from` is the index at which the previous pulse goes on, and 300 means that nothing is
  // left of it.
  const auto expect_period = [&](size_t length, int slope, int tail_from, int tail_slope) {
    const Pcm period = Period(length, 4000, kPulseOnly);
    for (int i = 0; i < std::ssize(period); ++i) {
      const int tail = tail_from + i < 300 ? (tail_from + i) * tail_slope : 0;
      ASSERT_EQ(period[i], (i < 300 ? i * slope : 0) + tail) << length << " at " << i;
    }
  };
  expect_period(100, 5, 300, 0);
  // The unvoiced period is silent but keeps the tail, which the next voiced period picks up at
  // index 100.
  EXPECT_EQ(Period(50, 0, kPulseOnly), Pcm(50));
  expect_period(64, 4, 100, 5);  // which drops the rest of that tail
  expect_period(400, 10, 64, 4);
  // The 300 samples of the last pulse ended within its period of 400, so no tail follows.
  expect_period(100, 5, 300, 0);
  source->Reset();
  expect_period(100, 5, 300, 0);
}

TEST_F(ExcitationTest, NoiseIsWhiteWhenUnvoicedAndFilteredWithoutSeamsWhenVoiced) {
  std::vector<double> taps(20);
  taps[0] = 0.25, taps[1] = -0.125, taps[19] = 0.375;
  ASSERT_OK(Load(WriteExcitation({{0.5, {}, taps}})));
  std::minstd_rand0 generator(1);
  EXPECT_EQ(Period(88, 0), WhiteNoise(generator, 88));

  // 19 zeros stand for the empty history of the 20-tap filter: the unvoiced noise above does not
  // enter it. One of the lengths, 11, is shorter than the filter, so its history has to span
  // several periods.
  Pcm raw(19), filtered;
  for (const size_t length : {100, 11, 551}) {
    for (const i16 sample : WhiteNoise(generator, length)) raw.push_back(sample);
    for (const i16 sample : Period(length, 4000)) filtered.push_back(sample);
  }
  for (size_t t = 0; t < filtered.size(); ++t) {
    // Each product is shifted down on its own. Shifting the sum instead would differ, as -1 >> 3
    // is -1 and not 0.
    ASSERT_EQ(filtered[t], (raw[t + 19] >> 2) + (-raw[t + 18] >> 3) + (3 * raw[t] >> 3)) << t;
  }
}

TEST_F(ExcitationTest, SmoothsTheMvfFromQualityLevel3) {
  const auto effective = [&](std::vector<u16> values, u32 boost = kOneQ14) {
    for (u16& mvf : values) mvf = source->constructExcitationShapingFilter(mvf, boost);
    return values;
  };
  using Hz = std::vector<u16>;
  ASSERT_OK(Load(model::ImpulseExcitation(), 3));
  // The drop to 1000 is pulled towards the earlier 4000. The zero clears that memory, so the 3000
  // after it comes out unchanged.
  EXPECT_EQ(effective({4000, 4000, 1000, 0, 3000}), (Hz{4000, 4000, 2285, 0, 3000}));
  source->Reset();
  EXPECT_EQ(effective({500}), Hz{500});
  ASSERT_OK(Load(model::ImpulseExcitation(), 2));
  // Level 2 does not smooth. The boost doubles the values, and the result is capped at half the
  // sampling rate.
  EXPECT_EQ(effective({4000, 1000, 65535}, 2 * kOneQ14), (Hz{8000, 2000, 11025}));
}

struct FileLayout {
  std::string comment = "text";
  u32 bands = 1;
  int pulse_length = 2, taps = 1, flags = 1, extra_header = 0, missing_data = 0;
  const char* second_chunk = "EXDT";

  Bytes Write() const {
    datakit::ByteWriter header, data;
    header.StringZ(comment).U32(bands).I16(pulse_length).U16(7).I16(taps).U32(7).U16(flags);
    Bytes header_bytes = header.Take();
    // A negative `extra_header` cuts bytes off: added to the unsigned size, -1 wraps to one less.
    header_bytes.resize(header_bytes.size() + extra_header);
    data.U16(0x0f00).U16(0x0ff0).U16(0).U32(1 << 30).I16(16384).I16(16384);
    datakit::RiffWriter riff("HMEX");
    riff.Chunk("EXHD", header_bytes);
    riff.Chunk(second_chunk, std::span(data.bytes()).first(data.size() - missing_data));
    return riff.Finish();
  }
};

TEST_F(ExcitationTest, ReadsAFileWrittenByHandAndRefusesDamagedOnes) {
  // With its closing zero the comment takes 64 bytes, the longest that is accepted; the first
  // damaged file has one more.
  ASSERT_OK(Load(FileLayout{.comment = std::string(63, 'x')}.Write()));
  EXPECT_EQ(Period(256, 4000)[1], 0x00f0);

  // Each entry changes a single field of a layout that loads, so a refusal can be traced to that
  // field.
  const FileLayout damaged[] = {{.comment = std::string(64, 'x')},
                                {.bands = 0},
                                {.bands = 0xffffffff},
                                {.pulse_length = -1},
                                {.taps = 0},
                                {.flags = 2},
                                {.extra_header = 1},
                                {.extra_header = -1},
                                {.missing_data = 1},
                                {.second_chunk = "EXDU"}};
  for (const FileLayout& layout : damaged) {
    EXPECT_EQ(Load(layout.Write()), 0xffffffff) << &layout - damaged;
  }
  EXPECT_EQ(Load(datakit::RiffWriter("HMEX").Finish()), 0xffffffff);
}

TEST(ExcitationWriter, RefusesWhatTheFileCannotHold) {
  // All bands must have pulses of the same length, and a tap of 1.1 is out of range although a
  // pulse may reach 1.5.
  EXPECT_THROW(WriteExcitation({{0.2, {1}, {0}}, {0.5, {1, 0}, {0}}}), std::invalid_argument);
  EXPECT_THROW(WriteExcitation({{0.5, {1}, {1.1}}}), std::out_of_range);
}

}  // namespace
}  // namespace kx::mlsa
