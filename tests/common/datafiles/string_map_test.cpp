/*
 * Tests string tables that are written into a RIFF file, loaded through a reader and then searched
 * by whole string or by longest prefix. Load puts a file into the test installation and fills map_
 * from it, and the lookups then write into the fixture's text_, wide_ and length_. A table may be
 * narrow or wide and may have a second part for reverse lookups; asking for a part that isn't
 * loaded is an error of its own, apart from a string that isn't found.
 */
#include "common/datafiles/string_map.h"

#include <gmock/gmock.h>

#include <random>

#include "datakit/string_map_writer.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

using datakit::Bytes;
using datakit::RiffWriter;

template <class Map>
Bytes MapFile(const Map& map) {
  RiffWriter riff("TEST");
  datakit::WriteStringMap(riff, map);
  return riff.Finish();
}

class StringMap : public testing::Test {
 protected:
  // The reader ends with this call, so later lookups rest on what map_ has taken over from it.
  // Loading again replaces the tables of the call before.
  ErrorCode Load(const Bytes& file) {
    install_.AddData("map", file);
    mrblriff_reader riff(install_.rsrc());
    KX_TRY(riff.ObjOpen(RiffSource::kBroker, "map", FourCC("TEST"), RiffVersion(5)));
    return map_.ObjOpen("map", riff);
  }

  test::TestInstall install_;
  stringmap_reader map_{install_.rsrc()};
  std::string_view text_;
  std::u16string_view wide_;
  size_t length_ = 0;
};

TEST_F(StringMap, LookupsAgreeWithBruteForce) {
  std::mt19937 random(1);
  const auto word = [&](size_t min_length, size_t max_length) {
    std::string text(min_length + random() % (max_length - min_length + 1), ' ');
    // Three letters and short words make shared prefixes and hits frequent. \xE9 is negative where
    // char is signed, so the order of the keys must not depend on that sign.
    for (char& ch : text) ch = "ab\xE9"[random() % 3];
    return text;
  };
  for (int round = 0; round < 100; ++round) {
    std::map<std::string, std::string> entries;
    // A repeated word overwrites its value, so a table may have fewer than round / 2 entries. The
    // first two rounds test an empty table.
    for (int i = 0; i < round / 2; ++i) entries[word(1, 4)] = std::to_string(i);
    // The pairs go to the writer in descending order, so the table can't rely on sorted input.
    ASSERT_OK(Load(MapFile(datakit::StringMap{{entries.rbegin(), entries.rend()}})));

    for (int i = 0; i < 50; ++i) {
      // Inputs may be empty, or longer than the longest key of four letters, which leaves a tail
      // after the match.
      const std::string input = word(0, 6);
      std::string longest;
      for (const auto& [key, value] : entries) {
        if (input.starts_with(key) && key.size() > longest.size()) longest = key;
      }
      ASSERT_EQ(map_.MapToken(input, length_, text_), longest.empty() ? 0x8a202014 : 0);
      // A miss must also reset the length and the text, which still hold the result of the round
      // before.
      ASSERT_EQ(length_, longest.size());
      ASSERT_EQ(text_, longest.empty() ? "" : entries[longest]);
      ASSERT_EQ(map_.Map(input, text_), entries.contains(input) ? 0 : 0x8a202014);
      ASSERT_EQ(text_, entries.contains(input) ? entries[input] : "");
    }
  }
}

TEST_F(StringMap, ReverseTableIsOptional) {
  const Bytes both = MapFile(datakit::StringMap{{{"a", "xyz"}}, {{"b", "x"}, {"a", "xy"}}});
  install_.heap.FailEachAllocation([&] { return Load(both); });
  EXPECT_OK(map_.ReverseMap("x", text_));
  EXPECT_EQ(text_, "b");
  // Both "x" and "xy" begin the input, and the longer one wins. The forward table has "xyz" for
  // "a", so the answer can only come from the reverse one.
  EXPECT_OK(map_.ReverseMapToken("xyz", length_, text_));
  EXPECT_EQ(text_, "a");
  EXPECT_EQ(map_.WMap(u"a", wide_), 0x8a202001);

  ASSERT_OK(Load(MapFile(datakit::StringMap{{{"b", "1"}, {"a", "22"}}})));
  EXPECT_EQ(map_.ReverseMap("1", text_), 0x8a202001);
  ByteSpan raw;
  EXPECT_OK(map_.MapGetRawData(raw));
  // The pairs come out sorted by key, each string ends in a zero and one more zero ends the table.
  // The zeros before digits are written \000, as an octal escape would otherwise take in the digit
  // after it.
  EXPECT_EQ(AsText(raw), std::string_view("a\00022\0b\0001\0\0", 10));
}

TEST_F(StringMap, WideMapWorksAtAnOddAddress) {
  // As little-endian bytes U+0100 is 00 01 and U+00FF is FF 00, so comparing bytes instead of
  // 16-bit units would put them in the wrong order.
  const datakit::WideStringMap::Pairs pairs{
      {u"\u0100", u"hi"}, {u"\u00FF", u"h"}, {u"\uF000", u""}};
  Bytes shifted = MapFile(datakit::WideStringMap{pairs, pairs});
  // One byte in front moves the whole file, and with it the 16-bit text, to an odd address.
  shifted.insert(shifted.begin(), 0);
  mrblriff_reader riff(install_.rsrc());
  ASSERT_OK(riff.ObjOpenEx("map", ByteSpan(shifted).subspan(1), FourCC("TEST"), RiffVersion(5)));
  ASSERT_OK(map_.ObjOpen("map", riff));

  for (const auto& [key, value] : pairs) {
    EXPECT_TRUE(map_.WMap(key, wide_).ok() && wide_ == value);
    EXPECT_TRUE(map_.WMapToken(key + u"x", length_, wide_).ok() && wide_ == value);
    EXPECT_TRUE(map_.WReverseMap(value, wide_).ok() && wide_ == key);
  }
  // The values "", "h" and "hi" all begin "his"; the longest belongs to U+0100.
  EXPECT_TRUE(map_.WReverseMapToken(u"his", length_, wide_).ok() && wide_ == u"\u0100");
  EXPECT_EQ(map_.Map("a", text_), 0x8a202001);
}

TEST_F(StringMap, RefusesDamagedTables) {
  const Bytes good = MapFile(datakit::StringMap{{{"a", "b"}}, {{"a", "b"}}});
  const auto at = [&](std::string_view id) { return AsText(good).find(id); };
  const struct {
    size_t offset;
    u8 byte;
    u32 event;
    const char* chunk;
  } cases[] = {
      {at("STMC"), 'X', 28001, "STMC"},     {at("STMC") + 4, 8, 28002, "STMC"},
      {at("STMC") + 8, 2, 28001, "STMC"},   {at("STMC") + 14, 2, 28002, "STMF"},
      {at("STMF") + 9, 'x', 28002, "STMF"}, {at("STMR"), 'X', 28001, "STMR"},
  };
  for (const auto& [offset, byte, event, chunk] : cases) {
    install_.log.Clear();
    Bytes file = good;
    file[offset] = byte;
    EXPECT_EQ(Load(file), 0x8a202004);
    ASSERT_THAT(install_.log.EventIds(), testing::ElementsAre(event));
    EXPECT_EQ(install_.log.events[0].Value("chunk"), chunk);
  }
  // The last table cannot be detached.
  EXPECT_EQ(Load(Bytes(good.begin(), good.end() - 1)), 0x8a202004);
  // The forward table was whole, but after a failed load it must not be usable on its own.
  EXPECT_EQ(map_.Map("a", text_), 0x8a202001);
}

}  // namespace
}  // namespace kx
