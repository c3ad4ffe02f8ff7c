/*
 * Loads a stream's decision trees from a chunk and walks them to find the density for a phoneme.
 * Loading parses each question once, checks that successors stay inside the tree and rules out
 * cycles, so that TreeSearch can follow nodes without checks and is sure to end. The trees share
 * one block of questions and keep only views of it and of their nodes.
 */
#include "be/parametric/models/trees.h"

#include "be/parametric/models/select_module.h"

namespace kx {
namespace {

constexpr u8 kTreeFormat = '0';

// The features that are no layer of their own: the phonemes around the one in question.
enum Neighbour : u8 { kSecondBefore = 252, kBefore, kAfter, kSecondAfter };
constexpr int kNeighbourOffsets[] = {-2, -1, 1, 2};
constexpr u8 kOutOfRange = 255;
constexpr u32 kDurationFactor = 10;

struct Question {
  static constexpr u8 kRange = 255;  // in place of the count of values

  explicit Question(ByteReader& in) : feature(in.U8()) {
    const u8 count = in.U8();
    is_range = count == kRange;
    values = in.Bytes(is_range ? 2 : count);
  }

  // The values ought to ascend. A damaged list still gets the answer of the same halving search.
  bool Matches(u8 value) const {
    if (is_range) return values[0] <= value && value <= values[1];
    size_t low = 0, end = values.size();
    while (low < end) {
      // Takes the lower middle. Among 2, 5, 7, 9 a search for 7 looks at index 1, moves `low` to 2
      // and finds it there. An empty list matches nothing.
      const size_t middle = (low + end - 1) / 2;
      if (values[middle] == value) return true;
      if (value > values[middle]) {
        low = middle + 1;
      } else {
        end = middle;
      }
    }
    return false;
  }

  u8 feature;
  bool is_range;
  ByteSpan values;
};

// Gives nothing if the layer is absent, which TreeSearch takes as the answer no. Durations are
// multiplied by 10 and capped: 12 gives 120, and 26 or more gives 255.
std::optional<u8> ValueOf(u8 feature, const UsextractLayers& layers, size_t phoneme) {
  if (Layer(feature) == Layer::kDuration) {
    const u32 scaled = layers.Words(Layer::kDuration)[phoneme] * kDurationFactor;
    return u8(std::min<u32>(scaled, kOutOfRange));
  }
  if (feature >= kSecondBefore) {
    // Before the first phoneme the sum wraps to a huge index, so one comparison covers both ends
    // of the sentence.
    const size_t neighbour = phoneme + kNeighbourOffsets[feature - kSecondBefore];
    return neighbour < layers.phoneme_count ? layers[Layer::kPhoneme][neighbour] : kOutOfRange;
  }
  const LayerView<const u8> layer = layers[Layer(feature)];
  return layer.exists() ? std::optional(layer[phoneme]) : std::nullopt;
}

}  // namespace

ErrorCode Tree::Load(ByteReader& in, ByteSpan questions, Heap heap) {
  questions_ = questions;
  state_ = in.U16();
  words_ = in.Array<i16>(in.U16() * kNodeWords);
  if (words_.empty()) return kMalformedModel;
  Vector<u32> parents(heap);
  KX_TRY(parents.Resize(node_count()));
  // CheckNodes must run first: it fills `parents` and proves the indices that CheckForCycles uses
  // unchecked.
  return CheckNodes(parents) ? CheckForCycles(parents, heap) : kMalformedModel;
}

// Also counts each node's parents and notes the range of the leaves.
bool Tree::CheckNodes(std::span<u32> parents) {
  for (size_t index = 0; index < node_count(); ++index) {
    const Node node = NodeAt(index);
    ByteReader in = ByteReader(questions_).At(node.question);
    Question{in};
    if (!in.ok()) return false;
    for (const int successor : node.successors) {
      // 0 is a leaf here, so no node can lead back to the root. Such a leaf makes FitsDensities
      // fail.
      if (successor >= 0) {
        lowest_leaf_ = std::min(lowest_leaf_, u16(successor));
        highest_leaf_ = std::max(highest_leaf_, u16(successor));
      } else if (size_t(-successor) < node_count()) {
        ++parents[-successor];
      } else {
        return false;
      }
    }
  }
  return true;
}

// Takes away nodes without parents; the nodes of a cycle never become such.
ErrorCode Tree::CheckForCycles(std::span<u32> parents, Heap heap) const {
  Vector<u16> orphans(heap);
  KX_TRY(orphans.Reserve(node_count()));
  for (size_t index = 0; index < node_count(); ++index) {
    if (parents[index] == 0) KX_TRY(orphans.Add(u16(index)));
  }
  for (size_t next = 0; next < orphans.size(); ++next) {
    for (const int successor : NodeAt(orphans[next]).successors) {
      // A node with both answers leading to the same successor was counted as two parents and is
      // taken away twice. Nodes 1 and 2 naming each other keep a parent each, so they are never
      // listed and the final count falls short.
      if (successor < 0 && --parents[-successor] == 0) KX_TRY(orphans.Add(u16(-successor)));
    }
  }
  return orphans.size() == node_count() ? kOk : kMalformedModel;
}

u16 Tree::TreeSearch(const UsextractLayers& layers, size_t phoneme) const {
  // Here 0 means the root, but after a step it would be a leaf, hence the test at the end of the
  // loop.
  int successor = 0;
  do {
    const Node node = NodeAt(-successor);
    ByteReader in(questions_.subspan(node.question));
    const Question question(in);
    const std::optional<u8> value = ValueOf(question.feature, layers, phoneme);
    successor = node.successors[value && question.Matches(*value)];
  } while (successor < 0);
  return u16(successor);
}

ErrorCode tts_kx_LoadTreesFile(ByteSpan chunk, TreeSet& trees) {
  ByteReader in(chunk);
  in.Require(in.U8() == kTreeFormat);
  in.Skip(1);
  const u16 tree_count = in.U16();
  const u16 question_bytes = in.U16();
  in.Skip(sizeof(u16));
  const ByteSpan questions = in.Bytes(question_bytes);
  if (in.ok() && tree_count == 0) return kEmptyModelTable;
  in.Align(sizeof(u16));
  // Every tree has at least a state and a node count, so a damaged tree count is refused before
  // memory is taken for it.
  if (!in.RequireRoom(tree_count, 2 * sizeof(u16))) return kMalformedModel;

  KX_TRY(trees.Resize(tree_count));
  for (Tree& tree : trees) KX_TRY(tree.Load(in, questions, trees.heap()));
  return kOk;
}

}  // namespace kx
