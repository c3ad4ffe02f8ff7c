// Scales the samples in place to the parameter "volume", which SET_VOLUME_100 and SET_DEFAULT
// markers change at their positions. Within a task the gain follows along a ramp of about 31 ms.
#pragma once

#include "be/synth/output/output_target.h"
#include "be/synth/support/settings.h"

namespace kx::synth {

class VolumeStage final : public OutputTarget {
 public:
  VolumeStage(const ResourceBundle& rsrc, OutputTarget& target)
      : params_(*rsrc.paramc), target_(target), guard_(rsrc) {}

  // Call it again for another rate. One other than 8000, 11025, 16000 and 22050 is kValueRefused.
  ErrorCode ObjOpen(u32 sample_rate);
  ErrorCode ResetParams() { return control::kVolume.Reset(params_); }
  // Has the next task start at the standard volume, unless that is changed before. kWrongState
  // outside a task.
  ErrorCode Break();

  ErrorCode Process(ChainMode mode, std::span<i16>& buffer, std::span<MarkerT> markers) override;

  // Q15 weights of the target gain, to be read from the end.
  struct Ramps {
    std::span<const i16> fade_in;
    std::span<const i16> fade_out;
  };

 private:
  enum class Task { kIdle, kStarting, kRunning };

  ErrorCode StartTask();
  ErrorCode ScaleBlock(std::span<i16> samples, std::span<const MarkerT> markers);
  void FollowParameter();
  void Scale(std::span<i16> samples);

  ParamContainer& params_;
  OutputTarget& target_;
  ParamGuard guard_;
  Ramps ramps_;

  Task task_ = Task::kIdle;
  bool is_broken_ = false;
  u32 level_ = kUnityVolumeLevel;
  i32 gain_ = 0;
  i32 start_gain_ = 0;
  std::span<const i16> ramp_;  // the steps that are left
};

}  // namespace kx::synth
