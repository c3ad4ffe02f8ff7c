/*
 * Predicts a value and its spread by walking a decision tree that is stored as packed 16-bit
 * words. At each inner node Lookup asks whether a feature of the slot is in a set of values, and
 * goes on to one of two nodes until it meets a leaf. IsSound checks the node and question indices
 * that Lookup follows.
 */
#include "be/uselect/voice/cart.h"

namespace kx::uselect {
namespace {

struct Node {
  static constexpr size_t kWords = 3;

  Node(PackedArray<u16> tree, size_t index)
      : yes(tree[index * kWords]),
        no(tree[index * kWords + 1]),
        payload(tree[index * kWords + 2]) {}

  bool is_leaf() const { return yes == CartModel::kLeaf; }

  u16 yes;
  u16 no;
  u16 payload;
};

u8 FeatureValue(u8 feature, const UsextractLayers& layers, size_t slot) {
  const LayerView<const u8> symbols = layers[Layer::kPhoneme];
  const auto& index_of = layers.voice().symbol_index;
  switch (feature) {
    case CartModel::kSyllableSize:
      return layers.IsSilence(slot) ? 1 : u8(2 * layers[Layer::kSyllablePhonemes][slot]);
    case CartModel::kPreviousSymbol:
      return index_of[slot > 0 ? symbols[slot - 1] : kSilenceSymbol];
    case CartModel::kNextSymbol:
      return index_of[slot + 2 < layers.phoneme_count ? symbols[slot + 1] : kSilenceSymbol];
    default:
      return layers[Layer(feature)][slot];
  }
}

}  // namespace

bool CartModel::IsSound() const {
  // Lookup uses a question as an index into both arrays, so the shorter one sets the limit.
  const size_t questions = std::min(features.size(), first_values.size());
  return std::all_of(trees.begin(), trees.end(), [&](PackedArray<u16> tree) {
    const size_t nodes = tree.size() / Node::kWords;
    for (size_t index = 0; index < nodes; ++index) {
      const Node node(tree, index);
      if (node.is_leaf()) continue;
      if (node.yes >= nodes || node.no >= nodes || node.payload >= questions) return false;
    }
    return nodes > 0;
  });
}

Prediction CartModel::Lookup(size_t tree, const UsextractLayers& layers, size_t slot) const {
  if (tree >= trees.size()) return {};
  size_t index = 0;
  // No path through a tree visits more nodes than it has, so links that run in a circle end in the
  // empty prediction below.
  for (size_t steps = trees[tree].size() / Node::kWords; steps > 0; --steps) {
    const Node node(trees[tree], index);
    // A payload of 0x0C50 gives the value 80 and the spread 12.
    if (node.is_leaf()) return {.value = u8(node.payload), .spread = u8(node.payload >> 8)};
    const size_t question = node.payload;
    // With first values of 0, 3 and 7, question 1 owns the values 3 to 6.
    const ByteSpan set = LayerView(values).Range(first_values[question],
                                                 first_values.GetOr(question + 1, UINT16_MAX));
    const u8 value = FeatureValue(features[question], layers, slot);
    index = std::find(set.begin(), set.end(), value) != set.end() ? node.yes : node.no;
  }
  return {};
}

}  // namespace kx::uselect
