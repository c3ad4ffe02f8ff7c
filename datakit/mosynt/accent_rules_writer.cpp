/*
 * Lays out accent rules as one "ACPH" chunk, nearly all of it 32-bit words in a fixed order: each
 * table is its record count and then its records, and the start indexes, the heads of the rule
 * chains and an end mark close it. Links between records are written as given and the vectors keep
 * their order, so indexes stay valid. The rule chains are computed here, before the rules are
 * written, because each rule record holds its next link.
 */
#include "datakit/mosynt/accent_rules_writer.h"

#include <stdexcept>

#include "datakit/mosynt/bucket_chains.h"
#include "datakit/riff_writer.h"
#include "fe/mosynt/kb/kb_format.h"

namespace kx::datakit::accent {
namespace {

constexpr std::size_t kNameBytes = mosynt::kAccScenarioNameWords * sizeof(uint32_t);

}  // namespace

AnalyserFile WriteAccentRules(const AccentRules& kb) {
  RiffWriter riff("ACPH");
  riff.Chunk("ACPH", [&] {
    const auto words = [&](std::initializer_list<uint32_t> values) {
      for (const uint32_t value : values) riff.U32(value);
    };
    words({kb.type, uint32_t(kb.feature_lists.size())});
    // Offsets count words from the first list, and a list takes one more than its features: lists
    // of 2 and 3 features start at 0 and 3.
    uint32_t offset = 0;
    for (const Features& list : kb.feature_lists) {
      words({offset});
      offset += uint32_t(list.size()) + 1;
    }
    for (const Features& list : kb.feature_lists) {
      words({uint32_t(list.size())});
      // Only the low 16 bits are kept, so a negated atom -5 is written as 65531.
      for (const int feature : list) words({uint32_t(std::uint16_t(feature))});
    }
    words({uint32_t(kb.cons_items.size())});
    for (const ConsItem& item : kb.cons_items) words({item.cons, item.feat_list, item.next});
    words({uint32_t(kb.nodes.size())});
    for (const Node& node : kb.nodes) {
      words({node.negated, node.match, node.accent, node.kind, node.value, node.feat_list,
             node.next});
    }
    words({uint32_t(kb.children.size())});
    for (const Children& children : kb.children) {
      words({children.op, children.first, children.next});
    }
    words({uint32_t(kb.instructions.size())});
    for (const Instruction& instr : kb.instructions) {
      words({instr.target, instr.type, instr.value, instr.range, instr.right, instr.syllable,
             instr.next});
    }
    // Each bucket chains its rules in their order.
    const BucketChains chains = ChainByBucket(kb.rules.size(), kb.hash_size, [&](std::size_t r) {
      // With 7 buckets, a head node of value 9 puts its rule in bucket 2.
      const uint32_t head = kb.rules[r].head;
      if (head >= kb.nodes.size()) throw std::invalid_argument("a rule needs a head node");
      return kb.nodes[head].value % kb.hash_size;
    });
    words({uint32_t(kb.rules.size())});
    for (uint32_t r = 0; r < kb.rules.size(); ++r) {
      const Rule& rule = kb.rules[r];
      words({uint32_t(rule.rule_set), rule.head, rule.parents, rule.left, rule.right, rule.children,
             rule.syllables[0], rule.syllables[1], rule.words[0], rule.words[1], rule.accents[0],
             rule.accents[1], rule.instructions, rule.templates, uint32_t(chains.next[r]),
             rule.priority});
    }
    words({uint32_t(kb.entries.size())});
    for (const Entry& entry : kb.entries) {
      words({entry.subset, entry.member, entry.cost, entry.next});
    }
    words({uint32_t(kb.scenarios.size())});
    for (const Scenario& scenario : kb.scenarios) {
      // The name must leave room for at least one closing zero byte.
      if (scenario.name.size() >= kNameBytes) throw std::invalid_argument("name too long");
      std::string name = scenario.name;
      name.resize(kNameBytes, '\0');
      riff.Text(name);
      words({scenario.id, scenario.entries, scenario.next});
    }
    words({0, kb.default_emphasis, kb.function_words, kb.hierarchy, kb.domains, kb.first_scenario,
           kb.hash_size});
    // An empty bucket's -1 becomes 0xffffffff.
    for (const int head : chains.heads) words({uint32_t(head)});
    words({mosynt::kKbEndMark});
  });
  return {"accphr", riff.Finish()};
}

}  // namespace kx::datakit::accent
