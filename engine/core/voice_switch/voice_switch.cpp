// The stage passes the text on up to the next voice escape. When that has come to the front, it is
// replaced by as many blanks, so that positions stay, and the engine is asked for the voice.
// Nothing is kept between calls: what is not passed on stays in the input stream.
#include "core/voice_switch/voice_switch.h"

#include "common/regex/regex.h"
#include "common/runtime/component.h"
#include "core/streams/stream_opener.h"
#include "core/voice_switch/escape_sequences.h"

namespace kx {
namespace {

enum class Event { kOutOfMemory = 6000, kOpenFailed = 6001, kNoStreams = 6002 };

// It runs on the bytes behind an ESC, which need not be well-formed UTF-8.
constexpr std::string_view ESC_VOICE = R"([\t\n\r ]*+ \\ [\t\n\r ]*+ voice [\t\n\r ]*+ =
                                          ( [^\x00] [^\x00\\]*+ ) \\)";
constexpr u32 kPatternOptions = kRegexCaseless | kRegexExtended | kRegexAnchored;
constexpr u32 kDefaultFramePoolSize = 50;

constexpr std::string_view kEndOfSentence = "\x1b\\eos=1\\";

struct VoiceEscape {
  size_t length = 0;  // behind its ESC; 0 for none
  std::string_view name;
};

class VscmpObject : public Component {
 public:
  static constexpr ModuleInfo kModule{"VOICESWITCHCMP", "5.0", 432};
  static constexpr u32 kTag = 865;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit VscmpObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    const ErrorCode result = Open();
    return log().Report(result, Event::kOpenFailed, {"qzError", result});
  }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    if (!in_.is_open() || !out_.is_open()) return kOk;
    if (in_.exhausted()) return out_.Close();
    KX_TRY(ReadAlternativeEscape());
    VoiceEscape escape;
    KX_TRY(CopyUpToVoiceEscape(in_.Peek(), escape));
    if (escape.length == 0 && in_.ended()) return PassOn(text_.size());
    if (escape.length == 0) {
      // RESULTS_FULL could end the request without the text that is held back.
      const size_t length = LengthToPassEarly();
      result = length > 0 ? RESULTS_PARTIAL : RESULTS_NONE_NEED_MORE_INPUT;
      return PassOn(length);
    }
    if (text_.size() == 1) return ReplaceVoiceEscape(escape, result);
    result = RESULTS_PARTIAL;
    return PassOn(text_.size() - 1);
  }

 private:
  ErrorCode Open() {
    streams_.RegisterInStream(in_);
    streams_.RegisterOutStream(out_);
    KX_TRY(log().Report(streams_.ObjOpen(rsrc()), Event::kNoStreams));
    KX_TRY(regex_.ObjOpen());
    KX_TRY(regex_.Init(u16(params().UIntOr("ppmaxpcreframeblocks", kDefaultFramePoolSize)),
                       u16(params().UIntOr("ppnumframesinblock", kDefaultFramePoolSize))));
    return regex_.Compile(ESC_VOICE, kPatternOptions, voice_);
  }

  // The parameter holds a pattern: a first character that is left out, and doubled backslashes.
  ErrorCode ReadAlternativeEscape() {
    const std::string_view pattern = params().TextOr("__OSTR_alternative_esc_seq__");
    alternative_.Clear();
    for (size_t i = 1; i < pattern.size(); ++i) {
      KX_TRY(alternative_.AppendChar(pattern[i]));
      if (Slice(pattern, i).starts_with("\\\\")) ++i;
    }
    return kOk;
  }

  // Fills `text_`, with ESC for the alternative, up to and with the ESC of the first voice escape.
  ErrorCode CopyUpToVoiceEscape(std::string_view input, VoiceEscape& escape) {
    text_.Clear();
    replaced_.Clear();
    const char starts[] = {kEscapeChar, alternative_.empty() ? kEscapeChar : alternative_[0]};
    while (!input.empty() && escape.length == 0) {
      const std::string_view plain =
          input.substr(0, input.find_first_of({starts, std::size(starts)}));
      KX_TRY(text_.Append(plain));
      input.remove_prefix(plain.size());
      if (input.empty()) break;

      const bool is_alternative = !alternative_.empty() && input.starts_with(alternative_.view());
      if (is_alternative) KX_TRY(replaced_.Add(u32(text_.size())));
      KX_TRY(text_.AppendChar(is_alternative ? kEscapeChar : input.front()));
      input.remove_prefix(is_alternative ? alternative_.size() : 1);
      if (text_.back() == kEscapeChar) escape = MatchVoiceEscape(input);
    }
    return kOk;
  }

  VoiceEscape MatchVoiceEscape(std::string_view text) {
    std::array<RegexGroup, 2> groups;
    const RegexResult result = regex_.Exec(voice_, RegexSubject(text), 0, 0, groups);
    if (ReportRegexFailure(log(), result).failed() || !result.matched()) return {};
    std::string_view value = groups[1].In(text);
    const std::string_view name = TakeField(value, '\\');
    return {size_t(groups[1].start) + name.size() + 1, Trim(name, kEscapeBlanks)};
  }

  // How much of `text_` cannot be changed by the input that is still to come.
  size_t LengthToPassEarly() {
    std::string_view text = text_;
    text.remove_suffix(std::min(alternative_.size(), text.size()));
    const size_t escape = text.rfind(kEscapeChar);
    if (escape != text.npos && MayBecomeVoiceEscape(text.substr(escape + 1))) {
      text = text.substr(0, escape);
    }
    return LengthSafeToPass(text);
  }

  bool MayBecomeVoiceEscape(std::string_view text) {
    const RegexResult result = regex_.Exec(voice_, RegexSubject(text), 0, kRegexPartial);
    return text.empty() || result.code == kRegexPartialMatch;
  }

  ErrorCode PassOn(size_t length) {
    text_.Truncate(length);
    MoveSentenceFinalSequences(text_.span());
    KX_TRY(out_.Write(text_));
    const size_t replaced =
        std::lower_bound(replaced_.begin(), replaced_.end(), length) - replaced_.begin();
    return in_.Consume(length - replaced + replaced * alternative_.size());
  }

  // Naming the voice that speaks already only ends the sentence.
  ErrorCode ReplaceVoiceEscape(const VoiceEscape& escape, ProcessResult& result) {
    const bool is_current =
        params().Has("voice") && EqualsNoCase(params().TextOr("voice"), escape.name);
    KX_TRY(text_.Assign(is_current ? kEndOfSentence : ""));
    KX_TRY(text_.Resize(1 + escape.length, ' '));
    if (!is_current) KX_TRY(params().ParamSetStr("pipelineswitchvoice", escape.name));
    result = is_current ? RESULTS_PARTIAL : RESULTS_PIPELINE_RESET;
    return PassOn(text_.size());
  }

  StreamOpener streams_{log()};
  TextReader in_;
  TextWriter out_;
  RegexInstance regex_{rsrc()};
  RegexPattern voice_;
  mrblstring alternative_{heap()};  // what the text may have in the place of ESC
  mrblstring text_{heap()};
  Vector<u32> replaced_{heap()};  // where an ESC of `text_` stands for the alternative
};

constexpr ComponentInterface IVScmp = MakeStageInterface<VscmpObject>();

}  // namespace

ErrorCode tts_kx_voice_switch_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<VscmpObject>(IVScmp, version, table);
}

}  // namespace kx
