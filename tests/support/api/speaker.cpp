// The application's side of the public API.
#include "tests/support/api/speaker.h"

#include "vplatform.h"

namespace kx::test {

KX_PARAM Param(u32 id, u16 number) { return {id, {.number = number}}; }

// Text longer than the field is cut to its size. Shorter text ends at the zeros that the
// initializer left, since copy adds no terminator.
KX_PARAM Param(u32 id, std::string_view text) {
  KX_PARAM param{id, {.text = {}}};
  text.copy(param.value.text, sizeof param.value.text);
  return param;
}

// The result only points into the text, so the caller's characters must outlive the request. The
// size is in bytes, and no terminator is needed.
KX_INTEXT InText(std::string_view text, u32 format) {
  return {format, u32(text.size()), text.data()};
}

std::ostream& operator<<(std::ostream& out, const SpokenMarker& marker) {
  return out << "type " << marker.type << " source(" << marker.source_position << ','
             << marker.source_length << ") samples(" << marker.sample << ',' << marker.sample_count
             << ") " << marker.value << " \"" << marker.text << '"';
}

std::vector<SpokenMarker> Speech::MarkersOf(u32 type) const {
  std::vector<SpokenMarker> found = markers;
  std::erase_if(found, [type](const SpokenMarker& marker) { return marker.type != type; });
  return found;
}

const IPlatformLog Speaker::kLog{
    .OutPublic =
        [](void* context, u32 id, u32 count, const char* const* names, const char* const* values) {
          LoggedEvent& event = static_cast<LogRecorder*>(context)->events.emplace_back();
          event.id = id;
          for (u32 i = 0; i < count; ++i) event.pairs.emplace_back(names[i], values[i]);
        },
    .OutText = [](void* context, u32,
                  const char* line) { static_cast<LogRecorder*>(context)->lines.push_back(line); },
};

ErrorCode Speaker::Initialize() {
  if (platform_ != nullptr) {
    // Each branch replaces the whole install_, which is why the log is attached only after them. A
    // data_context that is already set means the interfaces are there, and they are not fetched
    // again.
    install_ = platform_->Install();
  } else if (install_.data_context == nullptr) {
    const char* path = folder_.c_str();
    const PlatformConfig config{VPLATFORM_CONFIG_VERSION, 1, &path};
    install_ = {.version = KX_INSTALL_VERSION};
    KX_TRY(ErrorCode(vplatform_GetInterfaces(&install_, &config)));
  }
  install_.log = &kLog;
  install_.log_context = &log;
  return ErrorCode(kx_ttsInitialize(&install_, &engine_));
}

ErrorCode Speaker::Open() {
  if (instance_.record != nullptr) return kOk;
  // An engine handed over by the caller skips Initialize, so the log reaches its instance only
  // through the context passed to kx_ttsOpen.
  if (engine_.record == nullptr) KX_TRY(Initialize());
  KX_TRY(ErrorCode(kx_ttsOpen(engine_, install_.heap_context, &log, &instance_, nullptr)));
  // A lambda without captures converts to the plain function pointer that the device needs. The
  // speaker travels beside it as a pointer, which stays valid because a Speaker cannot be copied
  // or moved.
  const KX_OUTDEVINFO device{this, [](KX_HINSTANCE, void* self, KX_CALLBACKMSG* message, void*) {
                               return static_cast<Speaker*>(self)->Receive(*message);
                             }};
  return ErrorCode(kx_ttsSetOutDevice(instance_, &device));
}

void Speaker::Close() {
  // A change of the voice may have closed a resource's owner, and the resource with it.
  for (const auto& [resource, data] : resources_) kx_ttsResourceUnload(instance_, resource);
  // The teardown runs from instance to engine to platform, each resting on the next. The exchange
  // empties a handle as it is closed, so the destructor can follow an explicit Close without
  // closing it twice.
  if (instance_.record != nullptr) {
    EXPECT_EQ(kx_ttsClose(std::exchange(instance_, {})), KX_OK);
  }
  // The bytes given to the engine are freed only now, after the instance that could read them has
  // been closed.
  resources_.clear();
  if (!owns_engine_) return;
  if (engine_.record != nullptr) {
    EXPECT_EQ(kx_ttsUnInitialize(std::exchange(engine_, {})), KX_OK);
  }
  if (platform_ == nullptr) vplatform_ReleaseInterfaces(&install_);
}

const ResourceBundle& Speaker::rsrc() const {
  // If the call fails, the reference still binds to the null bundle, and the test records a
  // failure instead of crashing here.
  const void* bundle = &tts_kx_g_NullResource;
  EXPECT_EQ(kx_ttsGetRsrc(instance_, &bundle), KX_OK);
  return *static_cast<const ResourceBundle*>(bundle);
}

ErrorCode Speaker::Set(const std::vector<KX_PARAM>& params) {
  KX_TRY(Open());
  return ErrorCode(kx_ttsSetParamList(instance_, params.data(), u16(params.size())));
}

ErrorCode Speaker::Select(std::string_view voice) {
  return Set({Param(KX_PARAM_LANGUAGE, ""), Param(KX_PARAM_VOICE, voice),
              Param(KX_PARAM_TYPE_OF_CHAR, KX_CHAR_UTF8),
              Param(KX_PARAM_MARKER_MODE, KX_MARKERS_ON)});
}

ErrorCode Speaker::Load(const char* content_type, std::string_view data) {
  // The engine gets a pointer into this copy. Moving the vector into resources_ hands over its
  // heap block unchanged, so the pointer holds even when resources_ grows. Unlike Set, this does
  // not open the instance, so Open, Set or Select must come first.
  std::vector<char> copy(data.begin(), data.end());
  KX_HRESOURCE resource;
  KX_TRY(ErrorCode(
      kx_ttsResourceLoad(instance_, content_type, u32(copy.size()), copy.data(), &resource)));
  resources_.emplace_back(resource, std::move(copy));
  return kOk;
}

Speech Speaker::Collect(const std::function<KX_ERROR()>& request) {
  {
    std::lock_guard lock(receiving_);
    speech_ = {};
  }
  // The lock is not held during the request: the callback arrives in Receive, which takes the same
  // mutex, and that is not recursive.
  const ErrorCode result(request());
  std::lock_guard lock(receiving_);
  speech_.result = result;
  return std::exchange(speech_, {});
}

Speech Speaker::Speak(std::string_view text) {
  const KX_INTEXT input = InText(text);
  return Collect([&] { return kx_ttsProcessText2Speech(instance_, &input); });
}

Speech Speaker::Analyze(std::string_view text) {
  const KX_INTEXT input = InText(text);
  return Collect([&] { return kx_ttsAnalyzeText(instance_, &input); });
}

Speech Speaker::SpeakCooperatively(std::string_view text) {
  const KX_INTEXT input = InText(text);
  return Collect([&] {
    bool stops = false;
    // Only the first call passes the text; later ones pass null to continue the same request. Here
    // no callback is involved: each call fills in message and output, and the loop hands them to
    // Receive itself. An id still at its initial 0 means that the call reported no message, and it
    // ends the loop as KX_MSG_ENDPROCESS does.
    for (const KX_INTEXT* next = &input;; next = nullptr) {
      KX_OUTDATA output = stops ? KX_OUTDATA{} : Offer();
      KX_CALLBACKMSG message{.data = &output};
      const KX_ERROR result =
          kx_ttsProcessText2SpeechCooperatively(instance_, next, &message.id, &output);
      // A refusal takes effect one round later, when the next call gets an empty KX_OUTDATA in
      // place of a buffer.
      stops = Receive(message) != KX_OK;
      if (message.id == KX_MSG_ENDPROCESS || message.id == 0) return result;
    }
  });
}

KX_ERROR Speaker::Receive(KX_CALLBACKMSG& message) {
  {
    // Messages may arrive on several threads, so the recording and the buffer changes are done
    // under the lock, before on_message sees the message.
    std::lock_guard lock(receiving_);
    speech_.messages.push_back(message.id);
    if (message.id == KX_MSG_OUTBUFREQ) *static_cast<KX_OUTDATA*>(message.data) = Offer();
    if (message.id == KX_MSG_OUTBUFDONE) Take(*static_cast<KX_OUTDATA*>(message.data));
    if (message.id == KX_MSG_TAIBUFREQ || message.id == KX_MSG_TAIBUFDONE) {
      ReceiveAnalysis(message.id, *static_cast<KX_TAIDATA*>(message.data));
    }
  }
  // Unlocked, since it may call the engine, which may send another message.
  return on_message ? on_message(message) : KX_OK;
}

// New buffers each time, so that the sanitizer sees the engine write to an old one.
KX_OUTDATA Speaker::Offer() {
  pcm_buffer_ = std::vector<i16>(buffer_samples);
  marker_buffer_ = std::vector<KX_MARKINFO>(buffer_markers);
  // Sizes are in bytes, not elements: the default 2048 samples are offered as 4096 bytes.
  return {0, u32(buffer_samples * sizeof(i16)), pcm_buffer_.data(),
          u32(buffer_markers * sizeof(KX_MARKINFO)), marker_buffer_.data()};
}

void Speaker::Take(const KX_OUTDATA& output) {
  const auto* samples = static_cast<const i16*>(output.pcm);
  // pcm_size counts bytes, so 4096 of them add 2048 samples. Deliveries are appended, and
  // speech_.pcm grows to the whole utterance.
  speech_.pcm.insert(speech_.pcm.end(), samples, samples + output.pcm_size / sizeof(i16));
  for (const KX_MARKINFO& it : std::span(output.markers, output.marker_count)) {
    // The sum folds three fields into one, which works as long as at most one of them is nonzero:
    // value 0, phoneme 7 and bookmark 0 give 7.
    speech_.markers.push_back({it.type, it.source_position, it.source_length,
                               it.destination_position, it.destination_length,
                               it.value + it.phoneme_id + it.bookmark_id,
                               std::string(ViewOf(it.text))});
  }
}

void Speaker::ReceiveAnalysis(u32 message_id, KX_TAIDATA& data) {
  // The engine states the sizes it needs, and the buffers are made to match. They are members
  // because they must last until the matching KX_MSG_TAIBUFDONE, which is a separate call.
  if (message_id == KX_MSG_TAIBUFREQ) {
    data.text = (unit_buffer_ = std::vector<char>(data.text_size)).data();
    data.records = (record_buffer_ = std::vector<KX_TAINFO>(data.record_count)).data();
    return;
  }
  // Each delivery becomes one unit of its own, while the records of all deliveries run together in
  // one list.
  speech_.units.emplace_back(data.text, data.text + data.text_size);
  speech_.records.insert(speech_.records.end(), data.records, data.records + data.record_count);
}

}  // namespace kx::test
