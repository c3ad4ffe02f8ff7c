/*
 * Runs a complete inner pipeline on one stretch of text to get its phonemes. Opening reads the
 * pipeline's description, fills a parameter set separate from the outer one, loads the objects the
 * stages share and starts the stages. Process then writes the stretch to the input stream, lets
 * each started stage work on the shared linguistic database, and reads text, phonemes, language
 * changes and word positions out of it. Closing undoes this, stages first and shared objects last.
 */
#include "fe/multilingual/clcml/context.h"

#include "common/broker/header_text.h"
#include "fe/support/cross_language.h"
#include "fe/support/data_names.h"

namespace kx::clcml {
namespace {

enum class TracePoint { kCrossLanguage = 600 };

// Further changes are not noted, though text and phonemes are still collected in full.
constexpr size_t kMaxLanguageChanges = 64;
constexpr std::string_view kInputTypeParameter = "inputmimetype";

constexpr std::pair<std::string_view, std::string_view> kInnerParameters[] = {
    {"readmode", "1"},
    {"infiniteloopdetectlimit", "10000"},
    {kInputTypeParameter, kUtf8TextContentType},
    {"numberoutputtranscriptions", "1"},
    {"numberpartialorthvariants", "1"},
    {"clmvariants", "no"},
    {"norichtranscription", "false"},
    {kCrossLanguageParameter, "internal"},
    {"fedatapackaging", "clc"},
    {"foreignpron", "yes"},
};
// Copied from the outer parameters where these have them, after the fixed values above.
constexpr std::string_view kInheritedParameters[] = {"noclmset", "fedataprefix",
                                                     "feextcfgdataprefix"};

// A resource for the broker to load lies in the archive of the inner language.
ErrorCode LocateResource(const ResourceBundle& rsrc, const ResourceRequest& request,
                         mrblstring& location) {
  // Other requests succeed with `location` as it was.
  if (request.uri.empty() || !Contains(request.content_type, ";loader=broker")) return kOk;
  const DataNames names(*rsrc.paramc);
  // The name is built for the inner language, so its code has to be set before a resource can be
  // located.
  KX_TRY(names.Require({kLangCodeParameter}));
  return names.Build(
      location, {request.uri},
      {.prefix = DataPrefix::kByConfiguration, .always_packaged = true, .keep_case = true});
}

constexpr PipelineRules kInnerPipelines{
    .module = kModule, .label = "clcpipeline", .LocateResource = LocateResource};

void RemoveFirst(mrblstring& text, std::string_view part) {
  if (const size_t at = text.view().find(part); at != part.npos) text.Remove(at, part.size());
}

// "#" stands for a pause behind a word, "_" for none.
ErrorCode AppendWord(Word word, mrblstring& phonemes) {
  const std::string_view own = word.Text(LD_W_PHON);
  const bool pauses = word.Get(LD_W_SILDUR) != 0;
  // A word with phonemes of its own brings its separator along: "a" becomes "a#" with a pause and
  // "a_" without.
  if (!own.empty() && own != "_") return phonemes.AppendAll({own, pauses ? "#" : "_"});
  // A word without phonemes adds nothing, but its pause moves to the word before: "a_" becomes
  // "a#".
  if (pauses && !phonemes.empty()) phonemes[phonemes.size() - 1] = '#';
  return kOk;
}

}  // namespace

ClcmlContext::ClcmlContext(const ResourceBundle& outer)
    : outer_params_(*outer.paramc),
      log_(outer, kModule),
      rsrc_(outer),
      objects_(rsrc_, kInnerPipelines),
      pipeline_(rsrc_, kInnerPipelines, objects_) {
  // The copied bundle now leads to the inner parameters and objects, which keeps settings made
  // here out of the outer ones.
  rsrc_.paramc = &params_;
  rsrc_.objc = &container_;
}

// Wraps Open so that the closing trace is written after a failure too.
ErrorCode ClcmlContext::ObjOpen(std::string_view data_name) {
  log_.OutTraceTuningData(TracePoint::kCrossLanguage, {"BEG", ""});
  const ErrorCode result = Open(data_name);
  log_.OutTraceTuningData(TracePoint::kCrossLanguage, {"END", ""});
  return result;
}

ErrorCode ClcmlContext::Open(std::string_view data_name) {
  KX_TRY(params_.ObjOpen(rsrc_.critsec));
  KX_TRY(container_.ObjOpen());
  Vector<TagMap> headers(rsrc_.heap);
  KX_TRY(ReadDescription(data_name, headers));
  // There is exactly one header here, or ReadDescription would have failed.
  const HdrTag* name = headers[0].Find("BROKERSTRING");
  if (name == nullptr || name->text.empty()) return kModule.Error(Reason::kBadArgument);
  // Must come before the objects and the pipeline are opened, so that they find the inner
  // settings.
  KX_TRY(SetParameters());

  // The services below are opened by these names, so the objects have to be loaded first.
  KX_TRY(objects_.LoadObject(kSynthStreamObjectName, "synthstream"));
  KX_TRY(objects_.LoadObject(kLingdbObject, "lingdb"));
  KX_TRY(stream_service_.Open(rsrc_, kSynthStreamObjectName));
  KX_TRY(lingdb_service_.Open(rsrc_, kLingdbObject));
  bool reopened = false;
  KX_TRY(pipeline_.ObjOpen(PipelineDescription::FromHeader(name->text, headers[0]), nullptr,
                           AudioFormat::kAsDescribed, reopened));
  KX_TRY(params_.ParamSetStr("nativetypeofchar", "utf-8"));
  KX_TRY(params_.ParamSetStr(kInputTypeParameter, kUtf8TextContentType));
  KX_TRY(StartStages());

  std::string_view language;
  KX_TRY(params_.ParamGetStr(kLangCodeParameter, language));
  // CollectWords falls back on this for words without a language tag.
  language_ = LanguageCode::Of(language);
  return kOk;
}

ErrorCode ClcmlContext::ReadDescription(std::string_view data_name, Vector<TagMap>& headers) {
  mrblstring name(rsrc_.heap);
  // For the data name "abc" this opens "abc:pipeline". The data stays open until ObjClose.
  KX_TRY(name.AssignAll({data_name, ":pipeline"}));
  KX_TRY(rsrc_.broker->DataOpen(name, description_));
  KX_TRY(description_.WithRange(
      0, kToEnd, [&](ByteSpan text) { return tts_kx_hdrpars_ReadHeader(AsText(text), headers); }));
  if (headers.size() > 1) return log_.Fail(Event::kSeveralHeaders, Reason::kBadArgument);
  return headers.empty() ? kModule.Error(Reason::kBadArgument) : kOk;
}

ErrorCode ClcmlContext::SetParameters() {
  for (const auto& [name, value] : kInnerParameters) KX_TRY(params_.ParamSetStr(name, value));
  for (const std::string_view name : kInheritedParameters) {
    if (outer_params_.Has(name)) KX_TRY(params_.ParamSetStr(name, outer_params_.TextOr(name)));
  }
  return kOk;
}

// The pipeline ends before a stage that cannot start.
ErrorCode ClcmlContext::StartStages() {
  KX_TRY(streams_.Open(stream_service_.table(), kNullHandle, rsrc_));
  KX_TRY(lingdb_.Open(lingdb_service_.table(), kNullHandle, rsrc_));
  // The input writes to the stream opened above, so it comes after it.
  KX_TRY(input_.Open({streams_.table(), streams_.handle(), kModule.id}));
  for (; started_stages_ < pipeline_.size(); ++started_stages_) {
    const PipelineComponent& stage = pipeline_[started_stages_];
    // Positions count from 1, the stages from 0.
    KX_TRY(streams_.Call(&ISynthStream::SetPipelinePos, u16(started_stages_ + 1)));
    // If the third of five stages cannot start, started_stages_ stays at 2 and Process runs the
    // first two. The failed stage is ended here because ObjClose ends just the started ones. Lack
    // of memory is the one failure that is passed on.
    if (const ErrorCode started = stage.ProcessStart(streams_.handle()); started.failed()) {
      stage.ProcessEnd().Ignore();
      return started.Is(Reason::kOutOfMemory) ? started : kOk;
    }
  }
  return kOk;
}

ErrorCode ClcmlContext::Process(std::string_view stretch, std::string_view language,
                                std::string_view type, Transcription& result) {
  result.phonemes.Clear();
  result.changes.Clear();
  while (!stretch.empty() && u8(stretch.back()) <= ' ') stretch.remove_suffix(1);
  // A stretch of nothing but blanks and control characters succeeds with no phonemes and no
  // changes; the text and word positions in `result` are not touched.
  if (stretch.empty()) return kOk;

  log_.OutTraceTuningData(TracePoint::kCrossLanguage, {"BEG", ""});
  ErrorCode outcome = RunStages(stretch, language, type);
  if (outcome.ok()) {
    // The language that the first word is compared with: the inner pipeline's own, unless the
    // stretch names another. Changes are noted for the mixed type only.
    const bool is_own = language.empty() || language == kNormal;
    outcome = CollectWords(is_own ? language_ : LanguageCode::Of(language),
                           type == kMixedLanguageType, result);
  }
  if (outcome.ok()) outcome = CollectWordPositions(result);
  log_.OutTraceTuningData(TracePoint::kCrossLanguage, {"END", ""});
  return outcome;
}

ErrorCode ClcmlContext::RunStages(std::string_view stretch, std::string_view language,
                                  std::string_view type) {
  // Removes what the previous stretch left in the database.
  KX_TRY(sentence().Clear());
  mrblstring input(rsrc_.heap);
  // The language and type go ahead of the text as escape sequences. The normal and mixed types get
  // none, so a stretch with no language and the normal type is written as it is.
  if (!language.empty()) KX_TRY(input.AppendAll({"\x1b\\lang=", language, "\\"}));
  if (type != kNormal && type != kMixedLanguageType)
    KX_TRY(input.AppendAll({"\x1b\\tn=", type, "\\"}));
  KX_TRY(input.Append(stretch));
  KX_TRY(input_.Write(input));

  for (size_t i = 0; i < started_stages_; ++i) {
    const PipelineComponent& stage = pipeline_[i];
    KX_LOG(log_, kLogCalls, "Calling Process for %s", stage.name().CStr());
    ProcessResult unused = RESULTS_FULL;
    const ErrorCode processed = stage.Process(lingdb_.handle(), unused);
    // Comes before the result is checked, so that the dump also shows what a failing stage left.
    DumpIfChanged(*lingdb_.table(), lingdb_.handle(), stage.name());
    KX_TRY(processed);
  }
  return kOk;
}

ErrorCode ClcmlContext::CollectWords(LanguageCode language, bool notes_changes,
                                     Transcription& result) const {
  RecordId record = kNoRecord;
  // Just the success of this call matters; the record is not used further.
  KX_TRY(lingdb_.Call(&iLingDB::findChild, LD_SENTENCE_REC, kNoRecord, record));
  result.text = sentence().Text();
  // Counts real words only, so a change's index skips the other entries of the sentence.
  size_t index = 0;
  for (const Word word : sentence().Words()) {
    if (!IsRealWord(word)) continue;
    const std::string_view tag = word.Text(LD_W_LNG);
    const LanguageCode own = tag.empty() ? language_ : LanguageCode::Of(tag);
    // Compares with the word before, or for the first word with the language passed in. Starting
    // from A, the words A B B A give B at 1 and A at 3; if the first word is B, its change is at
    // 0.
    if (notes_changes && own != language && result.changes.size() < kMaxLanguageChanges)
      KX_TRY(result.changes.Add({own, index}));
    language = own;
    ++index;
    KX_TRY(AppendWord(word, result.phonemes));
  }
  // CountPhoneticWords drops a final "#" but not a final "_", which would count as one more word.
  if (result.phonemes.view().ends_with('_')) result.phonemes.Truncate(result.phonemes.size() - 1);
  // The longer form goes first; removing the shorter one from it would leave two separators side
  // by side.
  RemoveFirst(result.phonemes, "_\\TQ\\_");
  RemoveFirst(result.phonemes, "\\TQ\\");
  return kOk;
}

ErrorCode ClcmlContext::CollectWordPositions(Transcription& result) const {
  result.word_positions.Clear();
  const std::span<const MarkerT> markers = sentence().Markers();
  for (const MarkerT& marker : markers) {
    // Relative to the first marker: with that at 100, a word at 104 gives 4. ChunkEditor uses
    // these as offsets into the new text.
    if (marker.type == MARKER_WORD)
      KX_TRY(result.word_positions.Add(marker.cur_pos - markers[0].cur_pos));
  }
  return kOk;
}

ErrorCode ClcmlContext::ObjClose() {
  ErrorCode result;
  // Resetting the count means that a second call ends no stage twice. Failures do not stop the
  // closing; the first is returned.
  for (size_t i = 0, count = std::exchange(started_stages_, 0); i < count; ++i)
    result.KeepFirstFailure(pipeline_[i].ProcessEnd());
  result.KeepFirstFailure(description_.DataClose());
  result.KeepFirstFailure(input_.Close());
  result.KeepFirstFailure(streams_.Close());
  result.KeepFirstFailure(lingdb_.Close());
  // The pipeline closes before the services, and these before the objects they were opened on are
  // unloaded.
  result.KeepFirstFailure(pipeline_.ObjClose());
  lingdb_service_.Close();
  stream_service_.Close();
  result.KeepFirstFailure(objects_.UnloadObjects());
  return result;
}

}  // namespace kx::clcml
