// An ordered map on the application's heap. Entries never move: pointers and iterators stay valid
// until their own entry is removed. An operation that fails leaves the map as it was.
//
// A map with mrblstring keys is given and searched by std::string_view, and copies the key itself.
#pragma once

#include "common/base/mrblstring.h"
#include "common/base/search_tree.h"

namespace kx {

inline constexpr ModuleInfo kMapModule{"MRBLMAP", "5.0", 0x90};

// With kAllow, equal keys stay in insertion order, and Find and Remove mean the first of them.
enum class Duplicates { kRefuse, kAllow };

template <class K, class V, class Less = std::less<>>
class mrblmap {
  static constexpr bool kHasTextKeys = std::is_same_v<K, mrblstring>;
  using Key = std::conditional_t<kHasTextKeys, std::string_view, const K&>;

 public:
  struct Entry {
    const K key;
    V value;
  };

 private:
  struct Node : SearchTree::Node {
    Node(K&& key, V&& value) : entry{std::move(key), std::move(value)} {}
    Entry entry;
  };

  template <class E>
  class BasicIterator {
   public:
    BasicIterator() = default;
    E& operator*() const { return node_->entry; }
    E* operator->() const { return &node_->entry; }
    BasicIterator& operator++() { return *this = BasicIterator(SearchTree::Next(node_)); }
    bool operator==(const BasicIterator&) const = default;

   private:
    friend mrblmap;
    explicit BasicIterator(SearchTree::Node* node) : node_(static_cast<Node*>(node)) {}
    Node* node_ = nullptr;
  };

 public:
  using Iterator = BasicIterator<Entry>;
  using ConstIterator = BasicIterator<const Entry>;

  explicit mrblmap(Heap heap, Duplicates duplicates = Duplicates::kRefuse)
      : heap_(heap), duplicates_(duplicates) {}
  mrblmap(mrblmap&& other) : heap_(other.heap_), duplicates_(other.duplicates_) { Swap(other); }
  mrblmap& operator=(mrblmap&& other) {
    mrblmap(std::move(other)).Swap(*this);
    return *this;
  }
  ~mrblmap() { Clear(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Heap heap() const { return heap_; }

  Iterator begin() { return Iterator(tree_.First()); }
  Iterator end() { return {}; }
  ConstIterator begin() const { return ConstIterator(tree_.First()); }
  ConstIterator end() const { return {}; }

  // The first entry whose key is not below `key`.
  Iterator LowerBound(Key key) { return Iterator(LowerNode(key)); }
  ConstIterator LowerBound(Key key) const { return ConstIterator(LowerNode(key)); }

  // Null when the key is absent.
  V* Find(Key key) { return ValueOf(EqualNode(key)); }
  const V* Find(Key key) const { return ValueOf(EqualNode(key)); }

  // Never overwrites: a key that is present gives kAlreadyPresent, unless duplicates are allowed.
  ErrorCode Insert(Key key, V value, Entry** inserted = nullptr) {
    SearchTree::Node* parent = nullptr;
    SearchTree::Side side = SearchTree::kLeft;
    for (SearchTree::Node* at = tree_.root(); at != nullptr; at = at->child[side]) {
      parent = at;
      side = Less()(key, KeyOf(at)) ? SearchTree::kLeft : SearchTree::kRight;
      if (duplicates_ == Duplicates::kRefuse && side == SearchTree::kRight &&
          !Less()(KeyOf(at), key)) {
        return kMapModule.Error(Reason::kAlreadyPresent);
      }
    }
    Owned<Node> node;
    KX_TRY(kMapModule.Relabel(MakeNode(key, std::move(value), node)));
    if (inserted != nullptr) *inserted = &node->entry;
    tree_.Link(node.Release(), parent, side);
    ++size_;
    return kOk;
  }

  ErrorCode Remove(Key key) {
    Node* node = EqualNode(key);
    if (node == nullptr) return kMapModule.Error(Reason::kNotFound);
    IteratorRemove(Iterator(node));
    return kOk;
  }

  // Removes an entry and returns the position of the one behind it.
  Iterator IteratorRemove(Iterator position) {
    const Owned<Node> removed(heap_, position.node_);
    ++position;
    tree_.Unlink(removed.get());
    --size_;
    return position;
  }

  void Clear() {
    size_ = 0;
    FreeSubtree(std::exchange(tree_, {}).root());
  }

  // Becomes a copy of `source`. Values are copyable or mrblstring.
  ErrorCode ObjClone(const mrblmap& source) {
    mrblmap clone(heap_, source.duplicates_);
    for (const Entry& entry : source) {
      if constexpr (std::is_same_v<V, mrblstring>) {
        mrblstring value(heap_);
        KX_TRY(kMapModule.Relabel(value.Assign(entry.value)));
        KX_TRY(clone.Insert(entry.key, std::move(value)));
      } else {
        KX_TRY(clone.Insert(entry.key, entry.value));
      }
    }
    Swap(clone);
    return kOk;
  }

  void Swap(mrblmap& other) {
    std::swap(heap_, other.heap_);
    std::swap(duplicates_, other.duplicates_);
    std::swap(tree_, other.tree_);
    std::swap(size_, other.size_);
  }

 private:
  static Key KeyOf(const SearchTree::Node* node) {
    return static_cast<const Node*>(node)->entry.key;
  }
  static V* ValueOf(Node* node) { return node != nullptr ? &node->entry.value : nullptr; }

  Node* LowerNode(Key key) const {
    SearchTree::Node* found = nullptr;
    for (SearchTree::Node* at = tree_.root(); at != nullptr;) {
      const bool below = Less()(KeyOf(at), key);
      if (!below) found = at;
      at = at->child[below ? SearchTree::kRight : SearchTree::kLeft];
    }
    return static_cast<Node*>(found);
  }

  Node* EqualNode(Key key) const {
    Node* node = LowerNode(key);
    return node != nullptr && !Less()(key, KeyOf(node)) ? node : nullptr;
  }

  ErrorCode MakeNode(Key key, V&& value, Owned<Node>& node) const {
    if constexpr (kHasTextKeys) {
      mrblstring own_key(heap_);
      KX_TRY(own_key.Assign(key));
      return node.Create(heap_, std::move(own_key), std::move(value));
    } else {
      return node.Create(heap_, K(key), std::move(value));
    }
  }

  void FreeSubtree(SearchTree::Node* node) {
    if (node == nullptr) return;
    const Owned<Node> freed(heap_, static_cast<Node*>(node));
    for (SearchTree::Node* child : node->child) FreeSubtree(child);
  }

  Heap heap_;
  Duplicates duplicates_;
  SearchTree tree_;
  size_t size_ = 0;
};

}  // namespace kx
