// Decides on the boundaries of level 0 with models, in place of level 1: either one model for all
// of them, or one for the strong boundaries and then one for the weak. Weights decide between two
// parts of tokens.
#pragma once

#include "fe/prosody/pandp/structure/boundary_model.h"
#include "fe/prosody/pandp/structure/level.h"

namespace kx::prosody::pandp {

class StatisticalPhrasing {
 public:
  explicit StatisticalPhrasing(const ResourceBundle& rsrc) : rsrc_(rsrc) {}

  // Once. The models need not exist.
  ErrorCode Load();
  bool enabled() const { return single_.is_loaded() || strong_.is_loaded(); }

  ErrorCode Process(PandPWork& work, const ProsodicLevel& level0);

 private:
  using Step = ErrorCode (StatisticalPhrasing::*)(PandPSentence&, size_t word);

  ErrorCode RunPass(PandPSentence& sentence, const ProsodicLevel& level0, Step step);
  ErrorCode DecideAny(PandPSentence& sentence, size_t word);
  ErrorCode DecideStrong(PandPSentence& sentence, size_t word);
  ErrorCode DecideWeak(PandPSentence& sentence, size_t word);

  static constexpr std::string_view kYes = "+";
  static constexpr std::string_view kNo = "-";
  static constexpr BoundaryModel::ForcedClasses kAnyClass{.none = ".", .weak = "2", .strong = "1"};

  const ResourceBundle& rsrc_;
  BoundaryModel single_{rsrc_, "igtree1p", kAnyClass};
  BoundaryModel strong_{rsrc_, "igtree2ps", {.none = kNo, .weak = kNo, .strong = kYes}};
  BoundaryModel weak_{rsrc_, "igtree2pw", {.none = kNo, .weak = kYes, .strong = kNo}};
};

}  // namespace kx::prosody::pandp
