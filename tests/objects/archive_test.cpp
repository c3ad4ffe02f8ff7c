#include "common/broker/clcarchive.h"
#include "datakit/objects/block_stream.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

using datakit::Bytes;
using datakit::ToBytes;

class ArchiveTest : public testing::TestWithParam<bool> {
 protected:
  ArchiveTest() {
    install.offers_mapping = GetParam();
    for (size_t i = 0; i < large.size(); ++i) large[i] = u8(i * 7 + i / 256);
    install.AddData("clc/enu",
                    datakit::WriteArchive(
                        {{"cfg/first", ToBytes("text")}, {"dct/Large.x", large}, {"empty", {}}}));
  }

  // An archive of one member, "m", with four bytes and one record.
  ErrorCode OpenHandMade(const std::string& name, u32 version, std::string_view head,
                         u32 record_start) {
    datakit::ByteWriter out;
    out.Text(head).U32(1).StringW("m").U32(4).Text("data").U8(1).U32(record_start).U32(2).Zeros(9);
    install.AddData(name, datakit::WriteBlockStream(1, 1, [&](auto& writer) {
                      return writer.AddSection(0x1fe6ad1f, version, out.bytes());
                    }));
    BrokerData data;
    return install.broker().DataOpen(name + ":m", data);
  }

  test::TestInstall install;
  Bytes large = Bytes(40000);
};

TEST_P(ArchiveTest, MembersShareOneOpenFileAndMapAsFilesDo) {
  BrokerData first, second;
  ByteSpan bytes;
  ASSERT_OK(install.broker().DataLoad("clc/enu:cfg/first", first));
  EXPECT_STREQ(AsText(first.mapped()).data(), "text");
  ASSERT_OK(install.broker().DataOpen("CLC/ENU:DCT/large.x", second));
  first = {};
  EXPECT_EQ(install.open_files(), 1);

  ASSERT_OK(second.DataMapEx(16000, 99999, bytes));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), large.begin() + 16000, large.end()));
  ASSERT_OK(second.DataUnmap());
  EXPECT_EQ(second.DataMap(39999, 2, bytes), 0x81506004);
  EXPECT_EQ(second.DataMapEx(40001, kToEnd, bytes), 0x81506004);
  ASSERT_OK(second.DataClose());

  EXPECT_EQ(install.broker().DataOpen("clc/enu:absent", first), 0x8150600d);
  EXPECT_TRUE(install.log.HasEvent(257));
  EXPECT_EQ(install.open_files(), 0);
}

TEST_P(ArchiveTest, AnEmptyMemberMapsWithLengthZeroAlsoInFirstPlace) {
  install.AddData("other", datakit::WriteArchive({{"empty", {}}}));
  for (const char* name : {"clc/enu:empty", "other:empty"}) {
    BrokerData data;
    ASSERT_OK(install.broker().DataLoad(name, data));
    EXPECT_TRUE(data.is_mapped() && data.mapped().empty());
  }
}

TEST_P(ArchiveTest, VersionsMarkerAndRecordsAreChecked) {
  EXPECT_OK(OpenHandMade("a", 0x70100, "JVAR\5\2\4", 2));
  EXPECT_OK(OpenHandMade("a", 0x60000, "JVAR\4\7\7", 2));
  EXPECT_EQ(OpenHandMade("a/cfg4", 0x60000, "JVAR\5\2\4", 2), 0x8c102004);
  EXPECT_EQ(OpenHandMade("a", 0x70200, "JVAR\5\2\4", 2), 0x8c102004);
  EXPECT_EQ(OpenHandMade("a", 0xa0000, "JVAR\5\2\5", 2), 0x8c102004);
  EXPECT_EQ(OpenHandMade("a", 0xa0000, "JVAX\5\2\4", 2), 0x8c102004);
  EXPECT_EQ(OpenHandMade("a", 0xa0000, "JVAR\5\2\4", 3), 0x8c102004);
}

TEST_P(ArchiveTest, ACutArchiveAndRefusedMemoryAreReported) {
  const Bytes whole = datakit::WriteArchive({{"a", ToBytes("one")}, {"b", ToBytes("two")}});
  for (size_t size = 0; size < whole.size(); ++size) {
    install.AddData("cut", ByteSpan(whole).first(size));
    EXPECT_FALSE(install.broker().DataExists("cut:a")) << size;
  }
  install.heap.FailEachAllocation([&] {
    BrokerData data;
    return install.broker().DataLoad("clc/enu:dct/large.x", data);
  });
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMapping, ArchiveTest, testing::Bool());

}  // namespace
}  // namespace kx
