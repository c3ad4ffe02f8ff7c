// Classifies the occurrences of pairs of marks, such as quotes or brackets, with decision trees.
// The class reaches the mark's word as a MARKER_NLU, and may choose a replacement for the mark.
#pragma once

#include "common/sentence/sentence.h"
#include "fe/core/igtree/igtree.h"
#include "fe/normalise/punctuation/mark_features.h"
#include "fe/support/settings.h"

namespace kx::punctuation {

class StatisticalPunctuation {
 public:
  StatisticalPunctuation(const ResourceBundle& rsrc, const Log& log) : rsrc_(rsrc), log_(log) {}

  // Replaces the models and the orthography map by those of the settings.
  ErrorCode Load(FeSettings& settings);
  // Runs one model after the other.
  ErrorCode Process(const Sentence& sentence);

 private:
  struct StatPuncModel {
    explicit StatPuncModel(Heap heap) : setting(heap), classifier(heap) {}

    mrblstring setting;  // "start|end|name|"
    IgTreeModel classifier;
    MarkSettings marks;  // views of the two above, whose texts do not move
    std::string_view name;
  };
  struct Classified {
    Occurrence occurrence;
    mrblstring annotation;  // the text of its marker
  };

  ErrorCode ReadSettings(FeSettings& settings);
  ErrorCode ReadIGTree(StatPuncModel& model) const;
  ErrorCode RunModel(StatPuncModel& model, const Sentence& sentence);
  ErrorCode Classify(StatPuncModel& model, const MarkFeatures& features,
                     std::string_view& class_name);
  ErrorCode DumpFeatureVectorAndResult(std::string_view class_name) const;
  ErrorCode InsertMarker(Occurrence occurrence, std::string_view class_name);
  ErrorCode ReplaceMarks(const Sentence& sentence);

  const ResourceBundle& rsrc_;
  const Log& log_;
  Vector<StatPuncModel> models_{rsrc_.heap};
  Vector<mrblstring> orthography_map_{rsrc_.heap};  // "class|replacement|"

  Vector<std::string_view> values_{rsrc_.heap};
  Vector<Classified> classified_{rsrc_.heap};
  Vector<MarkerT> markers_{rsrc_.heap};
  mrblstring text_{rsrc_.heap};
};

}  // namespace kx::punctuation
