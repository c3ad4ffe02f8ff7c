// The stream service: versions, buffering, marker strings, misuse and the log of the input.
#include "core/streams/synthstream.h"

#include <gmock/gmock.h>

#include <random>

#include "common/runtime/shared_object.h"
#include "core/streams/stream.h"
#include "tests/support/marker_printing.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using Mode = SynthStreamOpenMode;

// Drives the stream service through the typed readers and writers and, for misuse, through raw
// calls of its table. Streams are found by content type and pipeline position: a writer adds a
// version at its position, and a reader gets the newest version at or below its own. At sets that
// position in the service, so it must come right before the open it is meant for. Parameters set
// after the constructor has opened the service call for Reopen where the service reads them on
// opening.
class Streams : public testing::Test, public TestRuntime {
 protected:
  Streams() {
    const ObjectInterface* found = nullptr;
    EXPECT_OK(tts_kx_synthstream_GetInterface(1, found));
    table = InterfaceCast<ISynthStream>(found);
    EXPECT_OK(Reopen());
  }

  ErrorCode Reopen() { return service.Open(table, kNullHandle, rsrc); }

  // The service is opened anew at the end so that the new values apply; streams opened before do
  // not carry over.
  void UseThresholds(u32 alloc, u32 move, u32 free) {
    ASSERT_OK(params.ParamSetUInt("synthstreamminmemalloc", alloc));
    ASSERT_OK(params.ParamSetUInt("synthstreamminmemmove", move));
    ASSERT_OK(params.ParamSetUInt("synthstreamminmemfree", free));
    ASSERT_OK(Reopen());
  }

  StreamSite At(u16 position) {
    EXPECT_OK(service.Call(&ISynthStream::SetPipelinePos, position));
    // The 7 is the number under which the streams are opened; it comes back in the "writer" and
    // "module" values of the log.
    return {table, service.handle(), 7};
  }

  // The handle has no owner here: it stays open until StreamClose or until the service closes.
  SafeHandle OpenRaw(std::string_view type, Mode mode) {
    SafeHandle stream;
    EXPECT_OK(table->StreamOpen(service.handle(), 7, type, nullptr, mode, stream));
    return stream;
  }

  void WriteWhole(u16 position, std::string_view text, std::string_view type = "a/b") {
    TextWriter writer;
    // kWriteKeepAll is needed because no reader is open yet; in the plain mode data that nobody
    // reads may be dropped before SeenAt looks.
    ASSERT_OK(writer.Open(At(position), type, Mode::kWriteKeepAll));
    ASSERT_OK(writer.Write(text));
  }

  std::string SeenAt(u16 position) {
    TextReader reader;
    // Opens "A/B" where WriteWhole wrote "a/b": the case of a content type does not matter.
    return reader.Open(At(position), "A/B").ok() ? std::string(reader.Peek()) : "none";
  }

  const ISynthStream* table = nullptr;
  OwnedObject<ISynthStream> service;
};

TEST_F(Streams, AReaderSeesTheNewestVersionUpToItsPosition) {
  WriteWhole(1, "first");
  WriteWhole(3, "second");
  EXPECT_THAT((std::array{SeenAt(0), SeenAt(1), SeenAt(2), SeenAt(3), SeenAt(4)}),
              ElementsAre("none", "first", "first", "second", "second"));

  TextWriter writer;
  // A new version must lie behind the newest one of its type. Position 3 is taken and 0 lies
  // before it, so both are refused, each with its own event.
  EXPECT_EQ(writer.Open(At(3), "a/b"), 0x89002002);
  EXPECT_EQ(writer.Open(At(0), "a/b"), 0x89002002);
  EXPECT_THAT(log.EventIds(), ElementsAre(22002, 22002));
  EXPECT_EQ(TextReader().Open(At(9), "a/c"), 0x88f02014);
}

TEST_F(Streams, RandomUseAgreesWithAnAppendOnlyVector) {
  // A fixed seed, so that a failing round can be repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 60; ++round) {
    // Each threshold lies between 1 and 9 while pieces have up to 20 bytes, so the buffer's limits
    // are met again and again.
    UseThresholds(1 + random() % 9, 1 + random() % 9, 1 + random() % 9);
    struct Reader {
      TextReader stream;
      size_t position = 0;
    };
    std::string all;
    // The highest position up to which a reader has consumed. No reader may later start before it.
    size_t furthest = 0;
    std::array<Reader, 3> readers;
    TextWriter writer;
    ASSERT_OK(writer.Open(At(0)));

    for (int step = 0; step < 300; ++step) {
      std::string piece(1 + random() % 20, '\0');
      for (char& ch : piece) ch = char(random());
      Reader& reader = readers[random() % readers.size()];
      const auto check_and_consume = [&] {
        // A closed reader must show nothing. Its remaining() is then 0, so count becomes random()
        // % 1 = 0 and Consume is called with nothing to take.
        ASSERT_EQ(reader.stream.Peek(), reader.stream.is_open() ? all.substr(reader.position) : "");
        const size_t count = random() % (reader.stream.remaining() + 1);
        ASSERT_OK(reader.stream.Consume(count));
        // The reader's own position moves inside the max. With a count of 0 nothing changes, so a
        // reader that opened further on but took nothing does not raise furthest.
        if (count != 0) furthest = std::max(furthest, reader.position += count);
      };
      // The chosen reader is left out, because opening it again gives up its old place.
      const bool others_read = std::any_of(readers.begin(), readers.end(), [&](const Reader& r) {
        return &r != &reader && r.stream.is_open();
      });

      // Of twelve choices three write, two reserve and commit, one opens, one closes and five
      // read.
      if (const u32 choice = random() % 12; choice < 3) {
        ASSERT_OK(writer.Write(piece));
        all += piece;
      } else if (choice < 5) {
        std::span<char> room;
        // More room than is committed, so the unused rest must not show up as data.
        ASSERT_OK(writer.Reserve(piece.size() + random() % 30, room));
        check_and_consume();  // must leave the room where it is
        piece.copy(room.data(), piece.size());
        ASSERT_OK(writer.Commit(piece.size()));
        all += piece;
      } else if (choice == 5) {
        ASSERT_OK(reader.stream.Open(At(1)));
        reader.position = reader.stream.position();
        // Data already consumed by one reader may be gone, but a newcomer must not be set back to
        // them.
        ASSERT_GE(reader.position, furthest);
        if (others_read && furthest > 0 && reader.position > furthest) {
          // Only data that were written while nobody read can be missing.
          for (const Reader& other : readers) {
            // If the newcomer starts beyond furthest, data were dropped, which is allowed only for
            // data no open reader still needs. So each open reader must already be as far on.
            ASSERT_TRUE(!other.stream.is_open() || other.position >= reader.position);
          }
        }
      } else if (choice == 6) {
        ASSERT_OK(reader.stream.Close());
      } else {
        check_and_consume();
      }
      // Counts all that was ever written, dropped bytes included.
      ASSERT_EQ(writer.position(), all.size());
    }
  }
}

TEST_F(Streams, DataWithoutAReaderAreDroppedWhenThereIsNoRoom) {
  UseThresholds(8, 8, 100);
  TextWriter writer;
  TextReader reader;
  ASSERT_OK(writer.Open(At(0)));
  ASSERT_OK(reader.Open(At(1)));
  ASSERT_OK(writer.Write("held"));
  ASSERT_OK(reader.Close());
  ASSERT_OK(writer.Write("far too long"));
  ASSERT_OK(writer.Write("fits"));
  ASSERT_OK(reader.Open(At(1)));
  // 4 bytes of "held" and 12 of "far too long" were dropped, so the new reader starts at 16.
  // Positions go on counting over dropped data.
  EXPECT_EQ(reader.position(), 16u);
  EXPECT_EQ(reader.Peek(), "fits");
}

TEST_F(Streams, AStreamThatIsReadStaysSmall) {
  SampleWriter writer;
  SampleReader reader;
  ASSERT_OK(writer.Open(At(0), "audio"));
  ASSERT_OK(reader.Open(At(1), "audio"));
  const std::vector<i16> block(500);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_OK(writer.Write(block));
    // Leaves 7 samples each time: 500 - 7 = 493 are taken in the first round and 507 - 7 = 500 in
    // later ones. A million bytes pass through, while the heap must stay under 10000.
    ASSERT_OK(reader.Consume(reader.remaining() - 7));
  }
  EXPECT_LT(heap.peak_bytes(), 10000u);
}

TEST_F(Streams, MarkerStringsAreTheStreamsOwnAndNeverLeak) {
  UseThresholds(1, 1, 1);
  heap.FailEachAllocation([&] {
    // Opened inside the sweep, so that the allocations of the service are refused in turn as well.
    // KX_TRY leaves at the first failure, so the checks at the end are reached only when all calls
    // went well.
    KX_TRY(Reopen());
    IntMarkerWriter writer;
    IntMarkerReader reader;
    KX_TRY(writer.Open(At(0)));
    KX_TRY(reader.Open(At(1)));
    {
      // Lives only in this inner block. The strings are read after it has ended, so the stream
      // must have copies of its own.
      const std::string name(40, 'n');
      const IntMarkerT markers[] = {
          {.type = MARKER_SET_TN, .arg = name.c_str(), .extension = "x"},
          {.type = MARKER_INSERT_BOOKMARK},
          {.type = MARKER_PHONEME_QZP, .arg = 5, .extension = name.c_str()}};
      KX_TRY(writer.Write(markers));
      std::span<IntMarkerT> room;
      KX_TRY(writer.Reserve(4, room));
      // Three of the four reserved records are filled and committed; their strings must be copied
      // at Commit just as at Write.
      std::copy_n(markers, 3, room.begin());
      KX_TRY(writer.Commit(3));
    }
    KX_TRY(reader.Consume(1));
    const auto unread = reader.Peek();
    // After one record is consumed, unread[0] is the bookmark without an argument and unread[1]
    // the phoneme, whose argument is the number 5 and must not be taken for a string. unread[2] is
    // the first record of the second group.
    EXPECT_STREQ(unread[0].arg.string(), "");
    EXPECT_EQ(unread[1].arg.bits(), 5u);
    EXPECT_EQ(unread[1].extension, std::string(40, 'n'));
    EXPECT_EQ(unread[2].text(), std::string(40, 'n'));
    return kOk;
  });
}

TEST_F(Streams, AReaderThatComesAfterAllOthersLeftSeesNoFreedStrings) {
  MarkerWriter writer;
  MarkerReader first, late;
  ASSERT_OK(writer.Open(At(0)));
  ASSERT_OK(first.Open(At(1)));
  for (const char* language : {"aaa", "bbb", "ccc"})
    ASSERT_OK(writer.WriteOne({.type = MARKER_SET_LANG, .arg = language}));
  // Only "aaa" is used up; "bbb" and "ccc" are still unread when the last reader leaves.
  ASSERT_OK(first.Consume(1));
  ASSERT_OK(first.Close());
  // Reserving with no reader open lets the stream give up old records together with their strings.
  std::span<MarkerT> room;
  ASSERT_OK(writer.Reserve(1, room));
  room[0] = {.type = MARKER_SET_LANG, .arg = "ddd"};
  ASSERT_OK(writer.Commit(1));
  ASSERT_OK(late.Open(At(1)));
  std::vector<std::string> seen;
  for (const MarkerT& marker : late.Peek()) seen.emplace_back(marker.text());
  EXPECT_THAT(seen, testing::Each(testing::Not(testing::IsEmpty())));
  // Four markers were written, so the late reader stands behind them all and no released string is
  // in its view.
  EXPECT_EQ(late.position(), 4u);
}

TEST_F(Streams, RecordsReadByCopyKeepTheirStrings) {
  UseThresholds(1, 1, 1);
  MarkerWriter writer;
  ASSERT_OK(writer.Open(At(0)));
  const SafeHandle reader = OpenRaw(kMarkerContentType, Mode::kRead);
  ASSERT_OK(writer.WriteOne({.type = MARKER_SET_LANG, .arg = "frf"}));
  MarkerT copy;
  u32 read = 0;
  // Copies the bytes of the record, pointer included: copy.arg still points at a string that
  // belongs to the stream.
  ASSERT_OK(table->Read(reader, {reinterpret_cast<u8*>(&copy), sizeof copy}, read));
  // A further write and the end of the read both come before the check, as either could be a
  // moment for the stream to release the string.
  ASSERT_OK(writer.WriteOne({.type = MARKER_WORD}));
  ASSERT_OK(table->ReadDirectEnd(reader, sizeof(MarkerT)));
  EXPECT_EQ(copy.text(), "frf");
  EXPECT_THAT(log.EventIds(), ElementsAre(22014));
}

TEST_F(Streams, MisuseIsRefusedAndReported) {
  const SafeHandle writer = OpenRaw("a/b", Mode::kWrite);
  const SafeHandle reader = OpenRaw("a/b", Mode::kRead);
  const SafeHandle markers = OpenRaw(kMarkerContentType, Mode::kWriteKeepAll);
  ASSERT_OK(table->Write(writer, AsBytes("abc")));
  SafeHandle stream;
  ByteSpan unread;
  std::span<u8> room;
  u32 count = 0;
  bool ended = false;
  const auto open = [&](std::string_view type, Mode mode) {
    return table->StreamOpen(service.handle(), 7, type, nullptr, mode, stream);
  };
  // Each misuse here gives the same error, so the events tell the cases apart. The log is cleared
  // afterwards to let each call be judged by its own events; an empty list means a refusal without
  // a report.
  const auto expect_refused = [&](ErrorCode result, std::vector<u32> events) {
    EXPECT_EQ(result, 0x88f02007);
    EXPECT_EQ(log.EventIds(), events);
    log.Clear();
  };
  expect_refused(open("", Mode::kRead), {22006});
  expect_refused(open(std::string(128, 'x'), Mode::kWrite), {22006});
  // The value lies outside the modes in use.
  expect_refused(open("a/b", Mode(3)), {22007});
  expect_refused(table->Write(writer, {}), {});
  expect_refused(table->Write(markers, AsBytes("half a record")), {});
  expect_refused(table->WriteCopy(writer, reader, 9, count), {});  // onto itself
  expect_refused(table->Write(reader, AsBytes("x")), {22008});
  expect_refused(table->ReadDirectStart(writer, unread), {22009});
  expect_refused(table->GetRemaining(writer, count, ended), {22009});
  // The refused call still sets the flag, so a caller that loops until the end does not hang.
  EXPECT_TRUE(ended);
  expect_refused(table->WriteDirectStart(writer, 0, room), {22006});
  ASSERT_OK(table->WriteDirectStart(writer, 4, room));
  // One byte more than the room of 4 that was reserved.
  expect_refused(table->WriteDirectEnd(writer, 5), {22005});
  expect_refused(table->ReadDirectEnd(reader, 4), {22004});
  ASSERT_OK(table->GetPosition(reader, count));
  // Only "abc" was there to read. The call for 4 bytes is refused, yet the reader stands at 3
  // afterwards, at the end of the data.
  EXPECT_EQ(count, 3u);
  // A handle of another kind of object gives an error of its own.
  EXPECT_EQ(table->StreamClose(service.handle()), 0x81706008);
  // Markers are records, not characters, so a text writer must not open their type.
  EXPECT_TRUE(TextWriter().Open(At(5), kMarkerContentType).Is(Reason::kBadArgument));
}

TEST_F(Streams, ClosingTheServiceReportsAndTakesBackOpenHandles) {
  TextWriter first;
  ASSERT_OK(first.Open(At(0)));
  // The service must follow the move: on Close it is moved, not first, that has to learn that its
  // handle is gone.
  TextWriter moved = std::move(first);
  ASSERT_OK(service.Close());
  EXPECT_FALSE(moved.is_open());
  ASSERT_THAT(log.EventIds(), ElementsAre(22001, 22001));
  EXPECT_EQ(log.events[0].Value("writer"), "7");
  EXPECT_EQ(log.events[1].Value("module"), "7");
}

TEST_F(Streams, ResetRemovesUnheldStreamsFromItsPositionOn) {
  for (const u16 position : {1, 2, 3}) WriteWhole(position, std::to_string(position));
  WriteWhole(3, "held", "c/d");
  TextReader holder;
  ASSERT_OK(holder.Open(At(3), "c/d"));
  ASSERT_OK(service.Call(&ISynthStream::Reset, u16{2}));
  // Reset from 2 on removes versions 2 and 3, so even a reader at 9 is back at version 1. The
  // stream at 3 that holder has open survives.
  EXPECT_EQ(SeenAt(9), "1");
  EXPECT_EQ(holder.Peek(), "held");
}

TEST_F(Streams, ResetRewindsInACrossLanguagePipeline) {
  ASSERT_OK(params.ParamSetStr("clcpppipelinemode", ""));
  MarkerWriter writer;
  MarkerReader reader;
  ASSERT_OK(writer.Open(At(0)));
  ASSERT_OK(reader.Open(At(1)));
  const MarkerT marker{.type = MARKER_SET_TN, .arg = "date"};
  ASSERT_OK(writer.Write(std::array{marker, marker}));
  ASSERT_OK(reader.Consume(1));
  // In this mode the streams stay open and both ends go back to 0, instead of the positions
  // running on. The same reader and writer then go on, and the marker left unread before the reset
  // is gone.
  ASSERT_OK(service.Call(&ISynthStream::Reset, u16{0}));
  EXPECT_EQ(reader.position() + writer.position(), 0u);
  ASSERT_OK(writer.WriteOne(marker));
  EXPECT_THAT(reader.Peek(), ElementsAre(marker));
}

TEST_F(Streams, TheFirstInputTextIsLoggedWhole) {
  ILogSubscriber naming = LogRecorder::kTable;
  naming.OutBinary = [](auto... arguments) {
    // Takes the last argument, whatever the others are, and gives the text a name there, then
    // hands the call on to the recorder. The name must turn up again as TXID.
    std::get<sizeof...(arguments) - 1>(std::tuple(arguments...))->Assign("text-1").Ignore();
    return LogRecorder::kTable.OutBinary(arguments...);
  };
  ASSERT_OK(log_object.SubscriberRemove(HandleOf(log), &LogRecorder::kTable));
  // naming is a local object, so it has to be removed again before the test ends, but after the
  // service has closed and logged its last events.
  ASSERT_OK(log_object.SubscriberAdd(HandleOf(log), &naming));
  ASSERT_OK(params.ParamSetInt("loginputtext", 1));
  ASSERT_OK(Reopen());
  {
    TextWriter input;
    ASSERT_OK(input.Open(At(0)));
    ASSERT_OK(input.Write("Hello"));
    ASSERT_OK(input.SetRulRes("\x1b\\a\t\x02!"));
  }
  // Text of the same type at a later position is not input and must not be logged; binaries holds
  // only "Hello".
  WriteWhole(1, "rewritten", kUtf8TextContentType);
  ASSERT_OK(service.Close());
  ASSERT_OK(log_object.SubscriberRemove(HandleOf(log), &naming));

  EXPECT_THAT(log.binaries, ElementsAre(testing::Pair("input text", "Hello")));
  ASSERT_THAT(log.EventIds(), ElementsAre(17, 20));
  EXPECT_EQ(log.events[0].Value("MIME"), "text/plain");
  EXPECT_EQ(log.events[0].Value("TXSZ"), "5");
  EXPECT_EQ(log.events[1].Value("TXID"), "text-1");
  // Control characters are made readable: ESC becomes <ESC>, the tab \t and the byte 2 <SPC>,
  // while the backslash stays as it is.
  EXPECT_EQ(log.events[1].Value("P_TEXT"), "<ESC>\\a\\t<SPC>!");
}

TEST(MarkerTypes, StringTypesAndNames) {
  for (u32 type = 0; type < 20000; ++type) {
    // Each set bit of the mask is a type with a string argument, for example bits 6 and 12. The
    // highest is 57; the test for type < 58 comes first because a shift by 64 or more is
    // undefined.
    const bool in_mask = type < 58 && (0x3dc05b424601040 >> type & 1);
    ASSERT_EQ(IsStringMarkerType(MarkerType(type)), in_mask) << type;
  }
  EXPECT_EQ(std::size(MARKER2STRING), 47u);
  // 998 has a name although the table has 47 entries, so names are searched for and not indexed by
  // type. A type without an entry gives MARKER_UNDEF.
  EXPECT_STREQ(tts_kx_getMarkerString(MarkerType(998)), "MARKER_UDCTREF");
  EXPECT_STREQ(tts_kx_getMarkerString(MarkerType(15)), "MARKER_UNDEF");
}

}  // namespace
}  // namespace kx::test
