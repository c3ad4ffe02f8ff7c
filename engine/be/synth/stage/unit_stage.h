// The base of the two stages that speak selected units, "synth/bet1" and "synth/bet1b". Each call
// takes one block of phonemes, or the markers that came without any.
#pragma once

#include "be/synth/output/client_buffer.h"
#include "be/synth/output/stream_output.h"
#include "be/synth/support/settings.h"
#include "common/runtime/component.h"

namespace kx::synth {

class UnitStage : public Component, protected ClientBuffer::MarkerObserver {
 public:
  static constexpr const ModuleInfo& kModule = kSynthModule;
  static constexpr u32 kTag = 83213;
  static constexpr u32 kClassTag = 83214;

  ErrorCode ObjOpen(SafeHandle class_handle);
  // After a failure there is no voice, and the next two answer kWrongState; but want of memory in
  // choosing the voice keeps the one that is open.
  ErrorCode ObjReopen();
  ErrorCode ProcessStart(SafeHandle streams);
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return streams_.Close(); }

 protected:
  UnitStage(const ResourceBundle& rsrc, UnitStreams::Pitch pitch)
      : Component(rsrc, kModule), pitch_(pitch) {}
  ~UnitStage() = default;

  const ResourceBundle* class_rsrc() const { return class_rsrc_; }
  OutputTarget& stream_output() { return stream_output_; }
  bool has_phonemes() const { return !block_.phonemes.empty(); }

 private:
  // Gives the broker string of the voice that the parameters name; `held` when that is to stay.
  virtual ErrorCode ChooseVoice(std::string_view held, mrblstring& chosen) = 0;
  virtual ErrorCode OpenVoice(std::string_view broker_string, u32& sample_rate) = 0;
  virtual void CloseVoice() = 0;

  virtual void StartRequest() = 0;
  virtual i64 SamplesOfPause(u32 ms) const;
  // The first link of the output chain.
  virtual OutputTarget& head() = 0;
  virtual ErrorCode SpeakPhonemes(PhonemeBlock& block, ClientBuffer& out) = 0;

  ErrorCode SpeakBlock();
  ErrorCode SpeakPauses(ClientBuffer& out);

  UnitStreams::Pitch pitch_;
  const ResourceBundle* class_rsrc_ = nullptr;
  UnitStreams streams_{log()};
  StreamOutput stream_output_{streams_};
  ParamGuard wait_guard_{rsrc()};
  PhonemeBlock block_{heap()};
  mrblstring broker_string_{heap()};  // empty without a voice
  u32 sample_rate_ = 0;
};

}  // namespace kx::synth
