// Numbers strings from 0, and finds a string's number in a crit-bit tree: each node tests the first
// bit in which the keys below it differ. The text form of a model inserts its keys one by one, the
// binary form brings keys and nodes ready-made.
#pragma once

#include "common/datafiles/detached_data.h"
#include "fe/core/crf/common.h"

namespace kx::crf {

class KeyMap {
 public:
  explicit KeyMap(Heap heap) : own_keys_(heap), offsets_(heap), nodes_(heap) {}

  size_t size() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
  std::string_view Key(size_t id) const;
  // kNoId for an unknown key.
  u32 Find(std::string_view key) const;

  // Gives a new key, which holds no NUL, the next number.
  ErrorCode Insert(std::string_view key);

  // NUL-terminated keys, which are used in place, and then their nodes, the root last.
  ErrorCode AdoptKeys(DetachedData keys);
  ErrorCode LoadNodes(ByteReader in);

 private:
  // A key's number, or minus the number of a node counted from 1.
  using Link = i32;

  struct Node {
    std::array<Link, 2> children;
    u32 position;
    u8 mask;  // all bits but the tested one

    size_t Direction(std::string_view key) const {
      return (1 + (mask | u8(CharAt(key, position)))) >> 8;
    }
    bool TestsLaterThan(const Node& other) const {
      return std::pair(position, mask) > std::pair(other.position, other.mask);
    }
  };

  static size_t NodeIndex(Link link) { return size_t(-(link + 1)); }
  u32 Nearest(std::string_view key) const;
  void Attach(std::string_view key, Link leaf);
  bool IsSound(const Node& node) const;

  mrblstring own_keys_;
  DetachedData adopted_keys_;
  Vector<u32> offsets_;  // of each key, and of their end
  Vector<Node> nodes_;
  Link root_ = 0;
};

}  // namespace kx::crf
