// A module that the platform loads at run time. It is closed with its owner.
#pragma once

#include "common/os/os_services.h"

namespace kx {

class DynamicModule {
 public:
  ErrorCode DynModOpen(const OsServices* os, const char* path, u32 flags) {
    if (path == nullptr) return kBadArgument;
    return module_.Open(os, &OsServiceTable::DynModOpen, path, flags);
  }
  ErrorCode DynModClose() { return module_.Close(); }

  template <class Function>
  ErrorCode DynModObjLoad(const char* symbol, Function*& function) {
    function = nullptr;
    if (symbol == nullptr) return kBadArgument;
    void (*found)() = nullptr;
    KX_TRY(module_.Call(&OsServiceTable::DynModObjLoad, symbol, &found));
    function = reinterpret_cast<Function*>(found);
    return found != nullptr ? kOk : kOsModule.Error(Reason::kNotFound);
  }
  ErrorCode DynModObjUnload(const char* symbol) {
    if (symbol == nullptr) return kBadArgument;
    return module_.Call(&OsServiceTable::DynModObjUnload, symbol);
  }

 private:
  static constexpr ErrorCode kBadArgument = kOsModule.Error(Reason::kBadArgument);

  OsHandle<&OsServiceTable::DynModClose> module_;
};

}  // namespace kx
