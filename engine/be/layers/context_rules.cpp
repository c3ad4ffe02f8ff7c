/*
 * Walks the sentence slot by slot and applies the actions of each voice rule whose conditions all
 * hold there. Conditions read byte layers and generic features while actions write weight rows and
 * fuzzy tables, so a rule cannot change whether a later one fires. It can change the weight that a
 * later one scales, so the rules' order counts.
 */
#include "be/layers/context_rules.h"

namespace kx {
namespace {

using Rule = GenericContextRule;

constexpr u32 kTenths = 10;
// Voices are tuned to this: the factor that would change nothing multiplies by five.
constexpr u32 kBoostForUnitFactor = 5;

u32 Scale(u32 weight, u32 tenths) {
  if (tenths == 0) return 0;
  if (tenths == kTenths) weight *= kBoostForUnitFactor;
  // Multiplies first where the product stays below 2^31: weight 7 by 15 tenths is 105 / 10 = 10.
  // Otherwise one factor is divided first, a multiple of ten if there is one, so that no remainder
  // is lost.
  if (weight < (u32{1} << 31) / tenths) return weight * tenths / kTenths;
  const bool divide_factor = weight % kTenths != 0 && (tenths % kTenths == 0 || weight <= tenths);
  return divide_factor ? tenths / kTenths * weight : weight / kTenths * tenths;
}

bool Holds(const Rule::Condition& condition, UsextractLayers& layers, size_t slot) {
  const bool on_layer = condition.type == Rule::Condition::kOnLayer;
  const size_t position = slot + condition.offset;  // wraps before the sentence
  // Beyond either end the sentence counts as silent, so a phoneme condition that allows silence
  // holds there and the others fail.
  if (position >= layers.phoneme_count) {
    return on_layer && Layer(condition.source) == Layer::kPhoneme &&
           condition.Allows(kSilenceSymbol);
  }
  const LayerView<u8> source =
      on_layer ? layers[Layer(condition.source)] : layers.Generic(condition.source);
  return condition.Allows(source[position]);
}

ErrorCode Perform(const Rule::Action& action, UsextractLayers& layers, size_t slot) {
  const auto scale = [&](std::span<u32> row) {
    const LayerView<u32> weights(row);
    weights.Set(action.slot, Scale(weights[action.slot], action.value));
    return kOk;
  };
  switch (action.type) {
    case Rule::ActionType::kScalePreselWeight:
      return scale(layers.PreselWeights(slot));
    case Rule::ActionType::kScaleTransWeight:
      return scale(layers.TransWeights(slot));
    case Rule::ActionType::kScaleSecondTransWeight:
      return scale(layers.SecondTransWeights(slot));
    case Rule::ActionType::kSetFuzzyTable:
      LayerView(layers.PreselFuzzyTables(slot)).Set(action.slot, u8(action.value));
      return kOk;
  }
  return kUselectModule.Error(Reason::kNotSupported);
}

}  // namespace

ErrorCode ApplyContextRules(UsextractLayers& layers) {
  // Leaves out the last slot, the trailing silence. Written as a sum, the test also copes with a
  // count of 0.
  for (size_t slot = 0; slot + 1 < layers.phoneme_count; ++slot) {
    const auto holds = [&](const auto& condition) { return Holds(condition, layers, slot); };
    for (const Rule& rule : layers.voice().context_rules) {
      if (!std::all_of(rule.conditions.begin(), rule.conditions.end(), holds)) continue;
      for (const Rule::Action& action : rule.actions) KX_TRY(Perform(action, layers, slot));
    }
  }
  return kOk;
}

}  // namespace kx
