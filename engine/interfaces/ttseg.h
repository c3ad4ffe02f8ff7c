// The engine object: it holds a pipeline and runs requests through it. The public API drives it.
#pragma once

#include "interfaces/comp_query.h"
#include "interfaces/markers.h"
#include "kx_text_analysis.h"

namespace kx {

inline constexpr std::string_view kTtsEgObjectName = "TTSEG";
inline constexpr std::string_view kTtsEgComponentName = "tts/eng";
inline constexpr u32 kTtsEgVersion = 3;

enum class OutputMessage : u32 {
  kBufferRequest = 1,
  kEndOfOutput = 2,  // carries no data; the only message with this bit
  kFilledInTextUnit = 32,
  kFilled = 64,
  kLast = 128,  // the last buffer of a PCM stream
  kLastInTextUnit = 160,
};

// The bits of the parameter "markermode". Any of them also selects the markers of the settings and
// of the text's structure that have no bit of their own.
enum MarkerModeBit : u32 {
  kDeliverTextUnits = 1,
  kDeliverWords = 2,
  kDeliverPhonemes = 4,
  kDeliverBookmarks = 8,
  kDeliverProsody = 16,
  kDeliverPauses = 32,
  kDeliverLanguages = 64,
  kDeliverWaitFactors = 128,
  kDeliverReadModes = 256,
  kDeliverParagraphs = 512,
  kDeliverPrompts = 1024,
};

// The application's buffer. The sink finds here what the engine has filled in, and leaves here the
// next buffer and its size. No buffer, or a size of 0, stops the request.
struct OutputBuffer {
  void* pcm = nullptr;
  u32 samples = 0;  // of 16 bits
  u32 marker_capacity = 0;
};

enum class AnalysisMessage : u32 {
  kBufferRequest = 4,  // announces the sizes of the delivery that follows
  kData = 8,
};

struct AnalysisBatch {
  bool first = false;  // the text begins at the start of the input
  u32 text_length = 0;
  u32 record_count = 0;
  // Null in the request. The text has a NUL behind it.
  const char* text = nullptr;
  const KX_TAINFO* records = nullptr;
};

// Reasons with which GetInput tells that there is no more. A failure with the second one also fails
// the request, but sends no event.
inline constexpr Reason kEndOfInput = Reason(0x003);
inline constexpr Reason kInputClosed = Reason(0x005);

// Where an instance gets its input and leaves its output. Any entry may be null, and what an entry
// is shown, the strings of markers included, lasts only for the call.
struct TtsEgSink {
  ErrorCode (*GetInput)(void* user, std::span<u8> buffer, u32& count) = nullptr;
  ErrorCode (*PutOutput)(void* user, OutputMessage message, OutputBuffer& buffer,
                         std::span<const MarkerT> markers) = nullptr;
  // After each stage's ProcessStart, and with a null name once the output streams are open.
  ErrorCode (*SetUpStreams)(void* user, const char* component, SafeHandle streams) = nullptr;
  // After each stage's Process.
  void (*ObserveProcess)(void* user, const char* component, SafeHandle lingdb,
                         ProcessResult& result) = nullptr;
  ErrorCode (*PutAnalysis)(void* user, AnalysisMessage message,
                           const AnalysisBatch& batch) = nullptr;
};

enum class RequestKind : u32 { kText = 0, kPhonemes = 1, kAnalysis = 2 };

enum class CooperativeStatus : u16 { kFinished = 2, kCallAgain = 32 };

// An operation on an instance that is busy answers kWrongState.
struct ITtsEg : ObjectInterface {
  static constexpr std::string_view kType = "ITtsEg";

  // Stands in for the common ObjOpen. The pipeline name may be empty. ObjClose reports a failure as
  // a notice, since the instance is gone all the same; only a busy instance makes it fail.
  ErrorCode (*ObjOpen)(SafeHandle class_handle, SafeHandle rsrc, const TtsEgSink& sink, void* user,
                       std::string_view pipeline, SafeHandle* engine) = nullptr;
  // An empty name releases the pipeline. After a failure the old one stays.
  ErrorCode (*PipelineSet)(SafeHandle engine, std::string_view name) = nullptr;

  // Loading and unloading are allowed during a request, too.
  ErrorCode (*ResourceLoad)(SafeHandle engine, const ResourceRequest& request,
                            SafeHandle& resource) = nullptr;
  ErrorCode (*ResourceUnload)(SafeHandle engine, SafeHandle resource) = nullptr;
  ErrorCode (*ResourceEnable)(SafeHandle engine, SafeHandle resource) = nullptr;
  ErrorCode (*ResourceDisable)(SafeHandle engine, SafeHandle resource) = nullptr;

  // For a null handle the request opens its own stream service or database. A given service may
  // hold the input already.
  ErrorCode (*Synthesize)(SafeHandle engine, SafeHandle streams, SafeHandle lingdb) = nullptr;
  // Speaks the document at `uri`, or without one the sink's input.
  ErrorCode (*Speak)(SafeHandle engine, std::string_view uri, std::string_view content_type,
                     SafeHandle fetch_properties) = nullptr;
  // Ends the running request with kStopped. May be called from a callback or another thread.
  ErrorCode (*Break)(SafeHandle engine) = nullptr;

  // As in ICompQuery.
  ErrorCode (*GetProductList)(SafeHandle class_handle, std::span<CompQueryProduct> records,
                              u32* count) = nullptr;
  ErrorCode (*GetLanguageList)(SafeHandle class_handle, const CompQueryProduct& product,
                               std::span<CompQueryLanguage> records, u32* count) = nullptr;
  ErrorCode (*GetVoiceList)(SafeHandle class_handle, const CompQueryProduct& product,
                            const char* language, std::span<CompQueryVoice> records,
                            u32* count) = nullptr;
  ErrorCode (*GetDocTypeList)(SafeHandle class_handle, const CompQueryProduct& product,
                              const char* language, std::span<CompQueryDocType> records,
                              u32* count) = nullptr;
  ErrorCode (*GetSpeechDBList)(SafeHandle class_handle, const CompQueryProduct& product,
                               const char* language, const char* voice,
                               std::span<CompQuerySpeechDB> records, u32* count) = nullptr;

  // Each call starts the request, delivers one buffer, runs one stage or ends the request. Every
  // call asks the sink for a buffer anew, so none is kept between calls.
  ErrorCode (*SynthesizeCooperatively)(SafeHandle engine, SafeHandle streams, SafeHandle lingdb,
                                       CooperativeStatus& status) = nullptr;
  // Whether `settings` belongs to the instance's last analysis.
  bool (*validateTaInfo)(SafeHandle engine, const KX_TASETTINGS* settings) = nullptr;
  ErrorCode (*PipelineSetEx)(SafeHandle engine, std::string_view name, RequestKind kind) = nullptr;
  // Writes up to eight bytes.
  ErrorCode (*QueryCapability)(std::string_view name, std::span<u8> value) = nullptr;
};

}  // namespace kx
