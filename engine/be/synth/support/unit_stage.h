// The base of the two stages that speak selected units, "synth/bet1" and "synth/bet1b".
#pragma once

#include "be/synth/support/settings.h"
#include "be/synth/support/unit_streams.h"
#include "common/runtime/component.h"

namespace kx::synth {

class UnitStage : public Component {
 public:
  static constexpr const ModuleInfo& kModule = kSynthModule;
  static constexpr u32 kTag = 83213;
  static constexpr u32 kClassTag = 83214;

  explicit UnitStage(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ProcessEnd() { return streams_.Close(); }

 protected:
  // What a stage answers after a reopen that failed.
  static constexpr ErrorCode kNoVoice = kModule.Error(Reason::kWrongState);

  ErrorCode OpenStage(SafeHandle class_handle) {
    class_rsrc_ = ClassResources<UnitStage>(class_handle);
    if (class_rsrc_ == nullptr) return kModule.Error(Reason::kBadHandle);
    KX_TRY(streams_.ObjOpen(rsrc()));
    return wait_guard_.OpenForRange<control::kWaitFactor>();
  }
  const ResourceBundle* class_rsrc() const { return class_rsrc_; }

  UnitStreams streams_{log()};
  PhonemeBlock block_{heap()};

 private:
  const ResourceBundle* class_rsrc_ = nullptr;
  ParamGuard wait_guard_{rsrc()};
};

}  // namespace kx::synth
