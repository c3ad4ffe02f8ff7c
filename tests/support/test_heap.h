// A heap that counts its blocks and can refuse an allocation. Blocks still held when it is
// destroyed fail the test.
#pragma once

#include <functional>
#include <unordered_map>

#include "common/base/heap.h"
#include "tests/support/results.h"

namespace kx::test {

class TestHeap {
 public:
  TestHeap() = default;
  TestHeap(const TestHeap&) = delete;
  TestHeap& operator=(const TestHeap&) = delete;
  ~TestHeap();

  // The platform table; its context is the TestHeap.
  static const IHeap kTable;

  Heap heap() { return {&kTable, this}; }
  operator Heap() { return heap(); }

  size_t live_blocks() const { return blocks_.size(); }
  size_t live_bytes() const { return live_bytes_; }
  size_t peak_bytes() const { return peak_bytes_; }
  // How often memory was asked for, growing a block included.
  size_t allocations() const { return allocations_; }

  // Refuses the n-th allocation from now (1 is the next, 0 none), and only that one.
  void FailAllocation(size_t n);
  // Whether that allocation was reached.
  bool has_failed() const { return has_failed_; }

  // Runs `attempt` with its first allocation refused, then its second, and so on, until a run gets
  // all that it asks for. That run must succeed; the others succeed or answer kOutOfMemory.
  void FailEachAllocation(const std::function<ErrorCode()>& attempt);

 private:
  void* Reallocate(void* block, size_t size);
  void Free(void* block);

  std::unordered_map<void*, size_t> blocks_;
  size_t live_bytes_ = 0;
  size_t peak_bytes_ = 0;
  size_t allocations_ = 0;
  size_t refused_allocation_ = 0;
  bool has_failed_ = false;
};

}  // namespace kx::test
