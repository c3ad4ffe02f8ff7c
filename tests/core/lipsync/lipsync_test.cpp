// Which parts of a symbol choose its mouth position, and the look-up object of an instance.
#include "core/lipsync/lipsync.h"

#include "tests/support/test_heap.h"

namespace kx::test {
namespace {

// Looks up mouth positions for phoneme symbols and checks which symbols are refused. The fixture
// opens one LipSync on a counting heap; GetSyncInfo fills the position and leaves the phoneme id
// behind in the object.
class LipSyncTest : public testing::Test {
 protected:
  LipSyncTest() { EXPECT_OK(LipSync::ObjOpen(heap_, &lipsync_)); }

  // Declared before lipsync_, so it is destroyed after the object that was opened on it.
  TestHeap heap_;
  Owned<LipSync> lipsync_;
};

TEST_F(LipSyncTest, TheBaseAndAKnownModifierCount) {
  constexpr MouthPosition kT{0, 128, 32, 48, 128, 128, 256, 0};
  constexpr MouthPosition kSh{32, 32, 32, 32, 112, 128, 192, 0};
  const std::pair<const char*, MouthPosition> cases[] = {
      {"t", kT},    {"t:", kT},
      {"t%K", kT},  {"t&x", kT},
      {"t&", kT},   {"t&:&S", kT},
      {"t&S", kSh}, {"t:&S:", kSh},
      {"#", {}},    {"N", {16, 64, 16, 48, 128, 128, 80, 16}}};
  for (const auto& [symbol, expected] : cases) {
    // Starts with a non-zero field, so that the all-zero result for "#" proves the position was
    // written.
    MouthPosition position{1};
    EXPECT_OK(lipsync_->GetSyncInfo(7, symbol, position));
    EXPECT_EQ(position, expected) << symbol;
  }
  // A modifier or length mark without a base in front is refused, as is the empty symbol.
  for (const char* symbol : {"", ":t", "3", "&S", " ", "K"}) {
    MouthPosition position;
    EXPECT_EQ(lipsync_->GetSyncInfo(7, symbol, position), 0x87f6600f) << symbol;
  }
}

TEST_F(LipSyncTest, TheObjectNotesTheLastPhonemeAndRefusesWhatIsMissing) {
  EXPECT_FALSE(lipsync_->has_looked_up());
  EXPECT_EQ(lipsync_->phoneme_id(), 0);
  MouthPosition position;
  EXPECT_EQ(lipsync_->GetSyncInfo(300, {}, position), 0x87f66006);
  EXPECT_OK(lipsync_->GetSyncInfo(35, "#", position));
  EXPECT_TRUE(lipsync_->has_looked_up());
  EXPECT_EQ(lipsync_->phoneme_id(), 35);

  EXPECT_EQ(LipSync::ObjOpen(heap_, nullptr), 0x87f66006);
  Owned<LipSync> other;
  heap_.FailAllocation(1);
  // A failed open must leave the owner empty.
  EXPECT_EQ(LipSync::ObjOpen(heap_, &other), 0x87f6600a);
  EXPECT_FALSE(other);
  EXPECT_OK(LipSync::ObjClose(lipsync_));
  EXPECT_FALSE(lipsync_);
  // Closing returns every block, including those of the failed open.
  EXPECT_EQ(heap_.live_blocks(), 0u);
}

}  // namespace
}  // namespace kx::test
