// A decision tree that classifies the boundary behind a word.
#pragma once

#include "fe/core/igtree/igtree.h"
#include "fe/prosody/pandp/structure/boundary_features.h"

namespace kx::prosody::pandp {

class BoundaryModel {
 public:
  // The classes that stand for the annotations BND:N, BND:W and BND:S.
  struct ForcedClasses {
    std::string_view none;
    std::string_view weak;
    std::string_view strong;
  };

  BoundaryModel(const ResourceBundle& rsrc, const char* name, ForcedClasses forced)
      : rsrc_(rsrc), name_(name), forced_(forced) {}

  // Takes the voice's model, else the language's. One that is missing or damaged is no failure.
  ErrorCode Load(bool allow_voice_model = true);
  bool is_loaded() const { return tree_.is_loaded(); }

  // The word's annotation overrides the model.
  ErrorCode Classify(const PandPSentence& sentence, size_t word, std::string_view& class_name);

 private:
  enum class Owner { kVoice, kLanguage };

  ErrorCode BuildName(Owner owner, mrblstring& name) const;
  ErrorCode TryLoading(Owner owner);
  ErrorCode FindExtractors();
  void ReadParameters();
  std::string_view ForcedClass(BoundaryType annotated) const;
  ErrorCode TraceFeatureVector(const PandPSentence& sentence, size_t word,
                               std::string_view predicted) const;

  const ResourceBundle& rsrc_;
  const char* name_;
  ForcedClasses forced_;
  Log log_{rsrc_, kPhrasingModule};
  IgTreeModel tree_{rsrc_.heap};
  FeatureSettings settings_;
  // One of each for every feature but the class.
  Vector<FeatureExtractor> extractors_{rsrc_.heap};
  Vector<mrblstring> buffers_{rsrc_.heap};
  Vector<std::string_view> values_{rsrc_.heap};
};

}  // namespace kx::prosody::pandp
