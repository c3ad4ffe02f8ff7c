// Speaks a polyphone voice, at 22050 Hz and at its recorded pitch. The concatenation changes rate
// and volume itself, and so writes straight to the audio stream.
#include "be/synth/polyphone/components.h"
#include "be/synth/polyphone/concatenation.h"
#include "be/synth/stage/unit_stage.h"
#include "common/runtime/voice_parameters.h"
#include "interfaces/voice_addons.h"

namespace kx::synth {
namespace {

using control::kPitch;
using control::kRate;
using control::kVolume;

constexpr ErrorCode kNotSupported = kSynthModule.Error(Reason::kNotSupported);

// Accepts the two values that mean unchanged pitch, the parameter's standard and 50, and refuses
// others. Text such as "60" fails unless it is the standard.
ErrorCode RefusePitchChange(std::string_view value) {
  constexpr i32 kMiddleOfScale = 50;  // on a scale up to 100
  const i32 pitch = tts_kx_QZ_atoi(value);
  return pitch == kPitch.standard || pitch == kMiddleOfScale ? kOk : kNotSupported;
}

// Ties a polyphone voice to the general unit stage. The voice-dependent part is the concatenation,
// which lives from OpenVoice to CloseVoice; the calls for requests and phonemes use it without a
// check and so need an open voice.
class PolyphoneSynth final : public UnitStage {
 public:
  explicit PolyphoneSynth(const ResourceBundle& rsrc)
      : UnitStage(rsrc, UnitStreams::Pitch::kIgnored) {}

  ErrorCode ObjOpen(SafeHandle class_handle) {
    // The guards come before the base class opens, so a parameter that cannot be guarded stops the
    // opening early.
    KX_TRY(pitch_guard_.Open(kPitch, RefusePitchChange));
    KX_TRY(volume_guard_.OpenForRange<kVolume>());
    KX_TRY(rate_guard_.OpenForRange<kRate>());
    return UnitStage::ObjOpen(class_handle);
  }

 private:
  ErrorCode ChooseVoice(std::string_view /*held*/, mrblstring& chosen) override {
    std::string_view voice;
    // The voice is chosen from the parameter alone; the one already held plays no part.
    KX_TRY(params().ParamGetStr(kVoiceParameter, voice));
    return CreateBrokerString(params(), voice, VoiceVariant::kPlain, chosen);
  }

  ErrorCode OpenVoice(std::string_view broker_string, u32& sample_rate) override {
    // The rate is fixed and does not follow the "Freq" entry of the font.
    sample_rate = kPolyphoneSampleRate;
    // The name of the guarded parameter is derived from the voice, so it must be built before the
    // guard opens. The guard's check refuses whatever value it is given.
    KX_TRY(AddonListParameter(params().TextOr(kVoiceParameter), addon_list_));
    KX_TRY(addon_guard_.Open(addon_list_, "", [](std::string_view) { return kNotSupported; }));
    KX_TRY(concatenation_.Create(heap(), rsrc()));
    KX_TRY(concatenation_->Open(broker_string));
    const i32 speed = concatenation_->font().words_per_minute();
    // A speed of 0 means that the font does not tell, and the standard is set instead. A font with
    // 180 sets 180.
    return params().ParamSetInt(kWordsPerMinute.name,
                                speed != 0 ? speed : kWordsPerMinute.standard);
  }

  void CloseVoice() override {
    concatenation_.Reset();
    addon_guard_.Close();
  }

  void StartRequest() override { concatenation_->Reset(); }
  // Uses the same conversion as the pauses in the unit list, so both agree: 1000 ms gives 22000 +
  // 50 samples.
  i64 SamplesOfPause(u32 ms) const override { return tts_kx_convertFromMsecToTp(i32(ms)); }
  OutputTarget& head() override { return stream_output(); }

  ErrorCode SpeakPhonemes(PhonemeBlock& block, ClientBuffer& out) override {
    return concatenation_->Process(block, out);
  }

  // PhraseOutput reads rate and volume from the parameters as it writes, so changes made here can
  // take effect within a phrase. A reset to defaults restores both and still goes on to the wait
  // factor, while the two set markers return at once.
  ErrorCode ProcessMarker(const MarkerT& marker) override {
    if (marker.type == MARKER_SET_RATE_100) return kRate.Propose(params(), marker.value());
    if (marker.type == MARKER_SET_VOLUME_100) return kVolume.Propose(params(), marker.value());
    if (marker.type == MARKER_SET_DEFAULT) {
      KX_TRY(kVolume.Reset(params()));
      KX_TRY(kRate.Reset(params()));
    }
    return UpdateWaitFactor(params(), marker);
  }

  // The first three guards open once with the object. The one for add-ons depends on the voice and
  // is opened and closed with it.
  ParamGuard pitch_guard_{rsrc()};
  ParamGuard volume_guard_{rsrc()};
  ParamGuard rate_guard_{rsrc()};
  mrblstring addon_list_{heap()};
  ParamGuard addon_guard_{rsrc()};
  Owned<Concatenation> concatenation_;
};

constexpr ComponentInterface ISynth_bet1b = MakeStageInterface<PolyphoneSynth>();

}  // namespace
}  // namespace kx::synth

kx::ErrorCode kx::tts_kx_synth_bet1b_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<synth::PolyphoneSynth>(synth::ISynth_bet1b, version, table);
}
