/*
 * Tests a decision tree classifier on model files that are built in memory, either from a tree
 * structure or from raw table words. Load stores the file, opens it with the RIFF reader and
 * initialises the model, which Classify then asks for the class of a list of feature values.
 * Reference answers the same question by plain recursion over the unpacked tree, and random trees
 * must give equal answers. The other tests cover the order of features, failing allocations, many
 * parallel paths and damaged tables.
 */
#include "fe/core/igtree/igtree.h"

#include <random>

#include "datakit/classifiers/igtree_writer.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

using namespace datakit;
using Values = std::vector<std::string_view>;

struct IgTreeTest : testing::Test {
  ErrorCode Load(const Bytes& file) {
    install.AddData("tree", file);
    mrblriff_reader riff(install.rsrc());
    KX_TRY(riff.ObjOpen(RiffSource::kBroker, "tree", IgTreeModel::kForm, IgTreeModel::kVersion));
    return model.Init(riff);
  }

  std::string Classify(const Values& values) {
    std::string_view name;
    EXPECT_OK(model.Process(values, name));
    return std::string(name);
  }

  // Each table starts with the number of words that follow it, and its last word is a class,
  // counted from 0 in the strings below: {1, 1} is a leaf of class "one".
  static Bytes WithTables(const std::vector<int>& words) {
    RiffWriter riff("IGTR");
    riff.Chunk("TABL", [&] { riff.Array<u16>(words); });
    riff.Chunk("DSTR", [&] { riff.StringZ("zero").StringZ("one").StringZ("two"); });
    return riff.Finish();
  }

  test::TestInstall install;
  IgTreeModel model{install.heap};
};

// Depth first: the first leaf reached, and for each level the first node reached.
struct Reference {
  // Keeps a reference to the values and pointers into the tree, so both must outlive it.
  Reference(const IgTree& tree, const Values& values) : values(values) { Visit(tree.root, 0); }

  void Visit(const IgTreeNode& node, size_t level) {
    if (level == first_nodes.size()) first_nodes.push_back(&node);
    for (const IgTreeBranch& branch : node.branches) {
      // Several branches can match, the exact ones and the wildcards, and all are followed in
      // their stored order.
      if (!branch.value || *branch.value == values[level]) Visit(branch.child, level + 1);
    }
  }

  std::string Class() const {
    // A node below the last feature was reached, and the first such leaf decides. Otherwise the
    // answer is the label of the first node, from the root down, that has no exact branch for its
    // value; a wildcard does not count. The loop needs no bound, because the deepest node reached
    // has no matching branch at all.
    if (first_nodes.size() > values.size()) return first_nodes.back()->label;
    for (size_t level = 0;; ++level) {
      const auto is_exact = [&](const IgTreeBranch& branch) {
        return branch.value == values[level];
      };
      if (std::ranges::none_of(first_nodes[level]->branches, is_exact))
        return first_nodes[level]->label;
    }
  }

  const Values& values;
  std::vector<const IgTreeNode*> first_nodes;
};

constexpr std::string_view kValues[] = {"", "a", "ab", "b"};

IgTreeNode RandomNode(std::mt19937& random, int levels, size_t branches) {
  IgTreeNode node{"class" + std::to_string(random() % 500)};
  for (size_t i = 0; levels > 0 && i < branches; ++i) {
    // Four of the five draws pick a value and the fifth a wildcard. Siblings may repeat a value,
    // which gives the search competing paths.
    const size_t value = random() % 5;
    node.branches.push_back({value < 4 ? std::optional<std::string>(kValues[value]) : kAnyValue,
                             RandomNode(random, levels - 1, 1 + random() % 3)});
  }
  return node;
}

TEST_F(IgTreeTest, AgreesWithARecursiveSearchOnRandomTrees) {
  std::mt19937 random(1);
  for (int round = 0; round < 40; ++round) {
    IgTree tree{{"a", "b", "c", "d", "class"}, RandomNode(random, 4, 4)};
    if (round == 0) {
      // Branches that no value takes push the others' children beyond word 65535.
      const IgTreeBranch unused{"unused", {"x", std::vector(40, IgTreeBranch{"unused", {"x"}})}};
      tree.root.branches.insert(tree.root.branches.begin(), 900, unused);
    }
    ASSERT_OK(Load(WriteIgTree(tree, {.scrambled = round % 2 == 1})));
    for (size_t code = 0; code < 256; ++code) {
      // The code is read as four digits to the base 4, so all 256 combinations occur: 27 gives
      // "b", "ab", "a" and "".
      const Values values{kValues[code % 4], kValues[code / 4 % 4], kValues[code / 16 % 4],
                          kValues[code / 64]};
      ASSERT_EQ(Classify(values), Reference(tree, values).Class()) << round << " " << code;
    }
  }
}

TEST_F(IgTreeTest, OffersItsNamesAndTestsFeaturesInTheStoredOrder) {
  const IgTree tree{.feature_names = {"next", "word", "class"},
                    .root = {"none", {{",", {"weak", {{"well", {"strong"}}}}}, {".", {"end"}}}},
                    .parameters = {{"bnd1_dist_min", "3"}},
                    .accentable_pos = "N V",
                    .feature_order = {1, 0}};
  // Called beforehand so that anything it allocates on first use is not among the allocations made
  // to fail.
  install.rsrc();
  install.heap.FailEachAllocation([&] {
    const Bytes file = WriteIgTree(tree);
    mrblriff_reader riff(install.rsrc());
    KX_TRY(riff.ObjOpenEx("tree", file, IgTreeModel::kForm, kRiffUnversioned));
    const ErrorCode result = model.Init(riff);
    // A failed allocation must come back as this error and leave no half-loaded model behind.
    EXPECT_TRUE(result == kOk || (result == 0x8de0200a && !model.is_loaded())) << result;
    return result;
  });
  ASSERT_OK(Load(WriteIgTree(tree)));
  EXPECT_EQ(model.feature_count(), 3);
  EXPECT_EQ(model.feature_names()[1], "word");
  EXPECT_EQ(model.parameters()[0].name, "bnd1_dist_min");
  EXPECT_EQ(model.parameters()[0].value, "3");
  EXPECT_EQ(model.accentable_pos(), "N V");

  const size_t allocations = install.heap.allocations();
  // The stored order tests "word" first: "," leads to the node "weak", and there "well" leads to
  // "strong". Without a branch for "so" the search stays at "weak".
  EXPECT_EQ(Classify({"well", ","}), "strong");
  EXPECT_EQ(Classify({"so", ","}), "weak");
  EXPECT_EQ(Classify({"so", "."}), "end");
  EXPECT_EQ(Classify({",", "well"}), "none");
  EXPECT_EQ(install.heap.allocations(), allocations);
}

TEST_F(IgTreeTest, FollowsMoreThanAHundredPathsAndSharedNodesOnlyOnce) {
  IgTree wide{{"a", "b", "class"},
              {"none", std::vector(150, IgTreeBranch{kAnyValue, {"x", {{"y", {"x"}}}}})}};
  // Comes after 150 wildcard branches that end at "y", so it is found only if none of the parallel
  // paths is dropped.
  wide.root.branches.push_back({kAnyValue, {"x", {{"z", {"found"}}}}});
  ASSERT_OK(Load(WriteIgTree(wide)));
  EXPECT_EQ(Classify({"", "z"}), "found");

  // 2^127 paths: each level's one node has two wildcard branches to the next.
  std::vector<int> words;
  for (int level = 0; level < 127; ++level)
    words.insert(words.end(), {6, 2, 65535, 0, 65535, 0, 0});
  words.insert(words.end(), {1, 2});
  ASSERT_OK(Load(WithTables(words)));
  EXPECT_EQ(Classify({}), "two");
  // The 127 levels and one leaf make 128 tables, which load; this adds one more.
  words.insert(words.end(), {1, 2});
  EXPECT_EQ(Load(WithTables(words)), 0x8de02004) << "129 tables";
}

TEST_F(IgTreeTest, RefusesDamagedModels) {
  EXPECT_EQ(Load(RiffWriter("IGTR").Finish()), 0x8de02004);
  EXPECT_EQ(Load(WithTables({3, 1, 1})), 0x8de02004);
  Bytes bad_chunk_id = WithTables({1, 1});
  bad_chunk_id[AsText(bad_chunk_id).find("DSTR")] = '!';
  EXPECT_EQ(Load(bad_chunk_id), 0x8a202004);

  ASSERT_OK(Load(WithTables({1, 1})));
  EXPECT_EQ(Classify({}), "one");
  // A class, a child and a node outside their tables.
  for (const std::vector<int>& words :
       {std::vector{1, 3}, {4, 1, 65535, 1, 0, 1, 0}, {3, 2, 65535, 0, 1, 0}}) {
    // Loading succeeds, as the lengths are consistent; the wrong index is noticed only when
    // Process follows it.
    ASSERT_OK(Load(WithTables(words)));
    std::string_view name;
    EXPECT_EQ(model.Process({}, name), 0x8de02004);
  }
}

}  // namespace
}  // namespace kx
