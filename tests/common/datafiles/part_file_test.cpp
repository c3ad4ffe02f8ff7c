#include "common/datafiles/part_file.h"

#include "datakit/part_file_writer.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

using datakit::Bytes;
using datakit::ByteWriter;
using datakit::PartFileKind;
using datakit::ToBytes;

constexpr ModuleInfo kReader{"READER", "5.0", 0x97};

Bytes SampleFile(PartFileKind kind) {
  return WritePartFile(kind,
                       {{"abc", ToBytes("1")}, {"none", {}}, {"Long name", ToBytes("23456")}});
}

class PartFileTest : public testing::Test {
 protected:
  // All parts are mapped at once, and looked at only after the file is closed.
  ErrorCode Read(const Bytes& bytes, const PartFile::Kind& kind,
                 const std::vector<std::string>& names) {
    install_.AddData("file", bytes);
    content_.clear();
    std::vector<DetachedData> parts;
    PartFile file(rsrc_, kReader, kind);
    KX_TRY(file.Open("file"));
    for (const std::string& name : names) KX_TRY(file.MapPart(name, parts.emplace_back()));
    KX_TRY(file.Close());
    for (const DetachedData& part : parts) content_ += std::string(AsText(part.bytes())) + "|";
    return kOk;
  }

  test::TestInstall install_;
  const ResourceBundle& rsrc_ = install_.rsrc();
  std::string content_;
};

TEST_F(PartFileTest, ReadsFilesLaidOutByHand) {
  ByteWriter dictionary;
  dictionary.U32(0xFEFF).Text("marbelonsys_dctX").U32(48).Zeros(16);
  dictionary.StringZ("abc").U32(48).U32(6).Text("hi");
  ASSERT_OK(Read(dictionary.bytes(), PartFile::kSystemDictionary, {"ABC"}));
  EXPECT_EQ(content_, "hi|");

  ByteWriter grammar;
  grammar.U32(0xFEFF).Text("MARBELONDEPES123").U32(88).Zeros(48);
  grammar.Field("abcd", 8).U32(89).U32(2).Text("-ho-");
  ASSERT_OK(Read(grammar.bytes(), PartFile::kGrammar, {"abcd"}));
  EXPECT_EQ(content_, "ho|");
}

TEST_F(PartFileTest, ReadsWhatTheWriterWritesAndRefusesItDamaged) {
  const std::vector<std::string> names{"long NAME", "none", "abc"};
  const struct {
    PartFileKind written;
    PartFile::Kind kind;
    u32 missing;
  } kinds[] = {{PartFileKind::kSystemDictionary, PartFile::kSystemDictionary, 0x89702014},
               {PartFileKind::kGrammar, PartFile::kGrammar, 0x89702004}};
  for (const auto& k : kinds) {
    const Bytes good = SampleFile(k.written);
    install_.heap.FailEachAllocation([&] { return Read(good, k.kind, names); });
    EXPECT_EQ(content_, "23456||1|");
    EXPECT_EQ(Read(good, k.kind, {"ab"}), k.missing);
    EXPECT_EQ(Read(WritePartFile(k.written, {}), k.kind, {""}), k.missing);

    for (size_t i = 0; i < good.size(); ++i) {
      EXPECT_TRUE(Read(Bytes(good.begin(), good.begin() + i), k.kind, names).failed()) << i;
      Bytes damaged = good;
      damaged[i] ^= 0xFF;
      const ErrorCode result = Read(damaged, k.kind, names);
      EXPECT_EQ(result == 0x89702019, i < 12 + k.kind.type_tag.size()) << i;
    }
  }
}

TEST_F(PartFileTest, TellsAnAbsentFileFromAWrongOne) {
  PartFile file(rsrc_, kReader, PartFile::kSystemDictionary);
  EXPECT_TRUE(file.Open("file").failed());
  EXPECT_TRUE(file.is_absent());
  EXPECT_TRUE(install_.log.events.empty());
  install_.AddData("file", SampleFile(PartFileKind::kGrammar));
  EXPECT_EQ(file.Open("file"), 0x89702019);
  EXPECT_FALSE(file.is_absent());
}

}  // namespace
}  // namespace kx
