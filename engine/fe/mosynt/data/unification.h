// Unifies the feature lists of a rule with those of the constituents that it is tried on. The
// rule's variables carry values between its daughters and into its mother.
#pragma once

#include "fe/mosynt/kb/symbol_table.h"

namespace kx::mosynt {

// A daughter as the rule has it, and as it was found. Each found list has variables of its own.
struct FeatPair {
  const FeatList& rule;
  const FeatList& found;
};

// Where unifications are traced, from kTraceDetails on.
struct UnifTrace {
  MosyntEnv& env;
  const KbSymTab& symtab;
  i32 level = kTraceOff;
};

// The bindings of variables. Between calls there are none.
class BindingDesc {
 public:
  BindingDesc();

  // On success `result` is the mother's list under the bindings.
  bool Unif(const UnifTrace& trace, FeatPair only, const FeatList& mother, FeatList& result);
  bool Unif2(const UnifTrace& trace, FeatPair first, FeatPair second, const FeatList& mother,
             FeatList& result);
  bool CheckUnifiable(FeatPair pair);

 private:
  // The variables of the rule, of the first found list, and of the second.
  static constexpr size_t kCellCount = 3 * kVariableCount;

  bool UnifyAll(const UnifTrace& trace, std::initializer_list<FeatPair> pairs,
                const FeatList& mother, FeatList& result);
  bool Unify(FeatPair pair, Feature found_offset);
  FeatList GenRetFeat(MosyntEnv& env, const FeatList& mother) const;
  Feature Resolve(Feature feature, Feature offset = 0) const;
  void Bind(Feature cell, Feature value);
  void ClearBindings();

  std::array<Feature, kCellCount> cells_;  // an atom, another cell, or its own index when unbound
  std::array<Feature, kCellCount> trail_{};
  size_t trail_size_ = 0;
};

inline bool tts_kx_mosyntknowl_CheckUnifiable(const FeatList& first, const FeatList& second) {
  return BindingDesc().CheckUnifiable({first, second});
}

}  // namespace kx::mosynt
