/*
 * Speaks selected units block by block, leaving the voice itself to a derived stage. Reopening
 * chooses a voice, and its broker string doubles as the sign that one is open. ProcessStart must
 * then open the streams at the voice's sampling rate before Process can read a block, speak it
 * through the output chain and consume its input last.
 */
#include "be/synth/stage/unit_stage.h"

#include "common/dsp/unit_time.h"

namespace kx::synth {

ErrorCode UnitStage::ObjOpen(SafeHandle class_handle) {
  class_rsrc_ = ClassResources<UnitStage>(class_handle);
  if (class_rsrc_ == nullptr) return kModule.Error(Reason::kBadHandle);
  KX_TRY(streams_.ObjOpen(rsrc()));
  KX_TRY(wait_guard_.OpenForRange<control::kWaitFactor>());
  return ObjReopen();
}

ErrorCode UnitStage::ObjReopen() {
  mrblstring chosen(heap());
  ErrorCode result = ChooseVoice(broker_string_, chosen);
  // Want of memory says nothing about the voice, which stays.
  if (result.Is(Reason::kOutOfMemory)) return result;
  if (result.ok() && chosen == broker_string_) return kOk;
  // Cleared before the new voice opens, so that a failure from here on leaves the stage without a
  // voice.
  broker_string_.Clear();
  CloseVoice();
  if (result.ok()) result = OpenVoice(chosen, sample_rate_);
  if (result.ok()) broker_string_.Swap(chosen);
  // This can be the second CloseVoice in one call, so derived stages must bear it without an open
  // voice.
  if (result.failed()) CloseVoice();
  return result;
}

ErrorCode UnitStage::ProcessStart(SafeHandle streams) {
  if (broker_string_.empty()) return kModule.Error(Reason::kWrongState);
  StartRequest();
  return streams_.Open(streams, sample_rate_, pitch_);
}

ErrorCode UnitStage::Process(SafeHandle, ProcessResult& result) {
  result = RESULTS_FULL;
  if (broker_string_.empty()) return kModule.Error(Reason::kWrongState);
  KX_TRY(streams_.Read(block_));
  if (has_phonemes() || !block_.markers.empty()) KX_TRY(SpeakBlock());
  return streams_.FinishBlock();
}

ErrorCode UnitStage::SpeakBlock() {
  ClientBuffer out(head(), *this, block_.markers);
  KX_TRY(out.Begin());
  const ErrorCode spoken = has_phonemes() ? SpeakPhonemes(block_, out) : SpeakPauses(out);
  return spoken.ok() ? out.Finish() : out.FinishAfter(spoken);
}

i64 UnitStage::SamplesOfPause(u32 ms) const {
  return tts_kx_Convert2SamplesX(sample_rate_, i32(ms));
}

ErrorCode UnitStage::SpeakPauses(ClientBuffer& out) {
  for (u32 i = 0; i < block_.markers.size(); ++i) {
    const MarkerT& marker = block_.markers[i];
    // Markers go out one at a time, so one that follows a pause is placed behind the silence
    // already written.
    KX_TRY(out.PlaceMarkers({i, 1}, out.written(), log()));
    if (marker.type != MARKER_INSERT_PAUSE) continue;
    KX_TRY(out.InsertSilence(SamplesOfPause(marker.value())));
  }
  return kOk;
}

}  // namespace kx::synth
