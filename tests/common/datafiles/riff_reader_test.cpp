/*
 * Checks a reader of chunked RIFF files against files that a writer builds in memory. The
 * parameterised tests run over four ways of reaching the same bytes, while the plain fixture works
 * from memory on the finer points of position, search, logging and strings. A file mostly goes
 * through a fixture's Open, which stores the bytes in the fixture before the reader sees them, and
 * then through chunk calls whose error codes and logged events are compared. Walks are turned into
 * one line of text, so that a single comparison covers order, nesting and data.
 */
#include "common/datafiles/riff_reader.h"

#include <gmock/gmock.h>

#include "datakit/riff_writer.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

using datakit::Bytes;
using datakit::RiffForm;
using datakit::RiffOptions;
using datakit::RiffWriter;
using datakit::ToBytes;
using testing::ElementsAre;

constexpr u32 kForm = FourCC("TEST");
const std::string kLong(3000, 'x');

// The chunks cover an odd size that needs padding, nesting, a repeated id and a chunk with no
// data. Tests further down rely on these exact sizes and positions.
Bytes SampleFile(const RiffOptions& options = {}) {
  RiffWriter riff("TEST", options);
  riff.Chunk("ONE ", ToBytes("12345"));
  riff.Chunk("NEST", [&] { riff.Chunk("LEAF", ToBytes("a")).Chunk("LEAF", ToBytes("bcd")); });
  riff.Chunk("NONE", Bytes());
  riff.Chunk("ONE ", ToBytes("0123456789012345678901234567890123456789"));
  return riff.Finish();
}

constexpr std::string_view kSampleOutline =
    "ONE (12345)NEST(LEAF(a)LEAF(bcd))NONE()ONE (0123456789012345678901234567890123456789)";

// Every second leaf is detached, so that the walk goes on from a source that is opened again.
ErrorCode Outline(mrblriff_reader& riff, std::string& out) {
  // The choice goes by the parity of the size: the leaves of 5, 1 and 3 bytes are detached, those
  // of 0 and 40 are read in place. KX_TRY leaves the callback with the first error, and a nested
  // chunk is walked by the same reader through recursion.
  return riff.ForEachChunk([&](const RiffChunk& chunk) {
    out += FourCCText(chunk.id).CStr() + std::string("(");
    ByteReader in;
    // Declared outside the branches because the reader taken from it is still used when the text
    // is appended below.
    RiffDetachedData detached;
    if (chunk.id == FourCC("NEST")) {
      KX_TRY(Outline(riff, out));
    } else if (chunk.size % 2 == 0) {
      KX_TRY(riff.GetChunkData(in));
    } else {
      KX_TRY(riff.DetachChunkData(detached));
      in = detached.reader();
    }
    out += std::string(AsText(in.rest())) + ")";
    return kOk;
  });
}

// The order matters: the version test tells the two broker sources from the others with <=.
enum class Source { kBrokerStream, kBrokerMapping, kPath, kMemory };

class RiffReader : public testing::TestWithParam<Source> {
 protected:
  // The mapping has to be offered or withheld before a file is opened, so it is settled here from
  // the parameter.
  RiffReader() { install_.offers_mapping = GetParam() == Source::kBrokerMapping; }

  // The bytes move into file_ first, so that in the memory case they outlive this call and stay in
  // place while the reader walks them. The broker and path cases find them under the name "data".
  ErrorCode Open(mrblriff_reader& riff, Bytes file, u32 version = RiffVersion(5)) {
    file_ = std::move(file);
    if (GetParam() == Source::kMemory) return riff.ObjOpenEx("data", file_, kForm, version);
    install_.AddFile("data", file_);
    const RiffSource source = GetParam() == Source::kPath ? RiffSource::kFile : RiffSource::kBroker;
    return riff.ObjOpen(source, "data", kForm, version);
  }

  // Clears the outline first, so that a repeated or failed walk leaves no text of an earlier one.
  // The result is the first error from opening or from walking, and callers don't learn which of
  // the two it was.
  ErrorCode Walk(Bytes file, std::string& outline) {
    outline.clear();
    mrblriff_reader riff(install_.rsrc());
    KX_TRY(Open(riff, std::move(file)));
    return Outline(riff, outline);
  }

  test::TestInstall install_;
  Bytes file_;
};

INSTANTIATE_TEST_SUITE_P(, RiffReader,
                         testing::Values(Source::kBrokerStream, Source::kBrokerMapping,
                                         Source::kPath, Source::kMemory));

TEST_P(RiffReader, WalksEveryFormPlainAndScrambled) {
  for (const RiffForm form : {RiffForm::kRiff, RiffForm::kRif4, RiffForm::kRif8}) {
    for (const bool scrambled : {false, true}) {
      std::string outline;
      ASSERT_OK(Walk(SampleFile({.form = form, .scrambled = scrambled}), outline));
      EXPECT_EQ(outline, kSampleOutline);
    }
  }
}

TEST_P(RiffReader, RefusesAFileCutAtAnyByte) {
  const Bytes whole = SampleFile();
  std::string outline;
  // Starts at 1 because an empty file is another kind of error: the misuse test below expects
  // 0x8a202007 for it.
  for (size_t size = 1; size < whole.size(); ++size) {
    const ErrorCode result = Walk(Bytes(whole.begin(), whole.begin() + size), outline);
    EXPECT_TRUE(result.Is(Reason::kBadData)) << size << ": " << result;
  }
}

TEST_P(RiffReader, SurvivesAnyDamagedByteAndAnyRefusedAllocation) {
  std::string outline;
  for (size_t i = 0; i < SampleFile().size(); ++i) {
    Bytes file = SampleFile();
    // XOR with 0xFF flips all eight bits, so the byte is sure to change. The file is built anew in
    // each round, which keeps the damage to one byte.
    file[i] ^= 0xFF;
    const ErrorCode result = Walk(file, outline);
    // A changed byte inside a chunk's data can't be told from real data, so success is accepted
    // here as well.
    EXPECT_TRUE(result.ok() || result.Is(Reason::kBadData)) << i << ": " << result;
  }
  install_.heap.FailEachAllocation([&] { return Walk(SampleFile(), outline); });
  // Holds only if the last run of the callback got all its memory and walked the whole file.
  EXPECT_EQ(outline, kSampleOutline);
}

TEST_P(RiffReader, DetachedDataOutliveTheReader) {
  RiffWriter writer("TEST");
  writer.Chunk("BIG ", ToBytes(kLong)).Chunk("TAIL", ToBytes("skip:kept"));
  RiffDetachedData big;
  RiffDetachedData tail;
  {
    mrblriff_reader riff(install_.rsrc());
    ASSERT_OK(Open(riff, writer.Finish()));
    RiffChunk chunk;
    ByteReader in;
    ASSERT_OK(riff.OpenChunk(chunk, &in));
    ASSERT_OK(riff.DetachChunkData(big));
    // The same address shows that detaching handed over the data that OpenChunk had already read.
    EXPECT_EQ(big.bytes().data(), in.rest().data()) << "read a second time";
    ASSERT_OK(riff.FindChunk(FourCC("TAIL"), RiffSearch::kNextTopLevel, chunk));
    // Detaching starts at the current position: five bytes on, past "skip:", only "kept" is left.
    ASSERT_OK(riff.Seek(5, RiffSeek::kRelative));
    ASSERT_OK(riff.DetachChunkData(tail));
  }
  // The reader is gone by now, and the data must also survive a move to another owner.
  const RiffDetachedData moved = std::move(big);
  EXPECT_EQ(AsText(moved.bytes()), kLong);
  EXPECT_EQ(AsText(tail.bytes()), "kept");
  // With a mapping, each of the two detached pieces keeps its file open; otherwise none stays
  // open.
  EXPECT_EQ(install_.open_files(), install_.offers_mapping ? 2 : 0);
  EXPECT_OK(tail.Release());
}

TEST_P(RiffReader, AcceptsTheRequestedVersionOrAnOlderOne) {
  // Pairs a file's version with the event expected on opening, 0 for none. A newer version gives
  // 27009 and a malformed one 27008, while an empty one and one of 16 characters share 27006. 261
  // is 0x105, so cutting it to its low byte would make it pass as 5.
  const std::pair<std::string, u32> events_by_version[] = {
      {"5.2.4", 0},      {"4.9.9", 0},       {"5.1.300", 0},
      {"5.2.4.beta", 0}, {"5.2.5", 27009},   {"5.3.0", 27009},
      {"6.0.0", 27009},  {"261.0.0", 27009}, {"5.2", 27008},
      {"5.2.", 27008},   {"0.1.1", 27008},   {"5.2.4b", 27008},
      {"5.-2.4", 27008}, {"", 27006},        {"5.2.4.6.8.0.2.45", 27006},
  };
  // One reader serves all cases, so a refused file must also leave it closed after an earlier one
  // was opened.
  mrblriff_reader riff(install_.rsrc());
  for (const auto& [version, event] : events_by_version) {
    install_.log.Clear();
    // 0x40205 is 5.2.4 with the first number in the lowest byte: 5, then 2, then 4 above them.
    const ErrorCode result = Open(riff, SampleFile({.version = version}), 0x40205);
    EXPECT_EQ(result, event == 0 ? 0 : 0x8a202004) << version;
    EXPECT_EQ(install_.log.EventIds(), event == 0 ? std::vector<u32>() : std::vector{event});
    EXPECT_EQ(riff.is_open(), event == 0);
    if (event == 27009) {
      EXPECT_EQ(install_.log.events[0].Value("productVersion"), "5.2.4");
      EXPECT_EQ(install_.log.events[0].Value("fileVersion"), version);
    }
  }
  const bool brokered = GetParam() <= Source::kBrokerMapping;
  // An unversioned open is refused for the broker sources only. Where it succeeds, the position is
  // 12, just after the header's id, size and form type.
  EXPECT_EQ(Open(riff, SampleFile(), kRiffUnversioned), brokered ? 0x8a202004 : 0);
  EXPECT_EQ(riff.GetPosition(), brokered ? 0u : 12u);
}

class Riff : public testing::Test {
 protected:
  ErrorCode Open(Bytes file, u32 form_type = kForm) {
    file_ = std::move(file);
    return riff_.ObjOpenEx("memory", file_, form_type, kRiffUnversioned);
  }

  // The data of the chunk that is found.
  std::string Find(u32 id, RiffSearch search) {
    // Leaves the found chunk open with its header in chunk_, so tests can go on from inside it.
    // Only 0x8a202014 becomes "not found".
    ByteReader in;
    const ErrorCode result = riff_.FindChunk(id, search, chunk_, &in);
    return result == 0x8a202014 ? "not found" : std::string(AsText(in.rest()));
  }

  test::TestInstall install_;
  Bytes file_;
  mrblriff_reader riff_{install_.rsrc()};
  RiffChunk chunk_;
};

TEST_F(Riff, WalksAWavFileWrittenBySox) {
  const test::TempDir dir;
  // The / binds before the +, so the rest of the sox arguments is joined to the path as one
  // string. At 8000 Hz, 0.125125 seconds are 1001 samples of one byte each in u-law, an odd size.
  const std::string make = "sox -n -r 8000 -c 1 -e u-law " + dir / "a.wav synth 0.125125 sine 440";
  ASSERT_EQ(test::RunCommand(make).status, 0);
  ASSERT_OK(Open(datakit::ReadFile(dir / "a.wav"), kRiffAnyForm));
  EXPECT_EQ(riff_.form_type(), FourCC("WAVE"));

  std::string ids;
  ASSERT_OK(riff_.ForEachChunk([&](const RiffChunk& chunk) {
    ids += FourCCText(chunk.id).CStr();
    return kOk;
  }));
  EXPECT_EQ(ids, "fmt factdata");
  const std::string format = Find(FourCC("fmt "), RiffSearch::kFromStart);
  // In a WAV format chunk the sample rate follows two 16-bit fields, hence offset 4.
  EXPECT_EQ(ByteReader(AsBytes(format)).At(4).U32(), 8000u);
  // Converting to raw in the same encoding drops the headers, which leaves the bytes of the data
  // chunk to compare with.
  EXPECT_EQ(Find(FourCC("data"), RiffSearch::kNextTopLevel),
            test::RunCommand("sox " + dir / "a.wav -t raw -").output);
  EXPECT_EQ(chunk_.size, 1001u);
}

TEST_F(Riff, AlignsChunksFromTheFilesStartAndSeeksWithinThem) {
  // The five data bytes occupy 20 to 24, so the chunk ends at 25. Rounding up to a multiple of 2,
  // 4 or 8 gives 26, 28 or 32.
  for (const auto& [form, next] :
       {std::pair{RiffForm::kRiff, 26u}, {RiffForm::kRif4, 28u}, {RiffForm::kRif8, 32u}}) {
    ASSERT_OK(Open(SampleFile({.form = form, .version = ""})));
    ASSERT_OK(riff_.OpenChunk(chunk_));
    EXPECT_EQ(riff_.GetPosition(), 20u);
    // The end of the data is a valid position. From there, 1 further or 6 back (to 19) leaves the
    // chunk and is refused without moving, so that -3 then lands on 22, the "3".
    EXPECT_OK(riff_.Seek(25, RiffSeek::kAbsolute));
    EXPECT_EQ(riff_.Seek(1, RiffSeek::kRelative), 0x8a202007);
    EXPECT_EQ(riff_.Seek(-6, RiffSeek::kRelative), 0x8a202007);
    EXPECT_OK(riff_.Seek(-3, RiffSeek::kRelative));
    ByteSpan bytes;
    ASSERT_OK(riff_.GetChunkData(2, bytes));
    EXPECT_EQ(AsText(bytes), "34");
    ASSERT_OK(riff_.CloseChunk());
    EXPECT_EQ(riff_.GetPosition(), next);
  }
}

TEST_F(Riff, FindsFromEachStartingPointAndStaysAfterAMiss) {
  ASSERT_OK(Open(SampleFile()));
  // LEAF lies inside NEST, and a search from the start looks at the top level only.
  EXPECT_EQ(Find(FourCC("LEAF"), RiffSearch::kFromStart), "not found");
  Find(FourCC("NEST"), RiffSearch::kFromPosition);
  EXPECT_EQ(Find(FourCC("LEAF"), RiffSearch::kChildren), "a");
  ASSERT_OK(riff_.CloseChunk());
  EXPECT_EQ(Find(FourCC("LEAF"), RiffSearch::kFromPosition), "bcd");
  ASSERT_OK(riff_.CloseChunk());
  // A search among children starts again at the parent's first one, so it finds "a" although the
  // position is already past "bcd".
  EXPECT_EQ(Find(FourCC("LEAF"), RiffSearch::kChildren), "a");

  const u32 position = riff_.GetPosition();
  // The search starts after the NEST it stands in, and only NONE and ONE follow. An unknown search
  // kind also fails, but logs 27014.
  EXPECT_EQ(Find(FourCC("NEST"), RiffSearch::kNextTopLevel), "not found");
  EXPECT_EQ(Find(FourCC("NEST"), RiffSearch(4)), "not found");
  EXPECT_THAT(install_.log.EventIds(), ElementsAre(27014));
  EXPECT_EQ(riff_.GetPosition(), position);
  // The form, NEST and LEAF make three levels, and the misses have closed none of them.
  EXPECT_EQ(riff_.GetChunkDepth(), 3u);

  // The search leaves both LEAF and NEST, so it comes to the second ONE, the one with 40 bytes.
  EXPECT_EQ(Find(FourCC("ONE "), RiffSearch::kNextTopLevel).size(), 40u);
  EXPECT_EQ(riff_.GetChunkDepth(), 2u);
  EXPECT_EQ(Find(FourCC("ONE "), RiffSearch::kFromStart), "12345");
}

TEST_F(Riff, NamesWhatIsWrongWithAFile) {
  const struct {
    size_t offset;
    u8 byte;
    u32 event;
  } cases[] = {{3, 'X', 27004}, {3, '!', 27004}, {8, 'B', 27005}, {13, '-', 27011}, {17, 1, 27012}};
  for (const auto& [offset, byte, event] : cases) {
    install_.log.Clear();
    Bytes file = SampleFile();
    file[offset] = byte;
    const ErrorCode opened = Open(file);
    // Some damage shows on opening and some only at the first chunk, so the error is taken from
    // whichever step fails first.
    EXPECT_EQ(opened.ok() ? riff_.OpenChunk(chunk_) : opened, 0x8a202004);
    ASSERT_THAT(install_.log.EventIds(), ElementsAre(event));
    EXPECT_EQ(install_.log.events[0].Value("file"), "memory");
  }
}

TEST_F(Riff, RefusesMisuse) {
  EXPECT_EQ(riff_.ObjOpen(RiffSource::kBroker, "x", kRiffAnyForm, 5), 0x8a202007);
  EXPECT_EQ(riff_.ObjOpen(RiffSource::kFile, "", kForm, 5), 0x8a202007);
  EXPECT_EQ(Open({}), 0x8a202007);
  EXPECT_EQ(riff_.OpenChunk(chunk_), 0x8a202011);
  EXPECT_TRUE(riff_.ObjOpen(RiffSource::kBrokerQuietly, "x", kForm, 5).failed());
  EXPECT_TRUE(riff_.ObjOpen(RiffSource::kFileQuietly, "x.wav", kForm, 5).failed());
  EXPECT_TRUE(riff_.ObjOpen(RiffSource::kFile, "x.wav", kForm, 5).failed());

  ASSERT_OK(Open(SampleFile()));
  // With no chunk open this closes the form itself, so the calls below have nothing left to work
  // on.
  ASSERT_OK(riff_.CloseChunk());
  RiffDetachedData detached;
  EXPECT_EQ(riff_.DetachChunkData(detached), 0x8a202000);
  EXPECT_EQ(riff_.CloseChunk(), 0x8a202000);
  EXPECT_EQ(riff_.Seek(0, RiffSeek::kAbsolute), 0x8a202011);
  // The log isn't cleared in this test, so the list covers all the calls above. 27002 occurs once
  // although three opens of absent sources failed.
  EXPECT_THAT(install_.log.EventIds(), ElementsAre(27002, 27013, 27015));
}

TEST_F(Riff, ReadsStringsPlainAndScrambled) {
  for (const bool scrambled : {false, true}) {
    RiffWriter writer("TEST", {.version = "", .scrambled = scrambled});
    writer.Chunk("STRS", [&] {
      writer.StringZ("z\xA5ro").StringW("counted").WStringZ(u"\u0100\uA5A5").WStringW(u"wide");
    });
    ASSERT_OK(Open(writer.Finish()));
    EXPECT_EQ(riff_.GetEncryption(), scrambled);
    // The text can be found in the raw bytes just when the file isn't scrambled.
    EXPECT_EQ(AsText(file_).find("counted") == std::string::npos, scrambled);
    ByteReader in;
    ASSERT_OK(riff_.OpenChunk(chunk_, &in));

    // A copy, so that the tries with small buffers don't move the reader that the later checks
    // use.
    ByteReader again = in;
    std::array<char, 4> small{'?'};
    size_t needed = 0;
    // The string takes five bytes with its terminator, one more than fits. The buffer is emptied,
    // yet the reader moves past the string, as the next read from it gets "counted".
    EXPECT_EQ(riff_.ReadStringZ(again, small, &needed), 0x8a202009);
    EXPECT_EQ(needed, 5u);
    EXPECT_STREQ(small.data(), "");
    std::array<char, 8> exact;
    EXPECT_OK(riff_.ReadStringW(again, exact));
    EXPECT_STREQ(exact.data(), "counted");

    mrblstring text(install_.heap);
    // Four bytes hold the letters but not the terminator, which counts as damaged data.
    ByteReader cut(in.rest().first(4));
    EXPECT_EQ(riff_.ReadStringZ(cut, text), 0x8a202004);
    EXPECT_OK(riff_.ReadStringZ(in, text));
    EXPECT_EQ(text, "z\xA5ro");
    // Eight bytes are too few for the count and the seven letters together.
    cut = ByteReader(in.rest().first(8));
    EXPECT_EQ(riff_.ReadStringW(cut, text), 0x8a202004);
    EXPECT_OK(riff_.ReadStringW(in, text));
    EXPECT_EQ(text, "counted");

    // Five units are just enough for "wide" and its terminator.
    std::array<char16_t, 5> wide;
    EXPECT_OK(riff_.ReadWStringZ(in, wide));
    EXPECT_TRUE(std::u16string_view(wide.data()) == u"\u0100\uA5A5");
    EXPECT_OK(riff_.ReadWStringW(in, wide));
    EXPECT_TRUE(std::u16string_view(wide.data()) == u"wide");
    EXPECT_TRUE(in.at_end());
  }
}

}  // namespace
}  // namespace kx
