/*
 * Tests the building blocks shared by the input parsers: text blocks, the editors for text and
 * markers, the string store, the phonetic region walk, and the helpers that filter and trace
 * markers. Most tests work on the fixture's DataContainer, where SetMarkers imports a marker list
 * and thereby moves its strings into the container. From then on string arguments are offsets,
 * until OffsetsToPointers turns them back into pointers. Positions come in two kinds, `ref` in the
 * caller's input and `cur` in the text being processed, and several tests check how they
 * correspond.
 */
#include <gmock/gmock.h>

#include "fe/input/blocks/block_editor.h"
#include "fe/input/blocks/block_trace.h"
#include "fe/input/blocks/marked_text.h"
#include "fe/input/blocks/marker_lists.h"
#include "fe/input/blocks/parser_setup.h"
#include "tests/support/test_runtime.h"

namespace kx {
namespace {

using namespace std::literals;
using testing::ElementsAre;

class BlocksTest : public testing::Test {
 protected:
  // Replaces the whole content of the container, text included, not just the markers.
  void SetMarkers(const std::vector<IntMarkerT>& list) {
    data.Clear();
    ASSERT_OK(data.ImportMarkers(list, data.markers));
  }
  std::vector<MarkerType> Types() const {
    std::vector<MarkerType> types;
    for (const IntMarkerT& marker : data.markers) types.push_back(marker.type);
    return types;
  }

  // Declared before `data`, which uses its heap and so has to be destroyed first.
  test::TestRuntime runtime{kLogDetail};
  DataContainer data{runtime.heap, kSentParserModule};
};

TEST_F(BlocksTest, BlockFailsWithItsOwnersCodeAndStaysAsItWas) {
  ASSERT_OK(data.text.Assign("abc"sv));
  runtime.heap.FailAllocation(1);
  // A refused allocation and a text that would be too long give different codes. With "abc" in
  // place, 65469 more bytes make 65472, which is refused; 65468 make 65471, which still fits. The
  // failures in between must leave "abc" untouched.
  EXPECT_EQ(data.text.Append(std::string(100, 'x')), 0x8d40200a);
  EXPECT_EQ(data.text.Append(std::string(65469, 'x')), 0x8d402007);
  EXPECT_EQ(data.text.RequestBlock(65472), 0x8d402007);
  EXPECT_EQ(data.text.view(), "abc");
  EXPECT_OK(data.text.Append(std::string(65468, 'x')));
}

TEST_F(BlocksTest, EditorKeepsItsCursorThroughSearchesAndEdits) {
  TextEditor editor(data.text);
  const auto is = [](char wanted) { return [=](char ch) { return ch == wanted; }; };
  EXPECT_FALSE(editor.GoBackward(is('a')));
  ASSERT_OK(editor.Insert("abcba"sv));
  EXPECT_TRUE(editor.IsCursorAtEnd());
  EXPECT_EQ(editor.FindBackward(is('a')), 4u);
  // Failed moves leave the cursor at 5, from where -4 leads to position 1.
  EXPECT_EQ(editor.Goto(6), 0x8d40200f);
  EXPECT_EQ(editor.Goto(-6), 0x8d40200f);
  ASSERT_OK(editor.Goto(-4));
  // A forward search includes the character at the cursor, a backward one begins just before it.
  // From 1 the "b" at 1 is therefore found, and the "c" at 2 is not.
  EXPECT_EQ(editor.FindForward(is('b')), 1u);
  EXPECT_EQ(editor.FindBackward(is('c')), std::nullopt);
  // Going forward stops behind the match, so a hit at 3 puts the cursor on 4. Going backward stops
  // in front of it.
  ASSERT_TRUE(editor.GoForward(IsAt(3)));
  EXPECT_EQ(editor.cursor(), 4u);

  // Removing text before the cursor moves it back along with its character: "abcba" with the
  // cursor at 4 becomes "bcba" with the cursor at 3, still on the last "a".
  ASSERT_OK(editor.Remove(0));
  EXPECT_EQ(*editor.current(), 'a');
  // The count is cut down to what is there. Only "ba" goes, and the cursor, which stood inside the
  // removed part, ends up at 2.
  ASSERT_OK(editor.Remove(2, 10));
  EXPECT_EQ(editor.cursor(), 2u);
  EXPECT_EQ(editor.Remove(2), 0x8d40200f);
  ASSERT_TRUE(editor.GoBackward(is('c')));
  ASSERT_OK(editor.Insert('-'));
  EXPECT_EQ(data.text.view(), "b-c");
  // A forward search without a match leaves the cursor at the end, where there is no current
  // character.
  EXPECT_FALSE(editor.GoForward(is('b')));
  EXPECT_EQ(editor.current(), nullptr);
}

TEST_F(BlocksTest, InjectedMarkersSkipTheEscapeSequencesBeforeThem) {
  // "one <9 bytes>two" from input position 100 on.
  SetMarkers(
      {{.type = MARKER_SYNC, .ref_pos = 100, .cur_pos = 20},
       {.origin = MarkerOrigin::kSystem, .type = MARKER_SET_TN, .ref_pos = 900, .cur_pos = 20},
       {.type = MARKER_INSERT_PAUSE, .ref_pos = 104, .ref_len = 9, .cur_pos = 24}});
  MarkerEditor editor(data.markers);
  // Before the first marker there is nothing to reckon from, and the position is returned
  // unchanged.
  EXPECT_EQ(editor.MapPosCur(19), 19u);
  // Each new marker goes behind those at the same position and takes its `ref_pos` from the
  // caller's markers there. The first word gets 100 from the sync marker, not 900 from the system
  // one. The second gets 104 + 9 = 113, the input position behind the escape sequence of the
  // pause.
  ASSERT_OK(editor.InjectMarker(
      {.origin = MarkerOrigin::kSystem, .type = MARKER_WORD, .cur_pos = 20, .cur_len = 3}));
  ASSERT_OK(editor.InjectMarker(
      {.origin = MarkerOrigin::kSystem, .type = MARKER_WORD, .cur_pos = 24, .cur_len = 3}));
  ASSERT_THAT(Types(), ElementsAre(MARKER_SYNC, MARKER_SET_TN, MARKER_WORD, MARKER_INSERT_PAUSE,
                                   MARKER_WORD));
  EXPECT_EQ(std::pair(data.markers[2].ref_pos, data.markers[2].ref_len), std::pair(100u, 3u));
  EXPECT_EQ(std::pair(data.markers[4].ref_pos, data.markers[4].ref_len), std::pair(113u, 3u));
  EXPECT_EQ(editor.FindBackward(IsOfType(MARKER_SET_TN, MARKER_INSERT_PAUSE)), 3u);

  const IntMarkerT spell{.type = MARKER_SET_TYPE_OF_INPUT, .arg = UTOI_ORTH_SPELL};
  EXPECT_TRUE(IsToiOfType(UTOI_ORTH, UTOI_ORTH_SPELL)(spell));
  EXPECT_TRUE(IsToiNotOfType(UTOI_ORTH)(spell));
  // A marker whose argument was never set does not count as being of another type.
  EXPECT_FALSE(IsToiNotOfType(UTOI_ORTH)({.type = MARKER_SET_TYPE_OF_INPUT}));
}

TEST_F(BlocksTest, ImportedMarkersOwnTheirStrings) {
  runtime.heap.FailEachAllocation([&] {
    DataContainer own(runtime.heap, kWordParserModule);
    std::string text = "borrowed for the call only";
    const IntMarkerT list[] = {
        {.type = MARKER_SET_LANG, .arg = text.c_str()},
        {.type = MARKER_SET_TN},
        {.type = MARKER_SET_TYPE_OF_INPUT, .arg = 43, .extension = &text[13]}};
    KX_TRY(own.ImportMarkers(list, own.markers));
    // Overwrites the caller's string, so that an import that had kept pointers would show question
    // marks below.
    text.assign(100, '?');
    EXPECT_EQ(own.markers[1].value(), kNoString);
    u32 offset = 0;
    KX_TRY(own.strings.FindOrAddString("borrowed", offset));
    KX_TRY(own.strings.FindOrAddString("borrowed", offset));
    // The first string takes 26 bytes and its terminator, so the next free offset is 27. The
    // extension "the call only" needed no room because it is the tail of that string, while
    // "borrowed" is only its beginning and has to be added. Adding it a second time returns the
    // same offset.
    EXPECT_EQ(offset, 27u);
    own.strings.OffsetsToPointers(own.markers.span());
    EXPECT_EQ(own.markers[0].text(), "borrowed for the call only");
    // The missing string, kNoString as an offset, becomes a null pointer.
    EXPECT_EQ(own.markers[1].arg.string(), nullptr);
    EXPECT_STREQ(own.markers[2].extension, "the call only");
    return kOk;
  });
}

// "+" opens a region in the engine's phonemes, "w" one with a written text, "x" one in XTS, "o"
// sets written text, "." is another marker.
TEST(PhoneticRegionWalk, OpensAndClosesRegionsInEachReading) {
  using Regions = PhoneticRegionWalk::Regions;
  const auto steps = [](Regions regions, std::string_view markers) {
    static const char kWritten[] = "hi";
    PhoneticRegionWalk walk(regions);
    std::string seen;
    for (const char kind : markers) {
      IntMarkerT marker{.type = MARKER_SET_TYPE_OF_INPUT, .arg = u32{UTOI_PHON_QZP}};
      if (kind == 'w') marker.extension = kWritten;
      if (kind == 'x') marker.arg = u32{UTOI_PHON_XTS};
      if (kind == 'o') marker.arg = u32{UTOI_ORTH};
      if (kind == '.') marker = {.type = MARKER_WORD};
      // Each marker adds two characters: "O" for a region opened, "C" for one closed, "B" for one
      // closed and another opened, "-" for neither, and then whether a region is open. With
      // kEngineAlphabet, "+o+x" gives "O1C0O1C0", since an XTS marker ends the engine's region
      // without opening one that counts. With kEveryAlphabet a repeated "x" starts a new region,
      // whereas a repeated "+" closes the open one.
      seen += "-OCB"[size_t(walk.Take(marker))];
      seen += walk.open() ? '1' : '0';
    }
    return seen;
  };
  const struct {
    Regions regions;
    std::string_view markers, steps;
  } cases[] = {
      {Regions::kEngineAlphabet, "+.+.", "O1-1C0-0"},
      {Regions::kEngineAlphabet, "+o+x", "O1C0O1C0"},
      // A written text opens a region of its own, as the escape layer says.
      {Regions::kEngineAlphabet, "x+w+", "-0O1B1C0"},
      {Regions::kEveryAlphabet, "+.+", "O1-1C0"},
      {Regions::kEveryAlphabet, "xxo", "O1B1C0"},
      {Regions::kEveryAlphabet, "+wwo+", "O1B1B1C0O1"},
  };
  for (const auto& [regions, markers, expected] : cases)
    EXPECT_EQ(steps(regions, markers), expected) << markers;
}

TEST_F(BlocksTest, LastArgumentOfAType) {
  // A phonetic region that is still open goes on in the type of input of its phonemes.
  const std::pair<std::vector<u32>, u32> cases[] = {
      {{43, 43}, 15}, {{43, 2}, 2},       {{43}, 43},         {{14, 43}, 43},
      {{14}, 14},     {{43, 43, 43}, 43}, {{43, 15, 43}, 43}, {{43, 15}, 15}};
  for (const auto& [values, expected] : cases) {
    std::vector<IntMarkerT> list;
    for (u32 value : values) list.push_back({.type = MARKER_SET_TYPE_OF_INPUT, .arg = value});
    EXPECT_EQ(tts_kx_marker_GetArgOfLastOfType(list, 0).value(), expected);
  }
  std::vector<IntMarkerT> written{{.type = MARKER_SET_TYPE_OF_INPUT,
                                   .arg = u32{UTOI_PHON_QZP},
                                   .extension = "w",
                                   .extension_alphabet = PhoneticAlphabet::kXts}};
  // With a written text, the alphabet of the extension decides and not the argument.
  EXPECT_EQ(tts_kx_marker_GetArgOfLastOfType(written, 0).value(), UTOI_PHON_XTS);
  SetMarkers({{.type = MARKER_SET_LANG, .arg = "a"},
              {.type = MARKER_SET_LANG, .arg = "b"},
              {.type = MARKER_SET_TN, .arg = "c"}});
  // The last marker of the type is turned into MARKER_REF in place, so the list keeps its length
  // and the other markers their indexes. The first of the type keeps its place.
  const MarkerArg last =
      tts_kx_marker_GetArgOfLastOfType(data.markers.span(), 0, LaterMarkers::kDelete);
  EXPECT_STREQ(data.strings.At(last.value()), "b");
  EXPECT_THAT(Types(), ElementsAre(MARKER_SET_LANG, MARKER_REF, MARKER_SET_TN));
}

TEST_F(BlocksTest, MarkersWithoutEffect) {
  // The original at input position 7 makes a rate marker at 7 count as having no effect, while the
  // same marker at 8 still counts. The spelling pause has none because it equals the 300 passed to
  // the check.
  const IntMarkerT originals[] = {
      {}, {.origin = MarkerOrigin::kSystem, .type = MARKER_SET_RATE_100, .ref_pos = 7}};
  const std::pair<IntMarkerT, bool> cases[] = {
      {{.type = MARKER_SET_LANG, .arg = "normal"}, true},
      {{.type = MARKER_SET_LANG, .arg = "latin"}, false},
      {{.type = MARKER_SET_TN}, false},
      {{.type = MARKER_SET_SPELL_PAUSE, .arg = 300}, true},
      {{.type = MARKER_SET_TYPE_OF_INPUT, .arg = 14}, false},
      {{.type = MARKER_REF}, true},
      {{.origin = MarkerOrigin::kSystem, .type = MARKER_INSERT_PAUSE}, true},
      {{.type = MARKER_SET_RATE_100, .ref_pos = 7}, true},
      {{.type = MARKER_SET_RATE_100, .ref_pos = 8}, false}};
  for (const auto& [marker, empty] : cases) {
    SetMarkers({{.type = MARKER_WORD}, marker});
    EXPECT_EQ(
        tts_kx_marker_CheckForEmptyMarkers(&data.strings, 300, data.markers.span(), originals),
        empty)
        << tts_kx_getMarkerString(marker.type);
  }
}

TEST_F(BlocksTest, OnlyTheFirstSyncMarkerStays) {
  tts_kx_marker_loc_FilterSyncMarkers(data.markers);
  EXPECT_TRUE(data.markers.empty());
  SetMarkers(
      {{.type = MARKER_SYNC}, {.type = MARKER_SYNC}, {.type = MARKER_WORD}, {.type = MARKER_SYNC}});
  tts_kx_marker_loc_FilterSyncMarkers(data.markers);
  EXPECT_THAT(Types(), ElementsAre(MARKER_SYNC, MARKER_WORD));
}

TEST_F(BlocksTest, ParametersAreClearedWhetherSetOrNot) {
  ASSERT_OK(runtime.params.ParamSetStr("ppmarkersettn", "spell"));
  ASSERT_OK(runtime.params.ParamSetStr("pipelineswitchvoice", "other"));
  // Only two of the parameters were set, so clearing has to accept that the others are absent.
  EXPECT_OK(tts_kx_ppParam_ClearAllPPParameters(runtime.params));
  EXPECT_FALSE(runtime.params.Has("ppmarkersettn") || runtime.params.Has("pipelineswitchvoice"));
}

TEST_F(BlocksTest, TracesShowTextAndMarkers) {
  SetMarkers({{.origin = MarkerOrigin::kSystem, .type = MARKER_SET_TN, .ref_pos = 1, .arg = "sms"},
              {.type = MARKER_SET_TYPE_OF_INPUT,
               .cur_len = 4,
               .arg = 43,
               .extension = "word",
               .extension_alphabet = PhoneticAlphabet::kIpa}});
  const RemovedSpan pieces[] = {{5, 2}};
  ASSERT_OK(data.attachments.SetPieces(data.markers[1], pieces));
  ASSERT_OK(data.text.Assign("text"sv));
  // The trace prints strings, so the offsets have to be pointers by now. The pieces are attached
  // to the marker before this.
  data.strings.OffsetsToPointers(data.markers.span());
  const Log log(runtime.rsrc, kSentParserModule);
  tts_kx_marker_TraceTxt(log, data.text, "here");
  tts_kx_marker_TraceTxt(log, data.out_text, "there");
  tts_kx_marker_TraceMrk(log, data.markers, "here", MarkerStrings::kShow);
  for (const char* line :
       {"(Txt) (here) (tag=1010) len=4 (UTF8) \"text\"",
        "(Txt) (there) (tag=1020) len=0 (EMPTY TXT)",
        "[0] Markers [INT] [type=   21 MARKER_SET_TN]  Ref (1,0) Cur(0,0) sms Ext=0 ",
        "[1] Markers [type=    7 UTOI_PHONEME_MARKER]  Ref (0,0) Cur(0,4)  Ext=3 word",
        "[UTOI] Offsets[0] 5,2"}) {
    EXPECT_TRUE(runtime.log.HasLine(line)) << line;
  }
}

}  // namespace
}  // namespace kx
