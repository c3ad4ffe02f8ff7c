// Runs one stage, or a short pipeline, on given input: with the real streams and linguistic
// database, on an install in memory.
//
//   StageHarness harness;
//   harness.AddData("lid/enu", model);
//   ASSERT_OK(harness.AddObject("FE_DEPES", tts_kx_fe_depes_GetInterface));
//   ASSERT_OK(harness.AddStage(tts_kx_fe_lid_GetInterface));
//   ASSERT_OK(harness.RunText("Hello.", {{.type = MARKER_SYNC, .ref_len = 6, .cur_len = 6}}));
//   EXPECT_EQ(harness.TakeText(), "Hello.");
//
// or call by call:
//
//   ASSERT_OK(harness.Start());
//   ASSERT_OK(harness.FeedText("Hel"));     // or WriteSentence(harness.sentence(), ...)
//   EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
//
// The streams move their buffers at every opportunity, so that the sanitizer sees a stage keep a
// view too long. Link kx_stage_harness.
#pragma once

#include <deque>
#include <list>

#include "core/streams/stream_opener.h"
#include "interfaces/synth_output_sink.h"
#include "tests/support/marker_printing.h"
#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_install.h"

namespace kx::test {

// The table that a component hands out.
template <class I>
const I& TableOf(GetInterfaceFunction component, u32 version = 1) {
  const ObjectInterface* table = nullptr;
  EXPECT_OK(component(version, table));
  return *InterfaceCast<I>(table);
}

class StageHarness : public TestInstall {
 public:
  static constexpr u32 kTag = FourCC("TSTG");
  using Types = std::vector<std::string>;

  // Registers "SYNTHSTREAM", "LINGDB" and "SYNTHOUTPUTSINK".
  StageHarness();
  ~StageHarness();

  // These open the component at once, so add its data and parameters first.
  ErrorCode AddObject(const char* object_name, GetInterfaceFunction component, u32 version = 1);
  ErrorCode AddStage(GetInterfaceFunction component);
  // The component that the broker knows by `name`, added with AddComponent.
  ErrorCode AddStage(std::string_view name);
  // Ends the request and closes the stages; new ones can be added then.
  void CloseStages();
  // For the other slots: `harness.stage().Call(&ComponentInterface::ObjReopen)`.
  ObjectRef<ComponentInterface> stage(size_t index = 0) const { return stages_.at(index).object; }

  // Begins a request, with new streams and a new database, and with an input stream of each type.
  ErrorCode Start(const Types& inputs = {kUtf8TextContentType, kMarkerContentType});
  SafeHandle lingdb() const { return lingdb_.handle(); }
  Sentence sentence() const { return {LingdbTable(), lingdb()}; }

  ErrorCode FeedText(std::string_view text) {
    return FeedBytes(kUtf8TextContentType, AsBytes(text));
  }
  ErrorCode FeedMarkers(const std::vector<MarkerT>& markers) { return Feed(markers); }
  template <class T>
  ErrorCode Feed(const std::vector<T>& elements, std::string_view type = kUsualContentType<T>) {
    return FeedBytes(type,
                     {reinterpret_cast<const u8*>(elements.data()), elements.size() * sizeof(T)});
  }
  ErrorCode FeedBytes(std::string_view type, ByteSpan bytes);
  // Closes all input streams.
  void EndInput();

  // One call of one stage's Process.
  ErrorCode Process(ProcessResult& result, size_t index = 0);
  // The same for a call that must succeed.
  ProcessResult Step(size_t index = 0);
  // Calls the stages in the order of the engine's loop until they want more input. After EndInput
  // it goes on until all of them are done, and gives kLoopLimit if that does not happen.
  ErrorCode Run();
  // Start, both feeds, EndInput and Run.
  ErrorCode RunText(std::string_view text, const std::vector<MarkerT>& markers = {});
  // Calls ProcessEnd. The output and the database stay until the next Start.
  ErrorCode End();

  // What has reached the end of the pipeline since it was last taken. The strings of markers last
  // as long as the harness.
  std::string TakeText(std::string_view type = kUtf8TextContentType);
  std::vector<MarkerT> TakeMarkers() { return Take<MarkerT>(); }
  std::vector<i16> TakeSamples(u32 rate) { return Take<i16>(AudioContentType(rate)); }
  template <class T>
  std::vector<T> Take(std::string_view type = kUsualContentType<T>);
  bool OutputEnded(std::string_view type = kUtf8TextContentType) { return Output(type).ended(); }

  // What the output sink answers, and how it was called. It runs no stage.
  BlockSizes block_sizes{4096, 0};
  ErrorCode sink_result;
  std::vector<SinkMode> sink_calls;

 private:
  struct Stage {
    OwnedObject<ComponentInterface> object;
    bool started = false;
    ProcessResult result = RESULTS_NONE_NEED_MORE_INPUT;
  };
  struct Object {
    OwnedObject<ObjectInterface> object;
    ObjectRegistration registration;
  };

  static ErrorCode NoteAndOpenStream(SafeHandle service, u16 module_id, std::string_view type,
                                     const IElem* element, SynthStreamOpenMode mode,
                                     SafeHandle& stream);
  static ErrorCode ProcessResults(SafeHandle sink, SinkMode mode, BlockSizes& next);

  template <class Table>
  ErrorCode Open(GetInterfaceFunction component, u32 version, OwnedObject<Table>& object);
  void Register(const char* name, const ObjectInterface* table, SafeHandle handle = kNullHandle);
  ErrorCode StartStages(const Types& inputs);
  void CloseRequest();
  StreamSite SiteAt(size_t position);
  StreamReader<u8>& Output(std::string_view type);
  const char* Keep(std::string_view text) { return strings_.emplace_back(text).c_str(); }

  std::deque<std::string> strings_;
  std::map<GetInterfaceFunction, const char*> component_names_;
  ISynthStream stream_table_;
  ISynthOutputSink sink_table_;
  std::list<Object> objects_;
  std::deque<Stage> stages_;
  OwnedObject<ISynthStream> streams_;
  OwnedObject<iLingDB> lingdb_;
  std::map<std::string, StreamWriter<u8>, LessNoCase> inputs_;
  std::map<std::string, StreamReader<u8>, LessNoCase> outputs_;
  bool input_ended_ = false;
};

template <class T>
std::vector<T> StageHarness::Take(std::string_view type) {
  StreamReader<u8>& reader = Output(type);
  const ByteSpan bytes = reader.Peek();
  std::vector<T> elements(bytes.size() / sizeof(T));
  std::copy_n(bytes.data(), elements.size() * sizeof(T), reinterpret_cast<u8*>(elements.data()));
  for ([[maybe_unused]] T& element : elements) {
    if constexpr (std::is_same_v<T, MarkerT> || std::is_same_v<T, IntMarkerT>) {
      if (IsStringMarkerType(element.type)) element.arg = Keep(element.text());
    }
    if constexpr (std::is_same_v<T, IntMarkerT>) {
      if (element.extension != nullptr) element.extension = Keep(element.extension);
    }
  }
  EXPECT_OK(reader.Consume(elements.size() * sizeof(T)));
  return elements;
}

}  // namespace kx::test
