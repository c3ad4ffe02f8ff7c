// The stages of the tone voices, and the component table that names them beside the engine's own.
#include <vector>

#include "common/broker/builtin_components.h"
#include "common/runtime/component.h"
#include "common/services/logfile.h"
#include "core/compquery/compquery.h"
#include "core/engine/ttseg.h"
#include "core/streams/stream_opener.h"
#include "core/streams/synthstream.h"
#include "core/voice_switch/voice_switch.h"
#include "fe/core/lingdb/lingdb.h"
#include "fe/input/xcoder/xcoder.h"
#include "fe/normalise/rewrite/ttteg.h"
#include "fe/pronunciation/phonmap.h"

namespace kx {
namespace {

// Serves both as a stage that moves no data and as the base that gives the other stages their
// opener, text reader and closing steps. Idle itself opens with no stream registered; a derived
// stage registers its own streams first and then calls Start.
class Idle : public Component {
 public:
  static constexpr ModuleInfo kModule{"TONE", "5.0", 0x1f0};
  static constexpr u32 kTag = FourCC("TONE");

  explicit Idle(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() { return streams_.ObjOpen(rsrc()); }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  // The opener is reset even when closing fails, because the next ProcessStart registers its
  // streams anew. The caller still gets the closing error.
  ErrorCode ProcessEnd() {
    const ErrorCode result = streams_.CloseStreams();
    streams_.InitStreamOpener();
    return result;
  }
  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    return kOk;
  }

 protected:
  ErrorCode Start(SafeHandle streams) {
    const ErrorCode result = streams_.OpenStreams(streams);
    if (result.failed()) streams_.InitStreamOpener();
    return result;
  }

  // What a stage answers when it has taken what it wanted.
  ErrorCode Answer(bool has_output, ProcessResult& result) {
    // Without output and before the input is exhausted, the stage asks for more, even if unread
    // bytes remain, as with a unit that has no "." yet. Otherwise an empty reader gives
    // RESULTS_FULL and leftover text RESULTS_PARTIAL, as when a piece of 4 is cut from 10 bytes.
    result = !has_output && !in_.exhausted() ? RESULTS_NONE_NEED_MORE_INPUT
             : in_.empty()                   ? RESULTS_FULL
                                             : RESULTS_PARTIAL;
    return in_.exhausted() ? streams_.CloseOutStreamsOnly() : kOk;
  }

  StreamOpener streams_{log()};
  TextReader in_;
};

class Cutter : public Idle {
 public:
  using Idle::Idle;

  ErrorCode ProcessStart(SafeHandle streams) {
    streams_.RegisterInStream(in_);
    streams_.RegisterOutStream(out_);
    return Start(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    // Taken before the copy, so that Answer learns whether this call had text and not what is left
    // of it.
    const bool has_text = !in_.empty();
    if (has_text) KX_TRY(out_.CopyFrom(in_, params().UIntOr("test.piece", UINT32_MAX)));
    return Answer(has_text, result);
  }

 private:
  TextWriter out_;
};

// It works only in an analysis.
class UnitFinder : public Idle {
 public:
  using Idle::Idle;

  ErrorCode ProcessStart(SafeHandle streams) {
    // Outside an analysis nothing is registered or opened, and the start still succeeds.
    if (params().TextOr("textanalysison") != "yes") return kOk;
    streams_.RegisterInStream(in_);
    streams_.RegisterOutStream(out_);
    return Start(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    // Without a "." the search gives npos, and npos + 1 wraps to 0, so the unit is empty. "Wat. 7"
    // gives "Wat.", 4 bytes.
    const std::string_view unit = in_.Peek().substr(0, in_.Peek().find('.') + 1);
    if (unit.empty()) return Answer(false, result);
    const u32 start = in_.position();
    KX_TRY(out_.WriteOne({.type = MARKER_SYNC, .ref_pos = start, .ref_len = u32(unit.size())}));
    for (u32 i = 0; i < unit.size(); ++i) {
      if (unit[i] == '+') KX_TRY(out_.WriteOne({.type = MARKER_SET_VOLUME_100, .arg = 50}));
      if (!tts_kx_cstdlib_isdigit(unit[i])) continue;
      // Positions count from the start of the input, not of the unit: in "a. 7." the second unit
      // starts at 2 and its digit has i = 1, so the bookmark refers to 3.
      KX_TRY(out_.WriteOne({.type = MARKER_INSERT_BOOKMARK, .ref_pos = start + i}));
    }
    // One call takes one unit; any text behind it is left for the next call.
    KX_TRY(in_.Consume(unit.size()));
    return Answer(true, result);
  }

 private:
  MarkerWriter out_;
};

class ToneStage : public Idle {
 public:
  using Idle::Idle;

  ErrorCode ResourceTypes(ContentTypes& types) {
    static constexpr std::string_view kTypes[] = {"text/x-tone"};
    types = kTypes;
    return kOk;
  }
  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
    // The number replaces the one loaded before and is not summed with it. The handle is the stage
    // itself, so all loads share one handle, and unloading through it sets the addition back to 0.
    added_level_ = tts_kx_cstdlib_atoi(AsText(request.data));
    resource = HandleOf(*this);
    return kOk;
  }
  ErrorCode ResourceUnload(SafeHandle resource) {
    if (resource != HandleOf(*this)) return kModule.Error(Reason::kBadHandle);
    added_level_ = 0;
    return kOk;
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    // Both content types come from the pipeline's parameters, which lets one stage serve the text
    // and the phoneme pipelines.
    streams_.RegisterInStream(in_, params().TextOr("tone.input"));
    streams_.RegisterOutStream(audio_, params().TextOr("audiooutputmimetype"));
    streams_.RegisterOutStream(markers_);
    return Start(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    // Input of blanks alone adds no samples and so counts as no output.
    const u32 samples_before = audio_.position();
    u32 position = in_.position();
    // The input is consumed only after each byte has sounded, so an error from Sound leaves it
    // unconsumed.
    for (const char ch : in_.Peek()) KX_TRY(Sound(ch, position++));
    KX_TRY(in_.ConsumeAll());
    return Answer(audio_.position() != samples_before, result);
  }

 private:
  ErrorCode Sound(char ch, u32 position) {
    if (ch == ' ') return kOk;
    if (ch == '?') return kModule.Error(Reason::kBadData);
    // With level 2500, volume 90 and pitch 105, "a" (97) gives 2500 + 97 + 100 + 5 = 2702. The
    // fallbacks of 0 are not neutral: a missing volume lowers the value by 800 and a missing pitch
    // by 100.
    const int value = params().IntOr("tone.level", 0) + added_level_ + u8(ch) +
                      10 * (params().IntOr("volume", 0) - 80) + params().IntOr("pitch", 0) - 100;
    // The division is integral: rate 100 gives 2 samples and rate 50 gives 4, while a rate above
    // 200 gives none and leaves just the marker.
    const std::vector<i16> samples(200 / params().UIntOr("rate", 100), i16(value));
    const char name[] = {ch, '\0'};
    MarkerT marker = MarkerFor(name);
    // A text unit refers to everything from the start of the input through its ".": at position 3
    // it has ref_pos 0 and ref_len 4. Other markers cover their one byte.
    marker.ref_pos = marker.type == MARKER_SYNC ? 0 : position;
    marker.ref_len = position + 1 - marker.ref_pos;
    marker.cur_pos = audio_.position();
    marker.cur_len = u32(samples.size());
    KX_TRY(markers_.WriteOne(marker));
    return audio_.Write(samples);
  }

  static MarkerT MarkerFor(const char* name) {
    const char ch = name[0];
    if (ch == '.') return {.type = MARKER_SYNC};
    if (ch == ',') return {.type = MARKER_INSERT_PAUSE, .arg = 250};
    if (ch == '!') return {.type = MARKER_INSERT_PROMPT, .arg = "bang"};
    if (ch == '^')
      return {.type = MARKER_PHONEME_QZP, .arg = MarkerArg::FromBits(0x6867666564636261)};
    if (tts_kx_cstdlib_isdigit(ch)) return {.type = MARKER_INSERT_BOOKMARK, .arg = name};
    if (tts_kx_cstdlib_isupper(ch)) return {.type = MARKER_WORD};
    return {.type = MARKER_PHONEME, .arg = u8(ch)};
  }

  SampleWriter audio_;
  MarkerWriter markers_;
  int added_level_ = 0;
};

// Each stage type gets its own constant table, built at compile time.
template <class Stage>
ErrorCode GetInterface(u32 version, const ObjectInterface*& table) {
  static constexpr ComponentInterface kTable = MakeStageInterface<Stage>();
  return HandOutInterface<Stage>(kTable, version, table);
}

}  // namespace

// The empty entry ends the table, so new components go before it. The sentence and word parsers
// are plain Idle stages, there because the pipelines name them.
constinit const BuiltinComponent psBrkInterfaceTable[] = {
    {"compquery", tts_kx_compquery_GetInterface},
    {"lingdb", tts_kx_lingdb_GetInterface},
    {"logfile", tts_kx_logsub_logfile_GetInterface},
    {"phonmap", tts_kx_phonmap_GetInterface},
    {"synthstream", tts_kx_synthstream_GetInterface},
    {"tts/eng", tts_kx_ttseg_GetInterface},
    {"ttt/re", tts_kx_ttteg_GetInterface},
    {"voice_switch", tts_kx_voice_switch_GetInterface},
    {"xcoder", tts_kx_xcoder_GetInterface},
    {"xcoder/mrksync", tts_kx_xcoder_mrksync_GetInterface},
    {"test/cutter", GetInterface<Cutter>},
    {"pp/text_parser", GetInterface<UnitFinder>},
    {"pp/sent_parser", GetInterface<Idle>},
    {"pp/word_parser", GetInterface<Idle>},
    {"test/tone", GetInterface<ToneStage>},
    {},
};

}  // namespace kx
