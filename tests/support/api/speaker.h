// Speaks through the public API, as an application does, and keeps what comes back.
//
//   Speaker speaker(platform);                  // a MemoryPlatform, or the path of a folder
//   ASSERT_OK(speaker.Select("Lark"));          // with UTF-8 input and markers
//   ASSERT_OK(speaker.Set({Param(KX_PARAM_SPEECHRATE, 150)}));
//   const Speech speech = speaker.Speak("Hello.");
//   ASSERT_OK(speech.result);                   // then speech.pcm and speech.markers
//
// Link kx_test_speaker and kx_components.
#pragma once

#include <functional>
#include <mutex>

#include "kx_tts.h"
#include "tests/support/log_recorder.h"
#include "tests/support/memory_platform.h"

namespace kx::test {

KX_PARAM Param(u32 id, u16 number);
KX_PARAM Param(u32 id, std::string_view text);
KX_INTEXT InText(std::string_view text, u32 format = KX_FORMAT_TEXT);

struct SpokenMarker {
  u32 type = 0;
  u32 source_position = 0;
  u32 source_length = 0;
  u32 sample = 0;
  u32 sample_count = 0;
  u32 value = 0;  // also the id of a phoneme or a bookmark
  std::string text;

  bool operator==(const SpokenMarker&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SpokenMarker& marker);

// What one request has delivered.
struct Speech {
  std::vector<SpokenMarker> MarkersOf(u32 type) const;

  ErrorCode result;
  std::vector<i16> pcm;
  std::vector<SpokenMarker> markers;
  std::vector<u32> messages;
  // Of an analysis: the text of each delivery, and all records.
  std::vector<std::string> units;
  std::vector<KX_TAINFO> records;
};

// One engine with one instance. The first call of Open, Set or Select opens them.
class Speaker {
 public:
  explicit Speaker(MemoryPlatform& platform) : platform_(&platform) {}
  explicit Speaker(std::string install_folder) : folder_(std::move(install_folder)) {}
  // An instance of an engine that the caller has initialized and uninitializes, on the heap of
  // its platform.
  explicit Speaker(KX_HCLASS engine, void* heap_context = nullptr)
      : engine_(engine), owns_engine_(false) {
    install_.heap_context = heap_context;
  }
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;
  ~Speaker() { Close(); }

  ErrorCode Open();
  void Close();
  KX_HCLASS engine() const { return engine_; }
  KX_HINSTANCE instance() const { return instance_; }
  const ResourceBundle& rsrc() const;

  ErrorCode Set(const std::vector<KX_PARAM>& params);
  ErrorCode Select(std::string_view voice);
  // The data are kept, and the resource is unloaded at Close.
  ErrorCode Load(const char* content_type, std::string_view data);

  Speech Speak(std::string_view text);
  Speech SpeakCooperatively(std::string_view text);
  Speech Analyze(std::string_view text);
  // For the other requests: runs `request` and collects what the callback receives.
  Speech Collect(const std::function<KX_ERROR()>& request);

  // The sizes of the buffers that the engine is given.
  size_t buffer_samples = 2048;
  size_t buffer_markers = 100;
  // If set, it sees each message after the speaker has, and gives the answer. In a cooperative
  // request, an answer other than KX_OK has the next call made without a buffer.
  std::function<KX_ERROR(KX_CALLBACKMSG&)> on_message;
  // The events and lines that the platform's log has received.
  LogRecorder log;

 private:
  static const IPlatformLog kLog;

  ErrorCode Initialize();
  KX_ERROR Receive(KX_CALLBACKMSG& message);
  KX_OUTDATA Offer();
  void Take(const KX_OUTDATA& output);
  void ReceiveAnalysis(u32 message_id, KX_TAIDATA& data);

  MemoryPlatform* platform_ = nullptr;
  std::string folder_;
  KX_INSTALL install_{};
  KX_HCLASS engine_{};
  KX_HINSTANCE instance_{};
  bool owns_engine_ = true;
  std::vector<std::pair<KX_HRESOURCE, std::vector<char>>> resources_;
  std::vector<i16> pcm_buffer_;
  std::vector<KX_MARKINFO> marker_buffer_;
  std::vector<char> unit_buffer_;
  std::vector<KX_TAINFO> record_buffer_;
  // kx_ttsStop, kx_ttsPause and kx_ttsResume send their message on the thread that calls them.
  std::mutex receiving_;
  Speech speech_;
};

}  // namespace kx::test
