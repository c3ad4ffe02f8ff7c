/*
 * Stores keys as one run of NUL-terminated text with a table of offsets, and finds them by walking
 * a tree of bit tests. A walk looks only at the tested bits, so a lookup ends with a full
 * comparison. Insert grows text, tree and offsets together; AdoptKeys followed by LoadNodes takes
 * them over from binary data instead.
 */
#include "fe/core/crf/key_map.h"

#include <bit>

namespace kx::crf {
namespace {

constexpr size_t kNodeRecordSize = 16;

}  // namespace

std::string_view KeyMap::Key(size_t id) const {
  const std::string_view keys = own_keys_.empty() ? AsText(adopted_keys_.bytes()) : own_keys_;
  // The offset of the next key, less one for the NUL, ends this one. Keys "ab" and "c" have
  // offsets 0, 3 and 5.
  return keys.substr(offsets_[id], offsets_[id + 1] - offsets_[id] - 1);
}

// The one key that can equal `key`.
u32 KeyMap::Nearest(std::string_view key) const {
  // The map must not be empty. With a single key there is no node, and the initial root 0 is
  // already the link to key 0.
  Link link = root_;
  while (link < 0) {
    const Node& node = nodes_[NodeIndex(link)];
    link = node.children[node.Direction(key)];
  }
  return u32(link);
}

u32 KeyMap::Find(std::string_view key) const {
  if (size() == 0) return kNoId;
  const u32 id = Nearest(key);
  return Key(id) == key ? id : kNoId;
}

ErrorCode KeyMap::Insert(std::string_view key) {
  if (Find(key) != kNoId) return kOk;
  if (offsets_.empty()) KX_TRY(offsets_.Add(0));
  // Room for the final Add is made before Attach links a leaf whose end offset is not yet stored.
  KX_TRY(offsets_.Reserve(offsets_.size() + 1));
  KX_TRY(own_keys_.AppendAll({key, std::string_view("", 1)}));
  if (size() > 0) {
    KX_TRY(nodes_.Emplace());
    Attach(key, Link(size()));
  }
  return offsets_.Add(u32(own_keys_.size()));
}

// Makes the last node the one that parts the new key from its nearest neighbour.
void KeyMap::Attach(std::string_view key, Link leaf) {
  const std::string_view nearest = Key(Nearest(key));
  Node& fork = nodes_.back();
  fork.position = u32(std::ranges::mismatch(key, nearest).in1 - key.begin());
  // The mask clears just the highest differing bit. 'a' (0x61) and 'c' (0x63) differ in 0x02,
  // which gives 0xFD; Direction then yields 0 for 'a' and 1 for 'c'.
  fork.mask = u8(~std::bit_floor(u8(CharAt(key, fork.position) ^ CharAt(nearest, fork.position))));

  Link* link = &root_;
  // Going down, nodes test ever later bits. A higher bit has the smaller mask, so comparing
  // position and then mask gives that order, and the fork goes in before the first later node or
  // leaf.
  while (*link < 0 && !nodes_[NodeIndex(*link)].TestsLaterThan(fork)) {
    Node& node = nodes_[NodeIndex(*link)];
    link = &node.children[node.Direction(key)];
  }
  // Both sides first receive the old subtree, then the side of the new key is overwritten. The
  // fork is the last node, so its number equals the node count.
  fork.children.fill(std::exchange(*link, -Link(nodes_.size())));
  fork.children[fork.Direction(key)] = leaf;
}

ErrorCode KeyMap::AdoptKeys(DetachedData keys) {
  *this = KeyMap(nodes_.heap());
  adopted_keys_ = std::move(keys);
  const ByteSpan bytes = adopted_keys_.bytes();
  KX_TRY(offsets_.Reserve(std::ranges::count(bytes, 0) + 1));
  KX_TRY(offsets_.Add(0));
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == 0) KX_TRY(offsets_.Add(u32(at + 1)));
  }
  return kOk;
}

// The keys must be there already, since leaves are checked against their count. Values in braces
// are read from left to right, which keeps the fields in record order.
ErrorCode KeyMap::LoadNodes(ByteReader in) {
  KX_TRY(nodes_.Resize(in.remaining() / kNodeRecordSize));
  for (Node& node : nodes_) node = {{in.I32(), in.I32()}, in.U32(), u8(in.U32())};
  root_ = -Link(nodes_.size());
  const bool sound = std::ranges::all_of(nodes_, [&](const Node& node) { return IsSound(node); });
  return sound ? kOk : kModule.Error(Reason::kBadData);
}

// Children that test a later bit than their parent cannot form a cycle.
bool KeyMap::IsSound(const Node& node) const {
  return std::ranges::all_of(node.children, [&](Link link) {
    if (link >= 0) return size_t(link) < size();
    // A link to a node outside the table is rejected as well.
    const Node* child = nodes_.GetElemAt(NodeIndex(link));
    return child != nullptr && child->TestsLaterThan(node);
  });
}

}  // namespace kx::crf
