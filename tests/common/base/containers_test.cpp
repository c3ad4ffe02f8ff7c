/*
 * Checks the heap wrapper, string, vector, map, search tree and sorts, mostly by running the same
 * random steps on a standard container and comparing after each one. The generators have fixed
 * seeds, so a failure repeats. TestHeap refuses chosen allocations, and the tests then expect an
 * error code and a container that still holds what it held before.
 */
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/base/mrblmap.h"
#include "common/base/sort.h"
#include "tests/support/test_heap.h"

namespace kx {
namespace {

using test::TestHeap;

TEST(Heap, RefusesEmptyAndOversizedRequestsWithoutAskingThePlatform) {
  TestHeap platform;
  const Heap heap = platform;
  void* block = heap.Alloc(8);
  EXPECT_EQ(heap.Alloc(0), nullptr);
  // Gives null but does not release the block, which is why it is still freed at the end.
  EXPECT_EQ(heap.Realloc(block, 0), nullptr);
  EXPECT_EQ(heap.Alloc((size_t{1} << 32) + 1), nullptr);
  // The product is 0x100010000, which cut to 32 bits would look like a modest 0x10000.
  EXPECT_EQ(heap.Calloc(0x10001, 0x10000), nullptr);
  // Only the first 8 bytes reached the platform.
  EXPECT_EQ(platform.allocations(), 1u);
  heap.Free(block);
}

// Every third step has its allocation refused; the model then stays as it is.
TEST(String, RandomEditsAgreeWithStdString) {
  TestHeap heap;
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    mrblstring text(heap);
    std::string model;
    for (int step = 0; step < 20; ++step) {
      const size_t at = random() % (model.size() + 1);
      const size_t count = random() % 6;
      const std::string fresh(random() % 9, char('a' + step));
      // Half of the pieces are views into the text being edited, so an edit that moves or
      // overwrites its own buffer too early shows up here. As at is at most the size, at / 2 is a
      // valid start.
      const std::string_view piece = random() % 2 ? text.view().substr(at / 2, 7) : fresh;
      // The model needs its own copy, since the edit may change what piece points to.
      const std::string copy(piece);
      std::string expected = model;
      heap.FailAllocation(random() % 3 == 0);
      ErrorCode result;
      switch (random() % 7) {
        case 0:
          result = text.Assign(piece), expected = copy;
          break;
        case 1:
          result = text.Append(piece), expected += copy;
          break;
        case 2:
          result = text.Replace(at, count, piece), expected.replace(at, count, copy);
          break;
        case 3:
          result = text.AppendChar('!'), expected += '!';
          break;
        case 4:
          result = text.AppendFormat("<%d>", step), expected += "<" + std::to_string(step) + ">";
          break;
        case 5:
          result = text.AssignAll({fresh, "/", fresh}), expected = fresh + "/" + fresh;
          break;
        case 6:
          text.Remove(at, count), expected.erase(at, count);
          break;
      }
      // A refusal counts only if an allocation was really tried; an edit that fits the present
      // buffer succeeds. Remove sets no result, so it passes only if it never asks for memory.
      ASSERT_EQ(result, heap.has_failed() ? 0x8a40200a : 0);
      if (result.ok()) model = expected;
      ASSERT_EQ(text, model);
      ASSERT_STREQ(text.CStr(), model.c_str());
    }
  }
}

TEST(Vector, MovesAndReleasesElementsThatOwnMemory) {
  TestHeap heap;
  // KX_TRY leaves at the first refusal, so the vector is also destroyed half filled.
  heap.FailEachAllocation([&] {
    Vector<mrblstring> words(heap);
    for (const char* word : {"c", "a", "d", "x", "b", "e", "f"}) {
      KX_TRY(words.Emplace(heap.heap()));
      KX_TRY(words.back().Assign(word));
    }
    KX_TRY(words.AddElemAt(0, mrblstring(heap)));
    // The empty word put in front has shifted the others by one, so index 4 is "x". Index 99 is
    // past the end and changes nothing.
    words.Remove(4);
    words.Remove(99);
    words.RemoveIf([](const mrblstring& word) { return word == "e"; });
    std::string joined;
    for (const mrblstring& word : words) joined += std::string(word) + ",";
    EXPECT_EQ(joined, ",c,a,d,b,f,");
    return kOk;
  });
}

TEST(Vector, GrowsGeometricallyAndRefusesAnAbsurdCount) {
  TestHeap heap;
  Vector<u32> numbers(heap);
  for (u32 i = 0; i < 100000; ++i) ASSERT_OK(numbers.Add(i));
  // Doubling needs about 17 steps to pass 100000; growing by a fixed 1000 would need 100.
  EXPECT_LT(heap.allocations(), 30u);
  // 2^62 elements of 4 bytes are 2^64 bytes, which wraps to 0, so the count has to be checked
  // before it is multiplied.
  EXPECT_TRUE(numbers.Resize(size_t{1} << 62).Is(Reason::kOutOfMemory));
  EXPECT_EQ(numbers.size(), 100000u);
}

class MapTest : public testing::TestWithParam<Duplicates> {};

TEST_P(MapTest, RandomOperationsAgreeWithStdMultimap) {
  using Map = mrblmap<mrblstring, int>;
  TestHeap heap;
  Map map(heap, GetParam());
  // Keeping the address checks that an entry stays in place while others come and go.
  std::multimap<std::string, std::pair<int, const int*>> model;  // value and its address
  std::mt19937 random(2);
  for (int step = 0; step < 6000; ++step) {
    const std::string key = std::to_string(random() % 150);
    const auto lower = model.lower_bound(key);
    const bool present = lower != model.end() && lower->first == key;
    // lower_bound gives the oldest of equal keys, as std::multimap inserts new ones behind them.
    // Find must give that one, and Remove must take it.
    ASSERT_EQ(map.Find(key), present ? lower->second.second : nullptr);
    ASSERT_EQ(map.LowerBound(key) == map.end(), lower == model.end());

    // Four steps in nine remove and five insert, so the map slowly grows, and 150 keys make
    // duplicates frequent.
    if (random() % 9 < 4) {
      ASSERT_EQ(map.Remove(key), present ? 0 : 0x89002014);
      if (present) model.erase(lower);
    } else {
      heap.FailAllocation(random() % 8);
      Map::Entry* entry = nullptr;
      const ErrorCode result = map.Insert(key, step, &entry);
      const bool refused = present && GetParam() == Duplicates::kRefuse;
      // A refused duplicate is reported as such even if memory was refused as well.
      ASSERT_EQ(result, refused ? 0x89002002 : heap.has_failed() ? 0x8900200a : 0);
      if (result.ok()) model.insert({key, {step, &entry->value}});
    }
    ASSERT_EQ(map.size(), model.size());
  }

  Map clone(heap);
  heap.FailAllocation(9);
  // A failed clone leaves no partial copy behind, and the same object can be cloned into again.
  EXPECT_EQ(clone.ObjClone(map), 0x8900200a);
  EXPECT_TRUE(clone.empty());
  ASSERT_OK(clone.ObjClone(map));
  auto at = clone.begin();
  for (const auto& [key, value] : model) {
    EXPECT_EQ(at->key, key);
    EXPECT_EQ(at->value, value.first);
    // Gives the entry after the removed one, so this loop checks the order and empties the clone
    // at once.
    at = clone.IteratorRemove(at);
  }
  EXPECT_TRUE(clone.empty());
}

INSTANTIATE_TEST_SUITE_P(, MapTest, testing::Values(Duplicates::kRefuse, Duplicates::kAllow));

TEST(SearchTree, StaysLowOnSortedInput) {
  // 1023 is 2^10 - 1, the most nodes that fit in 10 levels. Each node goes to the right of the one
  // before, which without rebalancing would make a chain 1023 high.
  std::vector<SearchTree::Node> nodes(1023);
  SearchTree tree;
  for (size_t i = 0; i < nodes.size(); ++i)
    tree.Link(&nodes[i], i ? &nodes[i - 1] : nullptr, SearchTree::kRight);
  EXPECT_EQ(tree.root()->height, 10);
}

TEST(Sort, AgreesWithTheStandardSortsAndSurvivesAnyComparison) {
  using Item = std::pair<int, int>;
  const auto by_key = [](const Item& a, const Item& b) { return a.first < b.first; };
  std::mt19937 random(3);
  for (int size : {0, 1, 2, 3, 32, 33, 100, 1500}) {
    std::vector<Item> items;
    // The second number is the original position, so comparing whole pairs also checks that equal
    // keys keep their order.
    for (int i = 0; i < size; ++i) items.emplace_back(random() % 20, i);
    auto expected = items, quick = items;
    std::stable_sort(expected.begin(), expected.end(), by_key);
    StableSort(items, by_key);
    EXPECT_EQ(items, expected);
    tts_kx_mrbl_qsort(std::span(quick), by_key);
    // Only the order of the keys is checked, because this sort need not be stable.
    EXPECT_TRUE(std::is_sorted(quick.begin(), quick.end(), by_key));

    // The keys run from 0 to 19, so -1 and 20 miss at either end.
    for (int key = -1; key <= 20; ++key) {
      const Item* found =
          tts_kx_mrbl_bsearch(items, [&](const Item& item) { return key - item.first; });
      EXPECT_EQ(found != nullptr,
                std::binary_search(items.begin(), items.end(), Item{key, 0}, by_key));
    }
    for (unsigned odds : {1, 2}) {
      // With odds 1 each item is less than every other, and with 2 a coin decides. The sorts must
      // still end and stay within the items.
      const auto unreliable = [&](const Item&, const Item&) { return random() % odds == 0; };
      StableSort(items, unreliable);
      tts_kx_mrbl_qsort(std::span(items), unreliable);
    }
    // Comparing whole pairs gives the stable order again, which shows that the unreliable sorts
    // neither lost nor doubled an item.
    StableSort(items);
    EXPECT_EQ(items, expected);
  }
}

}  // namespace
}  // namespace kx
