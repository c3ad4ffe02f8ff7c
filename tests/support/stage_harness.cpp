/*
 * Drives stages by hand the way an engine would, from input streams through each stage's Process
 * to readers at the far end. Each request gets its own streams and database, which all its stages
 * share. The stream table is a copy of the real one with StreamOpen replaced, so that the harness
 * learns while the stages start which types they write, and can then open a reader for each. A
 * request has to be started before it is fed, and its input ended before Run insists that every
 * stage finishes.
 */
#include "tests/support/stage_harness.h"

#include "core/streams/synthstream.h"
#include "fe/core/lingdb/lingdb.h"

namespace kx::test {
namespace {

constexpr ModuleInfo kHarnessModule{"HARNESS", "5.0", 0};
constexpr size_t kMaxCalls = 100000;

// The harness whose stages are being started. It learns from them which outputs there are.
StageHarness* starting = nullptr;

const ISynthStream& RealStreams() { return TableOf<ISynthStream>(tts_kx_synthstream_GetInterface); }

}  // namespace

// The registrations hold pointers to the tables inside this object, so it must stay where it is.
// The sink is registered with the harness itself as handle, which is how the static ProcessResults
// finds its way back.
StageHarness::StageHarness()
    : stream_table_(RealStreams()), sink_table_(EmptyInterface<ISynthOutputSink>()) {
  stream_table_.StreamOpen = NoteAndOpenStream;
  sink_table_.ProcessResults = ProcessResults;
  AddComponent("synthstream", tts_kx_synthstream_GetInterface);
  AddComponent("lingdb", tts_kx_lingdb_GetInterface);
  Register("LINGDB", &LingdbTable());
  Register("SYNTHSTREAM", &stream_table_);
  Register("SYNTHOUTPUTSINK", &sink_table_, HandleOf(*this));
  for (const char* name :
       {"synthstreamminmemalloc", "synthstreamminmemmove", "synthstreamminmemfree"}) {
    EXPECT_OK(params().ParamSetUInt(name, 1));
  }
}

// Stages go first, as they may still use the registered objects; those then go in reverse order of
// their adding.
StageHarness::~StageHarness() {
  CloseStages();
  for (; !objects_.empty(); objects_.pop_back()) EXPECT_OK(objects_.back().object.Close());
}

template <class Table>
ErrorCode StageHarness::Open(GetInterfaceFunction component, u32 version,
                             OwnedObject<Table>& object) {
  // A component gets one name, however often it is opened. The lookup has already added the entry
  // when size() is read, so the first is "tested/1". Keep stores the name in a deque, where growth
  // leaves the pointer valid.
  const char*& name = component_names_[component];
  if (name == nullptr) {
    name = Keep("tested/" + std::to_string(component_names_.size()));
    AddComponent(name, component);
  }
  return broker().OpenComponent(name, rsrc(), object, version);
}

void StageHarness::Register(const char* name, const ObjectInterface* table, SafeHandle handle) {
  EXPECT_OK(objects_.emplace_back().registration.Open(rsrc(), name, {1, table, handle}));
}

ErrorCode StageHarness::AddObject(const char* object_name, GetInterfaceFunction component,
                                  u32 version) {
  Object& added = objects_.emplace_back();
  ErrorCode result = Open(component, version, added.object);
  if (result.ok()) {
    result = added.registration.Open(rsrc(), object_name,
                                     {version, added.object.table(), added.object.handle()});
  }
  // Drops the entry, so that a failed call leaves no half-added object behind.
  if (result.failed()) objects_.pop_back();
  return result;
}

ErrorCode StageHarness::AddStage(GetInterfaceFunction component) {
  Stage added;
  KX_TRY(Open(component, 1, added.object));
  stages_.push_back(std::move(added));
  return kOk;
}

ErrorCode StageHarness::AddStage(std::string_view name) {
  Stage added;
  KX_TRY(broker().OpenComponent(name, rsrc(), added.object));
  stages_.push_back(std::move(added));
  return kOk;
}

void StageHarness::CloseStages() {
  CloseRequest();
  for (; !stages_.empty(); stages_.pop_back()) EXPECT_OK(stages_.back().object.Close());
}

ErrorCode StageHarness::Start(const Types& inputs) {
  CloseRequest();
  KX_TRY(streams_.Open(&stream_table_, kNullHandle, rsrc()));
  KX_TRY(lingdb_.Open(&LingdbTable(), kNullHandle, rsrc()));
  // Set only while the stages start, and cleared before a failure can return. The readers follow
  // because the types are known only then. With two stages, the writers sit at position 0, the
  // stages at 1 and 2, and the readers at 3.
  starting = this;
  const ErrorCode started = StartStages(inputs);
  starting = nullptr;
  KX_TRY(started);
  for (auto& [type, reader] : outputs_) KX_TRY(reader.Open(SiteAt(stages_.size() + 1), type));
  return kOk;
}

ErrorCode StageHarness::StartStages(const Types& inputs) {
  input_ended_ = false;
  for (const std::string& type : inputs) KX_TRY(inputs_[type].Open(SiteAt(0), type));
  size_t position = 0;
  for (Stage& stage : stages_) {
    KX_TRY(stage.object.Call(&ComponentInterface::ProcessStart, SiteAt(++position).service));
    stage.started = true;
  }
  return kOk;
}

ErrorCode StageHarness::FeedBytes(std::string_view type, ByteSpan bytes) {
  // Throws std::out_of_range for a type that Start did not open.
  return inputs_.at(std::string(type)).Write(bytes);
}

void StageHarness::EndInput() {
  for (auto& [type, writer] : inputs_) EXPECT_OK(writer.Close());
  input_ended_ = true;
}

ErrorCode StageHarness::Process(ProcessResult& result, size_t index) {
  // What counts if the stage leaves the result untouched.
  result = RESULTS_NONE_NEED_MORE_INPUT;
  return stage(index).Call(&ComponentInterface::Process, lingdb_.handle(), result);
}

ProcessResult StageHarness::Step(size_t index) {
  ProcessResult result;
  EXPECT_OK(Process(result, index));
  return result;
}

ErrorCode StageHarness::Run() {
  const auto has_more = [](const Stage& stage) {
    return stage.result == RESULTS_PARTIAL || stage.result == RESULTS_PIPELINE_RESET;
  };
  const auto is_done = [](const Stage& stage) { return stage.result == RESULTS_FULL; };
  // A stage that gives output passes control to the next. Otherwise, or at the last stage, control
  // walks back to the nearest stage with more to give. If the first gives PARTIAL and the second
  // wants input, the first is called again. With none left, an open input ends the run; after
  // EndInput the loop starts over at the first stage until all results are RESULTS_FULL.
  for (size_t at = 0, calls = 0; calls < kMaxCalls; ++calls) {
    ProcessResult& result = stages_.at(at).result;
    KX_TRY(Process(result, at));
    if (result == RESULTS_NONE_NEED_MORE_TIME) continue;
    if (result != RESULTS_NONE_NEED_MORE_INPUT && at + 1 < stages_.size()) {
      ++at;
      continue;
    }
    while (at > 0 && !has_more(stages_[at])) --at;
    if (has_more(stages_[at])) continue;
    if (!input_ended_ || std::all_of(stages_.begin(), stages_.end(), is_done)) return kOk;
  }
  return kHarnessModule.Error(Reason::kLoopLimit);
}

ErrorCode StageHarness::RunText(std::string_view text, const std::vector<MarkerT>& markers) {
  KX_TRY(Start());
  KX_TRY(FeedText(text));
  KX_TRY(FeedMarkers(markers));
  EndInput();
  return Run();
}

ErrorCode StageHarness::End() {
  ErrorCode result;
  for (Stage& stage : stages_) {
    // Clearing the flag makes a second End do nothing. Stages whose ProcessStart failed or was
    // never reached are passed over, and a failure does not keep the later ones from ending.
    if (!std::exchange(stage.started, false)) continue;
    result.KeepFirstFailure(stage.object.Call(&ComponentInterface::ProcessEnd));
  }
  return result;
}

void StageHarness::CloseRequest() {
  // ProcessEnd runs while the streams and the database are still open. Its failure is dropped
  // here, so a test that cares calls End itself first.
  End().Ignore();
  inputs_.clear();
  outputs_.clear();
  EXPECT_OK(streams_.Close());
  EXPECT_OK(lingdb_.Close());
}

std::string StageHarness::TakeText(std::string_view type) {
  const std::vector<char> text = Take<char>(type);
  return {text.begin(), text.end()};
}

StreamSite StageHarness::SiteAt(size_t position) {
  // The position is state of the stream service and not part of the site, so a site must be used
  // before the next call of SiteAt.
  EXPECT_OK(streams_.Call(&ISynthStream::SetPipelinePos, u16(position)));
  return {&stream_table_, streams_.handle(), kHarnessModule.id};
}

StreamReader<u8>& StageHarness::Output(std::string_view type) {
  EXPECT_TRUE(outputs_.contains(std::string(type))) << "nobody writes " << type;
  // Adds an unopened reader for an unknown type, so that the reference is valid even after the
  // failed check.
  return outputs_[std::string(type)];
}

ErrorCode StageHarness::NoteAndOpenStream(SafeHandle service, u16 module_id, std::string_view type,
                                          const IElem* element, SynthStreamOpenMode mode,
                                          SafeHandle& stream) {
  KX_TRY(RealStreams().StreamOpen(service, module_id, type, element, mode, stream));
  // Counts only successful opens for writing on the starting harness's own service. The entry made
  // here is an empty reader, which Start opens.
  if (starting != nullptr && starting->streams_.handle() == service &&
      mode != SynthStreamOpenMode::kRead) {
    starting->outputs_[std::string(type)];
  }
  return kOk;
}

ErrorCode StageHarness::ProcessResults(SafeHandle sink, SinkMode mode, BlockSizes& next) {
  StageHarness& harness = *FromHandle<StageHarness>(sink);
  harness.sink_calls.push_back(mode);
  // A failing sink, or one called with kNothing, gives out empty sizes; the call is recorded
  // either way.
  const bool has_sizes = harness.sink_result.ok() && mode != SinkMode::kNothing;
  next = has_sizes ? harness.block_sizes : BlockSizes{};
  return harness.sink_result;
}

}  // namespace kx::test
