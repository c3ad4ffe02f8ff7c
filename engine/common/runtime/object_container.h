// The objects that the components of an engine class or instance share by name. Components use it
// through the owners of shared_object.h.
#pragma once

#include "common/base/mrblmap.h"
#include "common/runtime/resource_bundle.h"
#include "interfaces/component_interface.h"

namespace kx {

struct ObjcEntry {
  u32 version = 0;  // with which the table was asked for
  const ObjectInterface* table = nullptr;
  SafeHandle handle;
  u64 user = 0;
};

class ObjectContainer {
 public:
  static constexpr ModuleInfo kModule{"OBJC", "5.0", 0xb6};

  // Make and destroy the object of a reference-counted entry. They run under the lock.
  using OpenFunction = ErrorCode (*)(const ResourceBundle& rsrc, std::string_view name,
                                     ObjcEntry& entry, void* argument);
  using CloseFunction = ErrorCode (*)(const ResourceBundle& rsrc, const ObjcEntry& entry);

  explicit ObjectContainer(const ResourceBundle& rsrc) : rsrc_(rsrc), entries_(rsrc.heap) {}
  ErrorCode ObjOpen() { return lock_.ObjOpen(rsrc_.critsec); }
  // Refuses with kWrongState while any entry is referenced; else discards all, closing none, and
  // closes the lock.
  ErrorCode ObjClose();

  // The object stays its registrar's. A name that is present gets the new record and keeps its
  // count.
  ErrorCode RegisterObject(std::string_view name, const ObjcEntry& entry);
  ErrorCode UnregisterObject(std::string_view name);
  // Whatever their counts: no entry may be used or released afterwards.
  ErrorCode UnregisterAllObjects();

  // Each of these takes a reference. The entry stays where it is until it is removed.
  ErrorCode GetObject(std::string_view name, const ObjcEntry*& entry);
  // Opens the object for its first user; the last release closes and removes it.
  ErrorCode GetAddRefCountedObject(std::string_view name, OpenFunction open, CloseFunction close,
                                   void* argument, const ObjcEntry*& entry);

  ErrorCode ReleaseObject(std::string_view name);
  // ReleaseObject for an owner that cannot report: it releases even when the lock fails.
  void LetGo(std::string_view name);

  // The name of an entry that a container handed out; it lasts as long as the entry.
  static std::string_view NameOf(const ObjcEntry& entry) {
    return static_cast<const Slot&>(entry).name;
  }

 private:
  struct Slot : ObjcEntry {
    CloseFunction close = nullptr;
    u32 references = 0;
    std::string_view name;
  };

  ErrorCode Insert(std::string_view name, const ObjcEntry& entry, CloseFunction close);
  // Both run under the lock, when it can be had.
  ErrorCode Reference(std::string_view name, const ObjcEntry*& entry);
  ErrorCode Release(std::string_view name);

  const ResourceBundle& rsrc_;
  CritSec lock_;
  mrblmap<mrblstring, Slot> entries_;
};

}  // namespace kx
