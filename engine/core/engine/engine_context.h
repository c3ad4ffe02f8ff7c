// What an engine instance holds from request to request, and lends to the one that runs.
#pragma once

#include <atomic>

#include "common/runtime/param_container.h"
#include "core/engine/analysis_settings.h"
#include "core/engine/ttseg_codes.h"
#include "core/pipeline/pipeline.h"
#include "interfaces/lingdb.h"
#include "interfaces/synth_stream.h"
#include "interfaces/ttseg.h"

namespace kx {

enum class TtsEgState : u32 {
  kIdle = 1,
  kObjectOperation = 2,
  kSynthesizing = 3,
  kCooperating = 4,
  kDraining = 5,  // a cooperative request has finished, but output may be pending
  kStopping = 6,
};

struct EngineContext {
  explicit EngineContext(const ResourceBundle& bundle);

  ParamContainer& params() const { return *rsrc.paramc; }
  // Sends the event with the code, if that is a failure, and passes the code on.
  ErrorCode Report(ErrorCode code, TtsEgEvent event) const {
    return log.Report(code, event, {"qzerror", code});
  }

  // Builds the pipeline that the broker knows by this name, with the stages of the current one.
  ErrorCode OpenPipeline(std::string_view name, AudioFormat audio, Owned<Pipeline>& opened,
                         bool& reopened);
  // Brings parameters, shared objects and stages back to the settings of `kept`.
  ErrorCode ReopenPipeline(Pipeline& kept);
  // Before a request: a reopen of the current pipeline that failed is tried again.
  ErrorCode SettlePipeline();
  // Makes `next`, which may be empty, the current pipeline, and closes the one before.
  ErrorCode ReplacePipeline(Owned<Pipeline> next);

  const ResourceBundle& rsrc;
  const Log log;
  TtsEgSink sink;
  void* user = nullptr;
  ObjectRef<ICompQuery> query;  // the class's, if it has one

  // Changed only under the instance's lock; a running request reads it without.
  std::atomic<TtsEgState> state = TtsEgState::kIdle;
  RequestKind kind = RequestKind::kText;
  u32 marker_mode = 0;
  u32 loop_limit = 0;

  PipelineObjects objects;
  SharedObject<ISynthStream> stream_service;
  SharedObject<iLingDB> lingdb_service;
  Owned<Pipeline> pipeline;
  // Whether the last reopen failed, which may have left shared objects without their data.
  bool pipeline_unsettled = false;
  AnalysisSettings analysis_settings;
};

}  // namespace kx
