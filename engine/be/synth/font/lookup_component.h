// What the lookups of voice data share: they are opened on a named data file, of which the small
// chunks are read once for all users and the large one is mapped piece by piece.
#pragma once

#include "common/broker/broker.h"
#include "common/datafiles/riff_reader.h"
#include "common/dsp/synth_module.h"
#include "common/runtime/component.h"

namespace kx {

inline constexpr ModuleInfo kLookupModule{"LOOKUP", "5.0", kSynthModule.id};

// Where a chunk's data lie in their file.
struct ChunkExtent {
  u32 position = 0;
  u32 size = 0;
};

// The ObjOpen slot of a component C with a member
// `ErrorCode Open(const ResourceBundle& shared, std::string_view data_name)`, where `shared` is the
// bundle whose object container is to hold the shared data.
template <class C>
ErrorCode OpenLookup(SafeHandle rsrc_handle, const ResourceBundle* owner,
                     std::string_view data_name, SafeHandle& handle) {
  handle = kNullHandle;
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  const ResourceBundle& shared = owner != nullptr && owner->objc != nullptr ? *owner : *rsrc;
  if (rsrc->broker == nullptr || shared.objc == nullptr) {
    return C::kModule.Error(Reason::kBadArgument);
  }
  Owned<C> lookup;
  ErrorCode result = lookup.Create(rsrc->heap, *rsrc);
  if (result.ok()) result = lookup->Open(shared, data_name);
  if (result.ok()) handle = HandleOf(*lookup.Release());
  return IsContainerOutOfMemory(result) ? C::kModule.Relabel(result) : result;
}

// A table of type I with the opening and closing slots of C.
template <class C, class I>
constexpr I MakeLookupInterface() {
  I table = EmptyInterface<I>();
  table.ObjOpen = OpenLookup<C>;
  table.ObjClose = component_detail::ObjClose<C>;
  return table;
}

}  // namespace kx
