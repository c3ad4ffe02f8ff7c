/*
 * Builds byte tries from lexicon entries and wraps each in a RIFF file; symbol tables use the same
 * form. TrieWriter splits the sorted entries into nodes when it is constructed, and its Write
 * encodes them again and again until their sizes settle. SymbolTables hands out numbers while
 * other data is prepared, and its Write stores the tables as they stand at that moment, so a
 * symbol named later is not in them.
 */
#include "datakit/mosynt/lexicon_writer.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "datakit/riff_writer.h"
#include "fe/mosynt/kb/kb_format.h"

namespace kx::datakit {
namespace {

using mosynt::kHasChild;
using mosynt::kHasCosts;
using mosynt::kHasEntries;
using mosynt::kHasSibling;
constexpr std::size_t kMaxLabelLength = mosynt::kLabelLengthMask;

// Writes base 128 digits, the highest first, with 0x80 on all but the last: 300 becomes 0x82 0x2c.
void WriteVarint(ByteWriter& out, std::size_t value, int more = 0) {
  constexpr int kMore = 0x80;
  if (value >= kMore) WriteVarint(out, value / kMore, kMore);
  out.U8(value % kMore + more);
}

// A node is followed by its entries, then by its descendants, then by its next sibling.
class TrieWriter {
 public:
  TrieWriter(std::vector<LexiconEntry> entries, bool back_offsets)
      : entries_(std::move(entries)), back_offsets_(back_offsets) {
    // Sorting puts keys with a common start side by side, which the grouping in AddNode relies on.
    // The nodes hold spans into this vector, so it must not change afterwards.
    std::ranges::stable_sort(entries_, {}, &LexiconEntry::key);
    AddNode(entries_, 0, 0, 0);
  }

  // Offsets decide the sizes of the numbers that hold them, so they grow until they stand still.
  Bytes Write() {
    for (;;) {
      ByteWriter out;
      out.U8(0);
      std::vector<Node> placed = nodes_;
      for (Node& node : placed) {
        // Encode sees the offsets and sizes of the previous pass. Once no size changes, no offset
        // does either, so the numbers just written are right. The first pass cannot end the loop,
        // because sizes start at 0 and a node takes at least one byte.
        const Bytes encoded = Encode(node);
        node.offset = out.size();
        node.size = encoded.size();
        out.Append(encoded);
      }
      if (std::ranges::equal(placed, nodes_, {}, &Node::size, &Node::size)) return out.Take();
      nodes_ = std::move(placed);
    }
  }

 private:
  using Entries = std::span<const LexiconEntry>;

  struct Node {
    std::string label;
    Entries entries;
    std::size_t parent = 0;  // indexes; the root, 0, is nobody's child or sibling
    std::size_t child = 0;
    std::size_t sibling = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  // The keys agree up to `end`, and the label is their part from `start` to there.
  std::size_t AddNode(Entries entries, std::size_t start, std::size_t end, std::size_t parent) {
    // Nodes are named by index because the recursive calls grow the vector, which can move its
    // elements.
    const std::size_t index = nodes_.size();
    const auto own = TakeWhile(entries, [&](const std::string& key) { return key.size() == end; });
    // Even when no key ends here, the empty span still points at the group's first key, which
    // holds the label.
    const std::string label = index == 0 ? "" : own.data()->key.substr(start, end - start);
    nodes_.push_back({label, own, parent});
    for (std::size_t previous = 0; !entries.empty();) {
      const char first = entries.front().key[end];
      const auto group =
          TakeWhile(entries, [&](const std::string& key) { return key[end] == first; });
      const std::string& low = group.front().key;
      // In a sorted group, what the first and last key share is shared by all. For "car", "cart"
      // and "cat" this gives a node "ca" with the children "r" and "t", and "r" has a child "t" of
      // its own. A longer label is cut at the limit and goes on in a child.
      const std::size_t common = std::ranges::mismatch(low, group.back().key).in1 - low.begin();
      const std::size_t child = AddNode(group, end, std::min(common, end + kMaxLabelLength), index);
      (previous == 0 ? nodes_[index].child : nodes_[previous].sibling) = child;
      previous = child;
    }
    return index;
  }

  static Entries TakeWhile(Entries& entries, auto wanted) {
    const Entries taken(entries.begin(),
                        std::ranges::find_if_not(entries, wanted, &LexiconEntry::key));
    // Shortens the caller's span, so the next group starts where this one ended.
    entries = entries.subspan(taken.size());
    return taken;
  }

  // From its last field to its first, since a forward offset spans the fields behind it.
  Bytes Encode(const Node& node) const {
    // Costs are stored for all entries of a node or for none, when each is 1.
    const bool has_costs =
        std::ranges::any_of(node.entries, [](const auto& entry) { return entry.cost != 1; });
    const Bytes entries = EncodeEntries(node.entries, has_costs);
    ByteWriter tail;
    if (back_offsets_) {
      // The root has no parent; its 1 leads back to the zero byte at the start.
      WriteVarint(tail, node.label.empty() ? 1 : node.offset - nodes_[node.parent].offset);
    }
    // The first child directly follows the node, so the distance to it is the size of the entries.
    if (node.child != 0) WriteVarint(tail, entries.size());
    tail.Append(entries);

    ByteWriter out;
    out.U8(node.label.size() + (node.sibling != 0 ? kHasSibling : 0) +
           (node.child != 0 ? kHasChild : 0) + (entries.empty() ? 0 : kHasEntries) +
           (has_costs ? kHasCosts : 0));
    out.Text(node.label);
    if (node.sibling != 0) {
      // Counts from behind this number: the rest of the node, then its descendants, up to the
      // sibling.
      WriteVarint(out, tail.size() + nodes_[node.sibling].offset - node.offset - node.size);
    }
    return out.Append(tail.bytes()).Take();
  }

  static Bytes EncodeEntries(Entries entries, bool has_costs) {
    ByteWriter out;
    for (const LexiconEntry& entry : entries) {
      // A constituent of 0 would look like the zero byte that ends the entries.
      if (entry.constituent < 1 || entry.cost < 0) {
        throw std::invalid_argument("bad constituent or cost for the key " + entry.key);
      }
      WriteVarint(out, entry.constituent);
      if (has_costs) WriteVarint(out, entry.cost);
      out.StringZ(entry.phones);
    }
    if (!entries.empty()) out.U8(0);
    return out.Take();
  }

  std::vector<LexiconEntry> entries_;
  bool back_offsets_;
  std::vector<Node> nodes_;
};

// Stores both directions: a phone "#" numbered 3 gives the key "#" with "3" and the key ":3" with
// "#".
AnalyserFile WriteTable(LexiconKind kind, const std::map<std::string, int>& table) {
  std::vector<LexiconEntry> entries;
  for (const auto& [name, id] : table) {
    entries.push_back({name, 1, std::to_string(id)});
    entries.push_back({":" + std::to_string(id), 1, name});
  }
  return WriteLexicon(kind, entries, false);
}

}  // namespace

AnalyserFile WriteLexicon(LexiconKind kind, const std::vector<LexiconEntry>& entries,
                          bool back_offsets) {
  const mosynt::LexFileName& names = mosynt::kLexFileNames.at(std::size_t(kind));
  const Bytes trie = TrieWriter(entries, back_offsets).Write();
  RiffWriter riff(names.form);
  riff.Chunk(names.form, [&] {
    riff.U16(int(kind)).U16(0).U32(1);
    riff.U32(0).U32(true).U32(back_offsets).U32(trie.size()).Append(trie);
    // Adds one to four zeros, never none: a trie of 8 bytes gets 4, one of 9 gets 3.
    riff.Zeros(4 - trie.size() % 4).U32(mosynt::kKbEndMark);
  });
  return {std::string(names.short_name), riff.Finish()};
}

// The order fixes the numbers, so a name put in the middle would shift those behind it.
SymbolTables::SymbolTables() {
  Grapheme("#");
  for (const char* name :
       {"{*}",     "&",       "#",      "{#ACC0}", "{#ACC1}", "{#ACC2}", "{#ACC3}",
        "{#ACC4}", ".",       "'",      "'2",      "_",       "*",       "{#PB-S}",
        "+",       "{#PB-W}", "{#BEG}", "{#END}",  "{#WB}",   "\"",      "{VOC}"}) {
    Phone(name);
  }
  for (const char* name : {"*", "**", "%", "%%"}) Constituent(name);
}

// In new tables, where four constituents are taken, "NOUN:SG:" makes "NOUN" 5, the atom "SG" 1 and
// the whole name 6. For a plain name the second Intern finds the number just given.
int SymbolTables::Constituent(const std::string& name) {
  std::istringstream parts(name);
  std::string part;
  if (std::getline(parts, part, ':')) Intern(constituents_, part);
  while (std::getline(parts, part, ':')) Atom(part);
  return Intern(constituents_, name);
}

void SymbolTables::AddProperty(const std::string& constituent, const std::string& property,
                               const std::string& value) {
  // If "NOUN" is 5, "NOUN(SG,)" with the property "x" gets the key ":5(SG,):x"; the features stay
  // as text and are not numbered here.
  const std::string name = constituent.substr(0, constituent.find('('));
  const std::string features = constituent.substr(name.size());
  properties_.push_back(
      {":" + std::to_string(Constituent(name)) + features + ":" + property, 1, value});
}

std::vector<AnalyserFile> SymbolTables::Write() const {
  return {WriteTable(LexiconKind::kPhones, phones_),
          WriteTable(LexiconKind::kConstituents, constituents_),
          WriteTable(LexiconKind::kAtoms, atoms_), WriteTable(LexiconKind::kGraphemes, graphemes_),
          WriteLexicon(LexiconKind::kProperties, properties_, false)};
}

}  // namespace kx::datakit
