// The sentence grammar: the rules of the chart parser, each with at most two daughters, feature
// lists, a cost and a visibility flag, and which constituent may directly follow which. The file is
// walked where it lies, through the hash indexes that it holds.
#pragma once

#include "common/base/byte_reader.h"
#include "fe/mosynt/kb/feat_list.h"
#include "fe/mosynt/kb/kb_file.h"

namespace kx::mosynt {

class KbSGram;

// A place in the rule table or among the empty rules. The nil iterator, which terminal edges carry,
// has no grammar.
struct SGramRuleIter {
  enum class Mode : u32 { kRules = 0, kEmptyRules = 1, kNil = 0xffffffff };

  const KbSGram* grammar = nullptr;
  Mode mode = Mode::kNil;
  i64 index = -1;  // in words of the table
  u32 steps = 0;   // along the chain, which must not outnumber the rules

  bool IsNilIter() const { return grammar == nullptr; }
};

// What an iteration yields; its end is a mother of 0.
struct SGramRule {
  u32 mother = 0;
  u32 first = 0;
  u32 second = 0;  // 0 for a unary rule
};

struct RuleFeatLists {
  FeatList mother;
  FeatList first;
  FeatList second;
};

class KbSGram {
 public:
  ErrorCode ReadFromRiff(const ResourceBundle& rsrc);
  void Unload() { *this = {}; }
  bool loaded() const { return loaded_; }

  u32 StartCons() const { return u32(Descriptor(kStartCons)); }
  bool HasEmptyRules() const { return !empty_rules_.empty(); }
  bool HasSimpleFollowRel() const { return !follower_pairs_.empty(); }

  // Rules whose last daughter is `cons`: the second of a binary rule, the only one of a unary.
  ErrorCode GetFirstRuleSameLast(u32 cons, SGramRuleIter& iter, SGramRule& rule) const;
  ErrorCode GetNextRuleSameLast(SGramRuleIter& iter, SGramRule& rule) const;
  // Rules whose first daughter is `cons`.
  ErrorCode GetFirstRuleSameFirst(u32 cons, SGramRuleIter& iter, SGramRule& rule) const;
  ErrorCode GetNextRuleSameFirst(SGramRuleIter& iter, SGramRule& rule) const;
  // In table order.
  void GetFirstEmptyRule(SGramRuleIter& iter, SGramRule& rule) const;
  void GetNextEmptyRule(SGramRuleIter& iter, SGramRule& rule) const;

  // A list longer than a FeatList holds is bad data.
  static ErrorCode GetRuleFeatLists(const SGramRuleIter& iter, RuleFeatLists& lists);
  struct VisAndCost {
    bool invisible = false;  // the mother is left out of the tree
    i32 cost = 0;
  };
  static VisAndCost GetRuleVisAndCost(const SGramRuleIter& iter);

  // Whether `follower` may directly follow `cons`.
  bool IsFollowerCons(u32 follower, u32 cons) const;

 private:
  ErrorCode ReadChunks(KbFile& file);

  enum DescriptorWord : size_t {
    kStartCons = 0,
    kEmptyRuleWords = 2,
    kSameLastBuckets = 4,
    kSameFirstBuckets = 5,
    kRowSlots = 7,
    kFollowerBuckets = 9,
    kDescriptorWords = 11,
  };
  static constexpr size_t kRuleWords = 10;
  static constexpr size_t kEmptyRuleRecordWords = 8;

  enum RuleWord : size_t {
    kInvisible = 0,
    kMother = 1,
    kFirst = 2,
    kSecond = 3,
    kMotherFeats = 4,
    kCost = 7,
    kNextSameLast = 8,
    kNextSameFirst = 9,
  };

  struct Chain {
    PackedArray<i32> heads;
    DescriptorWord buckets;
    RuleWord next;
  };

  i32 Descriptor(DescriptorWord word) const { return descriptor_[word]; }
  i32 RuleWordAt(const SGramRuleIter& iter, size_t word) const;
  ErrorCode StartChain(const Chain& chain, u32 cons, SGramRuleIter& iter) const;
  ErrorCode WalkChain(const Chain& chain, u32 cons, bool same_last, SGramRuleIter& iter,
                      SGramRule& rule) const;
  ErrorCode Step(const Chain& chain, SGramRuleIter& iter) const;
  Chain SameLast() const { return {same_last_, kSameLastBuckets, kNextSameLast}; }
  Chain SameFirst() const { return {same_first_, kSameFirstBuckets, kNextSameFirst}; }
  void ReadEmptyRule(SGramRuleIter& iter, SGramRule& rule) const;
  static ErrorCode CopyFeatList(const KbSGram& grammar, i32 index, FeatList& list);

  PackedArray<u16> feat_lists_;
  PackedArray<i32> empty_rules_;
  PackedArray<i32> rules_;
  PackedArray<i32> same_last_;
  PackedArray<i32> same_first_;
  PackedArray<i32> follower_rows_;
  PackedArray<i32> row_bounds_;
  PackedArray<i32> follower_pairs_;
  PackedArray<i32> pair_bounds_;

  bool loaded_ = false;
  std::array<i32, kDescriptorWords> descriptor_{};
  std::array<DetachedData, 9> chunks_;
};

}  // namespace kx::mosynt
