/*
 * Ties the model loader and the decoder together and turns label numbers into text. Init has to
 * succeed before Process can label anything. Both Process overloads empty the caller's labels,
 * then share one template that splits lines into columns, decodes them and spells out the path.
 * Loaded models and finished texts are moved into place last, so a failure leaves nothing half
 * filled.
 */
#include "fe/core/crf/crf.h"

namespace kx {
namespace {

// Only an out-of-memory error is relabelled as this module's; other codes pass through unchanged.
ErrorCode AsOwn(ErrorCode code) {
  return code.Is(Reason::kOutOfMemory) ? crf::kModule.Relabel(code) : code;
}

}  // namespace

ErrorCode CrfModel::Init(mrblriff_reader& riff, Placement placement) {
  Deinit();
  crf::Model model(model_.heap);
  KX_TRY(AsOwn(crf::LoadModel(riff, placement == Placement::kNested, log_, model)));
  model_ = std::move(model);
  return kOk;
}

void CrfModel::Deinit() {
  if (model_.forcing.is_loaded()) KX_LOG(log_, kLogDetail, "Unload wapiti forcing rules...");
  model_ = crf::Model(model_.heap);
}

ErrorCode CrfModel::Process(std::span<const std::string_view> lines,
                            Vector<mrblstring>& labels) const {
  labels.Clear();
  return AsOwn(Label(lines, labels));
}

ErrorCode CrfModel::Process(std::span<const mrblstring> lines, Vector<mrblstring>& labels) const {
  labels.Clear();
  return AsOwn(Label(lines, labels));
}

template <class Line>
ErrorCode CrfModel::Label(std::span<const Line> lines, Vector<mrblstring>& labels) const {
  if (!is_loaded()) return crf::kModule.Error(Reason::kNotInitialised);
  if (lines.empty() || lines.front().empty()) return crf::kModule.Error(Reason::kBadArgument);
  crf::TokenTable tokens(model_.heap);
  for (const std::string_view line : lines) {
    // Lines from here on get no label, even if they have data.
    if (line.data() == nullptr) break;
    KX_TRY(tokens.AddLine(line));
  }
  Vector<u32> path(model_.heap);
  KX_TRY(crf::Decode(model_, tokens, log_, path));

  Vector<mrblstring> texts(model_.heap);
  KX_TRY(texts.Resize(path.size(), model_.heap));
  for (size_t i = 0; i < path.size(); ++i) {
    KX_TRY(texts[i].AssignAll({model_.labels.Key(path[i]), " "}));
  }
  labels = std::move(texts);
  return kOk;
}

}  // namespace kx
