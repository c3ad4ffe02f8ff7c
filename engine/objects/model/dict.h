// A balanced tree over 32-bit keys whose order the caller defines, and the multi-valued string
// dictionary that is built on it.
#pragma once

#include "common/base/search_tree.h"
#include "objects/model/containers.h"

namespace kx::ooc {

// One node stands for a chain of equal keys, and knows its first and last member. Keys are not 0.
// Every `compare(stored_key)` says how the wanted key sorts against a stored one.
class BINTREE {
 public:
  struct TREENODE : SearchTree::Node {
    u32 first_key;
    u32 last_key;
  };

  explicit BINTREE(OOCAllocator allocator) : pool_(allocator) {}

  // `replaced` becomes the chain's former last key, or 0 when the key is new.
  template <class Compare>
  Status Add(u32 key, Compare compare, u32& replaced) {
    const Place place = Locate(compare);
    replaced = place.found ? std::exchange(place.node->last_key, key) : 0;
    return place.found ? kOk : Link(key, place);
  }

  // The first key of the matching chain, or 0.
  template <class Compare>
  u32 Find(Compare compare) const {
    const Place place = Locate(compare);
    return place.found ? place.node->first_key : 0;
  }

  // Returns whether a chain matched.
  template <class Compare>
  bool Remove(Compare compare) {
    const Place place = Locate(compare);
    if (place.found) Unlink(place.node);
    return place.found;
  }

  void Flush();

  // In ascending order; null behind the last node.
  const TREENODE* First() const { return static_cast<const TREENODE*>(tree_.First()); }
  static const TREENODE* Next(const TREENODE* node) {
    return static_cast<const TREENODE*>(SearchTree::Next(node));
  }

  int Level() const { return tree_.root() != nullptr ? tree_.root()->height : 0; }
  // Whether every node is balanced and knows its true height.
  bool CheckTree() const;

 private:
  // The matching node, or the parent and side at which it would hang.
  struct Place {
    TREENODE* node = nullptr;
    SearchTree::Side side = SearchTree::kLeft;
    bool found = false;
  };

  template <class Compare>
  Place Locate(Compare compare) const {
    Place place;
    for (SearchTree::Node* at = tree_.root(); at != nullptr && !place.found;
         at = at->child[place.side]) {
      auto* node = static_cast<TREENODE*>(at);
      const auto order = compare(node->first_key);
      place = {node, order < 0 ? SearchTree::kLeft : SearchTree::kRight, order == 0};
    }
    return place;
  }

  Status Link(u32 key, Place place);
  void Unlink(SearchTree::Node* node);
  void PutOnFreeList(SearchTree::Node* node);

  SearchTree tree_;
  Vector<Owned<std::array<TREENODE, 32>>> pool_;
  SearchTree::Node* free_ = nullptr;  // chained through `parent`
};

// A key ends at its first NUL. All entries lie packed in one array, and a removed one stays there.
class DICT {
 public:
  // The views last until the next Add.
  struct Entry {
    std::string_view key;
    ByteSpan value;
    bool more;  // the key has further values
  };

  explicit DICT(OOCAllocator allocator) : tree_(allocator), bytes_(allocator) {}

  Status Add(std::string_view key, ByteSpan value, bool& is_new);

  // The key's oldest value. While that said `more`, the next call gives the next one, whatever its
  // key.
  std::optional<Entry> Find(std::string_view key);

  // Returns how many values the key had.
  size_t Remove(std::string_view key);

  // Visits all entries: keys ascending, the values of a key oldest first.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (auto* node = tree_.First(); node != nullptr; node = BINTREE::Next(node)) {
      for (u32 position = node->first_key; position != 0;) visit(ReadAndAdvance(position));
    }
  }

 private:
  Entry ReadAndAdvance(u32& position) const;
  Status AppendEntry(std::string_view key, ByteSpan value);
  auto OrderOf(std::string_view key) const;

  BINTREE tree_;  // its keys are positions in bytes_
  ARRAY<u8> bytes_;
  u32 cursor_ = 0;
};

}  // namespace kx::ooc
