// The memory of the linguistic database: handed out piece by piece, taken back all at once, and
// kept for the next sentence.
#pragma once

#include "common/base/vector.h"

namespace kx {

class RecordPool {
 public:
  struct Sizes {
    u32 initial;  // of the first block
    u32 grow;     // the least for any other
  };

  RecordPool(Heap heap, Sizes sizes) : sizes_(sizes), blocks_(heap) {}

  // Zero-filled and aligned to 8; null when the heap refuses.
  void* Take(size_t size);
  void Rewind();

  Sizes sizes() const { return sizes_; }
  size_t block_count() const { return blocks_.size(); }
  size_t bytes_taken() const;
  size_t bytes_held() const;

 private:
  struct Block {
    Vector<u8> bytes;
    size_t used = 0;
  };

  ErrorCode AddBlock(size_t request);

  Sizes sizes_;
  Vector<Block> blocks_;
  size_t first_open_ = 0;  // the blocks before it count as full
};

}  // namespace kx
