// Renders speech frames with the MLSA vocoder.
#include "be/parametric/mlsa/mfv_syn.h"
#include "be/parametric/synth/renderer.h"
#include "common/runtime/voice_parameters.h"

namespace kx::bet3 {
namespace {

constexpr const ModuleInfo& kModule = tts_kx_SynthBet3Module;
constexpr u32 kDefaultQualityLevel = 1;
constexpr int kQ24ToQ22 = 2;

// Only the upper end is capped, so the value must not be negative: 70000 becomes 65535 instead of
// wrapping round to 4464.
u16 SaturateU16(i32 value) { return u16(std::min<i32>(value, std::numeric_limits<u16>::max())); }

// Whatever code the vocoder fails with, the caller gets the one that stands for a refused value.
ErrorCode AsRefusal(ErrorCode code) {
  return code.ok() ? kOk : kModule.Error(Reason::kValueRefused);
}

class MlsaRenderer final : public Renderer {
 public:
  explicit MlsaRenderer(const ResourceBundle& rsrc) : Renderer(rsrc) {}

  // The voice is read first because its order sizes the equalizer and the cepstrum and its sample
  // rate picks the excitation file. The boosts go to a vocoder that is already set up.
  ErrorCode SynthInit() override {
    MlsaSetup setup;
    Boosts boosts;
    KX_TRY(ReadVoice(setup, boosts));
    KX_TRY(ReadEqualizer(setup.order));
    KX_TRY(InitVocoder(setup));
    KX_TRY(cepstrum_.Resize(setup.order + 1));
    SetTiming(setup.sample_rate, setup.frame_ms);
    const bool accepted = vocoder_.setRelativeUVBoost(boosts.unvoiced).ok() &&
                          vocoder_.setMVFBoost(boosts.mvf).ok() &&
                          vocoder_.setVolumeBoost(boosts.volume).ok();
    return accepted ? kOk : kModule.Error(Reason::kFailure);
  }

  // Returning true lets ProcessStart keep this renderer, with its boosts and equalizer, for the
  // next request.
  bool Reset() override {
    vocoder_.reset_MVF_Synthesis();
    return true;
  }

  ErrorCode SetDurationPercent(u32 percent) override {
    return AsRefusal(vocoder_.setRate(percent));
  }
  ErrorCode SetPitchPercent(u32 percent) override {
    return AsRefusal(vocoder_.setPitchLevelPercent(percent));
  }

  ErrorCode Render(const SpeechFrame& frame, std::span<const i16>& samples) override {
    // A longer spectrum is accepted and its surplus ignored; a shorter one would be read past its
    // end.
    if (frame.spectrum.size() < cepstrum_.size()) return kModule.Error(Reason::kNoRoom);
    // For example, 1.0 goes from 16777216 to 4194304.
    for (size_t m = 0; m < cepstrum_.size(); ++m) cepstrum_[m] = frame.spectrum[m] >> kQ24ToQ22;
    // The equalizer has either no entries or as many as the cepstrum, so the index stays in range.
    // Its values are added as Q22.
    for (size_t m = 0; m < equalizer_.size(); ++m) {
      cepstrum_[m] = WrapAdd(cepstrum_[m], equalizer_[m]);
    }
    // In Q6 an F0 of 100 is 6400, and anything from 1024 up is capped at 65535.
    samples = vocoder_.SynthesisOneFrame(SaturateU16(frame.F0(mlsa::kQ6)), cepstrum_,
                                         SaturateU16(frame.Mvf()));
    return kOk;
  }

  u32 FramesToSamples(u32 frames) const override {
    // The fraction is dropped for each frame, before multiplying: with 110 samples and a factor of
    // 20480, which is 1.25, one frame counts 137 and ten count 1370, not 1375.
    return frames * ((vocoder_.duration_factor() * frame_size()) >> mlsa::kQ14);
  }

 private:
  struct Boosts {
    u32 volume = 0;
    u32 mvf = 0;
    u32 unvoiced = 0;
  };

  ErrorCode ReadVoice(MlsaSetup& setup, Boosts& boosts) const {
    u32 alpha = 0;  // a voice must have it, though the vocoder goes by the sample rate
    KX_TRY(ReadNumber(kSampleRateParameter, setup.sample_rate));
    KX_TRY(ReadNumber(bet3_param::kFrameSize, setup.frame_ms));
    KX_TRY(ReadSetting(bet3_param::kVolumeBoost, boosts.volume));
    KX_TRY(ReadSetting(bet3_param::kMvfBoost, boosts.mvf));
    KX_TRY(ReadSetting(bet3_param::kAlpha, alpha));
    KX_TRY(ReadSetting(bet3_param::kUnvoicedBoost, boosts.unvoiced, SynthEvent::kBadParameter));
    KX_TRY(ReadNumber(bet3_param::kOrder, setup.order));
    KX_TRY(ReadText(bet3_param::kFilterSettings, setup.filter_settings));
    // A negative setting becomes a huge number in the cast, so the one comparison below sends it
    // to the default too.
    const u32 level = u32(params().IntOr("bet2cpupower", kDefaultQualityLevel));
    setup.quality_level = level < mlsa::kQualityLevelCount ? level : kDefaultQualityLevel;
    return kOk;
  }

  ErrorCode ReadEqualizer(size_t order) {
    ByteSpan bytes;
    if (params().ParamGet(bet3_param::kEqualizer, bytes).failed()) return kOk;
    // There is one value for each coefficient from 0 to the order: an order of 24 takes 25 values,
    // or 100 bytes.
    if (bytes.size() != (order + 1) * sizeof(i32)) {
      return log().Fail(SynthEvent::kBadParameter, Reason::kNoRoom,
                        {"parameter", bet3_param::kEqualizer});
    }
    KX_TRY(equalizer_.Reserve(order + 1));
    for (const i32 value : PackedArray<i32>(bytes)) KX_TRY(equalizer_.Add(value));
    return kOk;
  }

  ErrorCode InitVocoder(const MlsaSetup& setup) {
    const std::string_view quality = params().TextOr("bet2voicequality");
    mrblstring name(heap());
    KX_TRY(name.AssignAll({"synth/", quality.empty() ? "med" : quality, "/fxd/bet3f",
                           tts_kx_QZ_itoa(i32(setup.sample_rate) / i32(kHzPerKhz))}));
    mrblriff_reader riff(rsrc());
    KX_TRY(
        riff.ObjOpen(RiffSource::kBroker, name, mlsa::kExcitationForm, mlsa::kExcitationVersion));
    // Everything that the vocoder is set up from comes with the voice, so its one failure means
    // that the voice's data cannot be used.
    const ErrorCode made = vocoder_.init_MVF_Synthesis(riff, setup);
    KX_TRY(made == mlsa::kFailed ? kModule.Error(Reason::kBadData) : made);
    return riff.ObjClose();
  }

  MFVSyn vocoder_{heap()};
  Vector<i32> equalizer_{heap()};  // empty for none
  Vector<i32> cepstrum_{heap()};
};

}  // namespace

ErrorCode CreateMlsaRenderer(const ResourceBundle& rsrc, Owned<Renderer>& renderer) {
  return renderer.Create<MlsaRenderer>(rsrc.heap, rsrc);
}

}  // namespace kx::bet3
