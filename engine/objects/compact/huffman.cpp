/*
 * Checks and decodes Huffman code trees, walking from the root by one child per bit until a leaf
 * gives the value. The tree and the leaves are views into the section bytes that EHuffman holds,
 * so those bytes must stay unchanged after Con.
 */
#include "objects/compact/huffman.h"

#include "common/base/byte_reader.h"

namespace kx::ooc {
namespace {

constexpr Status kBadTree = DataError("invalid huffman tree");

}  // namespace

Status ETree::Con(ByteSpan section) {
  ByteReader in(section);
  node_count_ = in.U16();
  const u16 width = in.U16();
  if (width != 8 && width != 16) return DataError("invalid width of huffman tree buffer");
  wide_ = width == 16;
  // Two entries per node: 3 nodes of width 16 take 12 bytes.
  entries_ = in.Bytes(2 * node_count_ * width / 8);
  // The order matters: root() would wrap for zero nodes, and IsLeaf needs complete entries. A root
  // that is no leaf makes each code at least one bit long.
  if (!in.ok() || node_count_ == 0 || IsLeaf(root())) return kBadTree;
  for (u32 node = 0; node < node_count_; ++node) {
    if (!IsLeaf(node) && std::max(Child(node, true), Child(node, false)) >= node_count_)
      return kBadTree;
  }
  return kOk;
}

Status ELeaf::Con(ByteSpan section) {
  ByteReader in(section);
  width_ = in.U16();
  values_ = in.rest();
  return in.Require(width_ <= EBitMap::kMaxFieldWidth) ? kOk : kBadTree;
}

Status EHuffman::Con(BinBlockStreamReader& reader) {
  KX_TRY(reader.GetSectionDataIfAvailable(ETree::kSection, 0, kVersion1, tree_bytes_));
  KX_TRY(tree_.Con(tree_bytes_));
  KX_TRY(reader.GetSectionDataIfAvailable(ELeaf::kSection, 0, kVersion1, leaf_bytes_));
  // The root's number depends on the node count, so this has to come after the tree is loaded.
  Reset();
  return leaves_.Con(leaf_bytes_);
}

Status EHuffman::Archive(BinBlockStreamWriter& writer) const {
  KX_TRY(writer.AddSection(ETree::kSection, kVersion1, tree_bytes_));
  return writer.AddSection(ELeaf::kSection, kVersion1, leaf_bytes_);
}

bool EHuffman::Eat(bool bit) {
  if (!tree_.IsLeaf(current_)) current_ = tree_.Child(current_, bit);
  return !tree_.IsLeaf(current_);
}

u32 EHuffmanBitmap::Decode(EBitMap& bits) const {
  u32 node = tree_.root();
  // A path longer than the tree has nodes runs in a circle.
  for (u32 steps = tree_.node_count(); steps > 0 && bits.ok(); --steps) {
    node = tree_.Child(node, bits.GetBitIncAddr());
    if (tree_.IsLeaf(node)) return leaves_.GetResult(node);
  }
  // Reached when the bits or the steps run out. The 0 returned is no value, so callers have to
  // check ok().
  bits.Fail();
  return 0;
}

}  // namespace kx::ooc
