// One synthesis request on an engine instance: Start, then Run or a number of slices, then End.
// request.cpp starts and ends it, process_loop.cpp schedules its stages, and pipeline_switch.cpp
// changes its pipeline in mid-text.
#pragma once

#include <optional>

#include "core/engine/output_path.h"
#include "core/engine/text_analysis.h"

namespace kx {

struct RequestSource {
  // For a null handle the request opens an object of its own.
  SafeHandle streams;
  SafeHandle lingdb;
  std::string_view content_type;
  // The sink's entries, or null for a request that does without them.
  decltype(TtsEgSink::GetInput) GetInput = nullptr;
  decltype(TtsEgSink::SetUpStreams) SetUpStreams = nullptr;
};

class Request {
 public:
  // The instance has a pipeline.
  Request(EngineContext& engine, const RequestSource& source);

  // After a failure the request has ended.
  ErrorCode Start();
  ErrorCode Run();
  // Delivers one buffer or, with nothing pending and unless `only_drain`, runs one stage.
  ErrorCode RunSlice(bool only_drain, bool& delivered);
  // Runs the stages behind the one whose Process is calling, and returns to it.
  ErrorCode RunNested();
  // Also after a failure. Undoes every change of parameters and of the pipeline.
  ErrorCode End();

  bool finished() const { return finished_; }
  OutputPath& output() { return output_; }
  // Once the request has ended.
  CompStats::Volume volume() const { return volume_; }

 private:
  // The scheduler's state is the current stage, each stage's last result and whether it is
  // started, the caller of a nested loop, and the target of a switch between its two halves.
  struct Stage {
    ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
    bool started = false;

    bool has_more() const { return result == RESULTS_PARTIAL || result == RESULTS_PIPELINE_RESET; }
    // It has asked for another pipeline, and has been ended until that is there: the switch begins
    // when the scheduler comes back to it.
    bool awaits_switch() const { return result == RESULTS_PIPELINE_RESET && !started; }
  };
  // The stage whose Process runs a nested loop, through the output sink: the loop runs the stages
  // behind it and returns to it. None in the outermost loop.
  using Caller = std::optional<size_t>;

  const Log& log() const { return engine_.log; }
  ParamContainer& params() const { return engine_.params(); }
  const Pipeline& pipeline() const { return *engine_.pipeline; }

  ErrorCode Open();
  ErrorCode OpenInput();
  ErrorCode GetInputIntoStream();
  ErrorCode StartStages(size_t from);
  ErrorCode EndStages(size_t from, size_t to);
  ErrorCode Cleanup(bool failed);
  StreamSite SiteAt(size_t position) const;
  void LogVoice(RequestEvent event) const;

  ErrorCode Step(Caller caller);
  ErrorCode CheckProgress();
  bool IsToBeCalled(Caller caller) const;
  ErrorCode MoveOn(Caller caller);
  ErrorCode CallStage();
  ErrorCode CallProcess(ProcessResult& result);
  ErrorCode Analyse();
  ErrorCode GoUpstream(Caller caller);
  ErrorCode FeedOrFinish();
  bool AreFull(size_t from, size_t to) const;

  // A switch begins in the step that comes back to the stage that asked for it, and completes at
  // once or, in a cooperative request, in the next step, once the old pipeline's output is out.
  bool has_begun_switch() const { return !switch_target_.empty(); }
  ErrorCode ConsiderSwitch();
  ErrorCode FindSwitchTarget(std::span<char> target) const;
  ErrorCode BeginSwitch();
  ErrorCode CompleteSwitch();
  // Returns `failure`, or the first failure of clearing the switch's flags.
  ErrorCode AbandonSwitch(ErrorCode failure);
  ErrorCode ChangePipeline(std::string_view target);
  bool SharesStagesSoFar(const Pipeline& other) const;
  ErrorCode ReturnToFirstPipeline();

  EngineContext& engine_;
  RequestSource source_;
  OwnedObject<ISynthStream> own_streams_;
  OwnedObject<iLingDB> own_lingdb_;
  ScopedRestorePoint restore_point_;
  TextWriter input_;
  OutputPath output_;
  std::optional<TextAnalysis> analysis_;
  CompStats::Volume volume_;

  Vector<Stage> stages_;
  size_t current_ = 0;
  bool in_process_ = false;
  bool finished_ = false;
  u32 steps_ = 0;  // since the last input or output
  u64 buffers_seen_ = 0;

  Owned<Pipeline> first_pipeline_;  // while another one is current
  mrblstring switch_target_;        // from the beginning of a switch to its completion
  bool left_first_settings_ = false;
};

}  // namespace kx
