/*
 * Turns token blocks into a "TOKN" file. For each block WriteTokenRules writes a "HEAD" with the
 * kind from KindOf, then chunks for the parts that the block has: remappings, rule set,
 * definitions. The layout chosen at the start is handed down to the writers, where it decides
 * field widths. Rule sets and definitions are gathered in side buffers first, because counts and
 * sizes precede the data.
 */
#include "datakit/tokens/token_writer.h"

#include <algorithm>
#include <stdexcept>

#include "datakit/pattern_writer.h"
#include "datakit/riff_writer.h"

namespace kx::datakit {
namespace {

using tokentn::BlockKind;
using tokentn::Layout;

constexpr int kReserved = 0;

// The length leaves out the terminator: "ab" is written as 2, then three bytes.
void WriteString(ByteWriter& out, std::string_view text) { out.U16(text.size()).StringZ(text); }

// Writes a node before its children, each child with its whole subtree, so the child count is all
// a reader needs to find where a subtree ends.
void WriteTree(ByteWriter& out, const TokenFunction& node) {
  out.U16(u16(node.function));
  if (node.function == tokentn::Function::kRuleModule) WriteString(out, node.module);
  out.U16(node.argument.size());
  // An empty argument is its size alone, with no terminator, unlike in WriteString.
  if (!node.argument.empty()) out.StringZ(node.argument);
  out.U16(node.submatch).U8(node.children.size()).U8(0);
  for (const TokenFunction& child : node.children) WriteTree(out, child);
}

void WriteRemaps(ByteWriter& out, const std::vector<TokenRemap>& remaps) {
  constexpr int kModeWithEntries = 0;
  out.U16(kModeWithEntries).U16(remaps.size());
  for (const TokenRemap& remap : remaps) {
    WriteString(out, remap.target);
    out.U16(remap.domain).U16(remap.block).U16(remap.tags.size());
    for (const std::string& tag : remap.tags) WriteString(out, tag);
  }
}

// Each rule has a pattern entry of its own.
void WriteRuleSet(ByteWriter& out, const TokenRuleSet& set, Layout layout) {
  ByteWriter names, rules, entries;
  PatternArea patterns;
  for (std::size_t i = 0; i < set.rules.size(); ++i) {
    const TokenRule& rule = set.rules[i];
    // The size of names is the offset at which this rule's name will start, so it must be read
    // before the name is added below.
    rules.U16(kReserved).U16(names.size()).U16(i);
    rules.U16(rule.check.has_value()).U16(rule.expansion.has_value()).U16(kReserved);
    if (rule.check) WriteTree(rules, *rule.check);
    if (rule.expansion) WriteTree(rules, *rule.expansion);
    names.StringZ(rule.name);

    const u32 offset = patterns.Add(rule.pattern);
    layout.wide_offsets ? entries.U32(offset) : entries.U16(offset);
    entries.U16(kReserved).U16(rule.submatch_count).U16(kReserved).U16(u16(rule.trigger));
  }
  constexpr int kSpareSize = 0;
  WriteString(out, set.name);
  // The count is written twice, once for the rules and once for their pattern entries, of which
  // there are equally many.
  out.U16(set.rules.size()).U16(set.rules.size()).U32(names.size()).U32(patterns.size());
  out.Append(names.bytes()).U32(kSpareSize).Append(patterns.bytes());
  out.Append(rules.bytes()).Append(entries.bytes());
}

// Adds the names of the rule sets that it refers to.
void WritePriorityList(ByteWriter& out, const std::vector<TokenRuleRef>& list, Layout layout,
                       std::vector<std::string>& set_names) {
  out.U16(list.size());
  for (const TokenRuleRef& ref : list) {
    // A set not yet listed gets the index one past the end, which is where the next line puts it:
    // references to a, b and a give 0, 1 and 0.
    const std::size_t name = std::ranges::find(set_names, ref.set) - set_names.begin();
    if (name == set_names.size()) set_names.push_back(ref.set);
    layout.compact_domains ? out.U8(name).U8(ref.rule) : out.U16(name).U16(ref.rule);
  }
}

void WriteDefinitions(ByteWriter& out, const TokenDomains& definitions, Layout layout) {
  ByteWriter domains, lists;
  // Shared by the priority lists of the whole block. The names come before the domains in the
  // output, yet are known only after the loop.
  std::vector<std::string> set_names;
  int list_count = 0;
  for (const TokenDomain& domain : definitions.domains) {
    domains.StringW(domain.text).U16(domain.name_offset).U16(domain.lookup_offset);
    domains.U16(domain.stands_for_normal).U16(domain.is_normal);
    domains.U16(domain.priority_list.has_value());
    if (domain.priority_list) {
      // Counts only domains that have a list, so with none on the first domain the second one gets
      // list 0.
      domains.U16(kReserved).U16(list_count++);
      WritePriorityList(lists, *domain.priority_list, layout, set_names);
    }
    if (!layout.compact_domains)
      domains.U16(domain.pair_count).Zeros(domain.pair_count * 2 * sizeof(u16));
  }
  WriteString(out, definitions.identifier);
  out.U16(definitions.type).U16(definitions.domains.size()).U16(set_names.size());
  for (const std::string& name : set_names) WriteString(out, name);
  out.Append(domains.bytes()).U16(list_count).Append(lists.bytes());
}

// The kind must agree with the chunks that WriteTokenRules writes after "HEAD", as both follow
// from the same three parts.
BlockKind KindOf(const TokenBlock& block) {
  using enum BlockKind;
  const bool remaps = !block.remaps.empty();
  if (block.rule_set && block.definitions) return remaps ? kAll : kRulesAndDomains;
  if (block.rule_set) return remaps ? kRemapsAndRules : kRules;
  if (block.definitions) return remaps ? kRemapsAndDomains : kDomains;
  if (remaps) throw std::runtime_error("a block cannot hold remappings alone");
  // A block with no parts gets the number after kAll.
  return BlockKind(u16(kAll) + 1);
}

}  // namespace

Bytes WriteTokenRules(const std::vector<TokenBlock>& blocks, std::optional<Layout> stated_layout) {
  // Without a stated layout the widths are those of a default Layout, and "CFIG" is left out
  // below.
  const Layout layout = stated_layout.value_or(Layout{});
  RiffWriter riff("TOKN");
  if (stated_layout) {
    riff.Chunk("CFIG", [&] {
      riff.U16(layout.compact_domains ? 2 : 1).U16(layout.wide_offsets);
      if (layout.compact_domains) riff.U16(true);
    });
  }
  riff.Chunk("FILE", [&] { riff.U16(blocks.size()); });
  for (const TokenBlock& block : blocks) {
    riff.Chunk("HEAD", [&] { riff.U16(u16(KindOf(block))); });
    if (!block.remaps.empty()) riff.Chunk("REMP", [&] { WriteRemaps(riff, block.remaps); });
    if (block.rule_set) riff.Chunk("TDAT", [&] { WriteRuleSet(riff, *block.rule_set, layout); });
    if (block.definitions)
      riff.Chunk("DDAT", [&] { WriteDefinitions(riff, *block.definitions, layout); });
  }
  return riff.Finish();
}

}  // namespace kx::datakit
