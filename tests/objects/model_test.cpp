#include <map>
#include <random>
#include <string>

#include "datakit/byte_writer.h"
#include "objects/model/dict.h"
#include "objects/model/param_db.h"
#include "tests/support/test_heap.h"

namespace kx::ooc {
namespace {

class ModelTest : public testing::Test {
 protected:
  test::TestHeap heap;
  OOCAllocator allocator{heap.heap()};
};

TEST_F(ModelTest, TheLastReferenceFreesAnObjectAndItsLogger) {
  Ref<RimtelObject> object;
  for (size_t allocation : {1, 2}) {
    heap.FailAllocation(allocation);
    EXPECT_EQ(PNEW(allocator, object).code(), Code::kResource);
    EXPECT_EQ(heap.live_blocks(), 0u);
  }
  ASSERT_TRUE(PNEW(allocator, object).ok());
  EXPECT_TRUE(object->IsKindOf<RefCounted>() && object->IsKindOf<Object>());
  EXPECT_FALSE(object->IsKindOf<NullLogger>());
  Ref<RimtelObject> second = object;
  EXPECT_FALSE(object->IsClosable());
  object.Reset();
  EXPECT_TRUE(second->IsClosable());
  EXPECT_FALSE(second->GetLogger()->IsEnabled(1));
  second.Reset();
  EXPECT_EQ(heap.live_blocks(), 0u);

  void* block = nullptr;
  EXPECT_EQ(allocator.Malloc(0, block).code(), Code::kInternal);
}

TEST_F(ModelTest, PointerContainersKeepOrderAndBounds) {
  int a = 1, b = 2, c = 3;
  PtrQueue<int> queue(allocator);
  ASSERT_TRUE(queue.Con(2, 0).ok());
  EXPECT_EQ(queue.Remove().code(), Code::kState);
  ASSERT_TRUE(queue.Put(&a).ok() && queue.Put(&b).ok());
  EXPECT_EQ(queue.Put(&c).code(), Code::kLimit);
  ASSERT_TRUE(queue.Remove().ok());
  EXPECT_EQ(queue.Item(), &b);
  EXPECT_EQ(PtrStack<int>(allocator).Remove().code(), Code::kArgument);

  PtrList<int> list(allocator);
  ASSERT_TRUE(list.Append(&a).ok() && list.Prepend(&c).ok() && list.Insert(1, &b).ok());
  list.Remove(&b);
  list.Sort([](const int* x, const int* y) { return *x - *y; });
  EXPECT_EQ(std::tuple(list.NrItems(), list.ItemN(0), list.Has(&b)), std::tuple(2u, &a, false));
}

TEST(QzSort, AgreesWithTheStandardLibrary) {
  std::mt19937 random(1);
  for (size_t size : {0, 1, 8, 9, 100, 3000}) {
    std::vector<int> values(size);
    for (int& value : values) value = random() % (size / 2 + 1) * 2;
    auto expected = values;
    std::sort(expected.begin(), expected.end());
    tts_kx_qzstdlib_qsort(std::span(values), std::minus<>());
    ASSERT_EQ(values, expected);
    for (int absent : {-1, 5, 99999}) {
      const auto [found, index] =
          tts_kx_qzstdlib_bsearch(values, [&](int value) { return absent - value; });
      EXPECT_FALSE(found);
      EXPECT_EQ(values.begin() + index, std::lower_bound(values.begin(), values.end(), absent));
    }
  }
}

TEST_F(ModelTest, DictAgreesWithStdMultimap) {
  DICT dict(allocator);
  std::multimap<std::string, std::string> model;
  std::mt19937 random(2);
  for (int step = 0; step < 3000; ++step) {
    const std::string key = std::to_string(random() % 200);
    const std::string value(random() % 7, char('a' + step % 26));
    bool is_new = false;
    heap.FailAllocation(random() % 2);
    if (random() % 4 == 0) {
      ASSERT_EQ(dict.Remove(key), model.erase(key));
    } else if (dict.Add(key, AsBytes(value), is_new).ok()) {
      ASSERT_EQ(is_new, !model.contains(key));
      model.emplace(key, value);
    }
    ASSERT_TRUE(model.contains(key) || !dict.Find(key));
    for (auto [at, end] = model.equal_range(key); at != end;) {
      const DICT::Entry entry = dict.Find(key).value();
      ASSERT_EQ(AsText(entry.value), at->second);
      ASSERT_EQ(entry.more, ++at != end);
    }
  }
  decltype(model) walked;
  dict.ForEach([&](DICT::Entry entry) {
    EXPECT_TRUE(walked.empty() || walked.rbegin()->first <= entry.key);
    walked.emplace(entry.key, AsText(entry.value));
  });
  EXPECT_EQ(walked, model);
}

TEST_F(ModelTest, ADictKeyEndsAtItsFirstNul) {
  DICT dict(allocator);
  const std::string_view padded("a\0 and the rest", 15);
  bool is_new = false;
  ASSERT_TRUE(dict.Add(padded, AsBytes("1"), is_new).ok());
  ASSERT_TRUE(dict.Add("a", AsBytes("2"), is_new).ok());
  EXPECT_FALSE(is_new);
  EXPECT_EQ(AsText(dict.Find(padded).value().value), "1");
  EXPECT_EQ(AsText(dict.Find(padded).value().value), "2");
}

TEST_F(ModelTest, TreeStaysBalanced) {
  BINTREE tree(allocator);
  const auto order_of = [](u32 key) { return [key](u32 stored) { return i64{key} - stored; }; };
  u32 replaced = 0;
  for (u32 key = 1; key <= 500; ++key) ASSERT_TRUE(tree.Add(key, order_of(key), replaced).ok());
  for (u32 key = 1; key <= 500; key += 1 + key % 3)
    ASSERT_TRUE(tree.Remove(order_of(key)) && tree.CheckTree());
  tree.Flush();
  EXPECT_EQ(tree.Level(), 0);
}

TEST_F(ModelTest, ParametersTravelInTheirBuffer) {
  struct : IComputedParam {
    Status Compute(u32 id, u32& value) override { return value = 10 * id, kOk; }
  } tenfold;
  u32 outside = 0;
  ParamDB source(allocator);
  ASSERT_TRUE(source.AddPrivateParam(1, 5, {.reference = &outside}).ok());
  ASSERT_TRUE(source.AddPublicParam(2, 0, {tts_kx_ParameterCheck_NoCheck, nullptr, &tenfold}).ok());
  ASSERT_TRUE(source.UpdateAllComputedParams().ok());
  EXPECT_TRUE(source.IsParamValueValid(1, outside) && !source.IsParamValueValid(1, 6));
  Vector<u8> buffer(allocator);
  ASSERT_TRUE(source.FetchBinaryBuffer(buffer).ok());
  EXPECT_EQ(
      datakit::Bytes(buffer.begin(), buffer.end()),
      datakit::ByteWriter().U16(2).U16(2).Array<u32>(std::array{1, 5, 2, 20, 1, 5, 2, 0}).bytes());

  ParamDB copy(allocator);
  ASSERT_TRUE(copy.LoadBinaryBuffer(buffer).ok());
  EXPECT_FALSE(copy.HasParam(1));
  ASSERT_TRUE(copy.LoadAllParamsFromBinaryBuffer(buffer).ok());
  EXPECT_EQ(std::pair(copy.GetParam(2), copy.GetFactoryParam(2)), std::pair(20u, 0u));
  EXPECT_EQ(copy.LoadBinaryBuffer(buffer.span().first(35)).code(), Code::kData);

  ParamDB choosy(allocator);
  ASSERT_TRUE(choosy.AddPrivateParam(2, 1, {tts_kx_ParameterCheck_Boolean}).ok());
  EXPECT_EQ(choosy.LoadBinaryBuffer(buffer).code(), Code::kData);
  EXPECT_EQ(choosy.GetParam(2), 0u);
}

}  // namespace
}  // namespace kx::ooc
