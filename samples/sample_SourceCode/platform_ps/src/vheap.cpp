// The heap: the C library's allocator, which needs no context.
#include <cstdlib>

#include "vresult.h"
#include "vservices.h"

namespace kx::platform {
namespace {

// The context is ignored throughout, as the installed one is null.
void* vplatform_heap_Malloc(void*, uint32_t size) { return std::malloc(size); }
void* vplatform_heap_Calloc(void*, uint32_t count, uint32_t size) {
  return std::calloc(count, size);
}
// When this returns null for lack of memory, the old block is still allocated and remains the
// caller's to free.
void* vplatform_heap_Realloc(void*, void* block, uint32_t size) {
  return std::realloc(block, size);
}
void vplatform_heap_Free(void*, void* block) { std::free(block); }

constexpr IHeap kHeap{vplatform_heap_Malloc, vplatform_heap_Calloc, vplatform_heap_Realloc,
                      vplatform_heap_Free};

}  // namespace

KX_ERROR vplatform_heap_GetInterface(KX_INSTALL& install) {
  // The table is a static constant, so the pointer needs no release.
  install.heap = &kHeap;
  install.heap_context = nullptr;
  return kSuccess;
}

}  // namespace kx::platform
