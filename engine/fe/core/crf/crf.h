// Gives each element of a sequence one label, chosen by a trained linear-chain model: a conditional
// random field or a maximum-entropy Markov model, in Q16.16 fixed point.
//
//   KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, CrfModel::kForm, CrfModel::kVersion));
//   KX_TRY(model_.Init(riff));
//   KX_TRY(model_.Process(lines, labels));  // "cat NN", "sat VB" -> "B ", "E "
#pragma once

#include "fe/core/crf/model.h"

namespace kx {

class CrfModel {
 public:
  static constexpr u32 kForm = FourCC("CRPH");
  static constexpr u32 kVersion = RiffVersion(5, 2, 4);

  enum class Placement {
    kFile,    // the chunks are those of the form
    kNested,  // they are the children of the chunk that the reader has open
  };

  explicit CrfModel(const ResourceBundle& rsrc) : log_(rsrc, crf::kModule), model_(rsrc.heap) {}

  // The reader may then be closed. A failure leaves the model empty; it is kNotInitialised for a
  // model without labels, observations or weights.
  ErrorCode Init(mrblriff_reader& riff, Placement placement = Placement::kFile);
  void Deinit();
  bool is_loaded() const { return model_.labels.size() > 0; }

  // Settings that the model holds for its user.
  std::span<const crf::Parameter> parameters() const { return model_.parameters.span(); }

  // Each line holds one element's columns, separated by white space. The first must not be empty,
  // and a view without data ends the sequence. Each label is followed by one blank.
  ErrorCode Process(std::span<const std::string_view> lines, Vector<mrblstring>& labels) const;
  ErrorCode Process(std::span<const mrblstring> lines, Vector<mrblstring>& labels) const;

 private:
  template <class Line>
  ErrorCode Label(std::span<const Line> lines, Vector<mrblstring>& labels) const;

  Log log_;
  crf::Model model_;
};

}  // namespace kx
