/*
 * Tests the VSSQ5 and 155MRF22 decoders through their object interfaces. Open chooses the
 * interface by the coder's name and opens a decoder on the coder data; Decode asks which coded
 * bytes cover a range of samples and feeds them in until nothing moves. VSSQ5 output must equal a
 * worked frame and a second implementation exactly, while CELP output is held to a signal-to-noise
 * ratio against CelpReference. Further tests cover partial ranges, damaged input and the error
 * codes of refused calls.
 */
#include "be/synth/decoders/decoders.h"

#include <gmock/gmock.h>

#include "be/synth/decoders/adpcm.h"
#include "be/synth/decoders/smc155mrf22.h"
#include "common/runtime/shared_object.h"
#include "datakit/speech/vssq5_encoder.h"
#include "tests/be/synth/decoders/celp_reference.h"
#include "tests/support/signals.h"
#include "tests/support/test_runtime.h"

namespace kx {
namespace {

using datakit::Bytes;
using datakit::CodedSpeech;
using test::CelpReference;
using test::Pcm;

class DecoderTest : public testing::Test {
 protected:
  ErrorCode Open(CodedSpeech speech) {
    // The old decoder is let go before speech_ changes, so that it does not outlive the coder data
    // it was opened with.
    decoder_ = {};
    speech_ = std::move(speech);
    const ObjectInterface* found = nullptr;
    KX_TRY((speech_.coder == "vssq5" ? tts_kx_qsmc_vssq5_GetInterface
                                     : tts_kx_qsmc_155mrf22_GetInterface)(1, found));
    return decoder_.OpenWith(InterfaceCast<dec_I>(found), &dec_I::GenDecOpen,
                             runtime_.rsrc.handle(), speech_.coder_data);
  }

  // Offers the decoder at most `bytes` and `room` at a time, until it makes no more progress.
  Pcm Decode(u32 first, u32 count, size_t bytes = 1 << 20, size_t room = 1 << 15) {
    EXPECT_OK(decoder_.Call(&dec_I::GenDecGetInfo, first, count, range_));
    ByteSpan coded = ByteSpan(speech_.frames).subspan(range_.offset);
    // The range may reach past the last stored frame, so its length is cut to the bytes there are.
    coded = coded.first(std::min<size_t>(coded.size(), range_.length));
    Pcm pcm, buffer(room);
    // consumed starts at 1 only to enter the loop; the first call replaces it before the input
    // moves on. A failing call that moves nothing also ends the loop, and result_ keeps its code
    // for the test.
    for (u32 consumed = 1, produced = 0; consumed + produced > 0; coded = coded.subspan(consumed)) {
      result_ = decoder_.Call(&dec_I::GenDecProcess, coded.first(std::min(bytes, coded.size())),
                              consumed, buffer, produced);
      pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + produced);
    }
    return pcm;
  }

  std::vector<datakit::CelpFrame> RandomFrames(size_t count, u32 sets) {
    std::vector<datakit::CelpFrame> frames(count);
    for (auto& frame : frames) frame = random_.Frame(sets, sets, LayoutFor(sets));
    return frames;
  }
  static CelpReference::Layout LayoutFor(u32 sets) { return {sets == 2 ? 4u : 5u}; }

  // The first `priming` frames are not filtered, and give no output.
  test::Reals Reference(std::span<const datakit::CelpFrame> frames, size_t priming = 0) {
    CelpReference reference;
    test::Reals previous;
    // The first filtered frame blends from these evenly spaced LSPs, 0.185 to 2.955 radians.
    for (int k = 1; k <= 16; ++k) previous.push_back(k * 1513 / 8192.0);
    for (size_t i = 0; i < frames.size(); ++i) {
      const test::Reals lsp = CelpReference::Lsp(codebooks_, frames[i].lsp_indices);
      for (size_t s = 0; s < 4; ++s) {
        const datakit::CelpSubframe& subframe = frames[i].subframes[s];
        reference.Excite(subframe, s, LayoutFor(subframe.sets.size()));
        if (i >= priming) reference.Filter(CelpReference::Mix(previous, lsp, (s + 1) / 4.0));
      }
      // Priming frames feed the pitch history and the gain memory but leave the LSPs at their
      // starting values, so the first filtered frame blends from those and not from the frame
      // before it.
      if (i >= priming) previous = lsp;
    }
    return reference.output;
  }

  test::TestRuntime runtime_;
  test::RandomCelp random_;
  // Drawn from random_, which must therefore be declared first.
  datakit::LspCodebookSet codebooks_ = random_.Codebooks();
  CodedSpeech speech_;
  // Declared after runtime_ and speech_, so that it is destroyed before them.
  OwnedObject<dec_I> decoder_;
  CodedRange range_;
  ErrorCode result_;
};

TEST_F(DecoderTest, Vssq5DecodesAWorkedFrame) {
  // Steps 16, 88, 80, 97, 209, 658, 3660, 3327; then a damaged step index, and saturation.
  ASSERT_OK(
      Open({"vssq5",
            {0x10, 0x27, 8, 0},
            {8, 100, 0, 0x05, 0xf0, 0x8b, 0xdf, 0x70, 200, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0xff}}));
  // The first code is 15 with a minus sign at step 16: 100 - (32 + 4 + 16 + 8) = 40. The index
  // then goes from 8 to 26, where the step is 88, and code 0 adds 88 / 16 = 5 to give 45. The
  // ninth value opens the second frame, whose step is so large that one change reaches the upper
  // limit.
  Pcm expected{40, 45, -45, 136, 710, 3177, 6607, 6814, 8191};
  expected.resize(16, -8192);
  // Predictors have 14 bits and samples 16: -8192 becomes -32768, and 8191 becomes 32764.
  for (i16& sample : expected) sample *= 4;
  EXPECT_EQ(Decode(0, 16), expected);
}

// The decoder as the coder's description gives it, sample by sample, with the change of each code
// worked out from the step rather than looked up.
Pcm Vssq5Reference(std::span<const u8> frames, size_t frame_samples) {
  constexpr int kIndexChange[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 2, 4, 6, 8, 10, 12, 13, 18};
  const size_t frame_bytes = 3 + frame_samples * 5 / 8;
  Pcm pcm;
  for (size_t start = 0; start + frame_bytes <= frames.size(); start += frame_bytes) {
    const std::span<const u8> frame = frames.subspan(start, frame_bytes);
    // The first sample uses this index before any clamping, so frames given to this function must
    // start with an index from 0 to 88.
    int index = frame[0];
    int predictor = static_cast<i16>(frame[1] | frame[2] << 8);
    for (size_t n = 0; n < frame_samples; ++n) {
      // Eight samples share 5 bytes: one of signs, lowest bit first, then four with two codes
      // each, the high half first.
      const std::span<const u8> group = frame.subspan(3 + n / 8 * 5, 5);
      const bool negative = (group[0] >> n % 8 & 1) != 0;
      const u8 pair = group[1 + n % 8 / 2];
      const int code = n % 2 == 0 ? pair >> 4 : pair & 15;
      const int s = AdpcmState::stepsizeTable[index];
      const auto if_bit = [&](int bit, int value) { return (code >> bit & 1) != 0 ? value : 0; };
      int change = 0;
      // Each term is rounded down by itself, which the decoder has to match. Step 97 with code 11
      // gives 97 + 12 + 48 + 24 = 181, although 1.875 * 97 is nearly 182.
      if (code < 8) change = (s >> 4) + if_bit(2, s >> 1) + if_bit(1, s >> 2) + if_bit(0, s >> 3);
      if (code >= 8 && code < 12) change = s + (s >> 3) + if_bit(1, s >> 1) + if_bit(0, s >> 2);
      if (code >= 12) change = 2 * s + (s >> 2) + if_bit(1, s) + if_bit(0, s >> 1);
      predictor = std::clamp(negative ? predictor - change : predictor + change, -8192, 8191);
      index = std::clamp(index + kIndexChange[code], 0, 88);
      pcm.push_back(static_cast<i16>(4 * predictor));
    }
  }
  return pcm;
}

TEST_F(DecoderTest, Vssq5DecodesEveryCodeFromEveryStepAsTheReferenceDoes) {
  // Each frame of 8 samples starts from a step index with a code, then goes on at random; the
  // predictors reach both limits.
  constexpr std::array<i16, 5> kPredictors{0, 8191, -8192, 5000, -77};
  Bytes frames;
  for (u8 index = 0; index <= 88; ++index) {
    for (u8 code = 0; code < 32; ++code) {
      // A frame takes 8 bytes, so the size counts the frames so far. Five predictors do not divide
      // the 32 codes evenly, so a code meets a different predictor at the next step index.
      const u16 predictor = static_cast<u16>(kPredictors[frames.size() / 8 % kPredictors.size()]);
      frames.insert(frames.end(), {index, u8(predictor), u8(predictor >> 8)});
      // Bit 4 of the code is the sign of the first sample and replaces the lowest random bit; the
      // other four bits go into the high half of the next byte.
      frames.push_back(u8(random_.Below(256) & ~1u) | code >> 4);
      frames.push_back(u8((code & 15) << 4 | random_.Below(16)));
      for (int pair = 1; pair < 4; ++pair) frames.push_back(u8(random_.Below(256)));
    }
  }
  ASSERT_OK(Open({"vssq5", {0x10, 0x27, 8, 0}, frames}));
  const Pcm expected = Vssq5Reference(frames, 8);
  const Pcm decoded = Decode(0, u32(expected.size()));
  ASSERT_EQ(decoded.size(), 89u * 32 * 8);
  // With no difference this is the number of frames, 89 * 32. Otherwise it names the first bad
  // frame: 40 would be step index 1 with code 8.
  const size_t frame = size_t(std::ranges::mismatch(decoded, expected).in1 - decoded.begin()) / 8;
  EXPECT_EQ(frame, 89u * 32) << "in the frame that starts at step index " << frame / 32
                             << " with code " << frame % 32;
}

TEST_F(DecoderTest, Vssq5ComesBackAndAnyRangeIsASliceOfTheWhole) {
  const Pcm speech = test::Voiced(9000, 16000, 110, 200);
  for (const u32 frame_samples : {8, 320, 8184}) {
    ASSERT_OK(Open(datakit::EncodeVssq5(speech, frame_samples)));
    const Pcm whole = Decode(0, 9000);
    EXPECT_GT(test::SnrDb(speech, whole), 25);
    for (int i = 0; i < 25; ++i) {
      // The sum is at most 7999 + 999, so the slice stays inside the 9000 samples.
      const u32 first = random_.Below(8000), count = random_.Below(1000);
      // At least one whole frame is offered, 203 bytes for 320 samples, while the room for output
      // may be as little as one sample.
      const size_t bytes = frame_samples * 5 / 8 + 3 + random_.Below(500);
      ASSERT_EQ(Decode(first, count, bytes, 1 + random_.Below(i % 2 ? 4 : 700)),
                Pcm(whole.begin() + first, whole.begin() + first + count));
    }
    EXPECT_EQ(Decode(0, 0), Pcm());
    EXPECT_EQ(range_.length, 0u);
  }
}

TEST_F(DecoderTest, CelpAgreesWithTheReferenceAtEveryRate) {
  const struct {
    u16 mode;
    u32 sets, frame_bytes;
  } rates[] = {{0, 2, 37}, {1, 1, 28}, {2, 2, 37}, {3, 3, 49}, {5, 1, 28}};
  for (const auto& [mode, sets, frame_bytes] : rates) {
    SCOPED_TRACE(mode);
    const auto frames = RandomFrames(12, sets);
    ASSERT_OK(Open(datakit::Pack155mrf22(codebooks_, frames, {.mode = mode})));
    EXPECT_EQ(speech_.frames.size(), 12 * frame_bytes);
    const Pcm whole = Decode(0, 12 * 320);
    // The decoder's output begins at sample 40 of the reference, so the first frame gives only 280
    // samples.
    EXPECT_GT(test::SnrDb(std::span<const double>(Reference(frames)).subspan(40), whole), 40);
    EXPECT_EQ(Decode(0, 12 * 320, frame_bytes, 7), whole);
  }
}

TEST(CelpGain, EveryIndexGivesItsGainAndLeavesItsTraceInThePrediction) {
  // The energy of five pulses in units of 1 / 2^21, with about 0.01 added as in
  // CelpReference::Gain.
  constexpr i32 kFivePulses = 5 * (1 << 21) + 20480;
  for (u32 index = 0; index < 64; ++index) {
    celp::GainPredictor predictor;
    CelpReference reference;
    // The first field checks the gain of the index itself. The next two check its weight in the
    // prediction, first as the newest error and then as the second newest.
    for (const u32 field : {index, 0u, 5u}) {
      const double expected = 4 * reference.Gain(0, field, 5);
      ASSERT_NEAR(predictor.DecodeCodeGain(field, kFivePulses), expected, 1 + expected / 40)
          << index;
    }
  }
}

TEST_F(DecoderTest, CelpRangeStartsWithOverheadFramesOfWhichTheEarlyOnesOnlyPrime) {
  const auto frames = RandomFrames(9, 1);
  ASSERT_OK(Open(datakit::Pack155mrf22(codebooks_, frames, {.overhead_frames = 2})));
  // With the shift of 40 this starts at sample 1040, in frame 3. Two overhead frames before it
  // make the range frames 1 to 3, at 28 bytes each.
  Pcm pcm = Decode(1000, 100);
  EXPECT_EQ(range_.offset, 28u);
  EXPECT_EQ(range_.length, 3 * 28u);
  // The reference starts at frame 1, so the wanted sample is at 1000 + 40 - 320 = 720.
  EXPECT_GT(
      test::SnrDb(
          std::span<const double>(Reference(std::span(frames).subspan(1))).subspan(720, 100), pcm),
      40);

  ASSERT_OK(Open(datakit::Pack155mrf22(codebooks_, frames, {.overhead_frames = 6})));
  pcm = Decode(7 * 320, 500);
  // Decoding starts at frame 1 again, but frames 1 to 4 only prime. Output begins with frame 5,
  // which puts the wanted sample at 2240 + 40 - 5 * 320 = 680.
  EXPECT_GT(
      test::SnrDb(
          std::span<const double>(Reference(std::span(frames).subspan(1), 4)).subspan(680, 500),
          pcm),
      40);
}

TEST_F(DecoderTest, CelpSurvivesAnyBitsAndRefusesAMissingCodebookEntry) {
  for (datakit::LspCodebook& stage : codebooks_) {
    // With 256 entries every 8-bit index finds one, so random frames cannot fail for want of an
    // entry.
    stage.entries.resize(256);
    for (auto& entry : stage.entries)
      std::ranges::generate(entry, [&] { return random_.Below(65536); });
  }
  CodedSpeech noise = datakit::Pack155mrf22(codebooks_, {}, {.mode = 3});
  for (int i = 0; i < 100 * 49; ++i)
    noise.frames.push_back(i > 80 * 49 ? 0xff : random_.Below(256));
  ASSERT_OK(Open(noise));
  EXPECT_EQ(Decode(0, 31000).size(), 31000u);

  auto frames = RandomFrames(2, 1);
  // The new codebooks have 100 entries, so 100 is the first index without one. The frame before it
  // still gives its 280 samples.
  frames[1].lsp_indices[4] = 100;
  ASSERT_OK(Open(datakit::Pack155mrf22(random_.Codebooks(), frames)));
  EXPECT_EQ(Decode(0, 600).size(), 280u);
  EXPECT_EQ(result_, 0x86302009u);
}

TEST_F(DecoderTest, BadCoderDataHandlesAndVersionsAreRefused) {
  const CodedSpeech celp = datakit::Pack155mrf22(codebooks_, {});
  const auto edited = [&](size_t size, size_t at, u8 value) {
    Bytes data = celp.coder_data;
    data.resize(size);
    data[at] = value;
    return CodedSpeech{celp.coder, data};
  };
  const size_t size = celp.coder_data.size();
  // The VSSQ5 data must be exactly 4 bytes. The last two hold the samples per frame: 12 is not a
  // multiple of 8, and 0x2000 = 8192 is refused where 8184 works.
  const std::pair<CodedSpeech, u32> cases[] = {
      {{"vssq5", {}}, 0x8ad06006},
      {{"vssq5", {0x10, 0x27, 8, 0, 0}}, 0x8ad06009},
      {{"vssq5", {0x11, 0x27, 8, 0}}, 0x8ad02100},
      {{"vssq5", {0x10, 0x27, 12, 0}}, 0x8ad02007},
      {{"vssq5", {0x10, 0x27, 0, 0x20}}, 0x8ad02007},
      {edited(7, 6, 0), 0x86306009},
      {edited(size, 0, 0), 0x86302100},
      {edited(size, 8, 4), 0x86302009},
      {edited(size, 15, 0x80), 0x86302009},
      {edited(size + 2, 6, 0), 0x86302009},
  };
  for (const auto& [speech, code] : cases) EXPECT_EQ(Open(speech), code);

  runtime_.heap.FailEachAllocation([&] { return Open(celp); });
  // Going through the table lets the test pass handles of its own making. A wrong one is an error
  // for GenDecGetInfo, but closing the null handle succeeds.
  const dec_I& table = *decoder_.table();
  EXPECT_EQ(table.GenDecGetInfo({nullptr, 99}, 0, 1, range_), 0x86306008u);
  EXPECT_EQ(table.GenDecGetInfo({&range_, 173}, 0, 1, range_), 0x81706008u);
  EXPECT_OK(table.ObjClose(kNullHandle));
  const ObjectInterface* found = nullptr;
  EXPECT_EQ(tts_kx_qsmc_vssq5_GetInterface(2, found), 0x8ad06001u);

  CoderInfo info;
  EXPECT_OK(Smc155mrf22::GetInfo({.coder_id = 0x102102, .mode = 2, .query_only = true}, info));
  // 296 bits are the 37 bytes that a frame of mode 2 takes in the rate test.
  EXPECT_EQ(info.max_frame_bits, 296);
  EXPECT_EQ(Smc155mrf22::GetInfo({0x102102, 4005, 1, 2}, info), 0x86202001u);
}

}  // namespace
}  // namespace kx
