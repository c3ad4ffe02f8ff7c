// How samples and markers are cut into the application's buffers.
#include <numeric>
#include <random>

#include "core/engine/buffer_plan.h"
#include "tests/core/engine/engine_fixture.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;

// Scripts the single stage "a" to write chosen samples and markers, runs a request, and compares
// the buffers that reach the application. A test sets next_buffer to the room that each buffer
// offers and then checks the deliveries that the base class has kept. Fixed cases pin down where a
// buffer is cut, and random ones check that nothing is lost, repeated or moved. The rest covers
// which markers pass, how the application stops a request, and a size parameter that changes in
// mid-request.
class Output : public EngineTest {
 protected:
  Output() {
    Use({"a"});
    EXPECT_OK(params().ParamSetUInt("markermode", kDeliverWords | kDeliverTextUnits));
  }

  // Has the stage write so many samples and these markers, all at once, and end its streams.
  void Render(size_t samples, std::vector<MarkerT> markers) {
    // The process that this installs is replaced in the next statement, so only the rest of its
    // set-up stays in use and the null render is not called.
    MakeBackEnd("a", nullptr);
    scripts["a"].process = [=](StageTools& tools, ProcessResult& result) {
      result = RESULTS_FULL;
      KX_TRY(tools.audio_out.Write(std::vector<i16>(samples)));
      KX_TRY(tools.markers_out.Write(markers));
      return tools.audio_out.Close();
    };
    deliveries.clear();
  }

  // "message:samples" and the positions of the markers, for each buffer.
  Strings Buffers() const {
    Strings all;
    for (const Delivery& one : deliveries) {
      all.push_back(std::to_string(u32(one.message)) + ":" + std::to_string(one.samples.size()));
      for (const MarkerT& marker : one.markers) all.back() += " " + std::to_string(marker.cur_pos);
    }
    return all;
  }
};

MarkerT WordAt(u32 sample) { return {.type = MARKER_WORD, .cur_pos = sample}; }

TEST_F(Output, BuffersAreCutOnlyWhereAGroupOfMarkersDemandsIt) {
  const MarkerT unit{.type = MARKER_SYNC, .ref_len = 1, .cur_pos = 12};
  // With 10 samples and 2 markers to a buffer, words at 1, 4 and 4 cut the first buffer at sample
  // 4, because the pair at 4 must stay together. Five words at 0 cannot, so they spread over
  // buffers without samples before the audio comes. The word at 99 goes with the last of 25
  // samples, and a 2 behind a 5 is raised to 5. The MARKER_SYNC at 13 has no ref_len and is not
  // delivered.
  const struct {
    size_t samples;
    std::vector<MarkerT> markers;
    Strings buffers;
  } cases[] = {
      {25, {WordAt(3), WordAt(10), WordAt(99)}, {"64:10 3", "64:10 10", "128:5 99", "2:0"}},
      {8, {WordAt(1), WordAt(4), WordAt(4)}, {"64:4 1", "128:4 4 4", "2:0"}},
      {8, std::vector(5, WordAt(0)), {"64:0 0 0", "64:0 0 0", "128:8 0", "2:0"}},
      {4, std::vector(3, WordAt(4)), {"128:4", "128:0 4 4", "128:0 4", "2:0"}},
      {8, {WordAt(5), WordAt(2)}, {"128:8 5 5", "2:0"}},
      {15, {unit, {.type = MARKER_SYNC, .cur_pos = 13}}, {"32:10", "160:5 12", "2:0"}},
  };
  next_buffer = [] { return BlockSizes{10, 2}; };
  for (const auto& one : cases) {
    Render(one.samples, one.markers);
    ASSERT_OK(Synthesize());
    EXPECT_EQ(Buffers(), one.buffers);
  }
}

TEST_F(Output, AnyBufferSizesGiveAllSamplesAndEachMarkerOnceWithItsAudio) {
  std::mt19937 random(2);
  // Neither size may be 0 here: without room for samples the request stops, and without room for
  // markers they are dropped.
  next_buffer = [&] { return BlockSizes{u32(1 + random() % 30), u32(1 + random() % 4)}; };
  for (int round = 0; round < 200; ++round) {
    std::vector<i16> samples;
    std::vector<MarkerT> wanted;
    u32 position = 0;
    MakeBackEnd("a", [&](StageTools& tools, std::string_view) {
      std::vector<i16> block(random() % 60);
      // Each sample holds its own index, so that a lost, repeated or swapped one shows. Five
      // pieces give at most 5 * 59 = 295 samples, which fits i16.
      std::iota(block.begin(), block.end(), samples.size());
      samples.insert(samples.end(), block.begin(), block.end());
      position = std::max(position, tools.audio_out.position());
      for (u32 count = random() % 8; count > 0; --count) {
        // At least about half of the steps are 0, which makes groups at one position. The others
        // reach up to 14, so a marker can lie behind its block and even behind the end of all
        // audio.
        position += random() % 2 * (random() % 15);
        const bool selected = random() % 4 != 0;
        // The running number tells apart markers that share a position. Phonemes are not in the
        // "markermode" of this fixture, so they must not arrive.
        const MarkerT marker{selected ? MARKER_WORD : MARKER_PHONEME, u32(wanted.size()), 0,
                             position};
        if (selected) wanted.push_back(marker);
        KX_TRY(tools.markers_out.WriteOne(marker));
      }
      KX_TRY(tools.audio_out.Write(block));
      BlockSizes sizes;
      return random() % 2 ? tools.CallSink(SinkMode::kBlockWritten, sizes) : kOk;
    });
    input.assign(5, "x");
    deliveries.clear();
    // The stage sees the end of its input only if it does not claim to be done before.
    scripts["a"].process = [inner = scripts["a"].process](StageTools& tools,
                                                          ProcessResult& result) {
      const ErrorCode code = inner(tools, result);
      if (result == RESULTS_FULL && !tools.text_in.ended()) result = RESULTS_PARTIAL;
      return code;
    };
    ASSERT_OK(round % 2 ? SynthesizeInSlices() : Synthesize());

    ASSERT_EQ(AllSamples(), samples);
    ASSERT_EQ(AllMarkers(), wanted);
    size_t begin = 0;
    for (const Delivery& one : deliveries) {
      const size_t end = begin + one.samples.size();
      for (const MarkerT& marker : one.markers) {
        ASSERT_GE(marker.cur_pos, begin);
        // A marker may lie outside the samples of its buffer in two cases: at the begin of an
        // empty buffer that takes part of a large group, and behind the end of the audio.
        ASSERT_TRUE(marker.cur_pos < end || marker.cur_pos == begin || end == samples.size());
      }
      begin = end;
    }
  }
}

TEST_F(Output, MarkersAreDroppedWithoutRoomOrMode) {
  Render(4, {WordAt(1)});
  next_buffer = [] { return BlockSizes{10, 0}; };
  ASSERT_OK(Synthesize());
  EXPECT_THAT(Buffers(), ElementsAre("128:4", "2:0"));

  const std::map<u32, std::vector<u32>> types_of_bit = {
      {1, {16384}}, {2, {1}},    {4, {33, 38}}, {8, {29}},  {16, {16, 18, 19, 24}}, {32, {8}},
      {64, {36}},   {128, {25}}, {256, {20}},   {512, {4}}, {1024, {40}},           {2048, {}}};
  for (auto [bit, types] : types_of_bit) {
    // These types pass whichever bit is set, so the types of a bit come on top of them; 2048 adds
    // none.
    types.insert(types.end(), {0, 2, 5, 6, 7, 9, 10, 11, 12, 13, 14, 21, 22, 26, 31, 32, 34, 37});
    std::vector<u32> selected;
    for (u32 type = 0; type <= 16384; ++type) {
      // A ref_len of 1 is needed because a MARKER_SYNC without one does not count as a text unit.
      if (IsDeliverable({.type = MarkerType(type), .ref_len = 1}, bit)) selected.push_back(type);
    }
    EXPECT_THAT(selected, testing::UnorderedElementsAreArray(types)) << bit;
  }
}

TEST_F(Output, TheApplicationStopsTheRequestByGivingNoBufferOrFailing) {
  Render(40, {});
  // The first buffer takes 10 of the 40 samples and the next one offers no room. That ends the
  // request with an error, but the closing message is still delivered.
  next_buffer = [&] { return BlockSizes{deliveries.empty() ? 10u : 0u, 0}; };
  EXPECT_EQ(Synthesize(), 0x81202807);
  EXPECT_THAT(Buffers(), ElementsAre("64:10", "2:0"));

  Render(40, {});
  on_output = [](OutputMessage) { return ErrorCode(0x80002005); };
  EXPECT_EQ(Synthesize(), 0x80002005);
}

TEST_F(Output, NoParameterMakesTheEngineOverrunABuffer) {
  Render(40, {});
  scripts["a"].process = [this, inner = scripts["a"].process](StageTools& tools,
                                                              ProcessResult& result) {
    // Set while the request runs, and far above the 16 samples that the default next_buffer
    // offers.
    KX_TRY(params().ParamSetUInt("audiooutputbufsamples", 1000));
    return inner(tools, result);
  };
  for (const u32 bits : {0, 3, 16, 32}) {
    ASSERT_OK(params().ParamSetUInt("audiooutputsamplebits", bits));
    EXPECT_OK(Synthesize());
  }
}

}  // namespace
}  // namespace kx::test
