// The object library's array and its containers of pointers, which never own what they point to.
// A failed operation leaves a container as it was.
#pragma once

#include <optional>

#include "common/base/vector.h"
#include "objects/model/object.h"
#include "objects/model/qzsort.h"

namespace kx::ooc {

template <class T>
class ARRAY : public Vector<T> {
 public:
  explicit ARRAY(OOCAllocator allocator) : Vector<T>(allocator) {}

  // Appends at the next multiple of `alignment` elements, which becomes `start`.
  Status AddBuf(std::span<const T> elements, size_t alignment, size_t& start) {
    alignment = std::max<size_t>(alignment, 1);
    start = (this->size() + alignment - 1) / alignment * alignment;
    KX_TRY(this->Reserve(start + elements.size()));
    KX_TRY(this->Resize(start));
    return this->Append(elements);
  }

  Status Destroy(size_t position) {
    if (position >= this->size()) return Code::kArgument;
    this->Remove(position);
    return kOk;
  }

  std::optional<size_t> Find(const T& element) const {
    const T* found = std::find(this->begin(), this->end(), element);
    return found != this->end() ? std::optional<size_t>(found - this->begin()) : std::nullopt;
  }

  void Flush() { this->Reset(); }
};

// What list, queue and stack share: items in a row. A comparison of two items gives 0 for equal.
template <class T>
class PtrSequence : public Object {
 public:
  explicit PtrSequence(OOCAllocator allocator) : items_(allocator) {}

  size_t NrItems() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  T* ItemN(size_t index) const { return items_[index]; }
  void SetItemN(size_t index, T* item) { items_[index] = item; }

  bool Has(T* item) const { return items_.Find(item).has_value(); }
  template <class Compare>
  bool Has(T* item, Compare compare) const {
    return Has(item) || Find(item, compare) != nullptr;
  }

  template <class Key, class Compare>
  T* Find(const Key& key, Compare compare) const {
    for (T* item : items_) {
      if (compare(key, item) == 0) return item;
    }
    return nullptr;
  }

  template <class Compare>
  void Sort(Compare compare) {
    tts_kx_qzstdlib_qsort(items_.span(), compare);
  }

 protected:
  ARRAY<T*> items_;
};

template <class T>
class PtrList : public Extends<PtrList<T>, PtrSequence<T>> {
 public:
  explicit PtrList(OOCAllocator allocator) : Extends<PtrList, PtrSequence<T>>(allocator) {}
  Status Con(size_t capacity) { return this->items_.Reserve(capacity); }

  Status Append(T* item) { return this->items_.Add(item); }
  Status Prepend(T* item) { return Insert(0, item); }
  Status Insert(size_t index, T* item) { return this->items_.AddElemAt(index, item); }
  // Removes the first occurrence, if there is any.
  void Remove(T* item) { this->items_.Remove(this->items_.Find(item).value_or(this->NrItems())); }
  void RemoveAll() { this->items_.Clear(); }
};

// First in, first out.
template <class T>
class PtrQueue : public Extends<PtrQueue<T>, PtrSequence<T>> {
 public:
  explicit PtrQueue(OOCAllocator allocator) : Extends<PtrQueue, PtrSequence<T>>(allocator) {}

  // A growth step of 0 bounds the queue to its capacity.
  Status Con(size_t capacity, size_t growth_step) {
    if (growth_step == 0) bound_ = capacity;
    return this->items_.Reserve(capacity);
  }

  bool IsFull() const { return this->NrItems() == bound_; }
  // The oldest item, or null.
  T* Item() const { return this->IsEmpty() ? nullptr : this->ItemN(0); }
  Status Put(T* item) {
    return IsFull() ? Status(Code::kLimit, "PtrQueue is full") : this->items_.Add(item);
  }
  Status Remove() { return this->IsEmpty() ? Code::kState : this->items_.Destroy(0); }

 private:
  std::optional<size_t> bound_;
};

// The top is the last item.
template <class T>
class PtrStack : public Extends<PtrStack<T>, PtrSequence<T>> {
 public:
  explicit PtrStack(OOCAllocator allocator) : Extends<PtrStack, PtrSequence<T>>(allocator) {}

  Status Put(T* item) { return this->items_.Add(item); }
  Status Remove() { return this->items_.Destroy(this->NrItems() - 1); }
};

}  // namespace kx::ooc
