#include "common/base/heap.h"

#include <limits>

namespace kx {
namespace {

// The platform counts bytes in 32 bits; a larger request must not wrap into a small one.
constexpr size_t kMaxBlockSize = std::numeric_limits<u32>::max();

bool IsValidSize(size_t size) { return size > 0 && size <= kMaxBlockSize; }

}  // namespace

void* Heap::Alloc(size_t size) const {
  if (table_ == nullptr || !IsValidSize(size)) return nullptr;
  return table_->Malloc(context_, u32(size));
}

void* Heap::Calloc(size_t count, size_t size) const {
  if (table_ == nullptr || !IsValidSize(count) || !IsValidSize(size)) return nullptr;
  if (!IsValidSize(count * size)) return nullptr;
  return table_->Calloc(context_, u32(count), u32(size));
}

void* Heap::Realloc(void* block, size_t size) const {
  if (block == nullptr) return Alloc(size);
  if (table_ == nullptr || !IsValidSize(size)) return nullptr;
  return table_->Realloc(context_, block, u32(size));
}

void Heap::Free(void* block) const {
  if (table_ != nullptr && block != nullptr) table_->Free(context_, block);
}

}  // namespace kx
