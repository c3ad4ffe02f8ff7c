#include "datakit/objects/huffman_builder.h"

#include "objects/compact/huffman.h"

namespace kx::datakit {

HuffmanCode::HuffmanCode(const Frequencies& frequencies) {
  std::multimap<u64, u32> subtrees;  // by weight
  const auto add = [&](u64 weight, Node node) {
    subtrees.emplace(weight, nodes_.size());
    nodes_.push_back(node);
  };
  for (const auto& [symbol, frequency] : frequencies) add(frequency, {symbol});
  while (nodes_.size() < 2) add(0, nodes_.empty() ? Node{} : nodes_[0]);
  while (subtrees.size() > 1) {
    const auto lightest = subtrees.extract(subtrees.begin());
    const auto next = subtrees.extract(subtrees.begin());
    add(lightest.key() + next.key(), {0, {{lightest.mapped(), next.mapped()}}});
  }
  std::vector<bool> path;
  AssignCodes(nodes_.size() - 1, path);
}

void HuffmanCode::AssignCodes(u32 node, std::vector<bool>& path) {
  if (!nodes_[node].children) {
    codes_[nodes_[node].symbol] = path;
    return;
  }
  for (bool bit : {false, true}) {
    path.push_back(bit);
    AssignCodes((*nodes_[node].children)[bit], path);
    path.pop_back();
  }
}

void HuffmanCode::Put(u32 symbol, BitWriter& out) const {
  for (bool bit : codes_.at(symbol)) out.PackU32(bit, 1);
}

ooc::Status HuffmanCode::Write(ooc::BinBlockStreamWriter& writer, const ValueOf& value_of,
                               u32 least_width) const {
  const u32 entry_width = nodes_.size() <= 0xff ? 8 : 16;
  const u32 leaf_mark = (1 << entry_width) - 1;
  u32 value_width = least_width;
  for (const auto& [symbol, code] : codes_)
    value_width = std::max<u32>(value_width, std::bit_width(value_of(symbol)));

  BitWriter entries;
  BitWriter values;
  for (const Node& node : nodes_) {
    for (int bit : {1, 0})
      entries.PackU32(node.children ? (*node.children)[bit] : leaf_mark, entry_width);
    values.PackU32(node.children ? 0 : value_of(node.symbol), value_width);
  }
  KX_TRY(writer.AddSection(
      ooc::ETree::kSection, ooc::kVersion1,
      ByteWriter().U16(nodes_.size()).U16(entry_width).Append(entries.bytes()).bytes()));
  return writer.AddSection(ooc::ELeaf::kSection, ooc::kVersion1,
                           ByteWriter().U16(value_width).Append(values.bytes()).bytes());
}

}  // namespace kx::datakit
