// The first stage of the front end. It reads UTF-8 text in small pieces, refuses what is not
// well-formed, lets the escape layer turn escape sequences into markers, and writes the remaining
// text and the markers for the sentence parser.
//
// In a cross-language pipeline each call takes all the text there is as a whole input of its own,
// and the output streams stay open for the next.
#include "fe/input/text/text_parser.h"

#include "common/runtime/component.h"
#include "common/text/utf8.h"
#include "core/streams/stream_opener.h"
#include "fe/input/blocks/block_trace.h"
#include "fe/input/blocks/marker_lists.h"
#include "fe/input/blocks/parser_setup.h"
#include "fe/input/text/escape_layer.h"
#include "fe/support/cross_language.h"

namespace kx {
namespace {

enum class Event {
  kNoInputStream = 1900,
  kNoTextOutput = 1901,
  kNoMarkerOutput = 1902,
  kUnsupportedContentType = 1903,
  kInvalidUtf8 = 1933,
};
enum class TracePoint { kInputText = 32 };

constexpr Reason kUnsupportedContentType{0x10b};

// The length of `text` less a last character of which only the first bytes are there.
size_t WholeCharacters(std::string_view text) {
  if (text.empty()) return 0;
  const size_t last = tts_kx_utf8_GetPreviousValidUtf8Offset(text, text.size() - 1);
  return DecodeUtf8(text.substr(last)).code.Is(Reason::kBadArgument) ? last : text.size();
}

bool StandsForSequence(const IntMarkerT& marker) {
  return marker.origin == MarkerOrigin::kText && marker.type != MARKER_SYNC;
}

class TextParser : public Component {
 public:
  static constexpr ModuleInfo kModule = kTextParserModule;
  static constexpr u32 kTag = 24357;
  static constexpr LogScope::Lines kLogLines{"Entering pp_text_parser_%s", nullptr};

  explicit TextParser(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(opener_.ObjOpen(rsrc()));
    cross_language_ = IsCrossLanguagePipeline(params());
    KX_TRY(OpenParserRegex(params(), regex_));
    return LoadLanguage();
  }

  ErrorCode ObjClose() { return tts_kx_ppParam_ClearAllPPParameters(params()); }

  ErrorCode ObjReopen() {
    bool stopped = false;
    KX_TRY(escapes_.TakeStopNotice(stopped));
    if (stopped) escapes_.SetPosInOut(0, 0);
    return LoadLanguage();
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    if (!has_language_) return kModule.Error(Reason::kBadArgument);
    ErrorCode code = OpenStreams(opener_.Site(streams));
    if (code.ok()) code = StartInput();
    if (code.ok()) code = params().ParamSetUInt(kSpellPauseParam, spell_pause_);
    if (code.failed()) ProcessEnd().Ignore();
    return code;
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    if (!text_in_.is_open()) return kModule.Error(Reason::kWrongState);
    const ErrorCode code = ProduceText(result);
    KX_LOG(log(), kLogCalls, "Leaving pp_text_parser_Process peResults=%d fRc=%d", int(result),
           int(code.value()));
    return code;
  }

  ErrorCode ProcessEnd() {
    ErrorCode code = CloseOutputs();
    code.KeepFirstFailure(text_in_.Close());
    return code;
  }

 private:
  // The stream's reader stays at the start of the text until all of it is processed.
  struct Input {
    bool started = false;
    bool asked_for_more = false;
    bool brought_nothing = false;  // after asking for more, which counts as the end
    size_t known = 0;              // bytes in the stream when it was last read
    size_t taken = 0;              // of these, the bytes that the escape layer has been given
  };

  ErrorCode LoadLanguage() {
    has_language_ = false;
    loader_.FreeData();
    KX_TRY(escapes_.ObjOpen(loader_));
    KX_TRY(loader_.LoadData(FourCC("PPTE"), kTextParserDataPath));
    has_language_ = true;
    return kOk;
  }

  ErrorCode OpenStreams(const StreamSite& site) {
    if (const ErrorCode code = text_in_.Open(site); code.failed()) {
      const std::string_view declared = params().TextOr("inputmimetype");
      if (declared.empty() || code.Is(Reason::kOutOfMemory))
        return log().Report(code, Event::kNoInputStream);
      return log().Fail(Event::kUnsupportedContentType, kUnsupportedContentType,
                        {"mimeContentType", declared});
    }
    KX_TRY(
        log().Report(text_out_.Open(site, kUtf8TextContentType, SynthStreamOpenMode::kWriteKeepAll),
                     Event::kNoTextOutput, {"mimeType", kUtf8TextContentType}));
    return log().Report(markers_out_.Open(site), Event::kNoMarkerOutput);
  }

  ErrorCode CloseOutputs() {
    ErrorCode code = text_out_.Close();
    code.KeepFirstFailure(markers_out_.Close());
    return code;
  }

  ErrorCode StartInput() {
    // A switch that a stage upstream asked for starts a new stream in the middle of the same text.
    const bool continues = params().UIntOr("pipelineswitchexecuting", 0) != 0;
    text_before_ = continues ? text_before_ + u32(input_.taken) : 0;
    input_ = {};
    data_.Clear();
    spell_pause_ = escapes_.DefaultSpellPause().value_or(spell_pause_);
    KX_TRY(escapes_.ProcessStart());
    if (continues) escapes_.SetPosInOut(text_before_, 0);
    return kOk;
  }

  // The sentence parser takes a call that brings no text for the end of the input, so this goes
  // on until there is some.
  ErrorCode ProduceText(ProcessResult& result) {
    result = RESULTS_PARTIAL;
    for (bool has_text = false; !has_text;) {
      if (const ErrorCode code = ParsePiece(); code.failed()) return Stop(code, result);
      has_text = !data_.text.empty();
      KX_TRY(WritePiece());
      if (data_.text.end_of_input) {
        result = RESULTS_FULL;
        return cross_language_ ? text_in_.ConsumeAll() : CloseOutputs();
      }
    }
    return kOk;
  }

  ErrorCode Stop(ErrorCode why, ProcessResult& result) {
    if (why.Is(kNeedMoreInput)) {
      result = RESULTS_NONE_NEED_MORE_INPUT;
      return cross_language_ ? why : kOk;
    }
    result = RESULTS_FULL;
    if (why.Is(kAllInputProcessed)) return CloseOutputs();
    if (!cross_language_) CloseOutputs().Ignore();
    return why;
  }

  ErrorCode ParsePiece() {
    if (cross_language_) KX_TRY(StartInput());
    ClearPiece();
    if (text_in_.exhausted()) return kModule.Error(kAllInputProcessed);
    if (data_.raw_input.end_of_input) {
      KX_TRY(text_in_.ConsumeAll());
      KX_TRY(tts_kx_ppParam_ClearAllPPParameters(params()));
      return kModule.Error(kAllInputProcessed);
    }
    ErrorCode code;
    do {
      KX_TRY(TakeInput());
      code = RunEscapeLayer();
    } while (code == EscapeLayer::kMoreTextNeeded);
    KX_TRY(code);

    const std::string_view shown = data_.text.view().substr(0, kMaxTracedText);
    KX_LOG(log(), kLogDetail, "(Txt) (text processed) (tag=%d) len=%d (UTF8 *) \"%.*s\"",
           int(data_.text.id()), int(data_.text.size()), KX_SV(shown));
    tts_kx_marker_loc_FilterSyncMarkers(data_.markers);
    return kOk;
  }

  // Adds the next piece to the raw input, or marks that as complete.
  ErrorCode TakeInput() {
    KX_LOG(log(), kLogDetail,
           "entering textpar_loc_GetTextBlock(bBlockHasBeenRead=%d,bBlockMoreTextRequest=%d,"
           "bMoreTextRequest=%d)",
           input_.started, input_.brought_nothing, input_.asked_for_more);
    const std::string_view text = text_in_.Peek();
    if (!input_.started || input_.asked_for_more || text.size() != input_.known)
      NoteNewRead(text.size());

    const bool no_more_comes = input_.brought_nothing || text_in_.ended();
    const std::string_view piece = NextPiece(Slice(text, input_.taken), no_more_comes);
    if (piece.empty() && !no_more_comes) {
      input_.asked_for_more = true;
      return kModule.Error(kNeedMoreInput);
    }
    KX_TRY(data_.raw_input.Append(piece));
    if (!IsValidUtf8(piece)) {
      return log().Fail(Event::kInvalidUtf8, Reason::kFailure,
                        {"Invalid UTF-8 character sequence discovered", piece});
    }
    input_.taken += piece.size();
    data_.raw_input.end_of_input = piece.empty() || cross_language_;
    if (!piece.empty())
      log().OutTraceTuningDataBinary(TracePoint::kInputText, "", kUtf8TextContentType,
                                     AsBytes(text));
    return kOk;
  }

  void NoteNewRead(size_t size) {
    KX_LOG(log(), kLogDetail, "pfReadDirectStart returns cTextBytesInStream %u bytes", u32(size));
    const u32 reset_length = params().UIntOr("ppresetlen", 0);
    KX_LOG(log(), kLogDetail, "MRBL_PARAMC_PP_RESETLEN len is %u bytes", reset_length);
    if (reset_length == 0) {
      escapes_.SetReset();
    } else {
      KX_LOG(log(), kLogDetail, "pfGetPosition is %u bytes - sync marker position",
             text_in_.position());
      if (!input_.started) escapes_.SetMarkerSyncPos(text_in_.position());
    }
    input_.brought_nothing = input_.asked_for_more && size != 0 && size == input_.known;
    input_.asked_for_more = false;
    input_.started = true;
    input_.known = size;
  }

  // A character that is cut stays for the next piece, if there can be one.
  std::string_view NextPiece(std::string_view available, bool no_more_comes) const {
    if (cross_language_ || (no_more_comes && available.size() <= kTextPieceSize)) return available;
    const std::string_view piece = available.substr(0, kTextPieceSize);
    const size_t length = WholeCharacters(piece);
    if (available.size() > kTextPieceSize) {
      KX_LOG(log(), kLogDetail,
             "adjust bytes read to align with character boundary (IN=%d, OUT=%d)",
             int(piece.size()), int(length));
    }
    return piece.substr(0, length);
  }

  ErrorCode RunEscapeLayer() {
    tts_kx_marker_TraceTxt(log(), data_.raw_input, "AFTER textpar_loc_GetTextBlock");
    tts_kx_marker_TraceMrk(log(), data_.markers, "BEFORE escseqs_Process TEXTPAR_OUT_MRK_BLOCK");
    tts_kx_marker_TraceTxt(log(), data_.text, "BEFORE escseqs_Process TEXTPAR_OUT_TXT_BLOCK");
    const ErrorCode code = escapes_.Process();
    tts_kx_marker_TraceMrk(log(), data_.markers, "AFTER escseqs_Process TEXTPAR_OUT_MRK_BLOCK");
    tts_kx_marker_TraceTxt(log(), data_.text, "AFTER escseqs_Process TEXTPAR_OUT_TXT_BLOCK");
    return code;
  }

  // The markers begin with the sync marker of the escape layer's pass.
  ErrorCode WritePiece() {
    if (!text_out_.is_open()) return kOk;
    MarkerBlock& markers = data_.markers;
    tts_kx_marker_TraceMrk(log(), markers, "start textpar_WriteTextAndMarkers()");
    tts_kx_marker_TraceTxt(log(), data_.text, "start textpar_WriteTextAndMarkers()");
    // Even a sequence that sets a default is kept: it may end a setting from an earlier piece.
    if (data_.text.empty() && std::none_of(markers.begin(), markers.end(), StandsForSequence))
      return kOk;

    RebaseMarkers(markers.span(), text_out_.position());
    data_.strings.OffsetsToPointers(markers.span());
    KX_TRY(text_out_.Write(data_.text.view()));
    tts_kx_marker_TraceMrk(log(), markers, "at end()", MarkerStrings::kShow);
    return markers_out_.Write(markers.span());
  }

  void ClearPiece() {
    data_.text.Clear();
    data_.markers.Clear();
    data_.strings.Clear();
    data_.attachments.Clear();
  }

  StreamOpener opener_{log()};
  TextReader text_in_;
  TextWriter text_out_;
  IntMarkerWriter markers_out_;
  RegexInstance regex_{rsrc()};
  DataContainer data_{heap(), kModule};
  EscapeLayer escapes_{rsrc(), regex_, data_};
  ExternalData loader_{rsrc(), kModule};
  Input input_;
  u32 text_before_ = 0;  // bytes of the request's text in earlier streams
  u32 spell_pause_ = 0;
  bool cross_language_ = false;
  bool has_language_ = false;
};

constexpr ComponentInterface IPPTextParser = MakeParserInterface<TextParser>();

}  // namespace

ErrorCode tts_kx_pp_text_parser_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<TextParser>(IPPTextParser, version, table);
}

}  // namespace kx
