/*
 * Runs the real engine on an installation whose stages do what the test scripts, while the test
 * supplies the input and keeps a copy of the output. Stage calls such as open, start and process
 * go through one function of the fixture, which records them in order and can make them fail. The
 * stages and the input callback find the fixture through a global pointer, so only one fixture can
 * be in use at a time. A test installs a pipeline header, opens the engine on it, synthesizes, and
 * then compares calls, samples and markers.
 */
#include "tests/core/engine/engine_fixture.h"

#include "core/compquery/compquery.h"
#include "core/engine/ttseg.h"
#include "core/streams/synthstream.h"
#include "fe/core/lingdb/lingdb.h"

namespace kx::test {
namespace {

// The position of a name is the class tag by which a stage finds its name again. First letters
// must stay distinct, because they tag the resource handles of each stage.
constexpr const char* kStageNames[] = {
    "a", "b", "c", "d", "e", "xcoder", "voice_switch", "pp/text_parser", "fe/fe_lid"};

EngineTest* test = nullptr;

class ScriptedStage : public Component {
 public:
  static constexpr ModuleInfo kModule{"SCRIPTED", "5.0", 1};
  static constexpr u32 kTag = 1;

  explicit ScriptedStage(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  // The tag of the class handle tells which stage this is.
  ErrorCode ObjOpen(SafeHandle class_handle) {
    name_ = kStageNames[class_handle.tag];
    KX_TRY(streams_.Open(rsrc(), kSynthStreamObjectName));
    KX_TRY(tools_.sink.Open(rsrc(), kSynthOutputSinkObjectName));
    // Reported last, so that a failure scripted for the open strikes when the streams and the sink
    // are already held.
    return test->Called(name_ + ".open");
  }
  ErrorCode ObjReopen() { return test->Called(name_ + ".reopen"); }
  ErrorCode ObjClose() { return test->Called(name_ + ".close"); }

  ErrorCode ProcessStart(SafeHandle streams) {
    KX_TRY(test->Called(name_ + ".start"));
    // The site has to be set before the start script runs, since the script opens its streams with
    // it.
    tools_.site = {streams_.table(), streams, kModule.id};
    return script().start ? script().start(tools_) : kOk;
  }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result) {
    tools_.lingdb = lingdb;
    KX_TRY(test->Called(name_));
    // A process script takes precedence over the list of results. Without one, each call uses up
    // one result, and once the list is empty the stage answers RESULTS_FULL. A call made to fail
    // above uses up none.
    if (script().process) return script().process(tools_, result);
    result = script().results.empty() ? RESULTS_FULL : script().results.front();
    if (!script().results.empty()) script().results.pop_front();
    return kOk;
  }
  ErrorCode ProcessEnd() {
    // Closes the streams whether or not the stage opened them or has closed them already, so Close
    // must succeed in those cases too.
    for (Stream* stream :
         std::initializer_list<Stream*>{&tools_.text_in, &tools_.markers_in, &tools_.text_out,
                                        &tools_.audio_out, &tools_.markers_out}) {
      EXPECT_OK(stream->Close());
    }
    return test->Called(name_ + ".end");
  }

  ErrorCode ResourceTypes(ContentTypes& types) {
    types = {&script().resource_type, script().resource_type.empty() ? 0u : 1u};
    return kOk;
  }
  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
    KX_TRY(test->Called(name_ + ".load"));
    const std::string_view what = request.data.empty() ? request.uri : AsText(request.data);
    // The handle points at the string inside the list, so the container must not move its elements
    // while a resource is loaded.
    resource = {&test->resources.emplace_back(what), u32(name_[0])};
    return kOk;
  }
  ErrorCode ResourceUnload(SafeHandle resource) {
    // A handle tagged by another stage is turned away before the list is touched. Removal goes by
    // address, so a second resource with equal text stays.
    KX_TRY(ResourceEnable(resource));
    test->resources.remove_if([&](const std::string& own) { return &own == resource.object; });
    return kOk;
  }
  ErrorCode ResourceEnable(SafeHandle resource) {
    return resource.tag == u32(name_[0]) ? kOk : kModule.Error(Reason::kBadHandle);
  }

 private:
  Script& script() const { return test->scripts[name_]; }

  std::string name_;
  SharedObject<ISynthStream> streams_;
  StageTools tools_;
};

// The index is a template parameter because ClassOpen is a plain function pointer and cannot
// capture it; each instance has a table of its own.
template <u32 kIndex>
ErrorCode GetStageInterface(u32, const ObjectInterface*& table) {
  static constexpr ComponentInterface kTable = [] {
    ComponentInterface own = MakeStageInterface<ScriptedStage>();
    own.ClassOpen = [](SafeHandle, SafeHandle* class_handle, BrokerClass*) {
      class_handle->tag = kIndex;
      return kOk;
    };
    return own;
  }();
  table = &kTable;
  return kOk;
}

}  // namespace

EngineTest::EngineTest() : table(TableOf<ITtsEg>(tts_kx_ttseg_GetInterface, kTtsEgVersion)) {
  test = this;
  AddComponent("synthstream", tts_kx_synthstream_GetInterface);
  AddComponent("lingdb", tts_kx_lingdb_GetInterface);
  AddComponent("compquery", tts_kx_compquery_GetInterface);
  // Registers one component for each stage name, with the name's position as its index.
  [this]<u32... kIndex>(std::integer_sequence<u32, kIndex...>) {
    (AddComponent(kStageNames[kIndex], GetStageInterface<kIndex>), ...);
  }
  (std::make_integer_sequence<u32, std::size(kStageNames)>());
  EXPECT_OK(table.ClassOpen(rsrc().handle(), &class_handle, nullptr));
  EXPECT_OK(params().ParamSetStr("inputmimetype", kUtf8TextContentType));

  // Each queued text answers one call. It is cut to the buffer, and what does not fit is dropped
  // with it. An empty queue gives the error code and records no call.
  sink.GetInput = [](void*, std::span<u8> buffer, u32& count) {
    if (test->input.empty()) return ErrorCode(0x80002003);
    count = u32(test->input.front().copy(reinterpret_cast<char*>(buffer.data()), buffer.size()));
    test->input.pop_front();
    test->calls.push_back("input");
    return kOk;
  };
  sink.PutOutput = [](void* user, OutputMessage message, OutputBuffer& buffer,
                      std::span<const MarkerT> markers) {
    return static_cast<EngineTest*>(user)->PutOutput(message, buffer, markers);
  };
}

EngineTest::~EngineTest() {
  // The engine has to close before its class, and only after both can the log tell whether a
  // stream was left open.
  EXPECT_OK(Close());
  EXPECT_OK(table.ClassClose(class_handle));
  EXPECT_FALSE(log.HasEvent(22001)) << "a stream was left open";
}

// The call is recorded even if it then fails. The hook runs before the lookup, so it can still add
// or lift a failure for this very call. A failure is not used up: it repeats until the test
// removes it.
ErrorCode EngineTest::Called(const std::string& call) {
  calls.push_back(call);
  if (on_call) on_call(call);
  return failures.contains(call) ? failures[call] : kOk;
}

// "A" gives "pipeline/Lang/A/8/m/text/pcm". The 8 and the m must agree with the frequency of 8000
// and the voice model that Describe writes.
std::string EngineTest::PipelineOf(const std::string& voice) {
  return voice.empty() ? "" : "pipeline/Lang/" + voice + "/8/m/text/pcm";
}

datakit::HeaderWriter EngineTest::Describe(const std::string& voice, const Strings& stages) {
  datakit::HeaderWriter header(PipelineOf(voice));
  for (const std::string& stage : stages) header.Component(stage);
  header.Parameter("language", "Lang").Parameter("voice", voice).Parameter("voicemodel", "m");
  return header.Parameter("frequencyhz", "8000").Parameter("audiooutputmimetype", kAudioType);
}

ErrorCode EngineTest::Open(const std::string& voice) {
  return table.ObjOpen(class_handle, rsrc().handle(), sink, this, PipelineOf(voice), &engine);
}

ErrorCode EngineTest::Close() {
  // The handle is cleared first, so the destructor does not close an engine that the test has
  // closed.
  return engine.is_null() ? kOk : table.ObjClose(std::exchange(engine, kNullHandle));
}

void EngineTest::Use(const Strings& stages) {
  AddHeader(Describe("A", stages));
  // A failed assertion leaves only this function, and the calling test goes on. The calls made
  // while opening are cleared, so a test sees just its own.
  ASSERT_OK(Open("A"));
  calls.clear();
}

ErrorCode EngineTest::SynthesizeInSlices() {
  for (CooperativeStatus status{}; status != CooperativeStatus::kFinished;) {
    // One slice may deliver at most one block. Dropping the buffer afterwards frees its memory, so
    // the engine must not write to it in the next slice.
    const size_t delivered = deliveries.size();
    KX_TRY(Call(&ITtsEg::SynthesizeCooperatively, kNullHandle, kNullHandle, status));
    EXPECT_LE(deliveries.size(), delivered + 1);
    buffer_ = std::vector<i16>();  // the caller's buffer is its own again
  }
  return kOk;
}

ErrorCode OpenTextAndMarkersIn(StageTools& tools) {
  ErrorCode code = tools.text_in.Open(tools.site);
  if (code.ok()) code = tools.markers_in.Open(tools.site);
  if (code.failed()) {
    // A failed start must leave no stream open, or the destructor's check of the log reports it.
    EXPECT_OK(tools.text_in.Close());
  }
  return code;
}

void EngineTest::MakeBackEnd(const std::string& stage,
                             std::function<ErrorCode(StageTools&, std::string_view)> render) {
  scripts[stage].start = [](StageTools& tools) {
    ErrorCode result = tools.text_in.Open(tools.site);
    if (result.ok()) result = tools.audio_out.Open(tools.site, kAudioType);
    if (result.ok()) result = tools.markers_out.Open(tools.site);
    // Markers open last, so if that fails, only the two streams before it need closing.
    if (result.ok()) return kOk;
    EXPECT_OK(tools.text_in.Close());
    EXPECT_OK(tools.audio_out.Close());
    return result;
  };
  scripts[stage].process = [render](StageTools& tools, ProcessResult& result) {
    // The text is copied because consuming it comes before rendering, and the view into the stream
    // must not be used after that. Without text and before the end, the result stays as the caller
    // set it. The outputs close only when the input has ended, after its last text is rendered.
    const std::string text(tools.text_in.Peek());
    KX_TRY(tools.text_in.ConsumeAll());
    if (!text.empty() || tools.text_in.ended()) result = RESULTS_FULL;
    if (!text.empty()) KX_TRY(render(tools, text));
    if (!tools.text_in.ended()) return kOk;
    KX_TRY(tools.audio_out.Close());
    return tools.markers_out.Close();
  };
}

ErrorCode EngineTest::PutOutput(OutputMessage message, OutputBuffer& buffer,
                                std::span<const MarkerT> markers) {
  // A buffer request carries nothing to keep. Otherwise the samples are copied now, because the
  // buffer that holds them is replaced below.
  if (message != OutputMessage::kBufferRequest) {
    EXPECT_LE(markers.size(), buffer.marker_capacity);
    const i16* samples = static_cast<const i16*>(buffer.pcm);
    deliveries.push_back(
        {message, {samples, samples + buffer.samples}, {markers.begin(), markers.end()}});
    // A string marker only points at its text, so the text is copied and the marker turned to the
    // copy. The copies must keep their addresses as more are added.
    for (MarkerT& marker : deliveries.back().markers) {
      if (IsStringMarkerType(marker.type))
        marker.arg = marker_texts_.emplace_back(marker.text()).c_str();
    }
    if (message != OutputMessage::kEndOfOutput) calls.push_back("output");
  }
  // The delivery is already kept when the hook runs, so a failing hook loses no output but
  // withholds the next buffer.
  KX_TRY(on_output(message));
  const BlockSizes sizes = next_buffer();
  buffer_ = std::vector<i16>(sizes.samples);
  buffer = {buffer_.data(), sizes.samples, sizes.markers};
  return kOk;
}

std::string EngineTest::TakeCalls() {
  // Takes the list away while joining it, for example to "a.start a output", so the next call
  // shows only what came later.
  std::string joined;
  for (const std::string& call : std::exchange(calls, {}))
    joined += (joined.empty() ? "" : " ") + call;
  return joined;
}

std::vector<i16> EngineTest::AllSamples() const {
  std::vector<i16> all;
  for (const Delivery& one : deliveries)
    all.insert(all.end(), one.samples.begin(), one.samples.end());
  return all;
}

// Positions stay as delivered, and texts belong to the fixture, so the markers must not be used
// after it is gone.
std::vector<MarkerT> EngineTest::AllMarkers() const {
  std::vector<MarkerT> all;
  for (const Delivery& one : deliveries)
    all.insert(all.end(), one.markers.begin(), one.markers.end());
  return all;
}

std::map<std::string, std::string> EngineTest::AllParameters() {
  std::map<std::string, std::string> all;
  EXPECT_OK(params().ForEach([&](std::string_view name, ByteSpan value) {
    all[std::string(name)] = AsText(value);
    return kOk;
  }));
  return all;
}

}  // namespace kx::test
