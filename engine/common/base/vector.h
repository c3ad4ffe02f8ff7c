// A growable array on the application's heap. An operation that fails answers kOutOfMemory and
// leaves the array as it was. It converts to std::span.
#pragma once

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>
#include <memory>

#include "common/base/heap.h"

namespace kx {

template <class T>
class Vector {
 public:
  using value_type = T;

  explicit Vector(Heap heap) : heap_(heap) {}
  Vector(Vector&& other) : heap_(other.heap_) { Swap(other); }
  Vector& operator=(Vector&& other) {
    Vector(std::move(other)).Swap(*this);
    return *this;
  }
  ~Vector() {
    Clear();
    heap_.Free(data_);
  }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  Heap heap() const { return heap_; }

  T* data() { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* data() const { return data_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

  T& operator[](size_t index) {
    assert(index < size_);
    return data_[index];
  }
  const T& operator[](size_t index) const {
    assert(index < size_);
    return data_[index];
  }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[size() - 1]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size() - 1]; }

  // For an index that comes from data: null when it is out of range.
  T* GetElemAt(size_t index) { return index < size_ ? data_ + index : nullptr; }
  const T* GetElemAt(size_t index) const { return index < size_ ? data_ + index : nullptr; }

  // Makes room for `count` elements in all. The first block is exact; later ones grow by half.
  ErrorCode Reserve(size_t count) { return count <= capacity_ ? kOk : Grow(count); }

  ErrorCode Add(T element) {
    KX_TRY(Reserve(size() + 1));
    ConstructAt<T>(data_ + size_++, std::move(element));
    return kOk;
  }

  // Adds an element made from `args`, which must not refer into this array; it is then back().
  template <class... Args>
  ErrorCode Emplace(Args&&... args) {
    KX_TRY(Reserve(size() + 1));
    ConstructAt<T>(data_ + size_++, std::forward<Args>(args)...);
    return kOk;
  }

  // Inserts before `index`; an index beyond the last element appends.
  ErrorCode AddElemAt(size_t index, T element) {
    index = std::min(index, size());
    KX_TRY(Add(std::move(element)));
    std::rotate(begin() + index, end() - 1, end());
    return kOk;
  }

  // `elements` may lie in this array, here and in Replace, Insert and Assign.
  ErrorCode Append(std::span<const T> elements) {
    const T* source = elements.data();
    const std::ptrdiff_t own_index = Holds(source) ? source - data_ : -1;
    KX_TRY(Reserve(size() + elements.size()));
    if (own_index >= 0) source = data_ + own_index;
    std::uninitialized_copy_n(source, elements.size(), end());
    size_ += u32(elements.size());
    return kOk;
  }

  // Puts `elements` in place of the `count` elements from `index`; both are cut to the array.
  ErrorCode Replace(size_t index, size_t count, std::span<const T> elements) {
    index = std::min(index, size());
    count = std::min(count, size() - index);
    if (Holds(elements.data())) {
      Vector copy(heap_);
      KX_TRY(copy.Append(elements));
      return Replace(index, count, copy.span());
    }
    const size_t overwritten = std::min(count, elements.size());
    const size_t old_size = size();
    KX_TRY(Append(elements.subspan(overwritten)));
    std::copy_n(elements.data(), overwritten, begin() + index);
    std::rotate(begin() + index + overwritten, begin() + old_size, end());
    Remove(index + overwritten, count - overwritten);
    return kOk;
  }
  ErrorCode Insert(size_t index, std::span<const T> elements) {
    return Replace(index, 0, elements);
  }
  ErrorCode Assign(std::span<const T> elements) { return Replace(0, size(), elements); }

  // New elements are made from `args`: zero or default without any, else e.g. a value or a heap.
  template <class... Args>
  ErrorCode Resize(size_t count, Args... args) {
    KX_TRY(Reserve(count));
    Truncate(count);
    for (T *slot = end(), *last = data_ + count; slot != last; ++slot)
      ConstructAt<T>(slot, args...);
    size_ = u32(count);
    return kOk;
  }

  // `count` elements, all equal to `value`.
  ErrorCode Fill(size_t count, T value) {
    KX_TRY(Reserve(count));
    Clear();
    return Resize(count, value);
  }

  // Removes `count` elements from `index` on, as far as there are any.
  void Remove(size_t index, size_t count = 1) {
    if (index >= size_ || count == 0) return;
    count = std::min(count, size() - index);
    std::move(begin() + index + count, end(), begin() + index);
    Truncate(size() - count);
  }

  template <class Predicate>
  void RemoveIf(Predicate unwanted) {
    Truncate(std::remove_if(begin(), end(), unwanted) - begin());
  }

  // These keep the capacity.
  void Truncate(size_t count) {
    if (count >= size_) return;
    std::destroy(begin() + count, end());
    size_ = u32(count);
  }
  void StackPop() { Truncate(size() - 1); }
  void Clear() { Truncate(0); }

  // Empties the array and gives its memory back.
  void Reset() { *this = Vector(heap_); }

  void Swap(Vector& other) {
    std::swap(heap_, other.heap_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  bool Holds(const T* element) const {
    return !std::less<>()(element, begin()) && std::less<>()(element, end());
  }

  [[gnu::noinline]] ErrorCode Grow(size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    constexpr size_t kMaxCount = std::numeric_limits<u32>::max() / sizeof(T);
    constexpr size_t kMinStep = 4;
    if (count > kMaxCount) return kOutOfMemory;
    if (capacity_ > 0) count = std::clamp(capacity() + capacity() / 2 + kMinStep, count, kMaxCount);

    T* grown = nullptr;
    if constexpr (std::is_trivially_copyable_v<T>) {
      grown = static_cast<T*>(heap_.Realloc(data_, count * sizeof(T)));
      if (grown == nullptr) return kOutOfMemory;
    } else {
      grown = static_cast<T*>(heap_.Alloc(count * sizeof(T)));
      if (grown == nullptr) return kOutOfMemory;
      std::uninitialized_move(begin(), end(), grown);
      std::destroy(begin(), end());
      heap_.Free(data_);
    }
    data_ = grown;
    capacity_ = u32(count);
    return kOk;
  }

  Heap heap_;
  T* data_ = nullptr;
  u32 size_ = 0;
  u32 capacity_ = 0;
};

}  // namespace kx
