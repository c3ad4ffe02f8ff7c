#include "fe/mosynt/data/unification.h"

#include <numeric>

#include "fe/mosynt/data/constituents.h"

namespace kx::mosynt {
namespace {

bool HasLegalVariables(const FeatList& feats) {
  return std::ranges::all_of(feats, [](Feature feature) { return feature < kVariableCount; });
}

void TraceList(const UnifTrace& trace, std::string_view lead, const FeatList& feats) {
  trace.env.Write(lead);
  tts_kx_mosyntkbsymtab_WriteFeatList(trace.env, trace.symtab, feats);
}

void TracePairs(const UnifTrace& trace, std::initializer_list<FeatPair> pairs) {
  for (const FeatPair& pair : pairs) {
    const bool first = &pair == pairs.begin();
    TraceList(trace, first ? "      unifying sc1A" : " and sc2A", pair.rule);
    TraceList(trace, first ? "/sc1B" : "/sc2B", pair.found);
  }
  trace.env.WriteLn();
}

void TraceOutcome(const UnifTrace& trace, bool unified, const FeatList& mother,
                  const FeatList& result) {
  if (!unified) return trace.env.WriteLn("      failed");
  TraceList(trace, "      returning ", mother);
  TraceList(trace, " as ", result);
  trace.env.WriteLn();
}

}  // namespace

BindingDesc::BindingDesc() { std::iota(cells_.begin(), cells_.end(), Feature{0}); }

bool BindingDesc::Unif(const UnifTrace& trace, FeatPair only, const FeatList& mother,
                       FeatList& result) {
  return UnifyAll(trace, {only}, mother, result);
}

bool BindingDesc::Unif2(const UnifTrace& trace, FeatPair first, FeatPair second,
                        const FeatList& mother, FeatList& result) {
  return UnifyAll(trace, {first, second}, mother, result);
}

bool BindingDesc::CheckUnifiable(FeatPair pair) {
  const bool unified = Unify(pair, kVariableCount);
  ClearBindings();
  return unified;
}

bool BindingDesc::UnifyAll(const UnifTrace& trace, std::initializer_list<FeatPair> pairs,
                           const FeatList& mother, FeatList& result) {
  if (trace.level >= kTraceDetails) TracePairs(trace, pairs);
  bool unified = HasLegalVariables(mother);
  Feature offset = 0;
  for (const FeatPair& pair : pairs) unified = unified && Unify(pair, offset += kVariableCount);
  if (unified) result = GenRetFeat(trace.env, mother);
  ClearBindings();
  if (trace.level >= kTraceDetails) TraceOutcome(trace, unified, mother, result);
  return unified;
}

// The found list's variables are bound towards the rule's, so that these stay in the rule's scope.
bool BindingDesc::Unify(FeatPair pair, Feature found_offset) {
  if (pair.rule.size() != pair.found.size()) return false;
  for (size_t i = 0; i < pair.rule.size(); ++i) {
    if (std::max(pair.rule[i], pair.found[i]) >= kVariableCount) return false;
    const Feature wanted = Resolve(pair.rule[i]);
    const Feature found = Resolve(pair.found[i], found_offset);
    if (wanted == found) continue;
    if (IsVariable(found)) {
      Bind(found, wanted);
    } else if (IsVariable(wanted)) {
      Bind(wanted, found);
    } else {
      return false;
    }
  }
  return true;
}

FeatList BindingDesc::GenRetFeat(MosyntEnv& env, const FeatList& mother) const {
  FeatList result;
  for (const Feature feature : mother) {
    const Feature value = Resolve(feature);
    const bool in_scope = value < kVariableCount;
    if (!in_scope) env.WriteLn("***** internal error: returned variable exceeds scope");
    result.Add(in_scope ? value : Feature{0});
  }
  return result;
}

// The atom that a feature stands for, or else its unbound cell.
Feature BindingDesc::Resolve(Feature feature, Feature offset) const {
  if (!IsVariable(feature)) return feature;
  Feature value = Feature(feature + offset);
  while (IsVariable(value) && cells_[size_t(value)] != value) value = cells_[size_t(value)];
  return value;
}

void BindingDesc::Bind(Feature cell, Feature value) {
  cells_[size_t(cell)] = value;
  trail_[trail_size_++] = cell;
}

void BindingDesc::ClearBindings() {
  for (const Feature cell : std::span(trail_).first(trail_size_)) cells_[size_t(cell)] = cell;
  trail_size_ = 0;
}

}  // namespace kx::mosynt
