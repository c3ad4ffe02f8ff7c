#include "core/streams/marker_elements.h"

#include "common/base/strings.h"
#include "interfaces/markers.h"

namespace kx {
namespace {

const char* Duplicate(std::string_view text, Heap heap) {
  char* copy = static_cast<char*>(heap.Alloc(text.size() + 1));
  if (copy != nullptr) CopyCut(text, {copy, text.size() + 1});
  return copy;
}

void Release(const char* text, Heap heap) { heap.Free(const_cast<char*>(text)); }

template <class Marker>
bool CopyArgument(const void* source, Heap heap, void* copy) {
  const auto& marker = *static_cast<const Marker*>(source);
  if (!IsStringMarkerType(marker.type)) return true;
  const char* text = Duplicate(marker.text(), heap);
  if (text != nullptr) static_cast<Marker*>(copy)->arg = text;
  return text != nullptr;
}

template <class Marker>
void FreeArgument(void* record, Heap heap) {
  auto& marker = *static_cast<Marker*>(record);
  if (IsStringMarkerType(marker.type)) Release(std::exchange(marker.arg, {}).string(), heap);
}

bool CopyIntMarkerParts(const void* source, Heap heap, void* copy) {
  if (!CopyArgument<IntMarkerT>(source, heap, copy)) return false;
  const char* extension = static_cast<const IntMarkerT*>(source)->extension;
  if (extension == nullptr) return true;
  extension = Duplicate(extension, heap);
  static_cast<IntMarkerT*>(copy)->extension = extension;
  if (extension == nullptr) FreeArgument<IntMarkerT>(copy, heap);
  return extension != nullptr;
}

void FreeIntMarkerParts(void* record, Heap heap) {
  FreeArgument<IntMarkerT>(record, heap);
  Release(std::exchange(static_cast<IntMarkerT*>(record)->extension, nullptr), heap);
}

}  // namespace

const IElem IElemMarkerT{sizeof(MarkerT), CopyArgument<MarkerT>, FreeArgument<MarkerT>};
const IElem IElemIntMarkerT{sizeof(IntMarkerT), CopyIntMarkerParts, FreeIntMarkerParts};

}  // namespace kx
