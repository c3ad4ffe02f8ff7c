/*
 * Checks the pitch mark lookup by writing a file, opening it as "abc" through the fixture and
 * comparing the marks that come out with those put in. Files come from the datakit writer or are
 * put together bit by bit, so that the reader is not tested against the writer alone. Open has to
 * come before a read, since it starts with a fresh lookup. Reads share one record, which holds the
 * last result and its unit length.
 */
#include "datakit/speech/pitch_mark_writer.h"
#include "tests/be/synth/font/lookup_fixture.h"

namespace kx {
namespace {

using datakit::Bytes;
using datakit::WritePitchMarks;

class PitchMarksTest : public test::LookupFixture<IPmkLookup, tts_kx_pmk_lookup_GetInterface> {
 protected:
  PitchMarksTest() {
    for (u16 unit = 0; unit < 7; ++unit) {
      datakit::MarkedUnit marked{static_cast<i16>(900 + unit), static_cast<i16>(20 - 40 * unit)};
      for (u16 i = 0; i < unit % 4 * 25; ++i) {
        // Lengths come in equal pairs and wrap within 100 to 149, so there are repeats, small
        // steps and sudden drops: unit 1 has 100, 100, 108, 108 up to 148, 148 and then 106.
        marked.periods.push_back({static_cast<u16>(100 + i / 2 * (7 + unit) % 50), i > 3});
      }
      file_.units.push_back(marked);
    }
  }

  std::vector<PitchMark> Marks(u32 unit, u32 expected_code = 0) {
    EXPECT_EQ(lookup_.Call(&IPmkLookup::UnitPeriInfo, unit, record_), expected_code);
    return {record_.marks.begin(), record_.marks.end()};
  }

  datakit::PitchMarkFile file_{.units_per_block = 3};
  PitchMarkRecord record_{install_.heap};
};

// Version 1.0.0, with one unit in one record.
Bytes HandMade(const Bytes& record, bool header_first = true) {
  // Without header_first the PMKH chunk is left out altogether, not moved behind the others.
  datakit::RiffWriter riff("PIMK");
  if (header_first) riff.Chunk("PMKH", Bytes{1, 0, 0, 1, 0, 0, 0});
  riff.Chunk("PMPP", [&] {
    riff.Array<i32>(std::array{8, 1, 0, 2, 0, 2, -100, 3, 500, 4, 80, 3, 1, 2, 0, 8});
  });
  riff.Chunk("PMUO", [&] { riff.U8(std::ssize(record)); }).Chunk("PMUD", record);
  return riff.Finish();
}

TEST_F(PitchMarksTest, UnpacksAHandMadeRecord) {
  // 1 11 (skipped), 01 (first mark), 010 (length); a voiced run of two: 10 1, 11 0101 (whole),
  // 10 1 10 (change); an unvoiced run of one: 01 0, 0 (the same).
  ASSERT_OK(Open(HandMade({0b11101010, 0b10111010, 0b11011001, 0b00000000})));
  // The first mark is -100 + 1, the whole period 80 + 5 = 85, and the change of -2 makes it 83. A
  // position adds the period before it: -99 + 85 = -14, then -14 + 83 = 69.
  EXPECT_EQ(Marks(0), (std::vector<PitchMark>{{-99, 85, 1}, {-14, 83, 1}, {69, 83, 0}}));
  EXPECT_EQ(record_.unit_length, 502);
  std::string_view text;
  EXPECT_EQ(lookup_.Call(&IPmkLookup::Fingerprint, text), 0x81002001u);

  // This record ends three bits into the four of the whole period. The three marks left in record_
  // by the read above must be gone too.
  ASSERT_OK(Open(HandMade({0b11101010, 0b10111010})));
  EXPECT_THAT(Marks(0, 0x81002019), testing::IsEmpty());
}

TEST_F(PitchMarksTest, WrittenMarksComeBackInEveryPacking) {
  file_.fingerprint = "abc7";
  file_.preamble = "hello";
  file_.deciles = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const auto& [major, change_bits] : {std::pair<u8, u32>{3, 5}, {1, 5}, {2, 0}}) {
    file_.version = {major, 0, 0};
    file_.period_change_bits = change_bits;
    ASSERT_OK(Open(WritePitchMarks(file_, {.scrambled = major == 2})));
    for (u32 unit = 0; unit < file_.units.size(); ++unit) {
      const datakit::MarkedUnit& written = file_.units[unit];
      std::vector<PitchMark> expected;
      i16 position = written.first_mark;
      for (const auto& [length, type] : written.periods) {
        expected.push_back({position, length, type});
        position += length;
      }
      EXPECT_EQ(Marks(unit), expected) << unit;
      // Units 0 and 4 have no periods, and their length reads as 0 although 900 and 904 were
      // written.
      EXPECT_EQ(record_.unit_length, expected.empty() ? 0 : written.length);
    }
    EXPECT_THAT(Marks(7), testing::IsEmpty());

    std::string_view fingerprint, preamble;
    PitchDeciles deciles{};
    EXPECT_OK(lookup_.Call(&IPmkLookup::Fingerprint, fingerprint));
    EXPECT_OK(lookup_.Call(&IPmkLookup::Preamble, preamble));
    EXPECT_OK(lookup_.Call(&IPmkLookup::Deciles, deciles));
    EXPECT_EQ(std::tuple(fingerprint, preamble, deciles),
              std::tuple("abc7", "hello", file_.deciles));
  }
}

TEST_F(PitchMarksTest, BadFilesAndRefusedMemoryFailCleanly) {
  EXPECT_EQ(Open(datakit::RiffWriter("PIMK").Finish()), 0x81002019u);
  EXPECT_EQ(Open(HandMade({}, /*header_first=*/false)), 0x81002019u);
  EXPECT_EQ(Open(WritePitchMarks({.version = {4, 0, 0}})), 0x81002019u);

  // Opening accepts a unit of 10001 periods; reading it is what fails.
  ASSERT_OK(
      Open(WritePitchMarks({.units = {{.periods = std::vector<datakit::MarkedPeriod>(10001)}}})));
  EXPECT_THAT(Marks(0, 0x81002019), testing::IsEmpty());

  const Bytes file = WritePitchMarks(file_);
  ASSERT_OK(Open(file));
  install_.heap.FailEachAllocation([&] {
    PitchMarkRecord record(install_.heap);
    KX_TRY(Open(lookup_, install_.rsrc(), nullptr));
    return lookup_.Call(&IPmkLookup::UnitPeriInfo, 1, record);
  });
  DamageEveryByte(file, [&] {
    // Units 7 and 8 lie past the end, where a damaged count might let them through.
    for (u32 unit = 0; unit < 9; ++unit)
      lookup_.Call(&IPmkLookup::UnitPeriInfo, unit, record_).Ignore();
  });
}

}  // namespace
}  // namespace kx
