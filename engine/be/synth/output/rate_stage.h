// Time-scales the samples to the parameter "rate" and moves each marker along with its sample.
// Markers change the rate at their positions, and a marked pause passes unscaled.
//
// The time-scaler counts the output of each numbered block of its input. So a new block starts at
// every marker, whose place is known once the blocks before it are complete.
#pragma once

#include "be/synth/output/output_target.h"
#include "be/synth/support/settings.h"
#include "common/dsp/wsola.h"
#include "common/runtime/log.h"

namespace kx::synth {

class RateStage final : public OutputTarget {
 public:
  RateStage(const ResourceBundle& rsrc, OutputTarget& target);

  ErrorCode ObjOpen(u32 sample_rate);
  ErrorCode ResetParams() { return control::kRate.Reset(params_); }

  // A block outside a task is kWrongState.
  ErrorCode Process(ChainMode mode, std::span<i16>& buffer, std::span<MarkerT> markers) override;

  // For "ratewpm", the rate in words per minute.
  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow) const;
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);

 private:
  // Where a task stands.
  struct Progress {
    WSOLA::BlockId input_block = 1;
    bool input_block_is_empty = true;
    WSOLA::BlockId output_block = 1;
    u32 open_blocks = 1;
    u32 completed_output = 0;  // samples of the blocks before output_block
    u32 handed_over = 0;
    size_t markers_placed = 0;
  };

  i64 WordsPerMinuteAt(i64 rate) const;
  u32 RateOf(i64 words_per_minute) const;

  ErrorCode StartTask();
  ErrorCode ScaleBlock(std::span<const i16> samples, std::span<MarkerT> markers, bool is_last);
  ErrorCode Obey(const MarkerT& marker);
  ErrorCode SetPause(u64 samples);
  ErrorCode Hold(MarkerT marker);
  ErrorCode ScaleSegment(std::span<const i16> samples, bool is_last);
  void PlaceMarkers();
  ErrorCode HandOver(u32 samples, ChainMode mode);

  ParamContainer& params_;
  Log log_;
  OutputTarget& target_;
  ParamGuard rate_guard_;
  ParamGuard speed_guard_;
  ParamSubscription subscription_;
  WSOLA scaler_;
  u32 sample_rate_ = 0;

  Vector<i16> input_;
  std::span<i16> output_;  // empty outside a task
  // Until a marker is placed, its position is the id of the block that it starts.
  Vector<MarkerT> markers_;
  Progress progress_;
  u64 pause_left_ = 0;  // samples
};

}  // namespace kx::synth
