// The stage between the text parser and the word parser. Each call writes one text element, usually
// a sentence, and tells the word parser through parameters how it lies in the caller's text. A
// voice marker ends the element before it, and then asks the engine for a switch of the pipeline.
//
// In a cross-language pipeline each call takes all the text there is as a whole input of its own,
// writes its first element, and leaves the output streams open.
#include "fe/input/sentence/sent_parser.h"

#include "common/runtime/component.h"
#include "fe/input/blocks/block_trace.h"
#include "fe/input/blocks/stop_parser.h"
#include "fe/input/sentence/readout_settings.h"
#include "fe/input/sentence/sentence_input.h"
#include "fe/input/sentence/sentence_scanner.h"
#include "fe/support/cross_language.h"

namespace kx {
namespace {

enum class TracePoint { kElementTaken = 33 };

constexpr std::string_view kComponentName = "pp/sent_parser";
constexpr std::string_view kSwitchRequesterParam = "pipelineswitchcomponent";
constexpr std::string_view kSwitchExecutingParam = "pipelineswitchexecuting";
constexpr std::string_view kStopParam = "component_stop";
constexpr std::string_view kTextProgressParam = "ppsentpartxtresetlen";
constexpr std::string_view kMarkerProgressParam = "ppsentparmrkresetlen";

constexpr u32 kDefaultReadSize = 1024;
constexpr u32 kSmallestReadSize = 256;
// Text whose every piece ends in a period and a blank must not pile up.
constexpr size_t kLongestPreScannedText = 4096;

// The steps of one call share data_: AwaitElement fills its pending text and markers, the scanner
// moves the next element into its output blocks, and WriteTextAndMarkers hands those on. Codes
// such as kNeedMoreInput and kAllInputProcessed travel the error path as signals, so KX_TRY also
// ends calls in which nothing went wrong.
class SentenceParser : public Component {
 public:
  static constexpr ModuleInfo kModule = kSentParserModule;
  static constexpr u32 kTag = 17557;
  static constexpr LogScope::Lines kLogLines{"Entering pp_sent_parser_%s", nullptr};

  explicit SentenceParser(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  // The regex instance is opened before LoadLanguage, because the sentence rules are loaded
  // through it.
  ErrorCode ObjOpen() {
    streams_.RegisterInStream(input_.text);
    streams_.RegisterInStream(input_.markers);
    streams_.RegisterOutStream(text_out_);
    streams_.RegisterOutStream(markers_out_);
    KX_TRY(streams_.ObjOpen(rsrc()));
    cross_language_ = IsCrossLanguagePipeline(params());
    KX_TRY(OpenParserRegex(params(), regex_));
    KX_TRY(LoadLanguage());
    return ClearAllParameters();
  }

  ErrorCode ObjClose() {
    loader_.FreeData();
    return ClearAllParameters();
  }

  // When another stage asked for the switch, the rules in memory stay as they are; with no
  // requester, or with this stage as the one that asked, they are loaded again.
  ErrorCode ObjReopen() {
    const std::string_view requester = params().TextOr(kSwitchRequesterParam);
    return requester.empty() || requester == kComponentName ? LoadLanguage() : kOk;
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    if (!has_language_) return kModule.Error(Reason::kWrongState);
    // Read-out settings last to the end of their request, and across a switch of the pipeline.
    if (params().UIntOr(kSwitchExecutingParam, 0) == 0) KX_TRY(readout_.Clear());
    KX_TRY(ReadSettings());
    progress_ = {};
    input_.ProcessStart(read_size_);
    scanner_.ProcessStart(default_spell_pause_);
    return streams_.OpenStreams(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    if (!has_language_ || !input_.text.is_open()) return kModule.Error(Reason::kWrongState);
    result = cross_language_ ? RESULTS_FULL : RESULTS_PARTIAL;
    ErrorCode code = ProduceElement(result);
    if (code.failed()) code = StopParser(code, cross_language_, streams_, result);
    KX_LOG(log(), kLogCalls, "Leaving pp_sent_parser_Process peResults=%d fRc=%d", int(result),
           int(code.value()));
    return code;
  }

  // After a voice switch that this stage asked for, it goes on in the middle of the same streams.
  ErrorCode ProcessEnd() {
    const bool stopped = !params().TextOr(kStopParam).empty();
    if (stopped || params().TextOr(kSwitchRequesterParam) != kComponentName)
      input_.ForgetPosition();
    ErrorCode code = streams_.CloseStreams();
    if (stopped) code.KeepFirstFailure(params().ParamSetStr(kStopParam, ""));
    return code;
  }

 private:
  // What was consumed since the count last started over.
  struct Progress {
    u32 text_bytes = 0;  // of the caller's text
    u32 marker_bytes = 0;
  };

  // has_language_ stays false until the last step, so after a failed load ProcessStart and Process
  // refuse to run. The scanner registers its rules with loader_ in ObjOpen, which therefore comes
  // between FreeData and LoadData.
  ErrorCode LoadLanguage() {
    has_language_ = false;
    loader_.FreeData();
    KX_TRY(scanner_.ObjOpen(loader_));
    KX_TRY(loader_.LoadData(FourCC("PPSE"), kSentParserDataPath));
    has_language_ = true;
    return kOk;
  }

  ErrorCode ClearAllParameters() {
    KX_TRY(readout_.Clear());
    for (const std::string_view name : ReferenceFrame::kParams)
      KX_TRY(RemoveParamIfSet(params(), name));
    KX_TRY(RemoveParamIfSet(params(), kTextProgressParam));
    return RemoveParamIfSet(params(), kMarkerProgressParam);
  }

  // The read mode is given as a digit, "2" for number 2; without the parameter mode_ keeps its
  // value from the request before. Read sizes under 256 become 1024, and so does a missing one,
  // which reads as 0, while 256 itself is kept.
  ErrorCode ReadSettings() {
    detect_sentence_ends_ = params().IntOr("eosdetection", 1) != 0;
    if (params().Has("readmode"))
      mode_ = ToReadMode(u32(CharAt(params().TextOr("readmode"), 0) - '0'));
    read_size_ = params().UIntOr("ppreaddirectsize", 0);
    if (read_size_ < kSmallestReadSize) read_size_ = kDefaultReadSize;
    return params().ParamGetUInt(kSpellPauseParam, default_spell_pause_);
  }

  ErrorCode ProduceElement(ProcessResult& result) {
    KX_TRY(AwaitElement());
    TextElement element;
    KX_TRY(scanner_.GetTextElement(mode_, element));
    log().OutTraceTuningDataBinary(TracePoint::kElementTaken, "", "", {});
    if (element.length == 0 && element.input_markers == 0) {
      return Finish("bThereIsNoMoreInput && bEmptyText && bEmptyMarkers - flush and return");
    }
    // The counts are brought up to date before they are published, and the settings are saved
    // before the branch for a voice switch, which leaves early and has the pipeline reset.
    CountProgress(element);
    KX_TRY(SavePersistentData(element));

    if (element.immediate_voice_switch) {
      KX_LOG(log(), kLogDetail, "bImmediateVoiceSwitch - immediate return");
      KX_LOG(log(), kLogCalls, "Immediate Voice Switch!");
      // No output is written on this way out, but the element is consumed, so that its marker is
      // not met again when the stage goes on.
      result = RESULTS_PIPELINE_RESET;
      KX_TRY(params().ParamSetStr("ppmarkersetlang", tts_kx_getMarkerArgStr(ReadoutArg::kNormal)));
      return input_.Consume(element);
    }
    if (element.ends_on_voice_switch)
      KX_LOG(log(), kLogDetail, "bEndOnVoiceSwitch - continue processing");
    // Output goes first: when a write fails, the element is still unread in the input streams.
    KX_TRY(WriteTextAndMarkers());
    KX_TRY(input_.Consume(element));
    if (!cross_language_) return kOk;
    // What lies behind the first element is dropped, and the next call must take its start from
    // the markers it is given, not from next_sync_.
    input_.ForgetPosition();
    return input_.ConsumeAll();
  }

  // Succeeds when the pending text holds an element to take.
  ErrorCode AwaitElement() {
    if (cross_language_) return SetUpWholeInput();
    // This comes before the tests below because it decides whether the last request brought
    // anything, on which no_more_comes() depends.
    input_.NoteNewRead();
    if (!text_out_.is_open() || (input_.empty() && input_.no_more_comes()))
      return Finish("FINISHED PROCESSING INPUT STREAM");
    if (input_.empty() && input_.ended())
      return Finish("no text and markers : return TTSEG_PROCESSING_COMP_RESULTS_FULL");
    if (input_.empty())
      return input_.RequestMore("issue more text request (cTextBytesAvailable==0)-");

    // Each round copies the window into the blocks again and scans it. The loop ends with a whole
    // element, a full window, a request for more, or a window that Widen cannot enlarge, so it
    // cannot run forever.
    for (;;) {
      KX_TRY(SetUpBlocks());
      // The window is widened first, then more input is requested; when neither is possible, the
      // text is scanned as it stands.
      if (WantsToSeeMore()) {
        if (input_.Widen()) continue;
        if (!input_.no_more_comes()) return input_.RequestMore("issue more text request -");
      }
      bool complete = false;
      KX_TRY(scanner_.ScanTextElement(detect_sentence_ends_, mode_));
      KX_TRY(scanner_.HasTextElementLeft(complete, mode_));
      if (complete || input_.window_is_full()) return kOk;
      // The next set-up rebuilds the markers from the stream, and the scanner does not go back to
      // the start of the text, so the sentence ends found so far would otherwise be lost.
      KX_TRY(input_.HoldSentenceEnds());
      if (!input_.Widen()) return Check2IssueMoreInputRequest();
    }
  }

  // There is no loop here, because the window opens to its greatest size at once. The scan
  // position goes back to 0, since positions in this input need not follow on from those of the
  // last.
  ErrorCode SetUpWholeInput() {
    progress_.marker_bytes = 0;
    input_.ProcessStart(read_size_);
    input_.WidenFully();
    scanner_.ResetScanPosition(0);
    KX_TRY(SetUpBlocks());
    return scanner_.ScanTextElement(detect_sentence_ends_, mode_);
  }

  // The set-up replaces the markers, including those that an earlier Restore put in, so the kept
  // settings must be put back each time.
  ErrorCode SetUpBlocks() {
    KX_TRY(input_.SetUpBlocks());
    return readout_.Restore(data_);
  }

  bool WantsToSeeMore() const {
    return !input_.window_is_full() && data_.text.size() <= kLongestPreScannedText &&
           scanner_.PreScanTextElement();
  }

  // What remains becomes an element only after a request has brought nothing.
  ErrorCode Check2IssueMoreInputRequest() {
    const bool has_text = !input_.text.empty();
    if (!input_.no_more_comes()) {
      return input_.RequestMore(has_text ? "[1]issue more text request -"
                                         : "[2]issue more text request -");
    }
    // Success here lets ProduceElement take what is left, although no sentence end was found.
    KX_LOG(log(), kLogDetail, "already issued more text request - %sthere is no more input",
           has_text ? "" : "still have some markers - return ");
    return kOk;
  }

  ErrorCode Finish(const char* log_line) {
    KX_LOG(log(), kLogDetail, "%s", log_line);
    KX_TRY(input_.ConsumeAll());
    return kModule.Error(kAllInputProcessed);
  }

  // Must run before SavePersistentData, which publishes the counts. With a read size of 1024,
  // elements of 600 and 500 bytes give 600, then 1100, which is over the size, so 0 is published;
  // exactly 1024 would stand. Starting over also allows new requests for input, unless the streams
  // have ended.
  void CountProgress(const TextElement& element) {
    progress_.text_bytes += u32(element.length) + element.escape_length;
    progress_.marker_bytes += u32(element.input_markers * sizeof(IntMarkerT));
    if (element.ends_on_voice_switch) {
      KX_LOG(log(), kLogDetail, "!! bEndOnVoiceSwitch - RESET");
    } else if (progress_.text_bytes > read_size_) {
      KX_LOG(log(), kLogDetail,
             "!! cSTREAMTextBytesProcessed %d > pSentPar->cReadDirectSize %d - RESET",
             progress_.text_bytes, read_size_);
    } else {
      return;
    }
    progress_ = {};
    input_.ClearRequest();
  }

  ErrorCode SavePersistentData(const TextElement& element) {
    KX_TRY(readout_.Save(data_, default_spell_pause_));
    KX_TRY(params().ParamSetUInt(kTextProgressParam, progress_.text_bytes));
    KX_TRY(params().ParamSetUInt(kMarkerProgressParam, progress_.marker_bytes));
    return element.reference.Publish(params());
  }

  // An element without text whose markers have no effect is not written, though the caller still
  // consumes it.
  ErrorCode WriteTextAndMarkers() {
    MarkerBlock& markers = data_.out_markers;
    tts_kx_marker_loc_FilterSyncMarkers(markers);
    const bool has_text = !data_.out_text.empty();
    const bool no_effect =
        !has_text && tts_kx_marker_CheckForEmptyMarkers(&data_.strings, default_spell_pause_,
                                                        markers.span(), input_.markers.Peek());
    KX_LOG(log(), kLogDetail,
           "entering sentpar_loc_writeMarkersToOutputStream(bNoSignificantMarkers=%d bTextOut=%d)",
           no_effect, has_text);
    if (no_effect) return kOk;

    // Positions are shifted by where the output stream stands now, so this has to happen before
    // the text is written.
    RebaseMarkers(markers.span(), text_out_.position());
    data_.strings.OffsetsToPointers(markers.span());
    tts_kx_marker_TraceTxt(log(), data_.out_text, "at end()");
    tts_kx_marker_TraceMrk(log(), markers, "at end()", MarkerStrings::kShow);
    KX_TRY(text_out_.Write(data_.out_text.view()));
    return markers_out_.Write(markers.span());
  }

  StreamOpener streams_{log()};
  RegexInstance regex_{rsrc()};
  // input_ and scanner_ are built on references to data_, and scanner_ on regex_ too, so these two
  // are declared before them and destroyed after them.
  DataContainer data_{heap(), kModule};
  SentenceInput input_{log(), data_};
  TextWriter text_out_;
  IntMarkerWriter markers_out_;
  SentenceScanner scanner_{rsrc(), regex_, data_};
  ExternalData loader_{rsrc(), kModule};
  ReadoutSettings readout_{log(), params(), aSENTPARTAG2PARAM};
  Progress progress_;
  ReadMode mode_ = ReadMode::kSentence;
  u32 read_size_ = kDefaultReadSize;
  u32 default_spell_pause_ = 0;
  bool detect_sentence_ends_ = true;
  bool cross_language_ = false;
  bool has_language_ = false;
};

constexpr ComponentInterface IPPSentPar = MakeParserInterface<SentenceParser>();

}  // namespace

ErrorCode tts_kx_pp_sent_parser_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<SentenceParser>(IPPSentPar, version, table);
}

}  // namespace kx
