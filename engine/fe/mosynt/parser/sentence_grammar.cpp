/*
 * Loads the sentence grammar from its resource and answers the parser's queries on the packed
 * tables. Rules are found by hashing a constituent to a bucket and following a chain of rule
 * numbers, while empty rules are read one after another. The follower relation takes two lookups,
 * from constituent to row and from row to follower. Reading must succeed before the queries have
 * data. Most table reads carry a default, so that an index outside a table reads as an end or a
 * miss.
 */
#include "fe/mosynt/parser/sentence_grammar.h"

#include <optional>

namespace kx::mosynt {
namespace {

// Indexes chunks_. The heads or bounds of a follower table must come directly after its records,
// since ReadChunks reaches them as slot + 1.
enum ChunkSlot : size_t {
  kFeatLists,
  kEmptyRules,
  kRules,
  kSameLast,
  kSameFirst,
  kFollowerRows,
  kRowBounds,
  kFollowerPairs,
  kPairBounds,
};

template <class T>
PackedArray<T> View(const DetachedData& data) {
  return PackedArray<T>(data.bytes());
}

// The remainder of a signed id; none for a count below 1.
std::optional<size_t> Bucket(i64 id, i64 count) {
  // Guards the remainder against a zero divisor. With 7 buckets, id 10 gives 3, while id -3 leaves
  // a remainder of -3 and so has no bucket.
  if (count < 1) return std::nullopt;
  const i64 bucket = id % count;
  return bucket >= 0 ? std::optional(size_t(bucket)) : std::nullopt;
}

}  // namespace

ErrorCode KbSGram::ReadFromRiff(const ResourceBundle& rsrc) {
  Unload();
  KbFile file(rsrc);
  KX_TRY(file.OpenRiffForReading("sgram", FourCC("SGRM")));
  const ErrorCode result = file.CloseRiff(ReadChunks(file));
  // Drops the chunks read before the failure, so a grammar is either complete or empty.
  if (result.failed()) {
    Unload();
    return result;
  }
  // The views are taken once all chunks are in place, and chunks_ stays a member because they
  // refer to its bytes.
  feat_lists_ = View<u16>(chunks_[kFeatLists]);
  empty_rules_ = View<i32>(chunks_[kEmptyRules]);
  rules_ = View<i32>(chunks_[kRules]);
  same_last_ = View<i32>(chunks_[kSameLast]);
  same_first_ = View<i32>(chunks_[kSameFirst]);
  follower_rows_ = View<i32>(chunks_[kFollowerRows]);
  row_bounds_ = View<i32>(chunks_[kRowBounds]);
  follower_pairs_ = View<i32>(chunks_[kFollowerPairs]);
  pair_bounds_ = View<i32>(chunks_[kPairBounds]);
  loaded_ = true;
  return kOk;
}

// The descriptor, the feature lists and empty rules, then the three tables, each a chunk of
// records and one of bucket heads or bounds.
ErrorCode KbSGram::ReadChunks(KbFile& file) {
  KX_TRY(file.openChunk(FourCC("GRAM")));
  ByteReader descriptor;
  KX_TRY(file.openChunk(FourCC("GRDS"), &descriptor));
  if (descriptor.size() != kDescriptorWords * sizeof(u32)) {
    KX_TRY(file.CloseChunk());
    return kChunkOutOfPlace;
  }
  for (i32& word : descriptor_) word = descriptor.I32();
  KX_TRY(file.CloseChunk());
  KX_TRY(file.detachChunk(FourCC("GRFL"), chunks_[kFeatLists]));
  KX_TRY(file.detachChunk(FourCC("GRER"), chunks_[kEmptyRules]));
  // Closes the outer chunk even when reading inside it failed, and reports the earlier of the two
  // failures.
  const auto table = [&](u32 id, auto read_inner) -> ErrorCode {
    KX_TRY(file.openChunk(id));
    ErrorCode inner = read_inner();
    inner.KeepFirstFailure(file.CloseChunk());
    return inner;
  };
  KX_TRY(table(FourCC("GRRU"), [&]() -> ErrorCode {
    KX_TRY(file.detachChunk(FourCC("GRHE"), chunks_[kRules]));
    // Both head tables have the same chunk id, so only their order tells them apart: last
    // daughters first, then first daughters.
    KX_TRY(file.detachChunk(FourCC("GRHS"), chunks_[kSameLast]));
    return file.detachChunk(FourCC("GRHS"), chunks_[kSameFirst]);
  }));
  for (const ChunkSlot slot : {kFollowerRows, kFollowerPairs}) {
    KX_TRY(table(slot == kFollowerRows ? FourCC("GRSE") : FourCC("GRRE"), [&]() -> ErrorCode {
      KX_TRY(file.detachChunk(FourCC("GRHE"), chunks_[slot]));
      return file.detachChunk(FourCC("GRHS"), chunks_[slot + 1]);
    }));
  }
  return file.CloseChunk();
}

// Reads one word of the record at the iterator. A negative index or a place beyond the table gives
// 0, which as a mother ends the iteration.
i32 KbSGram::RuleWordAt(const SGramRuleIter& iter, size_t word) const {
  if (iter.index < 0) return 0;
  switch (iter.mode) {
    case SGramRuleIter::Mode::kRules:
      return rules_.GetOr(size_t(iter.index) + word, 0);
    case SGramRuleIter::Mode::kEmptyRules:
      if (iter.index >= Descriptor(kEmptyRuleWords)) return 0;
      return empty_rules_.GetOr(size_t(iter.index) + word, 0);
    case SGramRuleIter::Mode::kNil:
      break;
  }
  return 0;
}

ErrorCode KbSGram::StartChain(const Chain& chain, u32 cons, SGramRuleIter& iter) const {
  iter = {this, SGramRuleIter::Mode::kRules, -1, 0};
  const std::optional<size_t> bucket = Bucket(i32(cons), Descriptor(chain.buckets));
  // Heads are rule numbers and the index counts words, so head 4 gives word 40. A head of -1 gives
  // a negative index, which reads as the end.
  if (bucket) iter.index = i64(kRuleWords) * chain.heads.GetOr(*bucket, -1);
  return kOk;
}

// A chain that runs on beyond the number of rules has a cycle.
ErrorCode KbSGram::Step(const Chain& chain, SGramRuleIter& iter) const {
  // The count stays in the iterator across calls, so it covers the whole walk. With 3 rules, the
  // fourth step fails.
  if (++iter.steps > rules_.size() / kRuleWords) return kBadKbData;
  iter.index = i64(kRuleWords) * RuleWordAt(iter, chain.next);
  return kOk;
}

// Constituents that share a bucket share a chain: with 7 buckets, 5 and 12 both land in bucket 5.
// Rules of the others are therefore skipped until one matches or the chain ends.
ErrorCode KbSGram::WalkChain(const Chain& chain, u32 cons, bool same_last, SGramRuleIter& iter,
                             SGramRule& rule) const {
  for (;;) {
    rule = {u32(RuleWordAt(iter, kMother)), u32(RuleWordAt(iter, kFirst)),
            u32(RuleWordAt(iter, kSecond))};
    if (rule.mother == 0) return kOk;
    const u32 last = rule.second != 0 ? rule.second : rule.first;
    if ((same_last ? last : rule.first) == cons) return kOk;
    KX_TRY(Step(chain, iter));
  }
}

ErrorCode KbSGram::GetFirstRuleSameLast(u32 cons, SGramRuleIter& iter, SGramRule& rule) const {
  KX_TRY(StartChain(SameLast(), cons, iter));
  return WalkChain(SameLast(), cons, true, iter, rule);
}

ErrorCode KbSGram::GetNextRuleSameLast(SGramRuleIter& iter, SGramRule& rule) const {
  // The constituent is recovered from the current rule, so the iterator must still stand where the
  // previous call left it.
  const u32 cons =
      u32(RuleWordAt(iter, kSecond) != 0 ? RuleWordAt(iter, kSecond) : RuleWordAt(iter, kFirst));
  KX_TRY(Step(SameLast(), iter));
  return WalkChain(SameLast(), cons, true, iter, rule);
}

ErrorCode KbSGram::GetFirstRuleSameFirst(u32 cons, SGramRuleIter& iter, SGramRule& rule) const {
  KX_TRY(StartChain(SameFirst(), cons, iter));
  return WalkChain(SameFirst(), cons, false, iter, rule);
}

ErrorCode KbSGram::GetNextRuleSameFirst(SGramRuleIter& iter, SGramRule& rule) const {
  const u32 cons = u32(RuleWordAt(iter, kFirst));
  KX_TRY(Step(SameFirst(), iter));
  return WalkChain(SameFirst(), cons, false, iter, rule);
}

void KbSGram::ReadEmptyRule(SGramRuleIter& iter, SGramRule& rule) const {
  rule = {u32(RuleWordAt(iter, kMother)), u32(RuleWordAt(iter, kFirst)),
          u32(RuleWordAt(iter, kSecond))};
  // A negative mother is turned into the end mark, so callers need to test only for 0.
  if (i32(rule.mother) < 0) rule.mother = 0;
}

void KbSGram::GetFirstEmptyRule(SGramRuleIter& iter, SGramRule& rule) const {
  iter = {this, SGramRuleIter::Mode::kEmptyRules, 0, 0};
  ReadEmptyRule(iter, rule);
}

void KbSGram::GetNextEmptyRule(SGramRuleIter& iter, SGramRule& rule) const {
  // Empty rules have records of 8 words, without the two chain links. If the descriptor gives 16
  // words, the indexes 0 and 8 are read and 16 ends the scan.
  iter.index += kEmptyRuleRecordWords;
  ReadEmptyRule(iter, rule);
}

ErrorCode KbSGram::CopyFeatList(const KbSGram& grammar, i32 index, FeatList& list) {
  list = {};
  if (index < 0) return kOk;
  // A stored list begins with its length: if word 12 holds 3, the features are words 13 to 15. A
  // negative index stands for an empty list.
  const PackedArray<u16> stored =
      grammar.feat_lists_.Slice(size_t(index) + 1, grammar.feat_lists_.GetOr(size_t(index), 0));
  if (stored.size() > FeatList::kCapacity) return kBadKbData;
  for (const u16 value : stored) list.Add(Feature(value));
  return kOk;
}

ErrorCode KbSGram::GetRuleFeatLists(const SGramRuleIter& iter, RuleFeatLists& lists) {
  lists = {};
  // Terminal edges carry the nil iterator, which has no rule to read. Here that is an error,
  // whereas GetRuleVisAndCost answers it with a visible mother at cost 0.
  if (iter.IsNilIter()) return kMissingArgument;
  const KbSGram& grammar = *iter.grammar;
  KX_TRY(CopyFeatList(grammar, grammar.RuleWordAt(iter, kMotherFeats), lists.mother));
  KX_TRY(CopyFeatList(grammar, grammar.RuleWordAt(iter, kMotherFeats + 1), lists.first));
  return CopyFeatList(grammar, grammar.RuleWordAt(iter, kMotherFeats + 2), lists.second);
}

KbSGram::VisAndCost KbSGram::GetRuleVisAndCost(const SGramRuleIter& iter) {
  if (iter.IsNilIter()) return {};
  return {iter.grammar->RuleWordAt(iter, kInvisible) != 0, iter.grammar->RuleWordAt(iter, kCost)};
}

bool KbSGram::IsFollowerCons(u32 follower, u32 cons) const {
  const std::optional<size_t> bucket = Bucket(i32(cons), Descriptor(kFollowerBuckets));
  if (!bucket) return false;
  // The bounds come from the file: the scans end with the tables too.
  const i64 pairs_end =
      std::min<i64>(pair_bounds_.GetOr(*bucket + 1, 0), i64(follower_pairs_.size() / 2));
  std::optional<i32> row;
  for (i64 pair = pair_bounds_.GetOr(*bucket, 0); pair >= 0 && pair < pairs_end; ++pair) {
    const i32 key = follower_pairs_.GetOr(2 * size_t(pair), 0);
    // Keys ascend within a bucket, so the first one not below `cons` decides whether there is a
    // row.
    if (key < i32(cons)) continue;
    if (key == i32(cons)) row = follower_pairs_.GetOr(2 * size_t(pair) + 1, -1);
    break;
  }
  const i64 slots = Descriptor(kRowSlots);
  const std::optional<size_t> slot = Bucket(i32(follower), slots);
  if (!row || *row < 0 || !slot) return false;
  // Each row has one bound more than it has slots, so that its last slot has an end too. With 8
  // slots, row 2 and slot 3 give index 21, and the ids run from bound 21 up to bound 22.
  const i64 index = (slots + 1) * *row + i64(*slot);
  const i64 ids_end =
      std::min<i64>(row_bounds_.GetOr(size_t(index) + 1, 0), i64(follower_rows_.size()));
  for (i64 id = row_bounds_.GetOr(size_t(index), 0); id >= 0 && id < ids_end; ++id) {
    const i32 value = follower_rows_[size_t(id)];
    // The ids of a slot ascend as well, so the first one not below `follower` settles the answer.
    if (value >= i32(follower)) return value == i32(follower);
  }
  return false;
}

}  // namespace kx::mosynt
