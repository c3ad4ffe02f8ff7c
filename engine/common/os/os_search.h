// A search for the entries of a directory that match a pattern. It is closed with its owner.
#pragma once

#include "common/base/mrblstring.h"
#include "common/os/os_services.h"

namespace kx {

enum class EntryKind : u32 { kFile = 0, kDirectory = 16 };

class OsSearch {
 public:
  // Both give the next entry's name, without its directory, or kNotFound when none is left.
  // `name` must be on the heap from which the platform allocates.
  ErrorCode FindOpen(const OsServices* os, const char* pattern, EntryKind kind, mrblstring& name) {
    if (pattern == nullptr) return kOsModule.Error(Reason::kBadArgument);
    char* found = nullptr;
    KX_TRY(search_.Open(os, &OsServiceTable::FindOpen, pattern, u32(kind), &found));
    return TakeName(found, name);
  }
  ErrorCode FindNext(mrblstring& name) {
    char* found = nullptr;
    KX_TRY(search_.Call(&OsServiceTable::FindNext, &found));
    return TakeName(found, name);
  }

  ErrorCode FindClose() { return search_.Close(); }

 private:
  static ErrorCode TakeName(char* found, mrblstring& name) {
    if (found == nullptr) return kOsModule.Error(Reason::kNotFound);
    const Owned<char> owner(name.heap(), found);
    return kOsModule.Relabel(name.Assign(found));
  }

  OsHandle<&OsServiceTable::FindClose> search_;
};

}  // namespace kx
