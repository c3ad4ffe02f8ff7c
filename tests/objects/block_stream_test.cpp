#include "datakit/objects/block_stream.h"

#include <random>

#include "objects/blockstream/block_stream_reader.h"
#include "tests/support/test_heap.h"

namespace kx::ooc {
namespace {

using datakit::Bytes;
using datakit::ByteWriter;
using datakit::WriteBlockStream;
using Writer = BinBlockStreamWriter;

Bytes Noise(size_t size) {
  std::mt19937 random(size);
  Bytes bytes(size);
  for (u8& byte : bytes) byte = u8(random());
  return bytes;
}

// One payload as section 1, and another as section 3 of the nested stream 2.
Bytes Nested(const Bytes& outer, const Bytes& inner, Checksums checksums = Checksums::kOn) {
  const auto fill = [&](Writer& writer) {
    KX_TRY(writer.AddSection(1, kVersion1, outer));
    return writer.AddNestedStream(
        2, 1, [&](Writer& nested) { return nested.AddSection(3, kVersion1, inner); });
  };
  return WriteBlockStream(7, 2, fill, checksums);
}

class BlockStreamTest : public testing::Test {
 protected:
  Status Open(Bytes bytes, ReaderOptions options = {}) {
    reader.Reset();
    stream.bytes = std::move(bytes);
    return PNEW(heap.heap(), reader, stream, options);
  }

  Status ReadNested(const Bytes& bytes, Bytes& outer, Bytes& inner) {
    Vector<u8> data(heap);
    Ref<BinBlockStreamReader> nested;
    KX_TRY(Open(bytes));
    KX_TRY(reader->GetSectionDataIfAvailable(1, 0, kVersion1, data));
    outer.assign(data.begin(), data.end());
    KX_TRY(reader->FetchBinBlockStreamReader(2, 0, nested));
    KX_TRY(nested->GetSectionDataIfAvailable(3, 0, kVersion1, data));
    inner.assign(data.begin(), data.end());
    return kOk;
  }

  ChecksumResult Check() {
    ChecksumResult result{};
    EXPECT_TRUE(reader->CheckCRC(result).ok());
    return result;
  }

  test::TestHeap heap;
  datakit::BufferStream stream;
  Ref<BinBlockStreamReader> reader;
};

TEST(Adler32, GivesTheKnownValues) {
  EXPECT_EQ(tts_kx_adler3200(kAdlerStart, AsBytes("Wikipedia")), 0x11e60398u);
  EXPECT_EQ(tts_kx_adler3200(kAdlerStart, Bytes(1000000, 'a')), 0x15d870f9u);
}

TEST_F(BlockStreamTest, WritesTheBytesOfAStreamAssembledByHand) {
  ByteWriter expected;
  expected.U32(7).U32(0x10000).U32(79).U16(4).U16(1).U16(16384).U16(20).U32(0);
  expected.U32(7 + 0x10000 + 79 + 4 + 1 + 16384 + 20).U32(0x10181018).U32(20).U32(0x10000);
  // Adler-32 by hand: 1 + the bytes, and 16 + each byte times its distance from the end.
  expected.U32(1)
      .U32(9)
      .U32(7)
      .U32(60)
      .U16(1 + 1 + 9 + 7 + 60)
      .U16(16 + 16 * 1 + 12 * 9 + 8 * 7 + 4 * 60);
  expected.U32(9).U32(7).U32(0x10203).Text("abc").U32(0x024d0127);
  EXPECT_EQ(WriteBlockStream(
                7, 1, [](Writer& writer) { return writer.AddSection(9, 0x10203, AsBytes("abc")); }),
            expected.bytes());
  EXPECT_EQ(Writer::CalculateExpectedBinBlockSize(std::array{3u}, Checksums::kOn), 79u);
}

TEST_F(BlockStreamTest, NestedPayloadsComeBackAtTheBlockEdges) {
  for (Checksums checksums : {Checksums::kOn, Checksums::kOff}) {
    for (size_t size : {0, 16384, 16385}) {
      Bytes outer, inner;
      ASSERT_TRUE(
          ReadNested(Nested(Noise(size), Noise(size + 16384), checksums), outer, inner).ok());
      EXPECT_TRUE(outer == Noise(size) && inner == Noise(size + 16384)) << size;
      EXPECT_EQ(Check(), checksums == Checksums::kOn ? ChecksumResult::kVerified
                                                     : ChecksumResult::kNoChecksums);
    }
  }
}

TEST_F(BlockStreamTest, AnyFlippedByteIsFoundOrHarmlessAndAnyCutIsRefused) {
  const Bytes whole = Nested(Noise(21), Noise(30));
  for (size_t at = 0; at < whole.size(); ++at) {
    SCOPED_TRACE(at);
    Bytes damaged = whole, outer, inner;
    damaged[at] ^= 0x10;
    const Status read = ReadNested(damaged, outer, inner);
    EXPECT_TRUE(read.failed() || (outer == Noise(21) && inner == Noise(30)));
    if (read.text() == "CRC error") {
      EXPECT_EQ(Check(), ChecksumResult::kMismatch);
    }

    const Bytes cut(whole.begin(), whole.begin() + at);
    EXPECT_EQ(ReadNested(cut, outer, inner), kNotEnoughData);
    ASSERT_TRUE(Open(cut, {ReaderOptions::kInterruptible}).ok());
    EXPECT_EQ(Check(), ChecksumResult::kNotEnoughData);
  }
}

TEST_F(BlockStreamTest, TheWriterRefusesWhatNoReaderWouldAccept) {
  Writer writer(heap.heap());
  ASSERT_TRUE(writer.Con(stream, Checksums::kOn).ok());
  EXPECT_EQ(writer.WriteHeader(7, kVersion1, 1365).code(), Code::kLimit);
  ASSERT_TRUE(writer.WriteHeader(7, kVersion1, 0).ok());
  EXPECT_EQ(writer.WriteHeader(7, kVersion1, 0).code(), Code::kInternal);
  EXPECT_EQ(writer.AddSection(1, kVersion1, {}), DataError("too many sections"));
  EXPECT_EQ(Open(stream.bytes), DataError("Stream data not consistent"));
  ASSERT_TRUE(writer.Close().ok());
  EXPECT_EQ(stream.bytes.size(), 48u);
  EXPECT_TRUE(Open(stream.bytes).ok());
  EXPECT_TRUE(Open(WriteBlockStream(7, 1364, [](Writer&) { return kOk; })).ok());
}

TEST_F(BlockStreamTest, DependenciesAndTheInterruptibleStatusAreReadBack) {
  const std::string filler(20000, 'x');
  const Dependency dependencies[] = {{5, filler}, {6, "abcd"}, {7, ""}};
  ASSERT_TRUE(Open(WriteBlockStream(7, 2, [&](Writer& writer) {
                KX_TRY(writer.AddDependencies(dependencies));
                return writer.AddInterruptible();
              })).ok());
  EXPECT_TRUE(reader->IsInterruptible());
  EXPECT_TRUE(reader->CheckDependency(6, "abcd").ok() && reader->CheckDependency(7, "").ok());
  EXPECT_EQ(reader->CheckDependency(6, "abc").text(),
            "Buffer not compatible (dependency do not match)");
  EXPECT_EQ(reader->CheckDependency(8, "").text(), "Buffer not compatible (dependency not found)");

  const Bytes whole = stream.bytes;
  for (size_t arrived : {size_t{50}, whole.size()}) {
    bool not_enough_data = false;
    stream.bytes.assign(whole.begin(), whole.begin() + arrived);
    ASSERT_TRUE(BinBlockStreamReader::CreateForInterruptibleStream(heap.heap(), stream, true,
                                                                   reader, not_enough_data)
                    .ok());
    EXPECT_EQ(std::pair(not_enough_data, bool(reader)), std::pair(arrived == 50, arrived != 50));
  }
}

TEST_F(BlockStreamTest, RandomSeeksAgreeWithAVector) {
  const Bytes payload = Noise(70000);
  std::mt19937 random(3);
  EXPECT_EQ(Framing::FromHeaderField(0x8003).block_size, 65536u);
  for (u32 block_size : {0, 1024, 16384}) {
    SCOPED_TRACE(block_size);
    DataSectionWriter writer(heap.heap());
    ASSERT_TRUE(writer.Con(stream, 5, {block_size}).ok() && writer.LendData(payload).ok() &&
                writer.Close().ok());
    DataSectionRandomReader section(heap.heap());
    ASSERT_TRUE(
        section.Con({&stream, 5, u32(writer.GetNbrBytesWritten()), {block_size}}, nullptr).ok());
    for (int step = 0; step < 300; ++step) {
      const size_t at = random() % (payload.size() + 1);
      Bytes got(random() % 3000);
      ASSERT_TRUE(section.Seek(at).ok());
      ASSERT_EQ(section.Read(got).ok(), at + got.size() <= payload.size());
      ASSERT_TRUE(section.position() == at ||
                  std::equal(got.begin(), got.end(), payload.begin() + at));
    }
    EXPECT_EQ(section.Seek(payload.size() + 1).code(), Code::kData);

    Ref<DataSectionRandomReader> tail;
    u8 two[2];
    ASSERT_EQ(section.Clone(100, tail).code(), block_size == 0 ? Code::kOk : Code::kNotSupported);
    EXPECT_TRUE(!tail || (tail->Read(two).ok() && two[1] == payload[101]));

    stream.bytes[5 + 1030] ^= 1;  // only small blocks are verified
    ASSERT_TRUE(section.Seek(1023).ok());
    EXPECT_EQ(section.Read(two).text(), block_size == 1024 ? "CRC not valid" : "");
  }
}

}  // namespace
}  // namespace kx::ooc
