// Opening, reopening and closing a pipeline. Its resources are in pipeline_resources.cpp.
#include "core/pipeline/pipeline.h"

#include "common/runtime/component.h"
#include "common/runtime/voice_parameters.h"
#include "interfaces/synth_stream.h"

namespace kx {
namespace {

constexpr std::string_view kTranscoderComponent = "xcoder";
// Stream positions have 16 bits, and the input and the output take one each.
constexpr size_t kMaxStages = 0xFFFF - 2;

}  // namespace

// A component may leave ProcessStart, Process or ProcessEnd out of its table. The step then counts
// as done, and Process still sets a result for the caller.
ErrorCode PipelineComponent::ProcessStart(SafeHandle streams) const {
  return table_->ProcessStart != nullptr ? table_->ProcessStart(object_.handle(), streams) : kOk;
}

ErrorCode PipelineComponent::Process(SafeHandle lingdb, ProcessResult& result) const {
  if (table_->Process != nullptr) return table_->Process(object_.handle(), lingdb, result);
  result = RESULTS_FULL;
  return kOk;
}

ErrorCode PipelineComponent::ProcessEnd() const {
  return table_->ProcessEnd != nullptr ? table_->ProcessEnd(object_.handle()) : kOk;
}

Pipeline::Pipeline(const ResourceBundle& rsrc, const PipelineRules& rules, PipelineObjects& objects)
    : rsrc_(rsrc),
      rules_(rules),
      objects_(objects),
      log_(rsrc, rules.module),
      name_(rsrc.heap),
      stages_(rsrc.heap) {}

ErrorCode Pipeline::ObjOpen(const PipelineDescription& description, const Pipeline* previous,
                            AudioFormat audio, bool& reopened) {
  KX_LOG(log_, kLogCalls, "%s_ObjOpen : Begin %.*s", rules_.label, KX_SV(description.name));
  reopened = false;
  ErrorCode result = Build(description, previous, audio, reopened);
  // Failures of the containers reach this point through KX_TRY without having been logged; here
  // they become the pipeline's own event and code.
  if (IsContainerOutOfMemory(result)) {
    result = log_.Fail(PipelineEvent::kOutOfMemory, Reason::kOutOfMemory);
  }
  // Has to come before ObjClose, which restarts the timing and drops the statistics.
  ReportTiming("Pipeline Open");
  // Closing also gives back the stages lent by the previous pipeline, since it lowers their use
  // counts and closes only those that nobody else uses.
  if (result.failed()) ObjClose().Ignore();
  KX_LOG(log_, kLogCalls, "%s_ObjOpen : End (%x)", rules_.label, result.value());
  return result;
}

ErrorCode Pipeline::Build(const PipelineDescription& description, const Pipeline* previous,
                          AudioFormat audio, bool& reopened) {
  KX_TRY(name_.Assign(description.name));
  Vector<std::string_view> names(rsrc_.heap);
  KX_TRY(ListStages(description, names));
  KX_TRY(stages_.Reserve(names.size()));
  OpenStatistics(names.size());
  for (const std::string_view name : names) KX_TRY(AddStage(name, previous));

  // Parameters are set and objects loaded before any stage opens, because the stages open with the
  // same bundle and may read them there. Resources come last, when every stage is open.
  KX_TRY(ApplyParameters(description, audio));
  if (audio == AudioFormat::kAsDescribed) KX_TRY(CheckAudioOutput());
  for (const auto& [name, tag] : description.objects) {
    KX_TRY(CheckObjectEntry(name, tag.text));
    KX_TRY(objects_.LoadObject(name, tag.text, &reopened));
  }
  for (size_t i = 0; i < size(); ++i) {
    const TimedScope timed(statistics(), EntryOf(i));
    KX_TRY(OpenStage(*stages_[i], reopened));
  }
  return LoadResources(description);
}

ErrorCode Pipeline::ListStages(const PipelineDescription& description,
                               Vector<std::string_view>& names) const {
  for (const auto& [key, tag] : description.components) {
    if (key != kTagComponent) {
      return log_.Fail(PipelineEvent::kNotAComponentTag, Reason::kBadData,
                       {rules_.label, name_, "tag", key});
    }
    if (tag.text.empty()) {
      return log_.Fail(PipelineEvent::kComponentWithoutName, Reason::kBadData,
                       {rules_.label, name_});
    }
    KX_TRY(names.Add(tag.text));
  }
  // At most 65532 described stages pass, which leaves room for the voice switch added below: with
  // it the list reaches kMaxStages, 65533.
  if (names.empty() || names.size() >= kMaxStages) {
    return log_.Fail(PipelineEvent::kNoComponents, Reason::kBadData, {rules_.label, name_});
  }

  const auto transcoder = std::find(names.begin(), names.end(), kTranscoderComponent);
  if (!rules_.adds_voice_switch || transcoder == names.end()) return kOk;
  if (std::count(transcoder, names.end(), kTranscoderComponent) > 1) {
    return rules_.module.Error(Reason::kBadData);
  }
  // Only a voice switch behind the transcoder counts; one in front of it does not stop the
  // insertion.
  if (std::count(transcoder, names.end(), kVoiceSwitchComponent) > 0) return kOk;
  // Directly behind the transcoder: in a list of three with the transcoder at index 1, the voice
  // switch goes to index 2 and the last stage moves to 3.
  return names.AddElemAt(transcoder - names.begin() + 1, kVoiceSwitchComponent);
}

// The pipeline works without statistics if they cannot be had.
void Pipeline::OpenStatistics(size_t stage_count) {
  if (log_.GetLogLevel() < kLogReport || statistics_.Create(rsrc_.heap, rsrc_).failed()) return;
  if (statistics_->ObjOpen(EntryOf(stage_count) + 1).failed()) statistics_.Reset();
  StartTiming();
}

// Takes over a stage of the same name from the previous pipeline, with its state, and otherwise
// makes a new one. It is opened or reopened later, by OpenStage.
ErrorCode Pipeline::AddStage(std::string_view name, const Pipeline* previous) {
  for (size_t i = 0; previous != nullptr && i < previous->size(); ++i) {
    PipelineComponent* lent = previous->stages_[i];
    // A stage already taken is passed over. If the new pipeline names a component twice and the
    // previous one had it once, the first is lent and the second is made anew.
    if (lent->name_ != name || std::count(stages_.begin(), stages_.end(), lent) > 0) continue;
    KX_TRY(stages_.Add(lent));
    // Raised only after the stage is in the list, because ObjClose lowers the count once for each
    // entry of the list.
    ++lent->use_count_;
    return kOk;
  }
  const TimedScope timed(statistics(), EntryOf(size()));
  Owned<PipelineComponent> stage;
  KX_TRY(stage.Create(rsrc_.heap, rsrc_.heap));
  KX_TRY(stage->name_.Assign(name));
  KX_TRY(rsrc_.broker->InterfaceQuery(name, 1, &stage->class_handle_, stage->table_));
  KX_TRY(stages_.Add(stage.get()));
  stage.Release();
  return kOk;
}

// A value that a listener refuses is passed over.
ErrorCode Pipeline::ApplyParameters(const PipelineDescription& description,
                                    AudioFormat audio) const {
  for (const auto& [name, tag] : description.parameters) {
    // A pipeline that keeps its audio leaves the "audiooutput" parameters at their present values.
    if (audio == AudioFormat::kKept && name.view().starts_with("audiooutput")) continue;
    KX_TRY(rsrc_.paramc->ParamSetStr(name, tag.text));
  }
  return kOk;
}

// The stages write linear PCM at the rate "frequencyhz", and the application is handed the audio of
// the type that the parameters name. Audio of any other type would never reach it: no stage
// converts. Output that is not audio is the description's own business.
ErrorCode Pipeline::CheckAudioOutput() const {
  constexpr std::string_view kAudio = "audio/";
  const std::string_view type = rsrc_.paramc->TextOr(kAudioOutputTypeParameter);
  u32 rate = 0;
  if (!StartsWithNoCase(type, kAudio) ||
      rsrc_.paramc->ParamGetUInt(kSampleRateParameter, rate).failed()) {
    return kOk;
  }
  const std::string_view prefix = kAudioContentTypePrefix;
  // The type has to be the prefix followed by the rate in decimal and nothing else: a rate of
  // 22050 asks for the prefix and then "22050". Only the prefix is compared without regard to
  // case.
  if (StartsWithNoCase(type, prefix) && type.substr(prefix.size()) == tts_kx_QZ_utoa(rate).view()) {
    return kOk;
  }
  return log_.Fail(
      PipelineEvent::kAudioOutputMismatch, Reason::kBadData,
      {rules_.label, name_, kAudioOutputTypeParameter, type, kSampleRateParameter, rate});
}

ErrorCode Pipeline::CheckObjectEntry(std::string_view name, std::string_view component) const {
  if (!component.empty()) return kOk;
  return log_.Fail(PipelineEvent::kBadObjectEntry, Reason::kBadData,
                   {rules_.label, name_, "tag", name});
}

// A new stage is opened, and a lent one that is already open is reopened. An open stage whose
// table has no ObjReopen stays as it is, which is a success and does not set `reopened`.
ErrorCode Pipeline::OpenStage(PipelineComponent& stage, bool& reopened) const {
  ErrorCode result;
  if (!stage.object_) {
    KX_LOG(log_, kLogCalls, "Open component: %s", stage.name_.CStr());
    result = stage.object_.Open(stage.table_, stage.class_handle_, rsrc_);
  } else if (stage.table_->ObjReopen != nullptr) {
    KX_LOG(log_, kLogCalls, "Reopen component: %s", stage.name_.CStr());
    reopened = true;
    result = stage.object_.Call(&ComponentInterface::ObjReopen);
  }
  return log_.Report(result, PipelineEvent::kOpenFailed,
                     {"component", stage.name_, "qzerror", result});
}

// Keeps the stages and their resources and the audio parameters. The first failure ends the work,
// with the remaining stages not reopened and nothing closed.
ErrorCode Pipeline::ObjReopen(const PipelineDescription& description) {
  KX_TRY(ApplyParameters(description, AudioFormat::kKept));
  for (const auto& [name, tag] : description.objects) {
    KX_TRY(CheckObjectEntry(name, tag.text));
    KX_TRY(objects_.ReopenObject(name, tag.text));
  }
  bool reopened = false;
  for (PipelineComponent* stage : stages_) KX_TRY(OpenStage(*stage, reopened));
  return kOk;
}

ErrorCode Pipeline::ObjClose() {
  ErrorCode result;
  StartTiming();
  // Stages close in the reverse of their order in the pipeline.
  for (size_t i = size(); i-- > 0;) {
    // A stage lent once has two users: the first pipeline to close only lowers the count to 1, and
    // the second one closes the stage.
    if (--stages_[i]->use_count_ > 0) continue;
    const TimedScope timed(statistics(), EntryOf(i));
    result.KeepFirstFailure(CloseStage(*stages_[i]));
  }
  ReportTiming("Pipeline Close");
  // The stages are freed in a second pass because ReportTiming still reads their names. Those with
  // users left belong to another pipeline now and are only dropped from the list.
  for (PipelineComponent* stage : stages_) {
    if (stage->use_count_ == 0) Owned<PipelineComponent>(rsrc_.heap, stage).Reset();
  }
  stages_.Clear();
  statistics_.Reset();
  return result;
}

ErrorCode Pipeline::CloseStage(PipelineComponent& stage) const {
  if (stage.object_) KX_LOG(log_, kLogCalls, "Close component: %s", stage.name_.CStr());
  ErrorCode result = stage.object_.Close();
  log_.Report(result, PipelineEvent::kCloseFailed, {"component", stage.name_, "qzerror", result})
      .Ignore();
  // The table is released after the object is closed, since closing goes through it, and it is
  // released even if closing failed.
  result.KeepFirstFailure(rsrc_.broker->InterfaceRelease(stage.table_));
  return result;
}

void Pipeline::StartTiming() const {
  if (!statistics_) return;
  statistics_->Reset();
  statistics_->Start(CompStats::kTotalEntry).Ignore();
}

void Pipeline::ReportTiming(const char* title, CompStats::Volume volume) const {
  if (!statistics_) return;
  statistics_->Stop(CompStats::kTotalEntry).Ignore();
  Vector<std::string_view> names(rsrc_.heap);
  // Without memory for the names the report is dropped, and opening or closing goes on.
  if (names.Resize(output_entry() + 1).failed()) return;
  names[CompStats::kTotalEntry] = "Total";
  names[kInputEntry] = "TTSEG input CB";
  for (size_t i = 0; i < size(); ++i) names[EntryOf(i)] = stages_[i]->name_;
  names[output_entry()] = "TTSEG output CB";
  statistics_->Log(title, names, volume);
}

}  // namespace kx
