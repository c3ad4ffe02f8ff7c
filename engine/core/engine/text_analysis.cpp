/*
 * Turns the markers that reach one pipeline stage into records of text units and bookmarks, and
 * hands them to the application through its PutAnalysis callback. Prepare must find the parser and
 * the replaced stage first, since OpenReaders attaches the text reader to the one and the marker
 * reader to the other. CollectText gathers the parser's input, and GenAndSendTAInfo cuts the
 * delivered text out of it by the markers' reference positions, so the text has to be collected
 * before the markers that point into it are delivered. The first_ flag stays set until a delivery
 * has gone through.
 */
#include "core/engine/text_analysis.h"

#include "common/runtime/voice_parameters.h"

namespace kx {
namespace {

// The text, sentence and word parsers.
constexpr size_t kParserStages = 3;
constexpr std::string_view kUnknownLanguage = "unknown";

// A sync marker with both lengths zero covers nothing and gets no record, unless Survey picks it
// to stand for an empty unit.
bool IsCountedSync(const MarkerT& marker) {
  return marker.type == MARKER_SYNC && (marker.ref_len != 0 || marker.cur_len != 0);
}

std::string_view LanguageOf(const MarkerT& marker) {
  return marker.text() == "ins_unknown" ? kUnknownLanguage : marker.text();
}

// The language of the records before the first language marker.
std::string_view LeadingLanguage(std::span<const MarkerT> markers) {
  auto first = std::find_if(markers.begin(), markers.end(),
                            [](const MarkerT& marker) { return marker.type == MARKER_SET_LANG; });
  if (first == markers.end()) return kUnknownLanguage;
  const auto next = first + 1;
  // Of two language markers in a row, the second wins only if its text is longer than a language
  // code. The test against end() comes first because the first marker may be the last of the span.
  const bool overridden = next != markers.end() && next->type == MARKER_SET_LANG &&
                          next->text().size() > kLanguageCodeLength;
  return LanguageOf(overridden ? *next : *first);
}

u32 KX_TASETTINGS::*NumberSetBy(MarkerType type) {
  switch (type) {
    case MARKER_SET_PITCH_100:
      return &KX_TASETTINGS::pitch;
    case MARKER_SET_RATE_100:
      return &KX_TASETTINGS::rate;
    case MARKER_SET_READ_MODE:
      return &KX_TASETTINGS::read_mode;
    case MARKER_SET_VOLUME_100:
      return &KX_TASETTINGS::volume;
    case MARKER_SET_WAIT_FACTOR:
      return &KX_TASETTINGS::wait_factor;
    default:
      return nullptr;
  }
}

}  // namespace

TextAnalysis::TextAnalysis(EngineContext& engine)
    : engine_(engine),
      translated_text_(engine.rsrc.heap),
      unit_text_(engine.rsrc.heap),
      records_(engine.rsrc.heap) {}

ErrorCode TextAnalysis::Prepare() {
  const Pipeline& pipeline = *engine_.pipeline;
  // The pipeline size stands for "not found": adding the parser stages then lands past the end and
  // gives kBadData below. With the parser at 1, the replaced stage is 4, or 5 if stage 4 is
  // "fe/fe_lid".
  parser_ = pipeline.size();
  for (size_t i = 0; i < pipeline.size(); ++i) {
    if (pipeline[i].name() == "pp/text_parser" || pipeline[i].name() == "jnx/pp") parser_ = i;
  }
  replaced_stage_ = parser_ + kParserStages;
  if (replaced_stage_ < pipeline.size() && pipeline[replaced_stage_].name() == "fe/fe_lid") {
    ++replaced_stage_;
  }
  if (replaced_stage_ >= pipeline.size()) return kTtsEgModule.Error(Reason::kBadData);
  return engine_.analysis_settings.Restart();
}

ErrorCode TextAnalysis::OpenReaders(size_t stage, const StreamSite& site) {
  if (stage == parser_) return text_in_.Open(site);
  return stage == replaced_stage_ ? markers_in_.Open(site) : kOk;
}

void TextAnalysis::CloseReaders() {
  markers_in_.Close().Ignore();
  text_in_.Close().Ignore();
}

// Text that finds no memory is left out of what the application gets; the request goes on.
void TextAnalysis::CollectText() {
  engine_.Report(translated_text_.Append(text_in_.Peek()), TtsEgEvent::kOutOfMemory).Ignore();
  const ErrorCode consumed = text_in_.ConsumeAll();
  if (consumed.failed()) {
    KX_LOG(engine_.log, kLogError, "Getting translated text returned error %x", consumed.value());
  }
}

// Leaves `delivered` false and the markers unconsumed when there is nothing to report or the
// application refuses the request, so the next call sees them again together with later ones.
ErrorCode TextAnalysis::GenAndSendTAInfo(bool& delivered) {
  delivered = false;
  const std::span<const MarkerT> markers = markers_in_.Peek();
  if (markers.empty()) {
    KX_LOG(engine_.log, kLogCalls, "Getting markers returned error %x", kOk.value());
    return kOk;
  }
  const Batch batch = Survey(markers);
  if (batch.record_count == 0) {
    KX_LOG(engine_.log, kLogError,
           "No SYNC marker found for the input text given to kxdrel_ttsAnalyzeText() %x",
           u32(Reason::kNotFound));
    return kOk;
  }

  // The request announces only the sizes; text and records are filled in for the data message,
  // once the application has accepted.
  AnalysisBatch sent{first_, batch.text_length, batch.record_count};
  if (Send(AnalysisMessage::kBufferRequest, sent).failed()) return kOk;
  KX_TRY(BuildRecords(markers, batch));
  KX_TRY(unit_text_.Assign(Slice(translated_text_, batch.text_position, batch.text_length)));
  // The request has already promised text_length, so the unit is brought to exactly that length
  // whatever the slice gave.
  KX_TRY(unit_text_.Resize(batch.text_length));
  sent.text = unit_text_.CStr();
  sent.records = records_.data();
  Send(AnalysisMessage::kData, sent).Ignore();
  first_ = false;
  delivered = true;
  const ErrorCode consumed = markers_in_.Consume(markers.size());
  if (consumed.failed()) {
    KX_LOG(engine_.log, kLogError, "Unreading markers returned error %x", consumed.value());
  }
  return kOk;
}

TextAnalysis::Batch TextAnalysis::Survey(std::span<const MarkerT> markers) const {
  Batch batch;
  for (const MarkerT& marker : markers) {
    if (marker.type == MARKER_INSERT_BOOKMARK) ++batch.record_count;
    if (IsCountedSync(marker)) {
      // The last counted sync becomes the delivered unit while the count runs on. A sync at 0 of
      // length 5, a bookmark and a sync at 5 of length 3 give three records, position 5 and length
      // 3.
      batch = {batch.record_count + 1, &marker, marker.ref_pos, marker.ref_len};
    }
  }
  if (batch.record_count != 0) return batch;

  // An empty unit. At the start it stands for all the text before it, such as escape sequences.
  const auto sync = std::find_if(markers.begin(), markers.end(),
                                 [](const MarkerT& marker) { return marker.type == MARKER_SYNC; });
  if (sync == markers.end()) return batch;
  // For a sync at position 12, the first delivery covers position 0 with length 12, and a later
  // one covers position 12 with length 0.
  return first_ ? Batch{1, &*sync, 0, sync->ref_pos} : Batch{1, &*sync, sync->ref_pos, 0};
}

// Has to add exactly as many records as Survey counted, because the application was told that
// number; a change to one test of what counts needs the same change in the other.
ErrorCode TextAnalysis::BuildRecords(std::span<const MarkerT> markers, const Batch& batch) {
  records_.Clear();
  std::string_view language = LeadingLanguage(markers);
  for (const MarkerT& marker : markers) {
    if (marker.type == MARKER_SET_LANG) language = LanguageOf(marker);
    // Applied to every marker, including those without a record, and before the record is made, so
    // that each record carries the settings in force at its place.
    KX_TRY(ApplySetting(marker));
    const bool is_bookmark = marker.type == MARKER_INSERT_BOOKMARK;
    if (!is_bookmark && !IsCountedSync(marker) && &marker != batch.text_unit) continue;
    KX_TAINFO record{.kind = is_bookmark ? KX_TAINFO_BOOKMARK : KX_TAINFO_TEXTUNIT,
                     .position = &marker == batch.text_unit ? batch.text_position : marker.ref_pos,
                     .settings = engine_.analysis_settings.Share()};
    CopyCut(language, record.language);
    KX_TRY(records_.Add(record));
  }
  return kOk;
}

ErrorCode TextAnalysis::ApplySetting(const MarkerT& marker) {
  const auto number = NumberSetBy(marker.type);
  if (number == nullptr && marker.type != MARKER_SET_LANG && marker.type != MARKER_SET_LANG_BIAS) {
    return kOk;
  }
  KX_TASETTINGS* settings = nullptr;
  KX_TRY(engine_.analysis_settings.Edit(settings));
  if (number != nullptr) {
    settings->*number = marker.value();
  } else if (marker.type == MARKER_SET_LANG) {
    const bool inserted = engine_.params().TextOr("hasuserunknowninserted") == "yes";
    CopyCut(inserted ? marker.text() : "", settings->inserted_language);
  } else {
    // The text is a weight, a comma and a name. TakeField cuts the weight off the front and leaves
    // the name in `bias`, so the name must be copied second. Text without a comma counts as empty.
    std::string_view bias = Contains(marker.text(), ',') ? marker.text() : "";
    settings->language_bias_weight = tts_kx_QZ_atou(TakeField(bias, ','));
    CopyCut(bias, settings->language_bias_name);
  }
  return kOk;
}

ErrorCode TextAnalysis::Send(AnalysisMessage message, const AnalysisBatch& batch) const {
  const TtsEgSink& sink = engine_.sink;
  // A sink without both callbacks gets nothing, yet the call succeeds, so GenAndSendTAInfo goes on
  // to consume the markers and reports a delivery.
  if (sink.PutOutput == nullptr || sink.PutAnalysis == nullptr) return kOk;
  const ErrorCode result = sink.PutAnalysis(engine_.user, message, batch);
  if (result.failed()) {
    KX_LOG(engine_.log, kLogError, "Callback for TA Info %s returned error %x",
           message == AnalysisMessage::kData ? "Data" : "Request", result.value());
  }
  return result;
}

}  // namespace kx
