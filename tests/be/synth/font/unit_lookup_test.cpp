/*
 * Opens voice fonts as "abc" and checks the values, units, fingerprint and speech that the lookup
 * gives back. Speech is read in two ways: Init or Init_II sets a range that Decode then walks
 * through, while GetDecodedData takes a first sample and needs no range. Both are compared with
 * slices of one whole decoding, in orders that jump forward, back and past the end. The remaining
 * tests cover sharing between instances, failing files and memory, and the writer's unit times.
 */
#include "be/synth/font/voice_font.h"
#include "common/dsp/unit_time.h"
#include "datakit/speech/voice_font_writer.h"
#include "datakit/speech/vssq5_encoder.h"
#include "tests/be/synth/decoders/celp_reference.h"
#include "tests/be/synth/font/lookup_fixture.h"
#include "tests/support/signals.h"

namespace kx {
namespace {

using datakit::WriteVoiceFont;
using test::Pcm;

class UnitLookupTest : public test::LookupFixture<ILookup, tts_kx_lookup_GetInterface> {
 protected:
  // Gives at most count samples from where the last Decode stopped; the result is shorter when the
  // range set before ends first.
  Pcm Decode(size_t count) {
    Pcm pcm(count);
    u32 produced = 0;
    EXPECT_OK(lookup_.Call(&ILookup::Decode, pcm, produced));
    pcm.resize(produced);
    return pcm;
  }

  Pcm Cached(u32 first, size_t count) {
    // The 77 shows up samples that the lookup leaves unwritten where silence is due.
    Pcm pcm(count, 77);
    EXPECT_OK(lookup_.Call(&ILookup::GetDecodedData, first, pcm));
    return pcm;
  }

  // The text is filled with 'x' and cut at the first zero. If the lookup wrote no terminator, the
  // filling would stay in the result and the comparison would fail.
  std::string Fingerprint(size_t size, u32 expected_code) {
    std::string text(size, 'x');
    EXPECT_EQ(lookup_.Call(&ILookup::Fingerprint, text), expected_code);
    return text.substr(0, text.find('\0'));
  }

  datakit::VoiceFont font_{.sample_rate = 16000,
                           .units = {{100, 0x123, true}, {0x7fffffff, 4095}},
                           .speech = datakit::EncodeVssq5(test::Voiced(48, 16000, 200), 16)};
};

TEST_F(UnitLookupTest, GivesTheFontsValuesAndUnitsInBothWidths) {
  for (const bool wide : {false, true}) {
    font_.wide_durations = wide;
    // 4095 is the most that twelve bits hold, while 70000 needs more than sixteen.
    font_.units[1].duration = wide ? 70000 : 4095;
    ASSERT_OK(Open(WriteVoiceFont(font_, {.scrambled = wide})));
    u16 rate = 0, speed = 0;
    u32 count = 0;
    EXPECT_OK(lookup_.Call(&ILookup::Freq, rate));
    EXPECT_OK(lookup_.Call(&ILookup::AvgSpeed, speed));
    EXPECT_OK(lookup_.Call(&ILookup::NrUnits, count));
    EXPECT_EQ(std::tuple(rate, speed, count), std::tuple(16000, 180, 2u));
    UnitDataRecord unit;
    for (u32 i = 0; i < count; ++i) {
      ASSERT_OK(lookup_.Call(&ILookup::GetUnitData, i, unit));
      const datakit::FontUnit& written = font_.units[i];
      EXPECT_THAT(unit, testing::FieldsAre(i, written.start, written.duration, written.join_break));
    }
    EXPECT_EQ(lookup_.Call(&ILookup::GetUnitData, count, unit), 0x81002007u);
  }
}

TEST_F(UnitLookupTest, ReadsAHandMadeFontWithChunksInAnyOrder) {
  install_.log.SetLevel(kLogNotice);
  datakit::RiffWriter riff("VFNT", {.version = "5.2.4"});
  // The units stand before their count in CTUN, so they cannot be checked against it as they are
  // met. The first four bytes are 0x80000064: start 100, with the top bit as the join break. The
  // next twelve bits are 0x123 = 291, and the set bits behind them must not leak into the values.
  riff.Chunk("UNIT", datakit::Bytes{100, 0, 0, 0x80, 0x12, 0x3f, 0xff, 0xff});
  riff.Chunk("WHAT", datakit::Bytes{1}).Chunk("CTUN", datakit::Bytes{1, 0, 0, 0});
  riff.Chunk("CODR", font_.speech.coder_data);
  riff.Chunk("VINF", [&] { riff.StringZ("Hue").StringZ("red").StringZ("Coder").StringZ("vssq5"); });
  ASSERT_OK(Open(riff.Finish()));
  UnitDataRecord unit;
  ASSERT_OK(lookup_.Call(&ILookup::GetUnitData, 0, unit));
  EXPECT_THAT(unit, testing::FieldsAre(0, 100, 291, true));
  u16 rate = 1;
  EXPECT_EQ(lookup_.Call(&ILookup::Freq, rate), 0x81002001u);
  EXPECT_TRUE(install_.log.HasLine("VF attribute Hue=red"));
  EXPECT_TRUE(install_.log.HasLine("Unknown data: WHAT for abc"));
  // This font has the coder's data but no recording, so the request must be filled with zeros.
  EXPECT_EQ(Cached(5, 3), Pcm(3));
}

TEST_F(UnitLookupTest, FingerprintIsStoredOrMadeAndAlwaysTerminated) {
  font_.units.resize(1230);
  ASSERT_OK(Open(WriteVoiceFont(font_)));
  // Without a stored fingerprint one is made from the file's name and the unit count with its
  // digits backwards: "abc" and 1230 give "abc0321". Seven characters and the terminator need a
  // size of 8; with less the text is cut, still terminated, and the code says so.
  EXPECT_EQ(Fingerprint(8, 0), "abc0321");
  EXPECT_EQ(Fingerprint(7, 0x81002001), "abc032");
  EXPECT_EQ(Fingerprint(3, 0x81002001), "ab");
  EXPECT_EQ(Fingerprint(0, 0x81002001), "");
  font_.fingerprint = "print";
  ASSERT_OK(Open(WriteVoiceFont(font_)));
  EXPECT_EQ(Fingerprint(6, 0), "print");
  EXPECT_EQ(Fingerprint(5, 0x81002001), "prin");
}

TEST_F(UnitLookupTest, RangesAndCachedRequestsAreSlicesOfTheRecording) {
  const Pcm recording = test::Voiced(64000, 16000, 100, 50);
  font_.speech = datakit::EncodeVssq5(recording);
  ASSERT_OK(Open(WriteVoiceFont(font_)));
  Pcm whole(1);
  u32 produced = 0;
  // Decoding is refused until a range has been set.
  EXPECT_EQ(lookup_.Call(&ILookup::Decode, whole, produced), 0x81002011u);
  EXPECT_EQ(lookup_.Call(&ILookup::Init_II, 0, 64001), 0x81002004u);
  ASSERT_OK(lookup_.Call(&ILookup::Init, 0, 70000));
  whole = Decode(70000);
  EXPECT_GT(test::SnrDb(recording, whole), 25);

  // The added zeros are what a request past the recording should give, so that slice works there
  // too.
  whole.resize(100000);
  const auto slice = [&](u32 first, u32 count) {
    return Pcm(&whole[first], &whole[first + count]);
  };
  // In turn these start anew, follow on directly (1000 + 500 = 1500), step back into what was just
  // given, jump ahead, run long, cross the end, lie beyond it, ask for nothing and return to the
  // start.
  const std::pair<u32, u32> requests[] = {{1000, 500}, {1500, 10},    {1200, 900},  {999, 5},
                                          {5000, 100}, {5100, 30000}, {63900, 300}, {64100, 200},
                                          {90000, 10}, {0, 0},        {7, 100}};
  for (const auto& [first, count] : requests)
    EXPECT_EQ(Cached(first, count), slice(first, count)) << first;

  // The two ways of decoding share one decoder, and do not mislead one another.
  ASSERT_OK(lookup_.Call(&ILookup::Init_II, 333, 1000));
  // The range is 333 to 1332. One sample is taken, so 999 are left however many are asked for.
  EXPECT_EQ(Decode(1), slice(333, 1));
  EXPECT_EQ(Decode(2000), slice(334, 999));
  EXPECT_EQ(Cached(50, 400), slice(50, 400));

  // Moving forward needs no more of the file; going back does.
  install_.fail_reads = true;
  // 50 + 400 = 450, so this carries on where the last cached request ended, while 49 lies before
  // it.
  EXPECT_EQ(Cached(450, 20000), slice(450, 20000));
  EXPECT_TRUE(lookup_.Call(&ILookup::GetDecodedData, 49, whole).failed());
}

TEST_F(UnitLookupTest, DecodesACelpFontAndPassesItsFailureOn) {
  test::RandomCelp random;
  std::vector frames(3, random.Frame(1, 1));
  frames[2].lsp_indices[0] = 255;
  font_.speech = datakit::Pack155mrf22(random.Codebooks(), frames);
  ASSERT_OK(Open(WriteVoiceFont(font_)));
  Pcm pcm = Cached(0, 600);
  EXPECT_GT(std::ranges::max(pcm), 100);
  // Samples 0 to 599 come from the two good frames; starting at 1 also needs sample 600, from the
  // damaged one. The failed call must leave pcm as it was, since the next line compares with it,
  // and the lookup must still work afterwards.
  EXPECT_EQ(lookup_.Call(&ILookup::GetDecodedData, 1, pcm), 0x86302009u);
  EXPECT_EQ(Cached(0, 100), Pcm(pcm.begin(), pcm.begin() + 100));
}

TEST_F(UnitLookupTest, InstancesShareAFontThroughTheirOwner) {
  ASSERT_OK(Open(WriteVoiceFont(font_)));
  font_.sample_rate = 8000;
  // The file now says 8000 while lookup_ still holds the font with 16000, so the rate tells which
  // of them an instance got. With an owner it shares the open font; with null it reads the file
  // into its own container.
  install_.AddData("abc", WriteVoiceFont(font_));
  ResourceBundle instance = install_.rsrc();
  ObjectContainer objects(instance);
  instance.objc = &objects;
  for (const auto& [owner, expected] : {std::pair{&install_.rsrc(), 16000}, {nullptr, 8000}}) {
    OwnedObject<ILookup> other;
    ASSERT_OK(Open(other, instance, owner));
    u16 rate = 0;
    EXPECT_OK(other.Call(&ILookup::Freq, rate));
    EXPECT_EQ(rate, expected);
  }
}

TEST_F(UnitLookupTest, BadFontsAndRefusedMemoryFailCleanly) {
  const datakit::Bytes file = WriteVoiceFont(font_);
  ASSERT_OK(Open(file));
  bool exists = false;
  EXPECT_OK(table_->CheckForDataFile(install_.rsrc().handle(), "abc", exists));
  EXPECT_TRUE(exists);
  // A missing file has to set exists back from true, and asking for it leaves nothing in the log.
  EXPECT_TRUE(table_->CheckForDataFile(install_.rsrc().handle(), "none", exists).failed());
  EXPECT_FALSE(exists);
  EXPECT_THAT(install_.log.events, testing::IsEmpty());

  Pcm pcm(40);
  install_.heap.FailEachAllocation([&] {
    KX_TRY(Open(lookup_, install_.rsrc(), nullptr));
    return lookup_.Call(&ILookup::GetDecodedData, 3, pcm);
  });
  DamageEveryByte(file, [&] {
    UnitDataRecord unit;
    // Unit 2 is the first past the end; a damaged count might admit it.
    lookup_.Call(&ILookup::GetUnitData, 2, unit).Ignore();
    lookup_.Call(&ILookup::GetDecodedData, 20, pcm).Ignore();
  });

  font_.speech.coder = "";
  EXPECT_EQ(Open(WriteVoiceFont(font_)), 0x81002019u);
  EXPECT_TRUE(install_.log.HasLine("undefined coder for (Quorix) synth data abc: Coder"));
  font_.speech.coder = std::string(200, 'x');
  EXPECT_TRUE(Open(WriteVoiceFont(font_)).Is(Reason::kModuleNotFound));
}

TEST(VoiceFontWriter, UnitTimesLeadBackToTheirSamplesMinutesIntoAFont) {
  for (const u32 rate : {8000, 11025, 16000, 22050}) {
    // This covers ten minutes at each rate. The step is no multiple of a rate, so the samples fall
    // at changing places within a second.
    for (u32 sample = 0; sample < 600 * rate; sample += 100003) {
      const i32 time = datakit::FontTimeOfSample(rate, sample);
      ASSERT_NEAR(tts_kx_Convert2Samples(rate, time), sample, rate == 8000 ? 0 : 1);
    }
  }
}

}  // namespace
}  // namespace kx
