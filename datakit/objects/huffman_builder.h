// Builds the Huffman codes of the compact hash tables.
#pragma once

#include <map>

#include "datakit/bit_writer.h"
#include "datakit/objects/block_stream.h"

namespace kx::datakit {

// The shortest code for symbols of given frequencies. It has at least two leaves.
class HuffmanCode {
 public:
  using Frequencies = std::map<u32, u64>;
  using ValueOf = std::function<u32(u32 symbol)>;

  explicit HuffmanCode(const Frequencies& frequencies);

  void Put(u32 symbol, BitWriter& out) const;

  // Adds the decoder's two sections. A leaf holds `value_of(symbol)`, in at least `least_width`
  // bits.
  ooc::Status Write(ooc::BinBlockStreamWriter& writer, const ValueOf& value_of = std::identity(),
                    u32 least_width = 1) const;

 private:
  struct Node {
    u32 symbol = 0;
    std::optional<std::array<u32, 2>> children;  // for bit 0 and bit 1
  };

  void AssignCodes(u32 node, std::vector<bool>& path);

  std::vector<Node> nodes_;  // the root is last
  std::map<u32, std::vector<bool>> codes_;
};

}  // namespace kx::datakit
