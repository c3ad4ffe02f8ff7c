// Renders speech frames with the harmonic vocoder.
#include <cstring>

#include "be/parametric/harmonic/rcc_syn.h"
#include "be/parametric/synth/renderer.h"
#include "common/dsp/fxd.h"
#include "common/runtime/voice_parameters.h"

namespace kx::bet3 {
namespace {

constexpr u32 kFullPercent = 100;
constexpr int kPitchBits = std::countr_zero(u32{kPitchUnitsPerHz});

// The third track of such a voice holds a code for the maximum voiced frequency.
i32 MvfOfCode(i32 code) {
  constexpr i32 kLowestCode = 217, kHighestCode = 250;
  constexpr i32 kLowestHz = 800, kHighestHz = 4000, kHzPerStep = 96;
  if (code == 0) return 0;
  if (code > kHighestCode) return kHighestHz;
  return kLowestHz + std::max(code - kLowestCode, 0) * kHzPerStep;
}

// From a natural logarithm to one of base 2, rounded alike on both sides of 0.
i32 ToLog2(i32 value) {
  constexpr i64 kLog2eQ15 = 47274;
  const i64 magnitude = ShiftRound(std::abs(i64{value}) * kLog2eQ15, harmonic::kQ15);
  return Saturate32(value < 0 ? -magnitude : magnitude);
}

// Follows the runs of voiced frames.
class VoicedRun {
 public:
  // The frames to the nearer end of the run, which is 1 for its first and last; 0 outside a run.
  i32 EdgeDistance(const SpeechFrame& frame) {
    if (!frame.is_voiced()) return position_ = remaining_ = 0;
    ++position_;
    remaining_ = remaining_ == 0 ? frame.CountVoicedRun() : remaining_ - 1;
    return i32(std::min(position_, remaining_));
  }

 private:
  u32 position_ = 0;
  u32 remaining_ = 0;
};

class HarmonicRenderer final : public Renderer {
 public:
  explicit HarmonicRenderer(const ResourceBundle& rsrc) : Renderer(rsrc) {}

  ErrorCode SynthInit() override {
    const MRCC_Param* settings = nullptr;
    KX_TRY(FindSettings(settings));
    KX_TRY(vocoder_.init_Synthesis(heap(), *settings));

    u32 frame_ms = 0;
    KX_TRY(ReadNumber(bet3_param::kFrameSize, frame_ms));
    // The vocoder computes 11025 and 22050 Hz as 11000 and 22000.
    SetTiming(SampleRateInHz((*settings)[MrccKey::SAMPLE_RATE]), frame_ms);
    if (frame_size() == 0) {
      return log().Fail(SynthEvent::kBadParameter, Reason::kBadArgument,
                        {"parameter", bet3_param::kFrameSize});
    }
    u32 volume_boost = 0;  // a voice must have it, though this vocoder has no use for it
    return ReadSetting(bet3_param::kVolumeBoost, volume_boost);
  }

  // Each request reads the voice's settings anew.
  bool Reset() override { return false; }

  ErrorCode SetDurationPercent(u32 percent) override {
    duration_percent_ = percent;
    return kOk;
  }
  ErrorCode SetPitchPercent(u32 percent) override {
    pitch_percent_ = percent;
    return kOk;
  }

  ErrorCode Render(const SpeechFrame& frame, std::span<const i16>& samples) override {
    KX_TRY(coefficients_.Resize(frame.spectrum.size()));
    std::transform(frame.spectrum.begin(), frame.spectrum.end(), coefficients_.begin(), ToLog2);
    MrccInput input{.coefficients = coefficients_,
                    .pitch_form = PitchForm::kFrequency,
                    .rate_factor = i32(duration_percent_ * harmonic::kOneQ10 / kFullPercent),
                    .voiced_edge_distance = voiced_run_.EdgeDistance(frame)};
    if (frame.is_voiced()) {
      input.pitch = Saturate32(i64{frame.F0(kPitchBits)} * pitch_percent_ / kFullPercent);
      input.max_voiced_frequency = MvfOfCode(frame.Mvf());
    }
    return vocoder_.SynthesisOneFrame(input, samples);
  }

  u32 FramesToSamples(u32 frames) const override {
    return u32(u64{frame_size()} * frames * duration_percent_ / kFullPercent);
  }

 private:
  // The record is the voice's, which other instances share, so it is only read.
  ErrorCode FindSettings(const MRCC_Param*& settings) const {
    ByteSpan address;
    KX_TRY(params().ParamGet(bet3_param::kMrccParam, address));
    if (address.size() == sizeof settings) std::memcpy(&settings, address.data(), sizeof settings);
    return settings != nullptr ? kOk : tts_kx_SynthBet3Module.Error(Reason::kNullArgument);
  }

  RccSyn vocoder_;
  Vector<i32> coefficients_{heap()};
  VoicedRun voiced_run_;
  u32 duration_percent_ = kFullPercent;
  u32 pitch_percent_ = kFullPercent;
};

}  // namespace

ErrorCode CreateHarmonicRenderer(const ResourceBundle& rsrc, Owned<Renderer>& renderer) {
  return renderer.Create<HarmonicRenderer>(rsrc.heap, rsrc);
}

}  // namespace kx::bet3
