/*
 * Serves the platform's heap calls from malloc while keeping the size of each live block in a map.
 * Malloc, Calloc and Realloc all end in Reallocate, the one place that counts requests, refuses
 * the chosen one and updates the totals. Whatever is left in the map at destruction is reported as
 * a leak.
 */
#include "tests/support/test_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kx::test {
namespace {

TestHeap& Self(void* context) { return *static_cast<TestHeap*>(context); }

// Fresh memory is never zero by luck.
constexpr int kGarbage = 0xcd;

}  // namespace

const IHeap TestHeap::kTable = {
    .Malloc = [](void* context, u32 size) { return Self(context).Reallocate(nullptr, size); },
    .Calloc =
        [](void* context, u32 count, u32 size) {
          // Widened first, since the product of two u32 values can exceed 32 bits.
          void* block = Self(context).Reallocate(nullptr, size_t{count} * size);
          return block != nullptr ? std::memset(block, 0, size_t{count} * size) : nullptr;
        },
    .Realloc = [](void* context, void* block,
                  u32 size) { return Self(context).Reallocate(block, size); },
    .Free = [](void* context, void* block) { Self(context).Free(block); },
};

TestHeap::~TestHeap() { EXPECT_EQ(live_blocks(), 0u) << live_bytes_ << " bytes leaked"; }

void TestHeap::FailAllocation(size_t n) {
  // After 5 allocations, n = 1 refuses number 6. The counter is raised before it is compared, so 0
  // matches none.
  refused_allocation_ = n > 0 ? allocations_ + n : 0;
  has_failed_ = false;
}

void TestHeap::FailEachAllocation(const std::function<ErrorCode()>& attempt) {
  // Stops at the first recorded failure too, so a broken attempt is not repeated without end.
  for (size_t n = 1; !testing::Test::HasFailure(); ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    FailAllocation(n);
    const ErrorCode result = attempt();
    if (!has_failed_) {
      EXPECT_OK(result);
      break;
    }
    EXPECT_TRUE(result.ok() || result.Is(Reason::kOutOfMemory)) << result;
  }
  FailAllocation(0);
}

// Always moves the block, so that a pointer kept across a growth is caught.
void* TestHeap::Reallocate(void* block, size_t size) {
  // A refused growth leaves the old block untouched and still owned by the caller.
  if (++allocations_ == refused_allocation_) {
    has_failed_ = true;
    return nullptr;
  }
  void* fresh = std::malloc(size);
  if (fresh == nullptr) return nullptr;
  std::memset(fresh, kGarbage, size);
  if (block != nullptr) {
    // Throws for a block that is not in the map.
    std::memcpy(fresh, block, std::min(size, blocks_.at(block)));
    Free(block);
  }
  blocks_[fresh] = size;
  live_bytes_ += size;
  peak_bytes_ = std::max(peak_bytes_, live_bytes_);
  return fresh;
}

void TestHeap::Free(void* block) {
  const auto found = blocks_.find(block);
  ASSERT_NE(found, blocks_.end()) << "the block is not one of this heap";
  live_bytes_ -= found->second;
  blocks_.erase(found);
  std::free(block);
}

}  // namespace kx::test
