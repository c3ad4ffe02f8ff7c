// A built pipeline: the open stages that a description names, in order. Running them is the
// caller's business.
#pragma once

#include "common/runtime/compstats.h"
#include "core/pipeline/pipeline_description.h"
#include "core/pipeline/pipeline_objects.h"

namespace kx {

inline constexpr std::string_view kVoiceSwitchComponent = "voice_switch";

// One stage, which several pipelines may share. A process slot that its table lacks does nothing.
class PipelineComponent {
 public:
  explicit PipelineComponent(Heap heap) : name_(heap) {}

  const mrblstring& name() const { return name_; }

  ErrorCode ProcessStart(SafeHandle streams) const;
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result) const;
  ErrorCode ProcessEnd() const;

 private:
  friend class Pipeline;

  u32 use_count_ = 1;
  mrblstring name_;
  SafeHandle class_handle_;
  const ComponentInterface* table_ = nullptr;
  OwnedObject<ComponentInterface> object_;
};

// In mid-text the format of the audio must stay: parameters named "audiooutput..." are left alone.
enum class AudioFormat { kAsDescribed, kKept };

class Pipeline {
 public:
  // The entries of the statistics that measure no stage.
  static constexpr size_t kInputEntry = 1;
  static constexpr size_t EntryOf(size_t stage) { return stage + 2; }
  size_t output_entry() const { return EntryOf(size()); }

  // `rules` is a constant; `objects` outlives the pipeline.
  Pipeline(const ResourceBundle& rsrc, const PipelineRules& rules, PipelineObjects& objects);
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() { ObjClose().Ignore(); }

  // Once. `previous`, which may be null, lends the stages that both pipelines name, and these are
  // reopened. A failure leaves this pipeline empty, and `reopened` tells whether a stage or shared
  // object may have taken on its settings.
  ErrorCode ObjOpen(const PipelineDescription& description, const Pipeline* previous,
                    AudioFormat audio, bool& reopened);
  // Applies the description's parameters again, and reopens its objects and all stages.
  ErrorCode ObjReopen(const PipelineDescription& description);
  // Closes the stages that no other pipeline holds, last to first, and returns the first failure.
  ErrorCode ObjClose();

  const mrblstring& name() const { return name_; }
  // An open pipeline has at least one stage.
  size_t size() const { return stages_.size(); }
  const PipelineComponent& operator[](size_t index) const { return *stages_[index]; }

  // Resources go to the first stage that lists their content type. A quiet load does not report
  // that the owner refuses the resource as not meant for it.
  ErrorCode ResourceLoad(ResourceRequest request, SafeHandle& resource,
                         Report report = Report::kPublicly) const;
  ErrorCode ResourceUnload(SafeHandle resource) const;
  // Offers a resource's handle to the stages until one does not answer kBadHandle.
  using ResourceSlot = decltype(&ComponentInterface::ResourceEnable);
  ErrorCode OfferResource(ResourceSlot slot, SafeHandle resource) const;

  // Null unless the log takes reports.
  CompStats* statistics() const { return statistics_.get(); }
  void StartTiming() const;
  void ReportTiming(const char* title, CompStats::Volume volume = {}) const;

 private:
  ErrorCode Build(const PipelineDescription& description, const Pipeline* previous,
                  AudioFormat audio, bool& reopened);
  ErrorCode ListStages(const PipelineDescription& description,
                       Vector<std::string_view>& names) const;
  void OpenStatistics(size_t stage_count);
  ErrorCode AddStage(std::string_view name, const Pipeline* previous);
  ErrorCode ApplyParameters(const PipelineDescription& description, AudioFormat audio) const;
  ErrorCode CheckAudioOutput() const;
  ErrorCode CheckObjectEntry(std::string_view name, std::string_view component) const;
  ErrorCode OpenStage(PipelineComponent& stage, bool& reopened) const;
  ErrorCode CloseStage(PipelineComponent& stage) const;
  ErrorCode LoadResources(const PipelineDescription& description) const;
  const PipelineComponent* FindResourceOwner(std::string_view content_type) const;

  const ResourceBundle& rsrc_;
  const PipelineRules& rules_;
  PipelineObjects& objects_;
  Log log_;
  mrblstring name_;
  Vector<PipelineComponent*> stages_;  // each owned together with the other pipelines that use it
  Owned<CompStats> statistics_;
};

}  // namespace kx
