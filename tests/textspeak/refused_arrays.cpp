// Lets a test refuse one of textspeak's array allocations: with TEXTSPEAK_REFUSE_ARRAY=n in the
// environment, the n-th array that textspeak asks for without exceptions is not given.
#include <cstdlib>
#include <new>

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  static long remaining = [] {
    const char* setting = std::getenv("TEXTSPEAK_REFUSE_ARRAY");
    return setting == nullptr ? 0 : std::atol(setting);
  }();
  if (remaining > 0 && --remaining == 0) return nullptr;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
