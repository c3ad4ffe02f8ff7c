/*
 * Stores string keys and their values in one growing byte array, and finds them through a balanced
 * tree whose keys are positions in that array. The tree itself knows no strings: a comparison
 * passed to it reads the stored key at a position. The values of one key are chained through the
 * last word of their entries, and the tree node holds both ends of the chain, so adding a value
 * needs no walk along it.
 */
#include "objects/model/dict.h"

#include "common/base/byte_reader.h"
#include "common/base/strings.h"

namespace kx::ooc {
namespace {

constexpr size_t kWord = sizeof(u32);

ByteSpan BytesOf(const u32& word) { return {reinterpret_cast<const u8*>(&word), kWord}; }

// The true height of a subtree, or -1 when it is out of order.
int CheckedHeight(const SearchTree::Node* node) {
  if (node == nullptr) return 0;
  const int left = CheckedHeight(node->child[SearchTree::kLeft]);
  const int right = CheckedHeight(node->child[SearchTree::kRight]);
  const bool valid = left >= 0 && right >= 0 && std::abs(left - right) <= 1;
  return valid && node->height == 1 + std::max(left, right) ? node->height : -1;
}

// An entry is: key, NUL, padding, u32 length, value, padding, u32 position of the key's next entry.
// Leaves the reader at that last word.
DICT::Entry ReadKeyAndValue(ByteReader& in) {
  const std::string_view key = in.CString();
  in.Align(kWord);
  const ByteSpan value = in.Bytes(in.U32());
  in.Align(kWord);
  return {key, value, false};
}

}  // namespace

Status BINTREE::Link(u32 key, Place place) {
  if (free_ == nullptr) {
    // The pool holds pointers to its blocks, so nodes stay where they are when it grows.
    decltype(pool_)::value_type block;
    KX_TRY(block.Create(pool_.heap()));
    KX_TRY(pool_.Add(std::move(block)));
    for (TREENODE& node : *pool_.back()) PutOnFreeList(&node);
  }
  auto* node = static_cast<TREENODE*>(std::exchange(free_, free_->parent));
  *node = {{}, key, key};
  tree_.Link(node, place.node, place.side);
  return kOk;
}

void BINTREE::PutOnFreeList(SearchTree::Node* node) { node->parent = std::exchange(free_, node); }

void BINTREE::Unlink(SearchTree::Node* node) {
  // The tree has to let go first, because the free list overwrites `parent`.
  tree_.Unlink(node);
  PutOnFreeList(node);
}

void BINTREE::Flush() {
  while (SearchTree::Node* first = tree_.First()) Unlink(first);
}

bool BINTREE::CheckTree() const { return CheckedHeight(tree_.root()) >= 0; }

auto DICT::OrderOf(std::string_view key) const {
  return [this, key = UpToNul(key)](u32 position) {
    return key.compare(ByteReader(bytes_).At(position).CString());
  };
}

DICT::Entry DICT::ReadAndAdvance(u32& position) const {
  ByteReader in = ByteReader(bytes_).At(position);
  Entry entry = ReadKeyAndValue(in);
  position = in.U32();
  entry.more = position != 0;
  return entry;
}

// Key "ab" with 5 bytes of value, added at position 1, has its NUL at 3, the length at 4, the
// value at 8 to 12 and the link at 16. The next entry starts at 20.
Status DICT::AppendEntry(std::string_view key, ByteSpan value) {
  size_t start = 0;
  KX_TRY(bytes_.Append(AsBytes(UpToNul(key))));
  KX_TRY(bytes_.Add(0));
  KX_TRY(bytes_.AddBuf(BytesOf(u32(value.size())), kWord, start));
  KX_TRY(bytes_.Append(value));
  return bytes_.AddBuf(BytesOf(0), kWord, start);
}

Status DICT::Add(std::string_view key, ByteSpan value, bool& is_new) {
  if (bytes_.empty()) KX_TRY(bytes_.Add(0));  // position 0 means "none"
  const u32 position = u32(bytes_.size());
  u32 previous = 0;
  Status result = AppendEntry(key, value);
  if (result.ok()) result = tree_.Add(position, OrderOf(key), previous);
  // A failed insertion has not changed the tree, so cutting the bytes back undoes the whole call.
  if (result.failed()) {
    bytes_.Truncate(position);
    return result;
  }
  is_new = previous == 0;
  // If "ab" from position 1 gets a second value at 20, `previous` is 1 and the link at 16 becomes
  // 20.
  if (!is_new) {
    ByteReader in = ByteReader(bytes_).At(previous);
    ReadKeyAndValue(in);
    std::memcpy(&bytes_[in.position()], &position, kWord);
  }
  return kOk;
}

std::optional<DICT::Entry> DICT::Find(std::string_view key) {
  // The cursor returns to 0 with the last value of a chain, and only then is `key` searched for
  // again.
  if (cursor_ == 0) cursor_ = tree_.Find(OrderOf(key));
  if (cursor_ == 0) return std::nullopt;
  return ReadAndAdvance(cursor_);
}

size_t DICT::Remove(std::string_view key) {
  size_t count = 0;
  // Counting comes before the removal, since only the tree node knows where the chain starts.
  for (u32 position = tree_.Find(OrderOf(key)); position != 0; ++count) ReadAndAdvance(position);
  tree_.Remove(OrderOf(key));
  return count;
}

}  // namespace kx::ooc
