// The OS services on a platform that leaves slots empty or fails. Mapping is tested with the
// broker.
#include "common/os/os_data.h"
#include "tests/support/memory_platform.h"

namespace kx::test {
namespace {

class OsServicesTest : public testing::Test {
 protected:
  OsServicesTest() { platform.AddFile("a.txt", "0123456789"); }

  // Comes before the services because they are made from its install record.
  MemoryPlatform platform;
  OsServices os = OsServices::FromInstall(platform.Install());
};

TEST_F(OsServicesTest, AnInstallRecordLeavesSomeServicesOut) {
  OsFile file;
  ASSERT_OK(file.Open(&os, "a.txt", "rb"));
  // Starts non-empty, so the empty string below shows that the failed call cleared the buffer.
  std::array<char, 4> time{'x'};
  for (const ErrorCode result :
       {file.Flush(), os.Rename("a", "b"), os.Remove("a"), os.CTime(time, 0)}) {
    EXPECT_EQ(result, 0x80602001);
  }
  EXPECT_STREQ(time.data(), "");
  // Tell and Time return plain values, so a missing service shows as 0xFFFFFFFF and 0 instead of
  // an error code.
  EXPECT_EQ(file.Tell(), 0xFFFFFFFF);
  EXPECT_EQ(os.Time(), 0);
}

TEST_F(OsServicesTest, ReadsTellTheEndFromAnError) {
  OsFile file;
  std::array<u8, 8> buffer;
  u32 count = 0;
  EXPECT_EQ(file.Read(buffer, count), 0x80602007);
  EXPECT_EQ(file.Open(&os, "b.txt", "rb"), 0x80000003);
  ASSERT_OK(file.Open(&os, "a.txt", "rb"));
  // Three bytes back from the end of ten is position 7, which leaves "789".
  ASSERT_OK(file.Seek(3, KX_SEEK_END, KX_SEEK_BACKWARD));
  ASSERT_OK(file.Read(buffer, count));
  EXPECT_EQ(AsText(ByteSpan(buffer).first(count)), "789");
  // At the end a read succeeds with a count of 0; only a platform error makes it fail.
  EXPECT_OK(file.Read(buffer, count));
  EXPECT_EQ(count, 0u);
  platform.fail_reads = true;
  EXPECT_EQ(file.Read(buffer, count), 0x80602004);
  EXPECT_EQ(count, 0u);
}

TEST_F(OsServicesTest, DataAreReadOnlyWhenMappingIsNotSupported) {
  OsData data;
  ByteSpan bytes;
  // This code is passed on to the caller, while 0x80000001 in the next replacement makes the data
  // fall back to reading the file.
  os.table.MapOpen = [](void*, void*, const char*, void**) { return 0x80000003; };
  EXPECT_EQ(data.DataOpen(&os, platform.heap, "a.txt"), 0x80000003);
  os.table.MapOpen = [](void*, void*, const char*, void**) { return 0x80000001; };
  ASSERT_OK(data.DataOpen(&os, platform.heap, "a.txt"));
  ASSERT_OK(data.DataMap(8, kToEnd, bytes));
  ASSERT_OK(data.DataFreeze());
  // The range from 8 to the end must stay readable after the freeze.
  EXPECT_EQ(AsText(bytes), "89");
  ASSERT_OK(data.DataUnmap());
  // Once frozen and unmapped, the data accept no new range.
  EXPECT_TRUE(data.DataMap(0, 1, bytes).failed());
}

// A range that a damaged file places beyond its end holds no data, even where the platform cannot
// seek that far.
TEST_F(OsServicesTest, DataBeyondTheEndOfAReadFileAreBadData) {
  OsData data;
  ByteSpan bytes;
  os.table.MapOpen = [](void*, void*, const char*, void**) { return 0x80000001; };
  ASSERT_OK(data.DataOpen(&os, platform.heap, "a.txt"));
  // Offset 10 is the file size, the first position without data; the last two do not fit a signed
  // 32-bit offset.
  for (const u32 offset : {10u, 4096u, 0x80000000u, 0xfffffff0u}) {
    EXPECT_TRUE(data.DataMap(offset, 4, bytes).Is(Reason::kBadData)) << offset;
  }
  // A range that starts inside the file is shortened instead: four bytes are asked for at 9 and
  // one is left.
  ASSERT_OK(data.DataMap(9, 4, bytes));
  EXPECT_EQ(AsText(bytes), "9");
}

}  // namespace
}  // namespace kx::test
