/*
 * Opens, reopens and replaces the engine's pipeline and prepares the shared parameters for each
 * description. A new pipeline is built beside the current one and handed to the caller, who puts
 * it in place with a separate call. Reopening works on the existing pipeline and marks it as
 * unsettled until the last step has succeeded. Settling repeats a reopening that was left in that
 * state.
 */
#include "core/engine/engine_context.h"

namespace kx {
namespace {

constexpr PipelineRules kEnginePipelines{
    .module = kTtsEgModule, .label = "pipeline", .adds_voice_switch = true, .phonmap_version = 2};

// Stops at the first failure, so the names behind it keep their old values.
ErrorCode EmptyParameters(ParamContainer& params, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) KX_TRY(params.ParamSetStr(name, ""));
  return kOk;
}

// What one description has set must not leak into another that does not mention it.
ErrorCode BeginSettingsOf(std::string_view pipeline, ParamContainer& params) {
  KX_TRY(params.ParamSetStr("pipeline", pipeline));
  return EmptyParameters(params, {"mlset", "voiceml", "noclmset", "extclccfg", "feextcfgdataprefix",
                                  "extraesclang", "typeofsynthesis", "fedatapackaging"});
}

}  // namespace

EngineContext::EngineContext(const ResourceBundle& bundle)
    : rsrc(bundle),
      log(bundle, kTtsEgModule),
      objects(bundle, kEnginePipelines),
      analysis_settings(bundle.heap) {}

ErrorCode EngineContext::OpenPipeline(std::string_view name, AudioFormat audio,
                                      Owned<Pipeline>& opened, bool& reopened) {
  reopened = false;
  TagIterator components;
  // Comes before the parameters are touched, so a name without components leaves them as they
  // were.
  KX_TRY(log.Report(rsrc.broker->TagIteratorOpen(name, "COMPONENTS/*", components),
                    PipelineEvent::kNoComponents, {"pipeline", name}));
  KX_TRY(BeginSettingsOf(name, params()));
  // An existing value is kept here, whereas ReopenPipeline empties it.
  if (!params().Has("lidlanguages")) KX_TRY(params().ParamSetStr("lidlanguages", ""));
  KX_TRY(params().ParamSetUInt("prmigexists", 0));

  Owned<Pipeline> built;
  KX_TRY(built.Create(rsrc.heap, rsrc, kEnginePipelines, objects));
  const PipelineDescription description = PipelineDescription::FromBroker(name, *rsrc.broker);
  KX_TRY(description.failure);
  // The current pipeline is passed along and may be null.
  KX_TRY(built->ObjOpen(description, pipeline.get(), audio, reopened));
  // Reached only on success; until then a failure discards the new pipeline and leaves `opened`
  // alone.
  opened = std::move(built);
  return kOk;
}

ErrorCode EngineContext::ReopenPipeline(Pipeline& kept) {
  KX_LOG(log, kLogCalls, "pipeline_ObjReopen : Begin %s", kept.name().CStr());
  LogScope scope(log, "pipeline_ObjReopen", {nullptr, LogScope::kBeginEnd.end});
  // Set before the first parameter changes, since any step from here on can fail and return. The
  // mark then remains for SettlePipeline.
  pipeline_unsettled = true;
  KX_TRY(scope.End(BeginSettingsOf(kept.name(), params())));
  KX_TRY(scope.End(EmptyParameters(params(), {"lidlanguages", "uselearlyemission", "pmksync"})));
  const PipelineDescription description =
      PipelineDescription::FromBroker(kept.name(), *rsrc.broker);
  KX_TRY(scope.End(description.failure));
  KX_TRY(scope.End(kept.ObjReopen(description)));
  pipeline_unsettled = false;
  return kOk;
}

ErrorCode EngineContext::SettlePipeline() {
  return pipeline_unsettled && pipeline ? ReopenPipeline(*pipeline) : kOk;
}

ErrorCode EngineContext::ReplacePipeline(Owned<Pipeline> next) {
  // After the swap `next` holds the old pipeline, if there was one. The new one is in place even
  // when closing the old one fails, and the old one is released on return.
  std::swap(pipeline, next);
  return next ? next->ObjClose() : kOk;
}

}  // namespace kx
