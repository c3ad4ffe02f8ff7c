#include "be/uselect/voice/rule_reader.h"

namespace kx::uselect {
namespace {

using ActionType = GenericContextRule::ActionType;
using Condition = GenericContextRule::Condition;

// A row names sets for these positions, the second group only in a voice with sentence types of its
// own, and ends with a slot and a value.
constexpr i8 kPhonemeOffsets[] = {0, 1, -1, 2};
constexpr i8 kTagOffsets[] = {0, 1};
constexpr size_t kActionColumns = 2;

constexpr size_t kFirstTagCharacter = '0';

// A stored factor is a whole number, but 0 and 1 have changed places.
constexpr u16 FactorInTenths(u8 stored) { return u16(10 * (stored <= 1 ? 1 - stored : stored)); }

}  // namespace

RuleReader::RuleReader(ChunkWalker& chunks, UsextractVoiceConfig& voice, Heap heap)
    : chunks_(chunks), voice_(voice), heap_(heap), phoneme_sets_(heap), tag_sets_(heap) {}

ErrorCode RuleReader::ReadGenericRule() {
  u32 format = 0;
  KX_TRY(chunks_.ReadHeader(format));
  if (format != 0) return chunks_.Refuse(Event::kUnknownRuleFormat);
  KX_TRY(voice_.context_rules.Emplace(heap_));
  Rule& rule = voice_.context_rules.back();
  return chunks_.ForEachInPlace([&](u32 id, ByteReader& in) {
    if (id == FourCC("GCRC")) return ReadCondition(in, rule);
    return id == FourCC("GCRA") ? ReadAction(in, rule) : chunks_.Refuse();
  });
}

ErrorCode RuleReader::ReadCondition(ByteReader& in, Rule& rule) {
  Condition condition{.type = in.U8(), .source = in.U8(), .offset = in.I8()};
  for (u8& bits : condition.allowed) bits = in.U8();
  if (!in.ok()) return kBadVoiceData;
  if (condition.type == Condition::kOnLayer) {
    if (condition.source >= kLayerKinds) return kBadVoiceData;
    voice_.layer_types[Layer(condition.source)] = LayerType::kByte;
  }
  return rule.conditions.Add(condition);
}

ErrorCode RuleReader::ReadAction(ByteReader& in, Rule& rule) {
  const auto type = ActionType(in.U8());
  const u8 kind = in.U8();
  const u16 value = in.U16();
  if (!in.ok()) return kBadVoiceData;
  switch (type) {
    case ActionType::kScalePreselWeight:
    case ActionType::kSetFuzzyTable:
      if (kind >= kPreselKinds || !voice_.Has(PreselKind(kind))) {
        return chunks_.Refuse(Event::kRuleOnMissingPreselFeature);
      }
      return rule.actions.Add({type, u8(voice_.presel_slots[PreselKind(kind)]), value});
    case ActionType::kScaleTransWeight:
    case ActionType::kScaleSecondTransWeight:
      if (kind >= kTransKinds || !voice_.Has(TransKind(kind))) {
        return chunks_.Refuse(Event::kRuleOnMissingTransFeature);
      }
      return rule.actions.Add({type, u8(voice_.trans_slots[TransKind(kind)]), value});
  }
  return chunks_.Refuse();
}

ErrorCode RuleReader::ReadMatrices() {
  return chunks_.ForEachInPlace([&](u32 id, ByteReader& in) {
    switch (id) {
      case FourCC("RULF"):
        return ReadNameList(chunks_.riff(), in, phoneme_sets_);
      case FourCC("RULT"):
        return ReadNameList(chunks_.riff(), in, tag_sets_);
      case FourCC("PREW"):
        return ReadMatrix(in, ActionType::kScalePreselWeight);
      case FourCC("TRWD"):
        return ReadMatrix(in, ActionType::kScaleTransWeight);
      case FourCC("TRWP"):
        return ReadMatrix(in, ActionType::kScaleSecondTransWeight);
      case FourCC("FSWR"):
        return ReadMatrix(in, ActionType::kSetFuzzyTable);
      default:
        return chunks_.Refuse();
    }
  });
}

ErrorCode RuleReader::ReadMatrix(ByteReader& in, ActionType type) {
  const size_t rows = in.U16();
  const size_t columns = in.U16();
  const ByteSpan cells = in.Bytes(rows * columns);
  if (!in.Require(rows == 0 || columns >= std::size(kPhonemeOffsets) + kActionColumns)) {
    return kBadVoiceData;
  }
  return matrices_[size_t(type)].emplace(Matrix{columns, Vector<u8>(heap_)}).cells.Assign(cells);
}

ErrorCode RuleReader::BuildMatrixRules() {
  for (size_t type = 0; type < matrices_.size(); ++type) {
    if (!matrices_[type]) continue;
    const auto& [columns, cells] = *matrices_[type];
    for (ByteSpan rest = cells.span(); !rest.empty(); rest = rest.subspan(columns)) {
      KX_TRY(AddRowAsRule(ActionType(type), rest.first(columns)));
    }
  }
  return kOk;
}

ErrorCode RuleReader::AddRowAsRule(ActionType type, ByteSpan row) {
  KX_TRY(voice_.context_rules.Emplace(heap_));
  Rule& rule = voice_.context_rules.back();
  const u16 value = type == ActionType::kSetFuzzyTable ? row.back() : FactorInTenths(row.back());
  KX_TRY(rule.actions.Add({type, row[row.size() - kActionColumns], value}));

  ByteReader sets(row);
  for (i8 offset : kPhonemeOffsets) KX_TRY(AddPhonemeCondition(sets.U8(), offset, rule));
  if (!voice_.Has(PreselKind::kSentenceType) || voice_.sentence_types.empty()) return kOk;
  for (i8 offset : kTagOffsets) KX_TRY(AddTagCondition(sets.U8(), offset, rule));
  return kOk;
}

// Here and below, a set that holds everything makes no condition.
ErrorCode RuleReader::AddPhonemeCondition(u8 set, i8 offset, Rule& rule) const {
  if (set >= phoneme_sets_.size()) return kBadVoiceData;
  Condition condition{.source = u8(Layer::kPhoneme), .offset = offset};
  bool holds_all = true;
  for (char symbol : voice_.alphabet) {
    const bool held = Contains(phoneme_sets_[set], symbol);
    if (held) condition.Allow(u8(symbol));
    holds_all &= held;
  }
  return holds_all ? kOk : rule.conditions.Add(condition);
}

ErrorCode RuleReader::AddTagCondition(u8 set, i8 offset, Rule& rule) const {
  if (set >= tag_sets_.size()) return kBadVoiceData;
  Condition condition{.source = u8(Layer::kSentenceType), .offset = offset};
  size_t held = 0;
  for (char character : tag_sets_[set]) {
    const size_t tag = u8(character) - kFirstTagCharacter;  // wraps below the first
    if (tag >= voice_.sentence_types.size() || tag > UINT8_MAX) continue;
    held += !condition.Allows(u8(tag));
    condition.Allow(u8(tag));
  }
  return held == voice_.sentence_types.size() ? kOk : rule.conditions.Add(condition);
}

}  // namespace kx::uselect
