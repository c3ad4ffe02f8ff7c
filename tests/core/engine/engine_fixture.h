// An engine instance on an install in memory, with scripted stages and an application that keeps
// all that it is sent.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <functional>

#include "common/runtime/component.h"
#include "interfaces/ttseg.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

using Strings = std::vector<std::string>;

inline constexpr char kAudioType[] = "audio/L16;rate=8000";

// What a script can use in its stage.
struct StageTools {
  ErrorCode CallSink(SinkMode mode, BlockSizes& sizes) const {
    return sink.Call(&ISynthOutputSink::ProcessResults, mode, sizes);
  }

  StreamSite site;
  SafeHandle lingdb;  // during Process
  SharedObject<ISynthOutputSink> sink;
  TextReader text_in;
  MarkerReader markers_in;
  TextWriter text_out;
  SampleWriter audio_out;
  MarkerWriter markers_out;
};

// A script's start that opens the text and marker input.
ErrorCode OpenTextAndMarkersIn(StageTools& tools);

struct Script {
  std::function<ErrorCode(StageTools&)> start;
  std::function<ErrorCode(StageTools&, ProcessResult&)> process;
  // Without `process`: the results of the next calls. After them the stage is FULL.
  std::deque<ProcessResult> results;
  // It loads and enables the resources of this type.
  std::string_view resource_type;
};

struct Delivery {
  OutputMessage message;
  std::vector<i16> samples;
  std::vector<MarkerT> markers;
};

class EngineTest : public testing::Test, public TestInstall {
 public:
  // Notes the call, and gives the failure that is planned for it.
  ErrorCode Called(const std::string& call);

  // The stages "a" to "e", "xcoder", "voice_switch", "pp/text_parser" and "fe/fe_lid".
  std::map<std::string, Script> scripts;
  // A stage's name for Process, else with ".open", ".reopen", ".close", ".start" or ".end".
  Strings calls;
  // Sees each call as it is recorded.
  std::function<void(const std::string& call)> on_call;
  std::map<std::string, ErrorCode> failures;
  std::list<std::string> resources;  // the data, or else the URI, of those that are loaded

 protected:
  EngineTest();
  ~EngineTest() override;

  // A header for "pipeline/Lang/<voice>/8/m/text/pcm", with its voice and audio parameters.
  static datakit::HeaderWriter Describe(const std::string& voice, const Strings& stages);
  static std::string PipelineOf(const std::string& voice);

  ErrorCode Open(const std::string& voice = "");
  ErrorCode Close();
  // Opens the instance on a new pipeline "A", and forgets the calls so far.
  void Use(const Strings& stages);

  template <class Slot, class... Args>
  auto Call(Slot slot, Args&&... args) {
    return (table.*slot)(engine, std::forward<Args>(args)...);
  }
  ErrorCode Synthesize() { return Call(&ITtsEg::Synthesize, kNullHandle, kNullHandle); }
  ErrorCode SynthesizeInSlices();
  ErrorCode SetPipeline(const std::string& voice) {
    return Call(&ITtsEg::PipelineSet, PipelineOf(voice));
  }

  // Makes `stage` a back end that writes what `render` gives for each piece of its text.
  void MakeBackEnd(const std::string& stage,
                   std::function<ErrorCode(StageTools&, std::string_view)> render);

  std::string TakeCalls();
  std::vector<i16> AllSamples() const;
  std::vector<MarkerT> AllMarkers() const;
  std::map<std::string, std::string> AllParameters();

  const ITtsEg& table;
  SafeHandle class_handle;
  SafeHandle engine;
  TtsEgSink sink;

  std::deque<std::string> input;  // a piece for each call; then the input ends
  // The sizes of the application's next buffer.
  std::function<BlockSizes()> next_buffer = [] { return BlockSizes{16, 8}; };
  std::function<ErrorCode(OutputMessage)> on_output = [](OutputMessage) { return kOk; };
  std::vector<Delivery> deliveries;  // all messages but the requests for a buffer

 private:
  ErrorCode PutOutput(OutputMessage message, OutputBuffer& buffer,
                      std::span<const MarkerT> markers);

  std::vector<i16> buffer_;
  std::deque<std::string> marker_texts_;
};

}  // namespace kx::test
