// The last stage of the text input. Each call takes the one sentence that the sentence parser has
// written, marks its words, brings phonetic input into the form that the front end reads, and
// writes the text with the engine's ordinary marker records.
#include "fe/input/word/word_parser.h"

#include "common/broker/broker.h"
#include "common/runtime/component.h"
#include "fe/input/blocks/external_data.h"
#include "fe/input/blocks/marker_lists.h"
#include "fe/input/blocks/stop_parser.h"
#include "fe/input/word/asian_output.h"
#include "fe/input/word/phonetic_regions.h"
#include "fe/input/word/phonetic_rewriter.h"
#include "fe/input/word/word_format.h"
#include "fe/input/word/word_output.h"
#include "fe/support/cross_language.h"
#include "fe/wordparsers/asian/asian_parser.h"
#include "fe/wordparsers/core/plain_scan.h"

namespace kx {
namespace {

enum class Event { kNoBreakDefinitions = 1811, kBadResourceRequest = 1923 };

constexpr u32 kForm = FourCC("PPWO");
constexpr u32 kBreakChunk = FourCC("BRKD");

// How the language's words are found.
struct BreakDefinitions {
  explicit BreakDefinitions(Heap heap) : implementation(heap) {}

  // A repeated call leaves the first result in place. `loaded` is set last, so a chunk that fails
  // part way does not count as read.
  ErrorCode getBRKDefs(mrblriff_reader& riff) {
    if (loaded) return kOk;
    ByteReader in;
    KX_TRY(riff.GetChunkData(in));
    asian = in.U16() != 0;
    const u32 length = in.U32();
    in.Skip(in.U32());
    const ErrorCode code = riff.ReadStringZ(in, implementation);
    // A lack of memory keeps its reason. Any other failure, or a name longer than the chunk
    // announces, makes the chunk a bad argument.
    if (code.Is(Reason::kOutOfMemory)) return kWordParserModule.Relabel(code);
    if (code.failed() || implementation.size() > length)
      return kWordParserModule.Error(Reason::kBadArgument);
    MakeLower(implementation.span());
    loaded = true;
    return kOk;
  }

  // Clears `asian` as well, so that the next opening decides anew how words are found.
  void freeBRKDefs() {
    loaded = asian = false;
    implementation.Clear();
  }

  bool loaded = false;
  bool asian = false;         // written without blanks between words
  mrblstring implementation;  // the name of a component
};

// Runs one sentence through the stages that share `data_`: loading, finding words, rewriting
// phonetic input, writing. Whether `asian_` holds a parser decides between the two kinds of
// language throughout. What depends on the language lives between OpenParts and CloseParts and can
// be replaced without registering the streams again.
class WordParser : public Component {
 public:
  static constexpr ModuleInfo kModule = kWordParserModule;
  static constexpr u32 kTag = 87327;
  static constexpr LogScope::Lines kLogLines{"Entering pp_word_parser_%s", nullptr};

  explicit WordParser(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    // The streams are registered before the opener itself is opened, and only here; ObjReopen
    // leaves them alone.
    streams_.RegisterInStream(text_in_);
    streams_.RegisterInStream(markers_in_);
    streams_.RegisterOutStream(output_.text);
    streams_.RegisterOutStream(output_.markers);
    KX_TRY(streams_.ObjOpen(rsrc()));
    cross_language_ = IsCrossLanguagePipeline(params());
    return OpenParts();
  }

  ErrorCode ObjReopen() {
    CloseParts();
    const ErrorCode code = OpenParts();
    // After a failure `has_language_` is false, so ProcessStart and Process refuse to work until a
    // later reopening succeeds.
    if (code.failed()) CloseParts();
    return code;
  }

  // User dictionaries take part in finding words only where no blanks show them.
  ErrorCode ResourceTypes(ContentTypes& types) {
    types = {};
    return asian_ ? asian_->user_dictionaries().Call(&IFeUdwl::ResourceTypes, types) : kOk;
  }

  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
    // Set first, so that each failure below leaves the caller with a null handle. A request needs
    // a content type, and either a URI or the data itself.
    resource = kNullHandle;
    if (request.content_type.empty() || (request.uri.empty() && request.data.empty()))
      return log().Fail(Event::kBadResourceRequest, Reason::kBadArgument);
    if (!asian_) return kModule.Error(Reason::kNotSupported);
    return asian_->user_dictionaries().Call(&IFeUdwl::ResourceLoad, request, resource);
  }

  ErrorCode ResourceUnload(SafeHandle resource) {
    // Without the Asian parser ResourceLoad hands out no handles, so none can be valid here.
    if (!asian_) return kModule.Error(Reason::kBadHandle);
    return asian_->user_dictionaries().Call(&IFeUdwl::ResourceUnload, resource);
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    if (!has_language_) return kModule.Error(Reason::kWrongState);
    if (asian_) KX_TRY(asian_->ProcessStart());
    return streams_.OpenStreams(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    if (!has_language_ || !text_in_.is_open()) return kModule.Error(Reason::kWrongState);
    result = RESULTS_FULL;
    // With no input left, the end of the marker stream closes the outputs. Otherwise the stage
    // asks for more input, except in a cross-language pipeline, where the result stays
    // RESULTS_FULL.
    if (text_in_.empty() && markers_in_.empty()) {
      if (markers_in_.ended()) return streams_.CloseOutStreamsOnly();
      if (!IsCrossLanguagePipeline(params())) result = RESULTS_NONE_NEED_MORE_INPUT;
      return kOk;
    }
    // The input is only peeked at here and consumed after the sentence has been written, so a
    // failure in between leaves it unconsumed by this method.
    KX_TRY(LoadFromStreamData(text_in_.Peek(), markers_in_.Peek()));
    // Has to precede FindWords, whose steps change the marker at index 0 and count positions from
    // it.
    KX_TRY(output_.CheckSyncMarker());
    if (const ErrorCode code = FindWords(); code.failed())
      return StopParser(code, cross_language_, streams_, result);
    KX_TRY(asian_ ? WriteAsianSentence(log(), heap(), data_, output_)
                  : output_.WritePlainSentence());
    KX_TRY(text_in_.ConsumeAll());
    KX_TRY(markers_in_.ConsumeAll());
    KX_LOG(log(), kLogCalls, "Leaving pp_word_parser_Process");
    return kOk;
  }

  ErrorCode ProcessEnd() {
    // The streams are closed even if the Asian parser fails to end, and the first failure is the
    // one returned.
    ErrorCode code = asian_ ? asian_->ProcessEnd() : kOk;
    code.KeepFirstFailure(streams_.CloseStreams());
    return code;
  }

 private:
  // The file is read in two passes, because what the first finds decides who reads the rest.
  ErrorCode OpenParts() {
    KX_TRY(loader_.RegisterData<&BreakDefinitions::getBRKDefs, &BreakDefinitions::freeBRKDefs>(
        kBreakChunk, breaks_));
    KX_TRY(loader_.LoadSpecificData(kForm, kBreakChunk, kWordParserDataPath));
    // A missing chunk is logged but does not stop the opening. `asian` is then false, and words
    // are found by blanks.
    if (!breaks_.loaded) log().OutPublic(Event::kNoBreakDefinitions);
    KX_TRY(OpenImplementation());
    if (breaks_.asian) {
      const auto* table = InterfaceCast<IWparserImpl>(implementation_.table());
      // The Asian parser works on the same `data_` and receives the loader before the second pass,
      // which reads the rest of the file.
      KX_TRY(asian_.emplace(rsrc(), data_).ObjOpen({table, implementation_.handle()}, loader_));
    }
    KX_TRY(loader_.LoadData(kForm, kWordParserDataPath));
    KX_TRY(rewriter_.ObjOpen());
    // Set last, so that it holds only when every part has opened.
    has_language_ = true;
    return kOk;
  }

  // The stage goes on without an implementation that the broker does not know.
  ErrorCode OpenImplementation() {
    if (breaks_.implementation.empty()) return kOk;
    SafeHandle class_handle;
    const ObjectInterface* table = nullptr;
    const ErrorCode found = rsrc().broker->InterfaceQuery(breaks_.implementation, 1, &class_handle,
                                                          table, Report::kQuietly);
    // Of the failed look-ups only a lack of memory is passed on. A failure to open a component
    // that was found is returned as well.
    if (found.failed()) return found.Is(Reason::kOutOfMemory) ? found : kOk;
    return implementation_.Open(table, class_handle, rsrc());
  }

  // The data is freed while the Asian parser that was opened with the loader still exists, and the
  // parser goes before the implementation whose handle it was given.
  void CloseParts() {
    has_language_ = false;
    loader_.FreeData();
    asian_.reset();
    implementation_.Close().Ignore();
  }

  ErrorCode LoadFromStreamData(std::string_view text, std::span<const IntMarkerT> markers) {
    data_.Clear();
    KX_TRY(data_.out_text.Assign(text));
    KX_TRY(data_.ImportMarkers(markers, data_.out_markers));
    for (IntMarkerT& marker : data_.out_markers) {
      // Later steps take any extension that is not null for a written text, so an empty one has to
      // become null.
      if (ViewOf(marker.extension).empty()) marker.extension = nullptr;
    }
    // Without a sentence parser before this stage, nobody has measured the sentence.
    IntMarkerT* sync = data_.out_markers.GetElemAt(0);
    // Applies only if no reference frame is published and the marker's reference is still 0 with
    // length 0. Both lengths then become the text's size in bytes.
    if (sync != nullptr && sync->ref_pos == 0 && sync->ref_len == 0 &&
        !ReferenceFrame::IsPublished(params())) {
      sync->ref_len = sync->cur_len = u32(text.size());
    }
    return kOk;
  }

  // Words have to exist before those in a phonetic region can be merged, and merging has to
  // precede the rewriting, which changes the region's type and its words' lengths. Region tags go
  // in after that, when the text of the regions has been rewritten.
  ErrorCode FindWords() {
    const ReferenceFrame reference = ReferenceFrame::Read(params());
    KX_LOG(log(), kLogCalls,
           "(from sentpar) posRefOffset=%d,refReset=%d pRefResetMrk->tag %d posRef %d lenRef %d",
           reference.offset, reference.reset, reference.reset_marker.type,
           reference.reset_marker.ref_pos, reference.reset_marker.ref_len);
    KX_TRY(asian_ ? NormalizeWords(reference) : tts_kx_wparser_ScanWords(data_, reference));
    // Only this path separates regions here, and it has to happen before the rewriter gives
    // neighbouring ones the same type.
    if (!asian_) KX_TRY(SeparatePhoneticRegions(data_.out_markers));
    output_.Trace("BEFORE wordpar_loc_nonasian_PreProcessExtendedTOIWords");
    PreProcessExtendedTOIWords(data_);
    output_.Trace("BEFORE toqzp_RewritePhonTextInQzp");
    KX_TRY(rewriter_.RewritePhonTextInQzp(data_));
    output_.Trace("AFTER toqzp_RewritePhonTextInQzp");
    if (asian_) KX_TRY(asian_->insertRegionTags());
    tts_kx_marker_loc_FilterSyncMarkers(data_.out_markers);
    return kOk;
  }

  ErrorCode NormalizeWords(const ReferenceFrame& reference) {
    // The parser gets the markers sorted by position, with the sync marker still first.
    AlignInputMarkers(data_.out_markers);
    output_.Trace("AFTER wordpar_loc_AlignInputMarkers");
    KX_TRY(asian_->NormalizeWords(reference));
    output_.Trace("AFTER wparser_NormalizeWords");
    return kOk;
  }

  StreamOpener streams_{log()};
  TextReader text_in_;
  IntMarkerReader markers_in_;
  // Declared before `output_` and `asian_`, which are built on it, and so destroyed after them.
  DataContainer data_{heap(), kModule};
  WordOutput output_{log(), heap(), data_};
  BreakDefinitions breaks_{heap()};
  ExternalData loader_{rsrc(), kModule};
  // Stands before `asian_`, so that on destruction the parser goes first and the object whose
  // handle it uses goes later.
  OwnedObject<ObjectInterface> implementation_;
  std::optional<AsianParser> asian_;
  PhoneticRewriter rewriter_{rsrc()};
  // Read once in ObjOpen and handed to StopParser, while Process asks the parameters again for its
  // own result.
  bool cross_language_ = false;
  bool has_language_ = false;
};

constexpr ComponentInterface IPPWordParser = MakeParserInterface<WordParser>();

}  // namespace

ErrorCode tts_kx_pp_word_parser_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<WordParser>(IPPWordParser, version, table);
}

}  // namespace kx
