// Which parts of a symbol choose its mouth position.
#include "core/lipsync/lipsync.h"

#include "tests/support/results.h"

namespace kx::test {
namespace {

TEST(LipSync, TheBaseAndAKnownModifierCount) {
  constexpr MouthPosition kT{0, 128, 32, 48, 128, 128, 256, 0};
  constexpr MouthPosition kSh{32, 32, 32, 32, 112, 128, 192, 0};
  const std::pair<const char*, MouthPosition> cases[] = {
      {"t", kT},    {"t:", kT},
      {"t%K", kT},  {"t&x", kT},
      {"t&", kT},   {"t&:&S", kT},
      {"t&S", kSh}, {"t:&S:", kSh},
      {"#", {}},    {"N", {16, 64, 16, 48, 128, 128, 80, 16}}};
  for (const auto& [symbol, expected] : cases) {
    MouthPosition position{1};
    EXPECT_OK(tts_kx_lipsync_GetSyncInfo(symbol, position));
    EXPECT_EQ(position, expected) << symbol;
  }
  for (const char* symbol : {"", ":t", "3", "&S", " ", "K"}) {
    MouthPosition position;
    EXPECT_EQ(tts_kx_lipsync_GetSyncInfo(symbol, position), 0x87f6600f) << symbol;
  }
}

}  // namespace
}  // namespace kx::test
