#include "datakit/mosynt/grammar_writer.h"

#include <stdexcept>

#include "datakit/riff_writer.h"

namespace kx::datakit {
namespace {

constexpr int kNone = -1;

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

// The head of each bucket's chain, and for each rule the next one in its chain.
struct Chains {
  std::vector<int> heads;
  std::vector<int> next;
};

Chains Chain(const std::vector<const GrammarRule*>& rules, int buckets, auto key) {
  Chains chains{std::vector<int>(buckets, kNone), std::vector<int>(rules.size(), kNone)};
  if (buckets == 0) return chains;
  std::vector<int> tails(buckets, kNone);
  for (int r = 0; r < int(rules.size()); ++r) {
    const int bucket = key(*rules[r]) % buckets;
    (tails[bucket] == kNone ? chains.heads[bucket] : chains.next[tails[bucket]]) = r;
    tails[bucket] = r;
  }
  return chains;
}

void WriteI32s(RiffWriter& riff, const std::vector<int>& values) {
  for (const int value : values) riff.U32(std::uint32_t(value));
}

}  // namespace

AnalyserFile WriteSentenceGrammar(const SentenceGrammar& grammar) {
  std::vector<const GrammarRule*> rules;
  std::vector<const GrammarRule*> empty_rules;
  for (const GrammarRule& rule : grammar.rules) {
    if (rule.mother < 1) throw std::invalid_argument("a rule needs a mother above 0");
    (rule.first == 0 ? empty_rules : rules).push_back(&rule);
  }
  const int buckets = grammar.rule_buckets;
  const Chains same_last = Chain(rules, buckets, [](const GrammarRule& rule) {
    return rule.second != 0 ? rule.second : rule.first;
  });
  const Chains same_first =
      Chain(rules, buckets, [](const GrammarRule& rule) { return rule.first; });

  FeatureLists lists;
  std::vector<int> rule_words;
  std::vector<int> empty_words;
  for (int r = 0; r < int(rules.size()); ++r) {
    const GrammarRule& rule = *rules[r];
    rule_words.insert(
        rule_words.end(),
        {rule.invisible, rule.mother, rule.first, rule.second, lists.Add(rule.mother_features),
         lists.Add(rule.first_features), lists.Add(rule.second_features), rule.cost,
         same_last.next[r], same_first.next[r]});
  }
  for (const GrammarRule* rule : empty_rules) {
    empty_words.insert(empty_words.end(),
                       {rule->invisible, rule->mother, 0, 0, lists.Add(rule->mother_features),
                        kNone, kNone, rule->cost});
  }

  // Followers: each constituent with followers has a row; a row has a run of ids for each slot.
  const bool has_followers = !grammar.followers.empty();
  const int slots = has_followers ? grammar.row_slots : 0;
  const int key_buckets = has_followers ? grammar.follower_buckets : 0;
  std::vector<int> row_ids;
  std::vector<int> row_bounds;
  std::vector<std::vector<std::pair<int, int>>> keys(key_buckets);
  int row = 0;
  for (const auto& [cons, followers] : grammar.followers) {
    for (int slot = 0; slot < slots; ++slot) {
      row_bounds.push_back(int(row_ids.size()));
      for (const int follower : followers) {
        if (follower % slots == slot) row_ids.push_back(follower);
      }
    }
    row_bounds.push_back(int(row_ids.size()));
    keys[cons % key_buckets].push_back({cons, row++});
  }
  std::vector<int> pairs;
  std::vector<int> pair_bounds;
  for (const auto& bucket : keys) {
    pair_bounds.push_back(int(pairs.size() / 2));
    for (const auto& [cons, row_number] : bucket) pairs.insert(pairs.end(), {cons, row_number});
  }
  if (has_followers) pair_bounds.push_back(int(pairs.size() / 2));

  RiffWriter riff("SGRM");
  riff.Chunk("GRAM", [&] {
    riff.Chunk("GRDS", [&] {
      WriteI32s(riff, {grammar.start, 0, int(empty_words.size()), 0, buckets, buckets, 0, slots, 0,
                       key_buckets, 0});
    });
    riff.Chunk("GRFL", [&] {
      for (const std::uint16_t value : lists.values()) riff.U16(value);
    });
    riff.Chunk("GRER", [&] { WriteI32s(riff, empty_words); });
    riff.Chunk("GRRU", [&] {
      riff.Chunk("GRHE", [&] { WriteI32s(riff, rule_words); });
      riff.Chunk("GRHS", [&] { WriteI32s(riff, same_last.heads); });
      riff.Chunk("GRHS", [&] { WriteI32s(riff, same_first.heads); });
    });
    riff.Chunk("GRSE", [&] {
      riff.Chunk("GRHE", [&] { WriteI32s(riff, row_ids); });
      riff.Chunk("GRHS", [&] { WriteI32s(riff, row_bounds); });
    });
    riff.Chunk("GRRE", [&] {
      riff.Chunk("GRHE", [&] { WriteI32s(riff, pairs); });
      riff.Chunk("GRHS", [&] { WriteI32s(riff, pair_bounds); });
    });
  });
  return {"sgram", riff.Finish()};
}

}  // namespace kx::datakit
