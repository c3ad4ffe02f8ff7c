// Table-driven Huffman decoding: a code tree whose last node is the root, and a value for each
// node.
#pragma once

#include "objects/blockstream/block_stream_reader.h"
#include "objects/blockstream/block_stream_writer.h"
#include "objects/compact/bit_map.h"

namespace kx::ooc {

// u16 node count, u16 entry width (8 or 16), then for each node its child for bit 1 and for bit 0.
// A node whose first entry is all ones is a leaf.
class ETree {
 public:
  static constexpr u32 kSection = FourCC("HUTR");

  // `section` stays the caller's. Afterwards every child is known to be a node.
  Status Con(ByteSpan section);

  u32 node_count() const { return node_count_; }
  u32 root() const { return node_count_ - 1; }
  u32 Child(u32 node, bool bit) const { return Entry(2 * node + (bit ? 0 : 1)); }
  bool IsLeaf(u32 node) const { return Child(node, true) == (wide_ ? 0xffff : 0xff); }

 private:
  u32 Entry(u32 index) const {
    return wide_ ? entries_[2 * index] | entries_[2 * index + 1] << 8 : entries_[index];
  }

  ByteSpan entries_;
  u32 node_count_ = 0;
  bool wide_ = false;
};

// u16 value width, then the values packed in node order.
class ELeaf {
 public:
  static constexpr u32 kSection = FourCC("HULE");

  Status Con(ByteSpan section);

  u32 GetLeafWidth() const { return width_; }
  u32 GetResult(u32 node) const { return EBitMap(values_, u64{node} * width_).GetNBits(width_); }

 private:
  ByteSpan values_;
  u32 width_ = 0;
};

class EHuffman : public Extends<EHuffman> {
 public:
  static constexpr u32 kSectionCount = 2;

  explicit EHuffman(OOCAllocator allocator) : tree_bytes_(allocator), leaf_bytes_(allocator) {}
  Status Con(BinBlockStreamReader& reader);
  Status Archive(BinBlockStreamWriter& writer) const;

  // Bit by bit: Reset, then Eat until it answers false, then GetResult.
  void Reset() { current_ = tree_.root(); }
  bool Eat(bool bit);
  u32 GetResult() const { return leaves_.GetResult(current_); }
  u32 GetLeafWidth() const { return leaves_.GetLeafWidth(); }

 protected:
  ETree tree_;
  ELeaf leaves_;

 private:
  Vector<u8> tree_bytes_;
  Vector<u8> leaf_bytes_;
  u32 current_ = 0;
};

class EHuffmanBitmap : public Extends<EHuffmanBitmap, EHuffman> {
 public:
  using Extends::Extends;

  // Reads one code word. Bits that lead to no leaf fail the bit reader.
  u32 Decode(EBitMap& bits) const;
};

}  // namespace kx::ooc
