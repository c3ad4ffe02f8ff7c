/*
 * Turns a sentence grammar into the nested chunks of an "SGRM" file. Rules and Followers first
 * flatten the grammar into arrays of numbers, and WriteSentenceGrammar then only writes these out.
 * The order matters: the header needs the sizes, and the feature lists precede the rule records
 * that index them, so both must be complete before writing begins. The bucket counts in the header
 * are the ones used for the chains.
 */
#include "datakit/mosynt/grammar_writer.h"

#include <stdexcept>

#include "datakit/mosynt/bucket_chains.h"
#include "datakit/riff_writer.h"

namespace kx::datakit {
namespace {

constexpr int kNone = -1;

// Packs the lists end to end, each as its length and then its features, and an index is the
// position of the length. Adding {3, -2} and then {7} gives the values 2, 3, 65534, 1, 7 and the
// indexes 0 and 3.
class FeatureLists {
 public:
  // The index of the list, or kNone for an empty one.
  int Add(const Features& features) {
    if (features.empty()) return kNone;
    const int index = int(values_.size());
    values_.push_back(features.size());
    for (const int feature : features) values_.push_back(std::uint16_t(feature));
    return index;
  }
  const std::vector<std::uint16_t>& values() const { return values_; }

 private:
  std::vector<std::uint16_t> values_;
};

// The key must not be negative, since its remainder is used as an index.
BucketChains Chain(const std::vector<const GrammarRule*>& rules, int buckets, auto key) {
  return ChainByBucket(rules.size(), buckets,
                       [&](std::size_t r) { return key(*rules[r]) % buckets; });
}

void WriteI32s(RiffWriter& riff, const std::vector<int>& values) {
  for (const int value : values) riff.U32(std::uint32_t(value));
}

// The binary and unary rules, chained by their last and by their first daughter, and the empty
// rules, each a record of words; the feature lists that they refer to.
struct RuleTables {
  FeatureLists lists;
  std::vector<int> rule_words;
  std::vector<int> empty_words;
  BucketChains same_last;
  BucketChains same_first;
};

RuleTables Rules(const SentenceGrammar& grammar) {
  std::vector<const GrammarRule*> rules;
  std::vector<const GrammarRule*> empty_rules;
  for (const GrammarRule& rule : grammar.rules) {
    if (rule.mother < 1) throw std::invalid_argument("a rule needs a mother above 0");
    (rule.first == 0 ? empty_rules : rules).push_back(&rule);
  }
  const int buckets = grammar.rule_buckets;
  RuleTables tables;
  // A unary rule has its first daughter as its last one too, so both indexes chain it by the same
  // key. With 5 buckets, a rule with daughters 4 and 7 goes into bucket 2 here and bucket 4 below.
  tables.same_last = Chain(rules, buckets, [](const GrammarRule& rule) {
    return rule.second != 0 ? rule.second : rule.first;
  });
  tables.same_first = Chain(rules, buckets, [](const GrammarRule& rule) { return rule.first; });
  FeatureLists& lists = tables.lists;
  for (int r = 0; r < int(rules.size()); ++r) {
    const GrammarRule& rule = *rules[r];
    // Ten words a rule. The next links are positions in `rules`, which leaves out the empty rules,
    // and not in the grammar's own vector.
    tables.rule_words.insert(
        tables.rule_words.end(),
        {rule.invisible, rule.mother, rule.first, rule.second, lists.Add(rule.mother_features),
         lists.Add(rule.first_features), lists.Add(rule.second_features), rule.cost,
         tables.same_last.next[r], tables.same_first.next[r]});
  }
  for (const GrammarRule* rule : empty_rules) {
    // Eight words, without next links, as empty rules are in no chain.
    tables.empty_words.insert(tables.empty_words.end(),
                              {rule->invisible, rule->mother, 0, 0,
                               lists.Add(rule->mother_features), kNone, kNone, rule->cost});
  }
  return tables;
}

// Followers: each constituent with followers has a row; a row has a run of ids for each slot. The
// rows are found through buckets of constituent and row pairs.
struct FollowerTables {
  int slots = 0;
  int key_buckets = 0;
  std::vector<int> row_ids;
  std::vector<int> row_bounds;
  std::vector<int> pairs;
  std::vector<int> pair_bounds;
};

FollowerTables Followers(const SentenceGrammar& grammar) {
  const bool has_followers = !grammar.followers.empty();
  FollowerTables tables{.slots = has_followers ? grammar.row_slots : 0,
                        .key_buckets = has_followers ? grammar.follower_buckets : 0};
  std::vector<std::vector<std::pair<int, int>>> keys(tables.key_buckets);
  int row = 0;
  for (const auto& [cons, followers] : grammar.followers) {
    // A row stores one bound more than it has slots, so that its last run has an end. With 2
    // slots, the followers 2, 3, 4 of the first row give the ids 2, 4, 3 and the bounds 0, 2, 3.
    for (int slot = 0; slot < tables.slots; ++slot) {
      tables.row_bounds.push_back(int(tables.row_ids.size()));
      for (const int follower : followers) {
        if (follower % tables.slots == slot) tables.row_ids.push_back(follower);
      }
    }
    tables.row_bounds.push_back(int(tables.row_ids.size()));
    keys[cons % tables.key_buckets].push_back({cons, row++});
  }
  // Bounds count pairs, not words. With 3 buckets, the constituents 1 and 4 share bucket 1, which
  // gives the pairs 1, 0, 4, 1 and the bounds 0, 0, 2, 2.
  for (const auto& bucket : keys) {
    tables.pair_bounds.push_back(int(tables.pairs.size() / 2));
    for (const auto& [cons, row_number] : bucket) {
      tables.pairs.insert(tables.pairs.end(), {cons, row_number});
    }
  }
  if (has_followers) tables.pair_bounds.push_back(int(tables.pairs.size() / 2));
  return tables;
}

}  // namespace

AnalyserFile WriteSentenceGrammar(const SentenceGrammar& grammar) {
  const RuleTables rules = Rules(grammar);
  const FollowerTables followers = Followers(grammar);
  const int buckets = grammar.rule_buckets;
  RiffWriter riff("SGRM");
  riff.Chunk("GRAM", [&] {
    riff.Chunk("GRDS", [&] {
      // The size for the empty rules is in words, eight for each rule.
      WriteI32s(riff, {grammar.start, 0, int(rules.empty_words.size()), 0, buckets, buckets, 0,
                       followers.slots, 0, followers.key_buckets, 0});
    });
    riff.Chunk("GRFL", [&] {
      for (const std::uint16_t value : rules.lists.values()) riff.U16(value);
    });
    riff.Chunk("GRER", [&] { WriteI32s(riff, rules.empty_words); });
    riff.Chunk("GRRU", [&] {
      riff.Chunk("GRHE", [&] { WriteI32s(riff, rules.rule_words); });
      // Both head lists have the same chunk name, so only their order tells them apart.
      riff.Chunk("GRHS", [&] { WriteI32s(riff, rules.same_last.heads); });
      riff.Chunk("GRHS", [&] { WriteI32s(riff, rules.same_first.heads); });
    });
    riff.Chunk("GRSE", [&] {
      riff.Chunk("GRHE", [&] { WriteI32s(riff, followers.row_ids); });
      riff.Chunk("GRHS", [&] { WriteI32s(riff, followers.row_bounds); });
    });
    riff.Chunk("GRRE", [&] {
      riff.Chunk("GRHE", [&] { WriteI32s(riff, followers.pairs); });
      riff.Chunk("GRHS", [&] { WriteI32s(riff, followers.pair_bounds); });
    });
  });
  return {"sgram", riff.Finish()};
}

}  // namespace kx::datakit
