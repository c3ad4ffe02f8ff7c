// The context of the morpho-syntactic analyser: its result codes, its heap, and the output through
// which its messages and traces reach the log, line by line.
#pragma once

#include "common/runtime/log.h"
#include "fe/mosynt/base/bounded_text.h"

namespace kx::mosynt {

inline constexpr ModuleInfo kModule{"FE_MOSYNT", "5.0", 214};

inline constexpr ErrorCode kBadKbData = kModule.Error(Reason::kFailure);
inline constexpr ErrorCode kChunkOutOfPlace = kModule.Error(Reason::kBadData);
inline constexpr ErrorCode kMissingArgument = kModule.Error(Reason::kBadArgument);
inline constexpr ErrorCode kNameTooLong = kModule.Error(Reason::kNoRoom);

// A container's failure as the analyser's own: `KX_TRY(Own(list.Add(element)))`.
constexpr ErrorCode Own(ErrorCode code) { return kModule.Relabel(code); }

// The step that a trace line comes from.
enum class TraceTag : u8 {
  kNone = 0,
  kWordAnalysis = 1,
  kSentenceAnalysis = 2,
  kWordPhonology = 3,
  kAccentPhrasing = 4,
  kSentencePhonology = 5,
  kPhonoToPhonetic = 6,
  kSegmentAdaptation = 7,
};

// How much a step tells of its work; each level includes the lower ones.
enum TraceLevel : i32 { kTraceOff = 0, kTraceResults = 1, kTraceSteps = 2, kTraceDetails = 3 };

using MessageTexts = std::initializer_list<std::string_view>;
using MessageNumbers = std::initializer_list<i64>;

// Fills "%s" from the texts and "%d" or "%i" from the numbers, three of each at most. A backslash
// with "n" ends a line.
void tts_kx_mosyntbase_ComposeMessage(std::string_view pattern, MessageTexts texts,
                                      MessageNumbers numbers, BoundedText& out);

// One for each calling stage. Output never fails.
class MosyntEnv {
 public:
  static constexpr size_t kMaxLineLength = 1000;

  explicit MosyntEnv(const ResourceBundle& rsrc) : heap_(rsrc.heap), log_(rsrc, kModule) {}

  Heap heap() const { return heap_; }

  // These take texts, characters and numbers. A line waits here for its end.
  template <class... Pieces>
  void Write(const Pieces&... pieces) {
    (WithText(pieces, [this](std::string_view text) { WriteString(text); }), ...);
  }
  template <class... Pieces>
  void WriteLn(const Pieces&... pieces) {
    Write(pieces..., '\n');
  }
  template <class... Pieces>
  void TraceLn(TraceTag tag, const Pieces&... pieces) {
    WriteTraceHeader(tag);
    WriteLn(pieces...);
  }

  void WriteTraceHeader(TraceTag tag, size_t indentation = 0);
  void WriteMessage(std::string_view pattern, MessageTexts texts = {}, MessageNumbers numbers = {});
  // The analyser keeps no count of its memory.
  void ShowMemStat() { WriteLn("total allocated memory: 0"); }

 private:
  void WriteString(std::string_view text);
  void EndLine();

  Heap heap_;
  Log log_;
  TextArray<kMaxLineLength + 1> line_;
};

}  // namespace kx::mosynt
