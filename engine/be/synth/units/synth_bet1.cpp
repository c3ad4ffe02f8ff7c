// A joiner fetches the units of each block from the voice, and writes them into the output chain.
#include "be/synth/units/synth_bet1.h"

#include <optional>

#include "be/synth/output/rate_stage.h"
#include "be/synth/output/volume_stage.h"
#include "be/synth/stage/unit_stage.h"
#include "be/synth/units/joiner.h"

namespace kx::synth {
namespace {

using control::kPitch;
using control::kRate;

// Lets a value pass only if it leaves the pitch at its standard; OpenWsola installs this as the
// check on the parameter.
ErrorCode RefusePitchChange(std::string_view value) {
  return tts_kx_QZ_atoi(value) == kPitch.standard ? kOk : kSynthModule.Error(Reason::kNotSupported);
}

class SynthObject final : public UnitStage {
 public:
  explicit SynthObject(const ResourceBundle& rsrc) : UnitStage(rsrc, UnitStreams::Pitch::kRead) {}

 private:
  ErrorCode ChooseVoice(std::string_view held, mrblstring& chosen) override {
    return VoiceParts::Choose(rsrc(), held, chosen);
  }

  ErrorCode OpenVoice(std::string_view broker_string, u32& sample_rate) override {
    // Set first, because the opening steps below and ProcessMarker depend on it. Any text but
    // "psola" selects WSOLA.
    mode_ = params().TextOr("typeofsynthesis") == "psola" ? SynthMode::kPsola : SynthMode::kWsola;
    KX_TRY(params().ParamGetUInt(kSampleRateParameter, sample_rate));
    KX_TRY(volume_stage_.ObjOpen(sample_rate));
    KX_TRY(mode_ == SynthMode::kPsola ? OpenPsola(sample_rate) : OpenWsola(sample_rate));
    return voice_.emplace(rsrc(), class_rsrc(), mode_).Open(broker_string);
  }

  ErrorCode OpenWsola(u32 sample_rate) {
    KX_TRY(pitch_guard_.Open(kPitch, RefusePitchChange));
    KX_TRY(rate_stage_.emplace(rsrc(), volume_stage_).ObjOpen(sample_rate));
    return CreateWsolaJoiner(rsrc(), sample_rate, joiner_);
  }

  ErrorCode OpenPsola(u32 sample_rate) {
    // The PSOLA joiner reads both parameters anew for each unit, so a change within the range can
    // take effect inside a block.
    KX_TRY(pitch_guard_.OpenForRange<kPitch>());
    KX_TRY(rate_guard_.OpenForRange<kRate>());
    return CreatePsolaJoiner(rsrc(), sample_rate, joiner_);
  }

  void CloseVoice() override {
    // The joiner goes before the voice, since the PSOLA one keeps a pointer to the voice of its
    // last block.
    joiner_.Reset();
    voice_.reset();
    // Without this, head() would still lead to the rate stage after a change to a PSOLA voice.
    rate_stage_.reset();
    rate_guard_.Close();
  }

  void StartRequest() override { joiner_->Reset(); }

  OutputTarget& head() override {
    if (rate_stage_) return *rate_stage_;
    return volume_stage_;
  }

  ErrorCode SpeakPhonemes(PhonemeBlock& block, ClientBuffer& out) override {
    // A block of fewer than two phonemes gives no sound and counts as success.
    if (block.phonemes.size() < 2) return kOk;
    const ErrorCode result = joiner_->Process(block, *voice_, out);
    // Runs after a failed block too, which is why the result is held back until here.
    voice_->ReleaseDecoders();
    return result;
  }

  // Rate, pitch and volume markers take effect in the joiner or stage that changes these.
  ErrorCode ProcessMarker(const MarkerT& marker) override {
    // With phonemes, the joiner applies each marker on reaching its half-phone; applying it here
    // as well would change the speech too early.
    if (mode_ == SynthMode::kPsola && !has_phonemes()) KX_TRY(CheckPsolaMarker(params(), marker));
    // The request is reported, not refused, so speaking goes on at the standard pitch.
    if (mode_ == SynthMode::kWsola && marker.type == MARKER_SET_PITCH_100 &&
        marker.value() != u32(kPitch.standard)) {
      log().OutPublic(SynthEvent::kPitchIgnored, {"pitch", marker.value()});
    }
    return UpdateWaitFactor(params(), marker);
  }

  SynthMode mode_ = SynthMode::kWsola;
  // Declared before the rate stage that is built on it, so that it is destroyed after it.
  VolumeStage volume_stage_{rsrc(), stream_output()};
  std::optional<RateStage> rate_stage_;  // for WSOLA; PSOLA changes the rate itself
  ParamGuard pitch_guard_{rsrc()};
  ParamGuard rate_guard_{rsrc()};
  std::optional<VoiceParts> voice_;
  Owned<Joiner> joiner_;
};

constexpr ComponentInterface ISynth = MakeStageInterface<SynthObject>();

}  // namespace
}  // namespace kx::synth

kx::ErrorCode kx::tts_kx_synth_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<synth::SynthObject>(synth::ISynth, version, table);
}
