// Owners for the objects that a component uses. Each lets go when it is destroyed or opened again.
#pragma once

#include "common/runtime/object_container.h"

namespace kx {

// One reference to an entry of the object container.
class ObjectReference {
 public:
  ObjectReference() = default;
  ObjectReference(ObjectContainer* container, const ObjcEntry* entry)
      : container_(container), entry_(entry) {}
  ObjectReference(ObjectReference&& other) { Swap(other); }
  ObjectReference& operator=(ObjectReference&& other) {
    ObjectReference(std::move(other)).Swap(*this);
    return *this;
  }
  ~ObjectReference() {
    if (entry_ != nullptr) container_->LetGo(name());
  }

  const ObjcEntry* entry() const { return entry_; }
  std::string_view name() const {
    return entry_ != nullptr ? ObjectContainer::NameOf(*entry_) : "";
  }

 private:
  void Swap(ObjectReference& other) {
    std::swap(container_, other.container_);
    std::swap(entry_, other.entry_);
  }

  ObjectContainer* container_ = nullptr;
  const ObjcEntry* entry_ = nullptr;
};

// A service that somebody else registered, such as "FE_DEPES".
template <class I>
class SharedObject {
 public:
  // kNotFound without such an object, kBadHandle when its table is no I.
  ErrorCode Open(const ResourceBundle& rsrc, std::string_view name) {
    if (rsrc.objc == nullptr) return ObjectContainer::kModule.Error(Reason::kBadArgument);
    const ObjcEntry* entry = nullptr;
    const ErrorCode found = rsrc.objc->GetObject(name, entry);
    ObjectReference reference(rsrc.objc, entry);
    KX_TRY(found);
    if (InterfaceCast<I>(entry->table) == nullptr)
      return ObjectContainer::kModule.Error(Reason::kBadHandle);
    reference_ = std::move(reference);
    table_ = InterfaceCast<I>(entry->table);
    return kOk;
  }
  void Close() { *this = {}; }

  explicit operator bool() const { return reference_.entry() != nullptr; }
  const I* table() const { return *this ? table_ : nullptr; }
  SafeHandle handle() const { return *this ? reference_.entry()->handle : kNullHandle; }
  u32 version() const { return *this ? reference_.entry()->version : 0; }
  ObjectRef<I> ref() const { return {table(), handle()}; }

  template <class Slot, class... Args>
  auto Call(Slot slot, Args&&... args) const {
    return ref().Call(slot, std::forward<Args>(args)...);
  }

 private:
  ObjectReference reference_;
  const I* table_ = nullptr;
};

// Data, such as a voice, that its first user loads and its last one frees. A T is constructed from
// the resource bundle and has a `kTag`.
template <class T>
class SharedData {
 public:
  // `load(T&)` fills the new object when the name has none yet. On failure the old data stay.
  template <class Load>
  ErrorCode Open(const ResourceBundle& rsrc, std::string_view name, Load load) {
    const ObjcEntry* entry = nullptr;
    const ErrorCode found =
        rsrc.objc->GetAddRefCountedObject(name, Create<Load>, Destroy, &load, entry);
    ObjectReference reference(rsrc.objc, entry);
    KX_TRY(found);
    if (FromHandle<T>(entry->handle) == nullptr)
      return ObjectContainer::kModule.Error(Reason::kBadHandle);
    reference_ = std::move(reference);
    return kOk;
  }
  void Close() { reference_ = {}; }

  explicit operator bool() const { return reference_.entry() != nullptr; }
  std::string_view name() const { return reference_.name(); }
  T* get() const { return *this ? FromHandle<T>(reference_.entry()->handle) : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }

 private:
  template <class Load>
  static ErrorCode Create(const ResourceBundle& rsrc, std::string_view, ObjcEntry& entry,
                          void* load) {
    Owned<T> data;
    KX_TRY(data.Create(rsrc.heap, rsrc));
    KX_TRY((*static_cast<Load*>(load))(*data));
    entry.handle = HandleOf(*data.Release());
    return kOk;
  }

  static ErrorCode Destroy(const ResourceBundle& rsrc, const ObjcEntry& entry) {
    Owned<T>(rsrc.heap, FromHandle<T>(entry.handle)).Reset();
    return kOk;
  }

  ObjectReference reference_;
};

// An object that this owner opened through a component's table, for its own use.
template <class I>
class OwnedObject : public ObjectRef<I> {
 public:
  OwnedObject() = default;
  OwnedObject(OwnedObject&& other) : ObjectRef<I>(other.Release()) {}
  OwnedObject& operator=(OwnedObject&& other) {
    const ObjectRef<I> taken = other.Release();
    Close().Ignore();
    ObjectRef<I>::operator=(taken);
    return *this;
  }
  ~OwnedObject() { Close().Ignore(); }

  ErrorCode Open(const I* table, SafeHandle class_handle, const ResourceBundle& rsrc) {
    Close().Ignore();
    if (table->ObjOpen == nullptr) return ObjectContainer::kModule.Error(Reason::kNotSupported);
    SafeHandle object;
    KX_TRY(table->ObjOpen(class_handle, rsrc.handle(), &object));
    ObjectRef<I>::operator=({table, object});
    return kOk;
  }

  // For a table with an opening operation of its own, whose last argument takes the handle:
  // `decoder.OpenWith(table, &dec_I::GenDecOpen, rsrc.handle(), coder_data)`.
  template <class Slot, class... Args>
  ErrorCode OpenWith(const I* table, Slot open, Args&&... args) {
    Close().Ignore();
    SafeHandle object;
    KX_TRY((table->*open)(std::forward<Args>(args)..., object));
    ObjectRef<I>::operator=({table, object});
    return kOk;
  }

  ErrorCode Close() {
    const ObjectRef<I> object = Release();
    return object && object.table()->ObjClose != nullptr ? object.Call(&I::ObjClose) : kOk;
  }

  // Leaves the closing to the caller.
  ObjectRef<I> Release() { return std::exchange<ObjectRef<I>>(*this, {}); }
};

// Keeps an object registered under a name, which must be a constant.
class ObjectRegistration {
 public:
  ObjectRegistration() = default;
  ObjectRegistration(const ObjectRegistration&) = delete;
  ObjectRegistration& operator=(const ObjectRegistration&) = delete;
  ~ObjectRegistration() { Close().Ignore(); }

  ErrorCode Open(const ResourceBundle& rsrc, std::string_view name, const ObjcEntry& entry) {
    Close().Ignore();
    Forget().Ignore();
    KX_TRY(rsrc.objc->RegisterObject(name, entry));
    container_ = rsrc.objc;
    name_ = name;
    handle_ = entry.handle;
    return kOk;
  }

  // Leaves the name alone when another object has been registered under it since. After a
  // failure, calling it again goes on where it stopped, so that no reference is left behind.
  ErrorCode Close() {
    if (container_ == nullptr) return kOk;
    if (!peeked_) {
      const ObjcEntry* entry = nullptr;
      const ErrorCode found = container_->GetObject(name_, entry);
      if (found.Is(Reason::kNotFound)) return Forget();
      KX_TRY(found);
      peeked_ = true;
      still_ours_ = entry->handle == handle_;
      emptied_ = {entry->version, entry->table, kNullHandle};
    }
    KX_TRY(container_->ReleaseObject(name_));
    peeked_ = false;
    if (!still_ours_) return Forget();
    // A user that still holds the entry must find a bad handle there, not a freed object.
    KX_TRY(container_->RegisterObject(name_, emptied_));
    KX_TRY(container_->UnregisterObject(name_));
    return Forget();
  }

 private:
  ErrorCode Forget() {
    container_ = nullptr;
    peeked_ = false;
    return kOk;
  }

  ObjectContainer* container_ = nullptr;
  std::string_view name_;
  SafeHandle handle_;
  ObjcEntry emptied_;  // the entry as it was found, without its object
  bool peeked_ = false;
  bool still_ours_ = false;
};

}  // namespace kx
