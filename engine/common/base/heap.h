// The application's heap, from which all engine memory comes, and the pointer that owns one object
// on it.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "common/base/result.h"
#include "kx_platform.h"

namespace kx {

inline constexpr ModuleInfo kHeapModule{"HEAP", "5.0", 0x0b};
inline constexpr ErrorCode kOutOfMemory = kHeapModule.Error(Reason::kOutOfMemory);

// A handle, passed by value. The table must outlive every copy and everything allocated through it.
class Heap {
 public:
  // The heap of the empty resource bundle: it refuses every request.
  constexpr Heap() = default;
  constexpr Heap(const IHeap* table, void* context) : table_(table), context_(context) {}

  // These give null when memory is refused, and for size 0 (Realloc then keeps the block).
  void* Alloc(size_t size) const;
  void* Calloc(size_t count, size_t size) const;
  void* Realloc(void* block, size_t size) const;
  void Free(void* block) const;

  // The platform's own context, which its lock and file operations ask for.
  void* context() const { return context_; }

 private:
  const IHeap* table_ = nullptr;
  void* context_ = nullptr;
};

// Constructs a T, or an aggregate from its members, in the given memory.
template <class T, class... Args>
T* ConstructAt(void* memory, Args&&... args) {
  if constexpr (std::is_constructible_v<T, Args...>) {
    return ::new (memory) T(std::forward<Args>(args)...);
  } else {
    return ::new (memory) T{std::forward<Args>(args)...};
  }
}

// Owns one object on the heap, or nothing.
template <class T>
class Owned {
 public:
  Owned() = default;
  // Takes over an object that Release() gave up.
  Owned(Heap heap, T* object) : heap_(heap), object_(object) {}
  Owned(Owned&& other) : heap_(other.heap_), object_(other.Release()) {}
  Owned& operator=(Owned&& other) {
    Owned taken(std::move(other));
    std::swap(heap_, taken.heap_);
    std::swap(object_, taken.object_);
    return *this;
  }
  ~Owned() { Reset(); }

  // Replaces the object by a new one made from `args`; on failure the old one stays. A `Derived`
  // must have T as its first base, with a virtual destructor.
  template <class Derived = T, class... Args>
  ErrorCode Create(Heap heap, Args&&... args) {
    static_assert(alignof(Derived) <= alignof(std::max_align_t));
    static_assert(std::is_same_v<Derived, T> || std::has_virtual_destructor_v<T>);
    void* memory = heap.Alloc(sizeof(Derived));
    if (memory == nullptr) return kOutOfMemory;
    *this = Owned(heap, ConstructAt<Derived>(memory, std::forward<Args>(args)...));
    return kOk;
  }

  void Reset() {
    if (T* object = Release()) {
      object->~T();
      heap_.Free(object);
    }
  }

  T* Release() { return std::exchange(object_, nullptr); }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  Heap heap_;
  T* object_ = nullptr;
};

}  // namespace kx
