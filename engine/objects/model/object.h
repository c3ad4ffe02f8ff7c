// The roots of the object library's classes. An object is made in two steps: its constructor, which
// cannot fail, takes the allocator; its `Con`, which can, takes the rest. Nothing here locks, so an
// object belongs to one thread.
#pragma once

#include <cstdarg>

#include "common/base/heap.h"
#include "objects/model/status.h"

namespace kx::ooc {

class OOCAllocator {
 public:
  OOCAllocator(Heap heap) : heap_(heap) {}
  operator Heap() const { return heap_; }

  // Asking for nothing is an internal error. After a failed Realloc `block` is still valid.
  Status Malloc(size_t size, void*& block) const { return Take(size, heap_.Alloc(size), block); }
  Status Calloc(size_t count, size_t size, void*& block) const {
    return Take(count, heap_.Calloc(count, size), block);
  }
  Status Realloc(void*& block, size_t size) const {
    return Take(size, heap_.Realloc(block, size), block);
  }
  void Free(void* block) const { heap_.Free(block); }

 private:
  static Status Take(size_t asked, void* given, void*& block) {
    if (given == nullptr) return asked == 0 ? Code::kInternal : Code::kResource;
    block = given;
    return kOk;
  }

  Heap heap_;
};

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  template <class Class>
  bool IsKindOf() const {
    return HasClass(&kClassRecord<Class>);
  }

 protected:
  // Only its address matters.
  template <class Class>
  static constexpr char kClassRecord = 0;

  virtual bool HasClass(const void* record) const { return record == &kClassRecord<Object>; }
};

// `class Self : public Extends<Self, Parent>` derives from Parent and enters the class tree.
template <class Self, class Parent = Object>
class Extends : public Parent {
 public:
  using Parent::Parent;

 protected:
  bool HasClass(const void* record) const override {
    return record == &Object::kClassRecord<Self> || Parent::HasClass(record);
  }
};

template <class T>
class Ref;

// Born with one reference. The last release destroys an object that PNEW made; any other object
// belongs to whoever gave its memory, and keeps its last reference.
class RefCounted : public Extends<RefCounted> {
 public:
  explicit RefCounted(OOCAllocator allocator) : allocator_(allocator) {}

  // Returns the count before the change.
  u32 IncRefCount() { return references_++; }
  void DecRefCount() {
    if (references_ > 1) {
      --references_;
    } else if (allocated_) {
      Owned<RefCounted>(allocator_, this).Reset();
    }
  }
  u32 GetRefCount() const { return references_; }

  OOCAllocator allocator() const { return allocator_; }

 private:
  template <class T>
  friend class Ref;

  OOCAllocator allocator_;
  u32 references_ = 1;
  bool allocated_ = false;
};

// Holds one reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : object_(object) {
    if (object_ != nullptr) object_->IncRefCount();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref& operator=(const Ref& other) {
    Ref copy(other);
    std::swap(object_, copy.object_);
    return *this;
  }
  ~Ref() { Reset(); }

  // Holds a new T, whose `Con` has not run yet.
  Status Allocate(OOCAllocator allocator) {
    Owned<T> object;
    KX_TRY(object.Create(allocator, allocator));
    Reset();
    object_ = object.Release();
    object_->allocated_ = true;
    return kOk;
  }

  void Reset() {
    if (T* object = std::exchange(object_, nullptr)) object->DecRefCount();
  }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// Allocates an object and runs its `Con` with `args`. After a failure `out` holds nothing.
template <class T, class... Args>
Status PNEW(OOCAllocator allocator, Ref<T>& out, Args&&... args) {
  out.Reset();
  Ref<T> object;
  KX_TRY(object.Allocate(allocator));
  KX_TRY(object->Con(std::forward<Args>(args)...));
  out = object;
  return kOk;
}

// `category` is the caller's own number for a kind of message.
class IObjectLogger : public Extends<IObjectLogger, RefCounted> {
 public:
  using Extends::Extends;

  virtual bool IsEnabled(u32 category) const = 0;
  virtual Status LogBinaryData(u32 category, ByteSpan data) = 0;
  virtual Status LogTextArgVar(u32 category, const char* format, std::va_list args) = 0;

  [[gnu::format(printf, 3, 4)]] Status LogText(u32 category, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const Status result = LogTextArgVar(category, format, args);
    va_end(args);
    return result;
  }
};

class NullLogger final : public Extends<NullLogger, IObjectLogger> {
 public:
  using Extends::Extends;
  Status Con() { return kOk; }

  bool IsEnabled(u32) const override { return false; }
  Status LogBinaryData(u32, ByteSpan) override { return kOk; }
  Status LogTextArgVar(u32, const char*, std::va_list) override { return kOk; }
};

// A counted object with a word for its user and a logger.
class RimtelObject : public Extends<RimtelObject, RefCounted> {
 public:
  static constexpr u32 kInterfaceId = 0x0f47e6ec;

  using Extends::Extends;

  // Gives the object a NullLogger; without this it has none.
  Status Con() {
    Ref<NullLogger> logger;
    KX_TRY(PNEW(allocator(), logger));
    SetLogger(*logger);
    return kOk;
  }

  // Null for an interface that the object does not offer.
  virtual void* QueryInterface(u32 id) { return id == kInterfaceId ? this : nullptr; }

  void SetUserData(u64 word) { user_data_ = word; }
  u64 GetUserData() const { return user_data_; }
  // Whether the caller is the only holder.
  bool IsClosable() const { return GetRefCount() < 2; }
  void SetLogger(IObjectLogger& logger) { logger_ = Ref(&logger); }
  Ref<IObjectLogger> GetLogger() const { return logger_; }

 private:
  u64 user_data_ = 0;
  Ref<IObjectLogger> logger_;
};

}  // namespace kx::ooc
