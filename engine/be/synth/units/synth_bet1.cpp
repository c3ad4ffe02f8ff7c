// Speaks one block of phonemes for each call: a joiner fetches their units from the voice, and
// writes them into the output chain.
#include "be/synth/units/synth_bet1.h"

#include <optional>

#include "be/synth/output/rate_stage.h"
#include "be/synth/output/stream_output.h"
#include "be/synth/output/volume_stage.h"
#include "be/synth/support/unit_stage.h"
#include "be/synth/units/joiner.h"
#include "common/dsp/unit_time.h"

namespace kx::synth {
namespace {

using control::kPitch;
using control::kRate;

ErrorCode RefusePitchChange(std::string_view value) {
  return tts_kx_QZ_atoi(value) == kPitch.standard ? kOk : kSynthModule.Error(Reason::kNotSupported);
}

class SynthObject final : public UnitStage, ClientBuffer::MarkerObserver {
 public:
  using UnitStage::UnitStage;

  ErrorCode ObjOpen(SafeHandle class_handle);
  ErrorCode ObjReopen();
  ErrorCode ProcessStart(SafeHandle streams);
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);

 private:
  ErrorCode OpenVoice(std::string_view broker_string);
  ErrorCode OpenWsola();
  ErrorCode OpenPsola();
  void CloseVoice();

  ErrorCode SpeakBlock();
  ErrorCode SpeakPauses(ClientBuffer& out);
  ErrorCode ProcessMarker(const MarkerT& marker) override;

  StreamOutput stream_output_{streams_};
  VolumeStage volume_stage_{rsrc(), stream_output_};
  std::optional<RateStage> rate_stage_;  // for WSOLA; PSOLA changes the rate itself
  ParamGuard pitch_guard_{rsrc()};
  ParamGuard rate_guard_{rsrc()};

  mrblstring broker_string_{heap()};  // empty without a voice
  u32 sample_rate_ = 0;
  std::optional<VoiceParts> voice_;
  Owned<Joiner> joiner_;
};

// ---- The voice ----

ErrorCode SynthObject::ObjOpen(SafeHandle class_handle) {
  KX_TRY(OpenStage(class_handle));
  return ObjReopen();
}

ErrorCode SynthObject::ObjReopen() {
  mrblstring chosen(heap());
  KX_TRY(VoiceParts::Choose(rsrc(), broker_string_, chosen));
  if (chosen == broker_string_) return kOk;
  CloseVoice();
  const ErrorCode result = OpenVoice(chosen);
  if (result.ok()) broker_string_.Swap(chosen);
  if (result.failed()) CloseVoice();
  return result;
}

ErrorCode SynthObject::OpenVoice(std::string_view broker_string) {
  KX_TRY(params().ParamGetUInt(kSampleRateParameter, sample_rate_));
  KX_TRY(volume_stage_.ObjOpen(sample_rate_));
  const bool is_psola = params().TextOr("typeofsynthesis") == "psola";
  KX_TRY(is_psola ? OpenPsola() : OpenWsola());
  voice_.emplace(rsrc(), class_rsrc(), is_psola ? SynthMode::kPsola : SynthMode::kWsola);
  return voice_->Open(broker_string);
}

ErrorCode SynthObject::OpenWsola() {
  KX_TRY(pitch_guard_.Open(kPitch, RefusePitchChange));
  KX_TRY(rate_stage_.emplace(rsrc(), volume_stage_).ObjOpen(sample_rate_));
  return CreateWsolaJoiner(rsrc(), sample_rate_, joiner_);
}

ErrorCode SynthObject::OpenPsola() {
  KX_TRY(pitch_guard_.OpenForRange<kPitch>());
  KX_TRY(rate_guard_.OpenForRange<kRate>());
  return CreatePsolaJoiner(rsrc(), sample_rate_, joiner_);
}

void SynthObject::CloseVoice() {
  broker_string_.Clear();
  joiner_.Reset();
  voice_.reset();
  rate_stage_.reset();
  rate_guard_.Close();
}

// ---- Speaking ----

ErrorCode SynthObject::ProcessStart(SafeHandle streams) {
  if (!voice_) return kNoVoice;
  joiner_->Reset();
  return streams_.Open(streams, sample_rate_, UnitStreams::Pitch::kRead);
}

ErrorCode SynthObject::Process(SafeHandle, ProcessResult& result) {
  result = RESULTS_FULL;
  if (!voice_) return kNoVoice;
  KX_TRY(streams_.Read(block_));
  const ErrorCode spoken = SpeakBlock();
  voice_->ReleaseDecoders();
  KX_TRY(spoken);
  return streams_.FinishBlock();
}

ErrorCode SynthObject::SpeakBlock() {
  const bool has_units = block_.phonemes.size() >= 2;
  if (!has_units && block_.markers.empty()) return kOk;
  if (has_units) KX_TRY(joiner_->Prepare(block_, *voice_));

  OutputTarget& head = rate_stage_ ? static_cast<OutputTarget&>(*rate_stage_) : volume_stage_;
  ClientBuffer out(head, *this, block_.markers);
  KX_TRY(out.Begin());
  if (has_units) KX_TRY(joiner_->Process(block_, out));
  if (block_.phonemes.empty()) KX_TRY(SpeakPauses(out));
  return out.Finish();
}

// For markers that came without phonemes.
ErrorCode SynthObject::SpeakPauses(ClientBuffer& out) {
  for (u32 i = 0; i < block_.markers.size(); ++i) {
    const MarkerT marker = block_.markers[i];
    KX_TRY(out.PlaceMarkers({i, 1}, out.written(), log()));
    if (marker.type == MARKER_INSERT_PAUSE) {
      KX_TRY(out.InsertSilence(tts_kx_Convert2SamplesX(sample_rate_, i32(marker.value()))));
    } else if (marker.type == MARKER_SET_DEFAULT && !rate_stage_) {
      KX_TRY(kRate.Reset(params()));
      KX_TRY(kPitch.Reset(params()));
    }
  }
  return kOk;
}

// Rate and volume markers take effect in the stage that changes these.
ErrorCode SynthObject::ProcessMarker(const MarkerT& marker) {
  if (rate_stage_ && marker.type == MARKER_SET_PITCH_100 &&
      marker.value() != u32(kPitch.standard)) {
    log().OutPublic(SynthEvent::kPitchIgnored, {"pitch", marker.value()});
  }
  return UpdateWaitFactor(params(), marker);
}

constexpr ComponentInterface ISynth = MakeStageInterface<SynthObject>();

}  // namespace
}  // namespace kx::synth

kx::ErrorCode kx::tts_kx_synth_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<synth::SynthObject>(synth::ISynth, version, table);
}
