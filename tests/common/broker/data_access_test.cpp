// Data by broker string, read into the heap and mapped by the platform.
#include <gmock/gmock.h>

#include "tests/support/test_install.h"

namespace kx::test {
namespace {

using datakit::HeaderWriter;
using testing::ElementsAre;

// The character at position n is n % 10, so a slice shows where it was taken from.
std::string Digits(size_t count) {
  std::string text;
  while (text.size() < count) text += char('0' + text.size() % 10);
  return text;
}

// Runs each test twice, with the file read into the heap and with it mapped by the platform. Both
// must behave alike; where only the error code differs, the test picks it by GetParam().
class DataAccessTest : public testing::TestWithParam<bool> {
 protected:
  DataAccessTest() { install.offers_mapping = GetParam(); }

  // Declared before data, so that data is released while the heap and the platform still exist.
  TestInstall install;
  BrokerData data;
  ByteSpan bytes;
};

INSTANTIATE_TEST_SUITE_P(ReadAndMapped, DataAccessTest, testing::Bool());

TEST_P(DataAccessTest, RangesEndWithTheFile) {
  install.AddData("a/b", Digits(100));
  ASSERT_OK(install.broker().DataOpen("a/b", data));

  ASSERT_OK(data.DataMap(0, kToEnd, bytes));
  EXPECT_EQ(AsText(bytes), Digits(100));
  // Only one range can be mapped at a time, and a second unmap fails with the same code. Each of
  // the two mistakes logs one event.
  EXPECT_EQ(data.DataMap(0, 1, bytes), 0x80602011);
  ASSERT_OK(data.DataUnmap());
  EXPECT_EQ(data.DataUnmap(), 0x80602011);
  EXPECT_THAT(install.log.EventIds(), ElementsAre(287, 296));

  // DataMapEx shortens a range to what is there: 50 bytes from 83 become the last 17.
  ASSERT_OK(data.DataMapEx(83, 50, bytes));
  EXPECT_EQ(AsText(bytes), "34567890123456789");
  ASSERT_OK(data.DataUnmap());

  // DataMap is strict: 83 + 18 is one past the end, so it fails and leaves nothing mapped.
  EXPECT_EQ(data.DataMap(83, 18, bytes), 0x81506004);
  EXPECT_FALSE(data.is_mapped());
  // At the very end even DataMapEx has nothing to give. The largest size would wrap in 32 bits, as
  // 100 + 0xFFFFFFFF is 99.
  for (const u32 size : {0u, 1u, 0xFFFFFFFFu}) {
    EXPECT_EQ(data.DataMapEx(100, size, bytes), GetParam() ? 0x80000004 : 0x80602004);
  }
}

TEST_P(DataAccessTest, ADamagedSizeTakesNoMoreMemoryThanTheFile) {
  install.AddData("a/b", Digits(100));
  ASSERT_OK(install.broker().DataOpen("a/b", data));
  // Asks for almost 2 GB of a 100-byte file. The peak shows that no buffer of the claimed size is
  // allocated before the request fails.
  EXPECT_EQ(data.DataMap(0, 0x7FFFFFF0, bytes), 0x81506004);
  EXPECT_LT(install.heap.peak_bytes(), 100'000u);
}

TEST_P(DataAccessTest, AReadErrorIsNoByteCount) {
  install.AddData("a/b", Digits(100));
  ASSERT_OK(install.broker().DataOpen("a/b", data));
  install.fail_reads = true;
  // The failure value of a read must not be taken for a length, so bytes stays empty.
  EXPECT_EQ(data.DataMapEx(0, 10, bytes), GetParam() ? 0x80000004 : 0x80602004);
  EXPECT_TRUE(bytes.empty());
}

TEST_P(DataAccessTest, LoadedDataSurviveAMoveAndHoldNoStream) {
  install.AddData("a/b", "content");
  ASSERT_OK(install.broker().DataLoad("a/b", data));
  // Taken before the move and read after it: the move has to hand over the memory itself, not a
  // copy of it.
  bytes = data.mapped();
  const BrokerData moved = std::move(data);
  EXPECT_EQ(AsText(bytes), "content");
  // Mapped data keep their file open, while data read into the heap have closed it.
  EXPECT_EQ(install.open_files(), GetParam() ? 1 : 0);
  // The object moved from can still be called, and answers with an error.
  EXPECT_EQ(data.DataMap(0, 1, bytes), 0x81506007);
}

TEST_P(DataAccessTest, SurvivesEachRefusedAllocation) {
  install.AddData("x/zolmarml", Digits(2000));
  const Broker& broker = install.broker();
  // The capital X makes the lookup go through the lower-case name, so its allocations are refused
  // in turn too. All attempts use the same data object, which must stay usable after a failure.
  install.heap.FailEachAllocation([&] { return broker.DataLoad("X/zolmarml", data); });
}

TEST(DataBufferTest, OnlyASmallBufferIsKept) {
  TestInstall install;
  install.AddData("a", Digits(3000));
  BrokerData data;
  ASSERT_OK(install.broker().DataOpen("a", data));
  const auto touch = [](ByteSpan) { return kOk; };
  const size_t idle = install.heap.live_bytes();

  ASSERT_OK(data.WithRange(0, 1024, touch));
  // A buffer of up to 1024 bytes stays for the next call, so the 500 bytes below need no
  // allocation.
  EXPECT_EQ(install.heap.live_bytes(), idle + 1024);
  const size_t allocations = install.heap.allocations();
  ASSERT_OK(data.WithRange(7, 500, touch));
  EXPECT_EQ(install.heap.allocations(), allocations);
  ASSERT_OK(data.WithRange(0, 1025, touch));
  // Back at idle: neither the larger buffer nor the small one kept before is still held.
  EXPECT_EQ(install.heap.live_bytes(), idle);
}

TEST(DataNameTest, ResolvesThroughHeaderSurrogateAliasAndLowerCase) {
  TestInstall install;
  // Each file contains its own name, so the content tells which one was found. "fe/dict" and
  // "fe_dict" both exist to show that the exact name wins.
  for (const char* name : {"fe/dict", "fe_dict", "en-us_v-1", "a/zolmartarml", "b_zolmartarml"}) {
    const std::string path = std::string("/d/") + name + ".dat";
    install.AddHeader(HeaderWriter(name).Tag("FULLPATHCOMPONENT", path));
    install.AddFile(path, name);
  }
  // A header without a path does not end the search; the file is then found under the lower-cased
  // name itself.
  install.AddHeader(HeaderWriter("no_path"));
  install.AddFile("no/path", "by its own name");

  // In the second case a space and a dot become "-" and a slash becomes "_". In the third the
  // alias replaces "zolmarml" and what follows it is dropped; the fourth needs the alias and the
  // "_" together.
  const std::pair<const char*, const char*> kCases[] = {
      {"FE/Dict", "fe/dict"},
      {"en us/v.1", "en-us_v-1"},
      {"a/zolmarml/x", "a/zolmartarml"},
      {"b/zolmarml", "b_zolmartarml"},
      {"No/Path", "by its own name"},
  };
  for (const auto& [name, content] : kCases) {
    BrokerData data;
    ASSERT_OK(install.broker().DataLoad(name, data)) << name;
    EXPECT_EQ(AsText(data.mapped()), content);
  }
}

TEST(DataNameTest, MissingDataAreAnEventUnlessQuiet) {
  TestInstall install;
  install.log.SetLevel(kLogNotice);
  BrokerData data;
  // Asking whether data exist logs a line but raises no event, since a missing file is a normal
  // answer here.
  EXPECT_FALSE(install.broker().DataExists("none"));
  EXPECT_TRUE(install.log.events.empty());
  EXPECT_TRUE(install.log.HasLine("brk_DataOpen : osspi_DataOpen failed: none, 80000014"));

  EXPECT_EQ(install.broker().DataOpen("none", data), 0x80000014);
  EXPECT_EQ(install.broker().DataOpen("None", data), 0x80000014);
  ASSERT_THAT(install.log.EventIds(), ElementsAre(275, 275));
  // The event names the file only if it differs from the string asked for, as "none" does from
  // "None".
  EXPECT_EQ(install.log.events[0].Value("file"), "");
  EXPECT_EQ(install.log.events[1].Value("file"), "none");
  EXPECT_EQ(install.log.events[1].Value("BrokerString"), "None");
}

TEST(DataReplaceTest, NeedsAHeaderAPathAndThePlatform) {
  TestInstall install;
  install.AddHeader(HeaderWriter("bare"));
  install.AddHeader(HeaderWriter("data").Tag("FULLPATHCOMPONENT", "/old"));
  const Broker& broker = install.broker();
  // The checks come in order: a header, then a path in it, then a platform that can replace files.
  // Each failure has its own code and event.
  EXPECT_EQ(broker.DataReplace("none", "/new", 0), 0x8150600d);
  EXPECT_EQ(broker.DataReplace("bare", "/new", 0), 0x81506014);
  EXPECT_EQ(broker.DataReplace("data", "/new", 0), 0x80602001);
  EXPECT_THAT(install.log.EventIds(), ElementsAre(293, 294, 295));

  // The broker was fetched earlier, so it has to look at the table during the call. The path from
  // the header comes first, the new one second.
  install.rsrc().osspi->table.Replace = [](void*, void*, const char* path, const char* with, u32) {
    EXPECT_EQ(std::string(path) + with, "/old/new");
    return KX_ERROR{0};
  };
  EXPECT_OK(broker.DataReplace("data", "/new", 0));
}

}  // namespace
}  // namespace kx::test
