#include "common/runtime/object_container.h"

namespace kx {

ErrorCode ObjectContainer::ObjClose() {
  KX_TRY(lock_.Locked([&] {
    for (const auto& entry : entries_) {
      if (entry.value.references > 0) return kModule.Error(Reason::kWrongState);
    }
    entries_.Clear();
    return kOk;
  }));
  return lock_.ObjClose();
}

ErrorCode ObjectContainer::Insert(std::string_view name, const ObjcEntry& entry,
                                  CloseFunction close) {
  decltype(entries_)::Entry* inserted = nullptr;
  KX_TRY(entries_.Insert(name, Slot{entry, close}, &inserted));
  inserted->value.name = inserted->key;
  return kOk;
}

ErrorCode ObjectContainer::RegisterObject(std::string_view name, const ObjcEntry& entry) {
  return lock_.Locked([&] {
    ObjcEntry* present = entries_.Find(name);
    if (present == nullptr) return Insert(name, entry, nullptr);
    *present = entry;
    return kOk;
  });
}

ErrorCode ObjectContainer::UnregisterObject(std::string_view name) {
  return lock_.Locked([&] {
    const Slot* slot = entries_.Find(name);
    if (slot != nullptr && slot->references > 0) return kModule.Error(Reason::kWrongState);
    return entries_.Remove(name);
  });
}

ErrorCode ObjectContainer::UnregisterAllObjects() {
  return lock_.Locked([&] {
    entries_.Clear();
    return kOk;
  });
}

ErrorCode ObjectContainer::GetObject(std::string_view name, const ObjcEntry*& entry) {
  entry = nullptr;
  return lock_.Locked([&] { return Reference(name, entry); });
}

ErrorCode ObjectContainer::Reference(std::string_view name, const ObjcEntry*& entry) {
  Slot* slot = entries_.Find(name);
  if (slot == nullptr) return kModule.Error(Reason::kNotFound);
  ++slot->references;
  entry = slot;
  return kOk;
}

ErrorCode ObjectContainer::GetAddRefCountedObject(std::string_view name, OpenFunction open,
                                                  CloseFunction close, void* argument,
                                                  const ObjcEntry*& entry) {
  entry = nullptr;
  if (open == nullptr || close == nullptr) return kModule.Error(Reason::kBadArgument);
  return lock_.Locked([&] {
    if (entries_.Find(name) == nullptr) {
      ObjcEntry opened;
      KX_TRY(open(rsrc_, name, opened, argument));
      if (const ErrorCode inserted = Insert(name, opened, close); inserted.failed()) {
        close(rsrc_, opened).Ignore();
        return inserted;
      }
    }
    // Under the lock already: a second entry that was refused would leave what was just opened
    // in the container with no user, and nothing would close it.
    return Reference(name, entry);
  });
}

ErrorCode ObjectContainer::ReleaseObject(std::string_view name) {
  return lock_.Locked([&] { return Release(name); });
}

// A reference kept for good would keep the container from closing.
void ObjectContainer::LetGo(std::string_view name) {
  const bool locked = lock_.Enter().ok();
  Release(name).Ignore();
  if (locked) lock_.Leave().Ignore();
}

ErrorCode ObjectContainer::Release(std::string_view name) {
  Slot* slot = entries_.Find(name);
  if (slot == nullptr) return kModule.Error(Reason::kNotFound);
  if (slot->references == 0) return kModule.Error(Reason::kWrongState);
  if (--slot->references > 0 || slot->close == nullptr) return kOk;

  const Slot removed = *slot;
  KX_TRY(entries_.Remove(name));
  removed.close(rsrc_, removed).Ignore();
  return kOk;
}

}  // namespace kx
