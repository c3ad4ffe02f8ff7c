#include "common/inet/property_map.h"

#include "common/base/mrblmap.h"
#include "common/runtime/resource_bundle.h"

namespace kx {
namespace {

constexpr ErrorCode kNoEntry = kMapModule.Error(Reason::kNotFound);

bool CanBeStored(InetPropertyType type) {
  constexpr u32 kStorableTypes[] = {0, 1, 2, 3, 4, 7};
  return std::count(std::begin(kStorableTypes), std::end(kStorableTypes), u32(type)) > 0;
}

struct StoredProperty {
  InetProperty property;
  mrblstring text;  // what `property.text` views
};

struct PropertyMap {
  static constexpr u32 kTag = 1603;

  explicit PropertyMap(Heap heap) : entries(heap) {}

  ErrorCode Set(std::string_view key, const InetProperty& property) {
    if (!CanBeStored(property.type)) return kInetModule.Error(Reason::kNotSupported);
    StoredProperty stored{property, mrblstring(entries.heap())};
    if (property.type == InetPropertyType::kString && property.text.data() != nullptr) {
      KX_TRY(kInetModule.Relabel(stored.text.Assign(property.text)));
      stored.property.text = stored.text;
    }
    return entries.Insert(key, std::move(stored));
  }

  mrblmap<mrblstring, StoredProperty> entries;
};

// It goes by key, so that entries may be deleted during the walk.
struct PropertyIterator {
  static constexpr u32 kTag = 1604;

  explicit PropertyIterator(const PropertyMap& map) : map(map), last_key(map.entries.heap()) {}

  const PropertyMap& map;
  mrblstring last_key;
  bool started = false;
};

}  // namespace

ErrorCode tts_kx_inet_MapCreate(SafeHandle rsrc_handle, SafeHandle& map) {
  map = kNullHandle;
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  Owned<PropertyMap> created;
  KX_TRY(kInetModule.Relabel(created.Create(rsrc->heap, rsrc->heap)));
  map = HandleOf(*created.Release());
  return kOk;
}

ErrorCode tts_kx_inet_MapDestroy(SafeHandle map) {
  return WithChecked<PropertyMap>(map, [](PropertyMap& self) {
    Owned<PropertyMap>(self.entries.heap(), &self).Reset();
    return kOk;
  });
}

ErrorCode tts_kx_inet_MapClone(SafeHandle map, SafeHandle& clone) {
  clone = kNullHandle;
  return WithChecked<PropertyMap>(map, [&](const PropertyMap& self) {
    Owned<PropertyMap> copy;
    KX_TRY(kInetModule.Relabel(copy.Create(self.entries.heap(), self.entries.heap())));
    for (const auto& [key, stored] : self.entries) KX_TRY(copy->Set(key, stored.property));
    clone = HandleOf(*copy.Release());
    return kOk;
  });
}

ErrorCode tts_kx_inet_MapGetProperty(SafeHandle map, std::string_view key, InetProperty& property) {
  property = {};
  return WithChecked<PropertyMap>(map, [&](const PropertyMap& self) {
    const StoredProperty* stored = self.entries.Find(key);
    if (stored == nullptr) return kNoEntry;
    property = stored->property;
    return kOk;
  });
}

ErrorCode tts_kx_inet_MapSetProperty(SafeHandle map, std::string_view key, InetProperty property) {
  return WithChecked<PropertyMap>(map, [&](PropertyMap& self) { return self.Set(key, property); });
}

ErrorCode tts_kx_inet_MapFreeParam(SafeHandle map, InetProperty) {
  return WithChecked<PropertyMap>(map, [](PropertyMap&) { return kOk; });
}

ErrorCode tts_kx_inet_MapDeleteProperty(SafeHandle map, std::string_view key) {
  return WithChecked<PropertyMap>(map, [&](PropertyMap& self) { return self.entries.Remove(key); });
}

ErrorCode tts_kx_inet_MapCloneProperty(SafeHandle target, std::string_view target_key,
                                       SafeHandle source, std::string_view source_key) {
  return WithChecked<PropertyMap>(target, [&](PropertyMap& self) {
    InetProperty property;
    KX_TRY(tts_kx_inet_MapGetProperty(source, source_key, property));
    return self.Set(target_key, property);
  });
}

ErrorCode tts_kx_inet_MapIteratorCreate(SafeHandle map, SafeHandle& iterator) {
  iterator = kNullHandle;
  return WithChecked<PropertyMap>(map, [&](const PropertyMap& self) {
    Owned<PropertyIterator> created;
    KX_TRY(kInetModule.Relabel(created.Create(self.entries.heap(), self)));
    iterator = HandleOf(*created.Release());
    return kOk;
  });
}

ErrorCode tts_kx_inet_MapIteratorDestroy(SafeHandle iterator) {
  return WithChecked<PropertyIterator>(iterator, [](PropertyIterator& self) {
    Owned<PropertyIterator>(self.last_key.heap(), &self).Reset();
    return kOk;
  });
}

ErrorCode tts_kx_inet_MapGetNextProperty(SafeHandle iterator, std::string_view& key,
                                         const InetProperty*& property) {
  key = {};
  property = nullptr;
  return WithChecked<PropertyIterator>(iterator, [&](PropertyIterator& self) {
    const auto end = self.map.entries.end();
    auto next = self.map.entries.LowerBound(self.last_key);
    if (self.started && next != end && next->key == self.last_key) ++next;
    if (next == end) return kMapModule.Error(Reason::kEndOfIteration);
    KX_TRY(kInetModule.Relabel(self.last_key.Assign(next->key)));
    self.started = true;
    key = next->key;
    property = &next->value.property;
    return kOk;
  });
}

}  // namespace kx
