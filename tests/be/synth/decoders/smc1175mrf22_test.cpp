/*
 * Tests the 1175MRF22 decoder by packing random frames of each mode and comparing its output with
 * CelpReference. ExpectAgreement walks a polyphone as a caller must: it asks for the size of a
 * frame, reads the spectrum of the frame after it, decodes, and moves on by the bytes used. The
 * first call also decodes the onset, four sub-frames that come before the first ordinary frame.
 * The other tests check frame sizes, partly skipped decoding and the refusal of damaged data.
 */
#include "be/synth/decoders/smc1175mrf22.h"

#include "tests/be/synth/decoders/celp_reference.h"
#include "tests/support/results.h"
#include "tests/support/signals.h"

namespace kx {
namespace {

using datakit::Bytes;
using datakit::Mode1175;
using test::CelpReference;
using test::Pcm;
using test::Reals;

struct Frame {
  Mode1175 mode;
  datakit::CelpFrame fields;
};

class Smc1175Test : public testing::Test {
 protected:
  Frame Random(Mode1175 mode, u32 min_sets, u32 max_sets) {
    return {mode, random_.Frame(min_sets, max_sets, {.gain_per_set = mode == Mode1175::kManySets})};
  }
  Bytes Pack(const Frame& frame) {
    return datakit::Pack1175mrf22Frame(sets_, frame.mode, frame.fields);
  }
  Reals LspOf(const Frame& frame) {
    // Frames with one set use the second group of codebooks, all other modes the first.
    return CelpReference::Lsp(sets_[frame.mode == Mode1175::kOneSet], frame.fields.lsp_indices);
  }

  Reals Reference(const std::vector<datakit::CelpPulseSet>& onset,
                  const std::vector<Frame>& frames) {
    CelpReference reference;
    const size_t silent = 4 - onset.size();
    for (size_t s = 0; s < 4; ++s) {
      // Silent sub-frames come first, and the pulse sets fill what is left of the four.
      reference.ExciteOnset(s < silent ? nullptr : &onset[s - silent]);
      reference.Filter(LspOf(frames[0]), 1);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
      const Frame& frame = frames[i];
      for (size_t s = 0; s < frame.fields.subframes.size(); ++s) {
        reference.Excite(frame.fields.subframes[s], s,
                         {.gain_per_set = frame.mode == Mode1175::kManySets});
        // The first half of a frame leans towards the frame before and the second half towards the
        // one after, with weights 0.375, 0.125, 0.125 and 0.375. At either end of the polyphone a
        // frame is its own neighbour.
        const size_t neighbour =
            s < 2 ? std::max<size_t>(i, 1) - 1 : std::min(i + 1, frames.size() - 1);
        reference.Filter(
            CelpReference::Mix(LspOf(frame), LspOf(frames[neighbour]), std::abs(s - 1.5) / 4));
      }
    }
    return reference.output;
  }

  // Decodes a polyphone as the back end does, finding each frame by the size of the one before.
  void ExpectAgreement(Smc1175mrf22::Options options, const std::vector<Frame>& frames) {
    std::vector<datakit::CelpPulseSet> onset(4 - options.silent_subframes);
    for (auto& set : onset)
      set = {random_.Below(32), random_.Below(1 << 20), &set == &onset[0] ? 58u : 20u};
    datakit::ByteWriter polyphone;
    polyphone.Append(datakit::Pack1175mrf22FirstFrame(onset));
    for (const Frame& frame : frames) polyphone.Append(Pack(frame));
    const Reals expected = Reference(onset, frames);

    ASSERT_OK(decoder_.DecoderOpen(options, tables_));
    Pcm pcm;
    Smc1175mrf22::Spectrum next;
    for (ByteSpan coded = polyphone.bytes(); !coded.empty(); coded = coded.subspan(used_)) {
      Smc1175mrf22::FrameSize size;
      ASSERT_OK(decoder_.getDecoderBufferSize(coded, 2 * (expected.size() - pcm.size()),
                                              pcm.empty(), size));
      if (size.coded_bytes < coded.size()) {
        // For the last frame this is skipped, and next still holds what the round before read:
        // that frame's own spectrum, just as in Reference.
        ASSERT_OK(decoder_.getSpectrum(coded.subspan(size.coded_bytes), next));
      }
      ASSERT_OK(pcm.empty() ? decoder_.DecoderProcess_F1(coded, next, true, out_, used_)
                            : decoder_.DecoderProcess(coded, next, {size.subframes}, out_, used_));
      ASSERT_EQ(used_, size.coded_bytes);
      pcm.insert(pcm.end(), out_.begin(), out_.begin() + size.pcm_bytes / 2);
    }
    ASSERT_EQ(pcm.size(), expected.size());
    // Each stretch of 320 samples is judged alone, so that a loud frame cannot hide errors in a
    // quiet one.
    for (size_t at = 0; at < pcm.size(); at += 320) {
      const size_t count = std::min<size_t>(320, pcm.size() - at);
      // The first frame is so quiet that rounding shows.
      EXPECT_GT(
          test::SnrDb(std::span(expected).subspan(at, count), std::span(pcm).subspan(at, count)),
          at == 0 ? 30 : 38)
          << at;
    }
  }

  test::RandomCelp random_;
  // random_, sets_ and tables_ each feed the next, so their order of declaration matters.
  std::vector<datakit::LspCodebookSet> sets_{random_.Codebooks({9, 8, 8, 8, 8}, 1),
                                             random_.Codebooks({8, 8, 8, 8, 7})};
  Bytes tables_ = datakit::Pack1175mrf22Tables(sets_);
  Smc1175mrf22 decoder_;
  std::array<i16, 320> out_{};
  u32 used_ = 0;
};

TEST_F(Smc1175Test, AgreesWithTheReferenceInEveryMode) {
  for (const u16 silent : {0, 2}) {
    std::vector<Frame> frames;
    for (int round = 0; round < 2; ++round) {
      frames.insert(frames.end(),
                    {Random(Mode1175::kOneSet, 1, 1), Random(Mode1175::kTwoSets, 2, 2),
                     Random(Mode1175::kManySets, 4, 11), Random(Mode1175::kThreeSets, 3, 3),
                     Random(Mode1175::kFewSets, 1, 4)});
    }
    // The last frame is cut to 1 or 3 sub-frames, so the polyphone ends inside a frame and the
    // final request is for less than 640 bytes.
    frames.back().fields.subframes.resize(1 + silent);
    ExpectAgreement({.silent_subframes = silent}, frames);
  }
  for (const u16 sets : {1, 2, 3}) {
    SCOPED_TRACE(sets);
    // Three silent sub-frames leave a single onset set. The number of sets in forced frames is
    // given in the options, and the frames are built to match.
    ExpectAgreement({3, sets},
                    {Random(Mode1175::kForced, sets, sets), Random(Mode1175::kForced, sets, sets)});
  }
}

TEST_F(Smc1175Test, FramesHaveTheirNominalSizes) {
  ASSERT_OK(decoder_.DecoderOpen({}, tables_));
  Smc1175mrf22::FrameSize size;
  // The prefix alone is enough to give the size, and is read from the lowest bit up. From 311 to
  // 396 bits is one more set of 4 signs and 17 position bits in each of four sub-frames, and one
  // more prefix bit: 4 * 21 + 1 = 85.
  const std::pair<Bytes, u32> prefix_and_bits[] = {{{0b0}, 224},
                                                   {{0b01}, 311},
                                                   {{0b011}, 396},
                                                   {{0b1111'0111, 0b1111}, 505},
                                                   {{0b1110'1111, 0xff, 1}, 1454}};
  for (const auto& [prefix, bits] : prefix_and_bits) {
    ASSERT_OK(decoder_.getDecoderBufferSize(prefix, 9999, false, size));
    EXPECT_EQ(size.coded_bytes, (bits + 7) / 8);
    EXPECT_EQ(size.pcm_bytes, 640u);
  }
  // 300 bytes are 150 samples, which take two sub-frames of 80.
  ASSERT_OK(decoder_.getDecoderBufferSize(Bytes{0}, 300, false, size));
  EXPECT_EQ(size.pcm_bytes, 300u);
  EXPECT_EQ(size.subframes, 2u);
}

TEST_F(Smc1175Test, SkippedWorkLeavesTheOutputOrTheExcitationAlone) {
  const Bytes coded = Pack(Random(Mode1175::kTwoSets, 2, 2));
  const auto after = [&](Smc1175mrf22::Work work) {
    EXPECT_OK(decoder_.DecoderOpen({}, tables_));
    EXPECT_OK(decoder_.DecoderProcess(coded, {}, work, out_, used_));
    EXPECT_EQ(std::ranges::count(out_, 0) == 320, !work.decode_spectrum || !work.decode_excitation);
    // Two complete frames follow the partial one, so the comparison shows what the skipped work
    // left behind in the decoder.
    for (int i = 0; i < 2; ++i) EXPECT_OK(decoder_.DecoderProcess(coded, {}, {}, out_, used_));
    return out_;
  };
  const auto full = after({});
  // Without the spectrum the excitation still advances, and later output hardly differs. Without
  // the excitation the pitch history is missing, and the difference lasts.
  EXPECT_GT(test::SnrDb(full, after({.decode_spectrum = false})), 50);
  EXPECT_NE(after({.decode_excitation = false}), full);
}

TEST_F(Smc1175Test, DamageIsRefusedOrHarmless) {
  ASSERT_OK(decoder_.DecoderOpen({}, tables_));
  Bytes coded = Pack(Random(Mode1175::kOneSet, 1, 1));
  // The codebooks have entries 0 to 99, so the next frame's spectrum asks for one that does not
  // exist.
  EXPECT_EQ(decoder_.DecoderProcess(coded, {{100}}, {}, out_, used_), 0x8c402009u);
  coded.pop_back();
  EXPECT_EQ(decoder_.DecoderProcess(coded, {}, {}, out_, used_), 0x8c402009u);
  EXPECT_EQ(decoder_.DecoderProcess({}, {}, {}, out_, used_), 0x8c402006u);
  EXPECT_EQ(decoder_.DecoderProcess(Bytes(213, 0xff), {}, {}, out_, used_), 0x8c402004u);
  EXPECT_EQ(decoder_.DecoderProcess_F1(Bytes(15), {}, true, out_, used_), 0x8c402009u);

  Frame wild = Random(Mode1175::kManySets, 11, 11);
  // The fourth lag is 565 - 63 = 502. Repeating the frame feeds these lags and the high pitch gain
  // back into the excitation; only the return code is checked.
  for (size_t s = 0; s < 4; ++s) wild.fields.subframes[s].lag = s == 2 ? 511 : 0;  // 54, -9, 565
  for (auto& subframe : wild.fields.subframes) subframe.pitch_gain = 147;
  for (int i = 0; i < 20; ++i) EXPECT_OK(decoder_.DecoderProcess(Pack(wild), {}, {}, out_, used_));

  for (const size_t at : {3, 4, 12, 19, 36, 80}) {
    // Each round starts from a fresh copy, so exactly one bit is wrong at a time.
    Bytes damaged = tables_;
    damaged[at] ^= 0x40;
    EXPECT_EQ(decoder_.DecoderOpen({}, damaged), 0x8c402009u) << at;
  }
}

}  // namespace
}  // namespace kx
