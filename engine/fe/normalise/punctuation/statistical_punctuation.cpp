#include "fe/normalise/punctuation/statistical_punctuation.h"

#include "common/runtime/component.h"
#include "common/sentence/text_edit.h"
#include "common/text/utf8.h"
#include "fe/normalise/punctuation/events.h"
#include "fe/support/data_names.h"

namespace kx::punctuation {
namespace {

constexpr char kFieldEnd = '|';
constexpr std::string_view kNoValue = "_";
constexpr size_t kMaxTraceBytes = 255;

bool HasFields(std::string_view setting, i64 count) {
  return std::ranges::count(setting, kFieldEnd) >= count;
}

void TakeParameter(const IgTreeModel::Parameter& parameter, MarkSettings& marks) {
  const u16 number = u16(tts_kx_cstdlib_atoi(parameter.value));
  if (parameter.name == "leftcollocation") marks.left_collocations = parameter.value;
  if (parameter.name == "rightcollocation") marks.right_collocations = parameter.value;
  if (parameter.name == "dist2endmaxshort") marks.dist2endmaxshort = number;
  if (parameter.name == "dist2endminlong") marks.dist2endminlong = number;
  if (parameter.name == "punctuation") marks.punctuation = parameter.value;
}

ErrorCode ReportOutOfMemory(const Log& log, ErrorCode code, Event event) {
  return IsContainerOutOfMemory(code) ? log.Fail(event, Reason::kOutOfMemory) : code;
}

}  // namespace

ErrorCode StatisticalPunctuation::Load(FeSettings& settings) {
  models_.Clear();
  orthography_map_.Clear();
  ErrorCode result = ReportOutOfMemory(log_, ReadSettings(settings), Event::kNoMemoryForSettings);
  for (StatPuncModel& model : models_) {
    if (result.failed()) break;
    result = ReportOutOfMemory(log_, ReadIGTree(model), Event::kNoMemoryForClassifier);
  }
  if (result.failed()) models_.Clear();
  return result;
}

ErrorCode StatisticalPunctuation::ReadSettings(FeSettings& settings) {
  for (const DctEntry entry : settings["statpunc"].entries()) {
    if (!HasFields(entry.text, 3)) continue;
    KX_TRY(models_.Emplace(rsrc_.heap));
    StatPuncModel& model = models_.back();
    KX_TRY(model.setting.Assign(entry.text));
    std::string_view rest = model.setting;
    model.marks.start_mark = TakeField(rest, kFieldEnd);
    model.marks.end_mark = TakeField(rest, kFieldEnd);
    model.name = TakeField(rest, kFieldEnd);
  }
  for (const DctEntry entry : settings["statpuncorthmap"].entries()) {
    if (!HasFields(entry.text, 2)) continue;
    KX_TRY(orthography_map_.Emplace(rsrc_.heap));
    KX_TRY(orthography_map_.back().Assign(entry.text));
  }
  return settings.status();
}

ErrorCode StatisticalPunctuation::ReadIGTree(StatPuncModel& model) const {
  const DataNames names(*rsrc_.paramc);
  KX_TRY(names.Require({kLangCodeParameter, kFeCfgParameter}));
  mrblstring name(rsrc_.heap);
  KX_TRY(names.Build(name, {"statpunc_", model.name}, {.always_packaged = true}));
  mrblriff_reader riff(rsrc_);
  KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, IgTreeModel::kForm, IgTreeModel::kVersion));
  KX_TRY(model.classifier.Init(riff));
  for (const auto& parameter : model.classifier.parameters()) TakeParameter(parameter, model.marks);
  return kOk;
}

ErrorCode StatisticalPunctuation::Process(const Sentence& sentence) {
  for (StatPuncModel& model : models_) KX_TRY(RunModel(model, sentence));
  return kOk;
}

ErrorCode StatisticalPunctuation::RunModel(StatPuncModel& model, const Sentence& sentence) {
  const std::string_view text = sentence.Text();
  Occurrence at = tts_kx_statpunc_Strpunc(text, 0, model.marks);
  if (!at || sentence.Markers().empty()) return kOk;
  KX_LOG(log_, kLogDetail, "traceFeatureVector %.*s", KX_SV(text));
  KX_TRY(markers_.Assign(sentence.Markers()));
  classified_.Clear();

  std::string_view start_class;
  for (; at; at = tts_kx_statpunc_Strpunc(text, at.end(), model.marks)) {
    std::string_view class_name;
    KX_TRY(Classify(model, tts_kx_statpunc_extractFeatures(model.marks, text, at, start_class),
                    class_name));
    // Models list the place in the word first.
    if (!values_.empty() && values_.front() == kStartValue) start_class = class_name;
    KX_TRY(InsertMarker(at, class_name));
  }
  return ReplaceMarks(sentence);
}

ErrorCode StatisticalPunctuation::Classify(StatPuncModel& model, const MarkFeatures& features,
                                           std::string_view& class_name) {
  values_.Clear();
  for (const mrblstring& name : model.classifier.feature_names()) {
    const auto known = std::ranges::find(features, name.view(), &MarkFeature::name);
    KX_TRY(values_.Add(known != features.end() && !known->value.empty() ? known->value : kNoValue));
  }
  KX_TRY(model.classifier.Process(values_.span(), class_name));
  return log_.IsOn(kLogDetail) ? DumpFeatureVectorAndResult(class_name) : kOk;
}

ErrorCode StatisticalPunctuation::DumpFeatureVectorAndResult(std::string_view class_name) const {
  mrblstring line(rsrc_.heap);
  KX_TRY(line.Assign(class_name));
  for (const std::string_view value : values_) {
    if (line.size() + 1 + value.size() > kMaxTraceBytes) break;
    KX_TRY(line.AppendAll({" ", value}));
  }
  log_.OutText(kLogDetail, "traceFeatureVector %s", line.CStr());
  return kOk;
}

// The class joins the annotation that the mark's word has, or becomes a new one.
ErrorCode StatisticalPunctuation::InsertMarker(Occurrence occurrence, std::string_view class_name) {
  size_t word = 0;
  MarkerT* annotation = nullptr;
  for (size_t index = 1; index < markers_.size(); ++index) {
    MarkerT& marker = markers_[index];
    if (OffsetOf(marker, BasePosition(markers_)) > occurrence.position) continue;
    if (marker.type == MARKER_WORD) word = index;
    if (marker.type == MARKER_NLU) annotation = &marker;
  }

  KX_TRY(classified_.Add({occurrence, mrblstring(rsrc_.heap)}));
  mrblstring& text = classified_.back().annotation;
  if (annotation != nullptr && annotation->cur_pos == markers_[word].cur_pos) {
    KX_TRY(text.AssignAll({annotation->text(), ";", class_name}));
    annotation->arg = text.CStr();
    return kOk;
  }
  KX_TRY(text.Assign(class_name));
  MarkerT marker = markers_[word];
  marker.type = MARKER_NLU;
  marker.cur_len = 0;
  marker.arg = text.CStr();
  return markers_.AddElemAt(word + 1, marker);
}

// Each entry of the map for the mark's class, in turn, replaces what stands for the mark by then:
// the first one the mark, each later one the last character that the one before wrote.
ErrorCode StatisticalPunctuation::ReplaceMarks(const Sentence& sentence) {
  KX_TRY(text_.Assign(sentence.Text()));
  i64 shift = 0;
  for (const auto& [occurrence, annotation] : classified_) {
    size_t at = size_t(i64(occurrence.position) + shift);
    size_t width = occurrence.mark.size();
    for (std::string_view entry : orthography_map_) {
      if (width == 0 || TakeField(entry, kFieldEnd) != annotation) continue;
      const std::string_view replacement = TakeField(entry, kFieldEnd);
      const TextEdit edit{at, width, replacement.size()};
      KX_TRY(text_.Replace(edit.position, edit.removed, replacement));
      if (edit.growth() != 0) {
        MoveMarkers(markers_, edit);
        KX_TRY(MoveRecords(sentence.Tokens(), edit));
        shift += edit.growth();
      }
      const size_t last = tts_kx_utf8_GetPreviousValidUtf8Offset(
          replacement, replacement.empty() ? 0 : replacement.size() - 1);
      at += last;
      width = replacement.size() - last;
    }
  }
  KX_TRY(sentence.SetArray(LD_SE_MARKERS, markers_.span()));
  return sentence.Set(LD_SE_TEXT, text_);
}

}  // namespace kx::punctuation
