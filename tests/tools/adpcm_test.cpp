/*
 * Checks the rate reducer directly and the two converter programs from outside, as commands that
 * work on files in a temporary folder. The programs are judged by exit status, console text and
 * output bytes. To compare them with a reference coder, a noise signal is spread to the higher
 * rate with the same RateReducer that the converter uses, so that the encoder should meet exactly
 * the original samples. The hashes then stand for the whole output.
 */
#include "adpcm.h"

#include <gtest/gtest.h>

#include <vector>

#include "datakit/byte_writer.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace kx::test {
namespace {

using datakit::Bytes;
using datakit::ByteWriter;
using datakit::ReadFile;
using datakit::WriteFile;

// Noise that swells from silence to full scale and fades again, twice: it takes the step index to
// both ends of its table and the predictor into its clamps.
std::vector<std::int16_t> SwellingNoise() {
  std::vector<std::int16_t> samples;
  std::uint32_t state = 1;
  for (int i = 0; i < 4096; ++i) {
    // Unsigned arithmetic wraps, which makes the signal the same on every run and platform; the
    // hashes below depend on that.
    state = state * 1103515245 + 12345;
    // The shift falls from 15 to 0 and rises back over 31 blocks of 64 samples. Block 0 yields
    // only -1 and 0, block 15 the full 16-bit range.
    samples.push_back((static_cast<int>(state >> 16) - 32768) >> std::abs(15 - i / 64 % 31));
  }
  return samples;
}

std::uint32_t Fnv1a(const Bytes& bytes) {
  std::uint32_t hash = 2166136261;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619;
  return hash;
}

// Each sample stands where the rate reducer keeps it, with rubbish in between.
Bytes SpreadTo22kHz(const std::vector<std::int16_t>& samples) {
  ByteWriter pcm;
  adpcm::RateReducer reducer;
  // Each call advances the reducer by one input position, and the call that returns true marks the
  // place of the sample. If the converter kept another position, -12345 would enter the codes and
  // change the hash.
  for (const std::int16_t sample : samples) {
    while (!reducer.reduceFrequency8000()) pcm.I16(-12345);
    pcm.I16(sample);
  }
  return pcm.Take();
}

TEST(RateReducer, KeepsNineOfTwentyFiveHoweverLongTheInput) {
  adpcm::RateReducer reducer;
  const auto next_cycle = [&] {
    std::vector<int> kept;
    for (int i = 0; i < 25; ++i) {
      if (reducer.reduceFrequency8000()) kept.push_back(i);
    }
    return kept;
  };
  // The first cycle keeps ten, because a drop comes only after it has fallen due. From then on
  // each cycle keeps nine, and position 1 is dropped.
  EXPECT_EQ(next_cycle(), (std::vector{0, 1, 3, 6, 9, 12, 14, 17, 20, 23}));
  const std::vector steady{0, 3, 6, 9, 12, 14, 17, 20, 23};
  for (int sample = 25; sample < (1 << 21); sample += 25) ASSERT_EQ(next_cycle(), steady) << sample;
}

class Tools : public testing::Test {
 protected:
  static CommandResult Run(const std::string& program, const std::string& arguments) {
    // The program's path is quoted against blanks, while the arguments are left for the shell to
    // split.
    return RunCommand("'" + program + "' " + arguments);
  }

  Bytes Convert(const std::string& program, const Bytes& input) {
    WriteFile(in_, input);
    const CommandResult result = Run(program, in_ + " " + out_);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    return ReadFile(out_);
  }

  // Must be declared before the two paths, whose initialisers use it.
  TempDir dir_;
  const std::string in_ = dir_ / "in";
  const std::string out_ = dir_ / "out";
};

// The hashes are those of lin2adpcm and adpcm2lin in Python's audioop module for the same signal.
TEST_F(Tools, AgreeWithAnIndependentCoder) {
  const Bytes codes = Convert(PCM2ADPCM, SpreadTo22kHz(SwellingNoise()));
  EXPECT_EQ(Fnv1a(codes), 0x437968f8u);
  EXPECT_EQ(Fnv1a(Convert(ADPCM2PCM, codes)), 0x6db6a31au);
}

TEST_F(Tools, HandleEmptyAndOddFiles) {
  EXPECT_EQ(Convert(PCM2ADPCM, {}), Bytes{});
  EXPECT_EQ(Convert(ADPCM2PCM, {}), Bytes{});
  // One whole sample makes a single code, which has no partner to fill a byte, and the odd third
  // byte is ignored.
  EXPECT_EQ(Convert(PCM2ADPCM, {0xFF, 0x7F, 1}), Bytes{});
  // Samples 32767 and -32768 both exceed what the first steps can reach, so they give the largest
  // magnitude, 7 and then 7 with the sign bit, F. The first code takes the high half of the byte.
  EXPECT_EQ(Convert(PCM2ADPCM, {0xFF, 0x7F, 0, 0x80, 1}), Bytes{0x7F});
  // Each byte becomes two samples of two bytes. Code 0 at the smallest step moves the prediction
  // by 7 / 8 = 0, so zeros stay zeros. The input is longer than one block of the converter.
  EXPECT_EQ(Convert(ADPCM2PCM, Bytes(20001)), Bytes(80004));
}

TEST_F(Tools, ReportWhatGoesWrongAndLeaveFilesIntact) {
  const Bytes content(100, 7);
  WriteFile(in_, content);
  // The output exists beforehand, so a run that emptied it before finding its input unusable would
  // be caught by the last check.
  WriteFile(out_, content);
  std::filesystem::create_symlink(in_, dir_ / "link");
  for (const auto& [program, usage] : {std::pair{PCM2ADPCM, "[program] [file.pcm] [file.adpcm]"},
                                       std::pair{ADPCM2PCM, "[program] [file.adpcm] [file.pcm]"}}) {
    const struct {
      std::string arguments;
      int status;
      std::string line;
    } cases[] = {
        {"", 1, usage},
        {in_, 1, usage},
        {"a b c", 1, usage},
        {"-h", 0, usage},
        {"--help " + out_, 0, usage},
        {dir_ / "missing " + out_, 1, "Error: input File not found"},
        {dir_.path() + " " + out_, 1, "Error: input File cannot be read"},
        {in_ + " " + dir_ / "link", 1, "Error: input and output are the same File"},
        {in_ + " " + dir_ / "missing/out", 1, "Error: output File cannot be created"},
        {in_ + " /dev/full", 1, "Error: output File cannot be written"},
    };
    for (const auto& c : cases) {
      const CommandResult result = Run(program, c.arguments);
      EXPECT_EQ(result.status, c.status) << c.arguments;
      EXPECT_EQ(result.output, c.line + "\n") << c.arguments;
    }
  }
  EXPECT_EQ(ReadFile(in_), content);
  EXPECT_EQ(ReadFile(out_), content);
}

}  // namespace
}  // namespace kx::test
