#include "fe/core/lingdb/record_pool.h"

namespace kx {
namespace {

constexpr size_t kAlignment = 8;
// Room left in a block this far behind is given up, so that a request never costs a long search.
constexpr size_t kOpenBlocks = 16;

}  // namespace

void* RecordPool::Take(size_t size) {
  size = (size + kAlignment - 1) / kAlignment * kAlignment;
  size_t index = first_open_;
  while (index < blocks_.size() && blocks_[index].bytes.size() - blocks_[index].used < size)
    ++index;
  if (index == blocks_.size() && AddBlock(size).failed()) return nullptr;
  if (index > first_open_ + kOpenBlocks) ++first_open_;

  Block& block = blocks_[index];
  block.used += size;
  return block.bytes.data() + block.used - size;
}

ErrorCode RecordPool::AddBlock(size_t request) {
  const bool initial = blocks_.empty() && request < sizes_.initial;
  Vector<u8> bytes(blocks_.heap());
  KX_TRY(bytes.Resize(initial ? sizes_.initial : std::max<size_t>(request, sizes_.grow)));
  return blocks_.Add({std::move(bytes)});
}

void RecordPool::Rewind() {
  for (Block& block : blocks_) std::fill_n(block.bytes.data(), std::exchange(block.used, 0), 0);
  first_open_ = 0;
}

size_t RecordPool::bytes_taken() const {
  size_t total = 0;
  for (const Block& block : blocks_) total += block.used;
  return total;
}

size_t RecordPool::bytes_held() const {
  size_t total = 0;
  for (const Block& block : blocks_) total += block.bytes.size();
  return total;
}

}  // namespace kx
