/*
 * Checks a set of text layers that adds, inserts and pads text and counts it in characters as well
 * as bytes. Joined puts "|" behind every layer, so a new set of four reads "||||".
 */
#include "fe/core/depes_client/layer_set.h"

#include "tests/support/test_runtime.h"

namespace kx {
namespace {

struct LayerSetTest : testing::Test {
  std::string Joined() const {
    std::string all;
    for (size_t i = 0; i < set.layer_count(); ++i) all += std::string(set.text(i)) + "|";
    return all;
  }

  test::TestRuntime runtime;
  DepesLayerSet set{runtime.rsrc, 4};
};

TEST_F(LayerSetTest, AddsTextWithTildesSwappedOrKept) {
  ASSERT_OK(set.AddToLayer(0, "a~b"));
  ASSERT_OK(set.AddToLayerN(1, "xyz", -1));
  // A count below 0 adds nothing and 2 takes two characters of the three, so only two swapped
  // tildes are in layer 1.
  ASSERT_OK(set.AddToLayerN(1, "~~z", 2));
  ASSERT_OK(set.AddToLayerGen(2, "é~", 99, false));
  EXPECT_EQ(Joined(), "a¡b|¡¡|é~||");
  EXPECT_EQ(set.characters(0), 3);
  EXPECT_EQ(set.characters(2), 2);
  EXPECT_EQ(set.GetMaxLayerLenBytes(2, 3), 3);
  EXPECT_EQ(set.GetMaxLayerLenBytes(1, 0), 0);
  EXPECT_EQ(set.AddToLayer(4, "a"), 0x89702007);
}

TEST_F(LayerSetTest, PadsTheChosenLayersWithWholeCharacters) {
  ASSERT_OK(set.AddToLayer(0, "word"));
  ASSERT_OK(set.AddToLayer(1, "a▲"));
  ASSERT_OK(set.AddToLayer(2, "N"));
  // A range whose first layer is above its last changes nothing.
  ASSERT_OK(set.FillToMaxLayerRange(3, 1, {}));
  ASSERT_OK(set.FillToMaxLayerRange(1, 2, {0, 0, ' '}));
  EXPECT_EQ(Joined(), "word|a▲|N ||");
  // A fill of 0 repeats the layer's last character, or writes "~" if the layer is empty.
  ASSERT_OK(set.FillToMaxAllLayers({0, 0, '.', 0}));
  EXPECT_EQ(Joined(), "word|a▲▲▲|N ..|~~~~|");
}

TEST_F(LayerSetTest, InsertsBeforeTheEndAndStartsAfresh) {
  set.set_layer_count(9);
  ASSERT_OK(set.AddToLayer(8, "aé"));
  // The distance is in bytes: 2 steps back over é alone. Too large a distance means the start, a
  // negative one the end.
  ASSERT_OK(set.InsertBeforeEnd(8, "~", 2));
  ASSERT_OK(set.InsertBeforeEnd(8, "▲", 99));
  ASSERT_OK(set.InsertBeforeEnd(8, "!", -3));
  EXPECT_EQ(set.text(8), "▲a~é!");
  EXPECT_EQ(set.characters(8), 5);

  const size_t allocations = runtime.heap.allocations();
  ASSERT_OK(set.StartWritingToLayers());
  ASSERT_OK(set.AddToLayer(8, "b"));
  ASSERT_OK(set.Replace(0, "éé"));
  ASSERT_OK(set.FillToMaxLayerSet(0b100000001, {}));
  EXPECT_EQ(Joined(), "éé||||||||bb|");
  EXPECT_EQ(runtime.heap.allocations(), allocations);
}

TEST_F(LayerSetTest, RefusalsLeaveTheTextsAlone) {
  ASSERT_OK(set.AddToLayer(0, "a"));
  runtime.heap.FailAllocation(3);
  EXPECT_EQ(set.AddToLayer(0, std::string(700, 'b')), 0x8970200a);
  // With the "a" already there this would make 65535 bytes; 65534, as in the last line, still fit.
  EXPECT_EQ(set.AddToLayer(0, std::string(65534, 'b')), 0x89702009);
  EXPECT_EQ(Joined(), "a||||");
  EXPECT_EQ(runtime.log.EventIds(), (std::vector<u32>{38000, 38000}));
  EXPECT_OK(set.AddToLayer(0, std::string(65533, 'b')));
}

}  // namespace
}  // namespace kx
