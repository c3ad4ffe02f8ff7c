/*
 * Reads the accent-rule chunk as 32-bit words in place and hands its records out by index.
 * LoadData checks the layout and sets up a view for each section; Record cuts one record out of
 * its section, and the Get methods turn it into a struct. LookupAccPhrRule hashes a constituent to
 * a bucket of rules, and GetNextAccPhrEntry carries on from the rule held in the same entry, so it
 * must follow a successful lookup. The Write functions at the end turn records into text for
 * traces.
 */
#include "fe/mosynt/accent/accent_rules.h"

#include "fe/mosynt/data/constituents.h"
#include "fe/mosynt/kb/kb_file.h"
#include "fe/mosynt/kb/kb_format.h"

namespace kx::mosynt {
namespace {

// Words 1 to 5 of the trailer are read by the accessors in the header, and word 6 gives the length
// of the hash table that follows.
constexpr size_t kTrailerWords = 7;
constexpr size_t kHashSizeWord = 6;

// By KbAccPhr::Section.
constexpr std::array<size_t, KbAccPhr::kSectionCount> kRecordWords{3, 7, 3, 7, 16, 4, 16};

}  // namespace

// The words are read strictly in file order: type, feature-list offsets, feature lists, the seven
// sections, trailer, hash table, end mark. Nothing gives the position of a later part, so a wrong
// length in one shifts all that come after it.
ErrorCode KbAccPhr::LoadData(const ResourceBundle& rsrc) {
  UnloadData();
  DetachedData data;
  const ErrorCode loading = LoadSingleChunk(rsrc, "accphr", FourCC("ACPH"), data);
  if (loading == kChunkOutOfPlace) return kOk;
  KX_TRY(loading);

  ByteReader in = data.reader();
  type_ = in.U32();
  const u32 list_count = in.U32();
  feat_offsets_ = in.Array<u32>(list_count);
  const size_t area_start = in.position();
  // This walk only finds where the feature area ends. Each list is a count followed by that many
  // words, so lists of 2 and 0 features take 3 + 1 = 4 words. Testing in.ok() stops the loop early
  // when list_count is far larger than the data.
  for (u32 list = 0; list < list_count && in.ok(); ++list) {
    const u32 count = in.U32();
    in.Require(count <= FeatList::kCapacity);
    in.Skip(u64(count) * sizeof(u32));
  }
  // After a failed read the area is made empty, and the min keeps the start of the subspan within
  // the data.
  feat_area_ = PackedArray<u32>(data.bytes().subspan(std::min(area_start, data.size()),
                                                     in.ok() ? in.position() - area_start : 0));
  // Offsets count words from the start of the area. In an area of 4 words, offset 3 may hold a
  // count of 0, since 0 < 4 - 3, but not a count of 1. The first test must come first, as it keeps
  // the read of the count in range.
  for (const u32 offset : feat_offsets_) {
    in.Require(offset < feat_area_.size() && feat_area_[offset] < feat_area_.size() - offset);
  }
  for (size_t section = 0; section < kSectionCount; ++section) {
    SectionView& view = sections_[section];
    view.count = in.U32();
    view.words = in.Array<u32>(u64(view.count) * kRecordWords[section]);
  }
  trailer_ = in.Array<u32>(kTrailerWords);
  hash_ = in.Array<u32>(trailer_.GetOr(kHashSizeWord, 0));
  // The end mark must come right after the hash table, which catches counts that are wrong but
  // still fit the data. Any failure clears the views already set, so no half-loaded state remains.
  if (!in.ok() || in.U32() != kKbEndMark) {
    *this = {};
    return kBadKbData;
  }
  // loaded() looks at data_, so it turns true only here, after every check.
  data_ = std::move(data);
  return kOk;
}

// Node 2 of the 7-word nodes, for example, is words 14 to 20. kAccNil is the largest u32 and so is
// never below the count; a nil link therefore gives an empty record, which the Get methods turn
// into defaults.
PackedArray<u32> KbAccPhr::Record(Section section, u32 index) const {
  const SectionView& view = sections_[section];
  if (index >= view.count) return {};
  return view.words.Slice(size_t(index) * kRecordWords[section], kRecordWords[section]);
}

AccConsItem KbAccPhr::GetConsList(u32 index) const {
  const PackedArray<u32> w = Record(kConsLists, index);
  if (w.empty()) return {.feat_list = kAccNil};
  return {w[0], w[1], w[2]};
}

AccNode KbAccPhr::GetNode(u32 index) const {
  const PackedArray<u32> w = Record(kNodes, index);
  if (w.empty()) return {};
  return {w[0] != 0, w[1], w[2], AccNodeKind(w[3]), w[4], w[5], w[6]};
}

AccChildren KbAccPhr::GetChildren(u32 index) const {
  const PackedArray<u32> w = Record(kChildrenLists, index);
  if (w.empty()) return {};
  return {AccChildrenOp(w[0]), w[1], w[2]};
}

AccInstr KbAccPhr::GetInstr(u32 index) const {
  const PackedArray<u32> w = Record(kInstructions, index);
  if (w.empty()) return {};
  return {w[0], w[1], w[2], w[3], w[4] != 0, w[5], w[6]};
}

// The rule set is stored as a signed number, so the word 0xffffffff reads as -1. Words 6 to 11 are
// three pairs.
AccRule KbAccPhr::GetRule(u32 index) const {
  const PackedArray<u32> w = Record(kRules, index);
  if (w.empty()) return {};
  return {.rule_set = i32(w[0]),
          .head = w[1],
          .parents = w[2],
          .left = w[3],
          .right = w[4],
          .children = w[5],
          .syllables = {w[6], w[7]},
          .words = {w[8], w[9]},
          .accents = {w[10], w[11]},
          .instructions = w[12],
          .templates = w[13],
          .next = w[14],
          .priority = w[15]};
}

AccRuleSetEntry KbAccPhr::GetRuleSet(u32 index) const {
  const PackedArray<u32> w = Record(kRuleSets, index);
  if (w.empty()) return {};
  return {w[0] != 0, w[1], w[2], w[3]};
}

// The name field has 13 words, or 52 bytes; the name stops at the first NUL and is then cut to 50
// characters. It is a view of the loaded chunk, so it must not be used after UnloadData. The three
// words behind it complete the 16-word record.
AccScenario KbAccPhr::GetScenario(u32 index) const {
  const PackedArray<u32> w = Record(kScenarios, index);
  if (w.empty()) return {};
  constexpr size_t kAfterName = kAccScenarioNameWords;
  const std::string_view name = UpToNul(AsText(w.Slice(0, kAfterName).bytes()));
  return {name.substr(0, kAccScenarioNameLength), w[kAfterName], w[kAfterName + 1],
          w[kAfterName + 2]};
}

ErrorCode KbAccPhr::GetFeatList(u32 index, FeatList& list) const {
  list = {};
  if (index == kAccNil) return kOk;
  if (index >= feat_offsets_.size()) return kMissingArgument;
  const u32 offset = feat_offsets_[index];
  // The word at the offset is the count and the features follow it, each in the low 16 bits of its
  // word. LoadData has already checked that the list ends within the area.
  for (const u32 value : feat_area_.Slice(offset + 1, feat_area_[offset])) {
    list.Add(Feature(u16(value)));
  }
  return kOk;
}

// The two sides are not equal in role: an empty list in `a` matches whatever features `b` has,
// while an empty list in `b` still goes through the unification test.
bool tts_kx_mosyntkbaccphr_CheckMatchingConsFeat(const ConsFeat& a, const ConsFeat& b) {
  if (a.cons != b.cons) return false;
  return a.feats.empty() || tts_kx_mosyntknowl_CheckUnifiable(a.feats, b.feats);
}

ErrorCode KbAccPhr::CheckMatchingConsFeat2(u32 kb_cons, u32 kb_feat_list, const ConsFeat& symbol,
                                           bool& match) const {
  ConsFeat kb{kb_cons, {}};
  match = false;
  KX_TRY(GetFeatList(kb_feat_list, kb.feats));
  // The KB takes the first role, so a rule without features accepts every symbol of its
  // constituent.
  match = tts_kx_mosyntkbaccphr_CheckMatchingConsFeat(kb, symbol);
  return kOk;
}

ErrorCode KbAccPhr::CheckMatchingConsFeat3(const ConsFeat& symbol, u32 kb_cons, u32 kb_feat_list,
                                           bool& match) const {
  ConsFeat kb{kb_cons, {}};
  match = false;
  KX_TRY(GetFeatList(kb_feat_list, kb.feats));
  // Here the symbol takes the first role, so a symbol without features accepts every KB list of
  // its constituent.
  match = tts_kx_mosyntkbaccphr_CheckMatchingConsFeat(symbol, kb);
  return kOk;
}

ErrorCode KbAccPhr::LookupAccPhrRule(const ConsFeat& symbol, bool& found,
                                     AccMatchEntry& entry) const {
  found = false;
  // Without a table there are no rules to find; the test also keeps the modulo below from dividing
  // by zero.
  if (hash_.empty()) return kOk;
  // The entry keeps what was looked for, so that GetNextAccPhrEntry can go on with the entry
  // alone.
  entry = {symbol.cons, symbol.feats, kAccNil};
  // The table holds the first rule of each bucket. With 7 buckets, constituent 23 starts at
  // hash_[2].
  return WalkRules(hash_[symbol.cons % hash_.size()], found, entry);
}

ErrorCode KbAccPhr::GetNextAccPhrEntry(bool& found, AccMatchEntry& entry) const {
  found = false;
  return WalkRules(GetRule(entry.rule).next, found, entry);
}

// A bucket mixes rules for different constituents that share a remainder, so each head is compared
// in full. The entry's rule changes only on a match.
ErrorCode KbAccPhr::WalkRules(u32 first, bool& found, AccMatchEntry& entry) const {
  AccList<AccRule> bucket(*this, first);
  for (const auto& [rule, record] : bucket) {
    const AccNode head = GetNode(record.head);
    KX_TRY(CheckMatchingConsFeat2(head.value, head.feat_list, {entry.cons, entry.feats}, found));
    if (found) {
      entry.rule = rule;
      return kOk;
    }
  }
  // With nothing found, this tells a bucket that came to its end from one that ran in a cycle.
  return bucket.status();
}

namespace {

void WriteConsFeat(MosyntEnv& env, const KbSymTab& symtab, const KbAccPhr& kb, u32 cons,
                   u32 feat_list) {
  env.Write(symtab.ConsSymString(cons));
  FeatList feats;
  // A feature list that cannot be read is left out, so a trace never fails because of it.
  if (kb.GetFeatList(feat_list, feats).ok() && !feats.empty()) {
    env.Write(' ');
    tts_kx_mosyntkbsymtab_WriteFeatList(env, symtab, feats);
  }
}

std::string_view ValueName(u32 type, u32 value) {
  static constexpr std::array<std::string_view, 7> kLevels{"",  "default", "XL", "L",
                                                           "M", "H",       "XH"};
  static constexpr std::array<std::string_view, 7> kWeights{"",  "default", "XW", "W",
                                                            "M", "S",       "XS"};
  // Both tables have 7 names, so one check serves both. Value 0 gives an empty name, for which
  // WriteInstruction writes no value.
  if (value >= kLevels.size()) return "";
  return type == u32(AccInstrType::kBoundary) ? kWeights[value] : kLevels[value];
}

}  // namespace

// An absent node reads as kAny with no match bits and is written as a plain "?".
void tts_kx_mosyntkbaccphr_WriteAccPhrNode(MosyntEnv& env, const KbSymTab& symtab,
                                           const KbAccPhr& kb, u32 index) {
  const AccNode node = kb.GetNode(index);
  if (node.negated) env.Write('~');
  switch (node.kind) {
    case AccNodeKind::kAny:
      env.Write('?');
      break;
    case AccNodeKind::kRuleSet:
      env.Write('^', symtab.AtomSymString(node.value).substr(0, 100));
      break;
    case AccNodeKind::kConsFeat:
      WriteConsFeat(env, symtab, kb, node.value, node.feat_list);
      break;
    case AccNodeKind::kProperty: {
      static constexpr std::array<std::string_view, 5> kProperties{"'(unknown property)'", "'OBR'",
                                                                   "'BOS'", "'EOS'", "'QOS'"};
      env.Write(kProperties[node.value < kProperties.size() ? node.value : 0]);
      break;
    }
    default:
      break;
  }
  // The whole combination of bits is compared: 6 gives "*", 3 "+", 1 "$" and 7 "@". Others, such
  // as 2 alone, write no sign.
  switch (node.match) {
    case kMatchRelated | kMatchRecursive:
      return env.Write('*');
    case kMatchOwnNode | kMatchRelated:
      return env.Write('+');
    case kMatchOwnNode:
      return env.Write('$');
    case kMatchOwnNode | kMatchRelated | kMatchRecursive:
      return env.Write('@');
    default:
      return;
  }
}

void tts_kx_mosyntkbaccphr_WriteRuleHeadline(MosyntEnv& env, const KbSymTab& symtab,
                                             const KbAccPhr& kb, u32 index) {
  const AccRule rule = kb.GetRule(index);
  const bool applied = rule.rule_set >= 1;
  // Rule set -3 is written as the name of atom 3 with " <== ". Negating in 64 bits keeps the
  // lowest i32 from overflowing.
  const u32 rule_set = applied ? u32(rule.rule_set) : u32(-i64(rule.rule_set));
  env.Write('^', symtab.AtomSymString(rule_set), applied ? " <-- " : " <== ");
  const AccNode head = kb.GetNode(rule.head);
  WriteConsFeat(env, symtab, kb, head.value, head.feat_list);
  env.Write(" [ ");
  tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, rule.parents);
  env.Write(", ");
  tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, rule.left);
  env.Write(", ");
  tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, rule.right);
  env.Write(" ]");
}

void tts_kx_mosyntkbaccphr_WriteChildrenList(MosyntEnv& env, const KbSymTab& symtab,
                                             const KbAccPhr& kb, std::string_view prefix,
                                             u32 index) {
  for (const auto& [alternative, children] : AccList<AccChildren>(kb, index)) {
    env.Write(prefix, "[ ");
    std::string_view separator;
    for (const auto& [node, record] : AccList<AccNode>(kb, children.first)) {
      env.Write(separator);
      separator = ", ";
      tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, node);
    }
    env.Write(" ]");
    if (children.op == AccChildrenOp::kExactSequence) env.Write(" :FC");
    if (children.op == AccChildrenOp::kSequence) env.Write(" :OL");
    // Alternatives stand one to a line, with "||" after each that has a successor.
    env.WriteLn(children.next != kAccNil ? "||" : "");
  }
}

void tts_kx_mosyntkbaccphr_WritePromTemplate(MosyntEnv& env, const KbSymTab& symtab,
                                             const KbAccPhr& kb, u32 index) {
  env.Write("<prom =");
  // Only the first alternative is written; the `next` of the children record is not followed.
  for (const auto& [node, record] : AccList<AccNode>(kb, kb.GetChildren(index).first)) {
    env.Write(" [", record.accent, "] ");
    tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, node);
  }
  env.WriteLn(" >");
}

// An emphasis of value 3 on the target's last word, without a target node, comes out as "r_emph =
// L".
void tts_kx_mosyntkbaccphr_WriteInstruction(MosyntEnv& env, const KbSymTab& symtab,
                                            const KbAccPhr& kb, u32 index) {
  static constexpr std::array<std::string_view, 7> kTypeNames{"br",    "",       "emph",  "rate",
                                                              "pitch", "volume", "stress"};
  const AccInstr instr = kb.GetInstr(index);
  if (instr.type >= kTypeNames.size()) return;
  if (instr.range != kRangeWhole) env.Write(instr.right ? "r_" : "l_");
  if (instr.range == kRangeSyllable) env.Write("syll_");
  if (instr.range == kRangeSelectedSyllable) {
    // Three cases share this range: no syllable given, syllable 0, and any other number.
    env.Write(instr.syllable == kAccNil ? "prsyll_" : instr.syllable == 0 ? "ssyll_" : "flsyll_");
  }
  const bool plain_boundary = instr.type == u32(AccInstrType::kBoundary) && instr.value == 0;
  env.Write(plain_boundary ? "bnd" : kTypeNames[instr.type]);
  // A target that matches anything adds nothing to the text and is left out.
  if (instr.target != kAccNil && kb.GetNode(instr.target).kind != AccNodeKind::kAny) {
    env.Write('(');
    tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, instr.target);
    env.Write(')');
  }
  if (plain_boundary) return env.Write(" = default");
  const std::string_view name = ValueName(instr.type, instr.value);
  if (!name.empty()) env.Write(" = ", name);
}

}  // namespace kx::mosynt
