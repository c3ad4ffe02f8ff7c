/*
 * Writes sentence grammars as RIFF data, loads them and checks the rule walks and the follower
 * relation. A walk starts with a "first" call that sets an iterator and a rule, and goes on with
 * the matching "next" call until the rule's mother is 0; features, cost and visibility are then
 * read through the iterator alone. The later tests assemble the chunks by hand, to get files that
 * are too short, chained in a loop or bounded far beyond their tables.
 */
#include "fe/mosynt/parser/sentence_grammar.h"

#include <chrono>
#include <limits>

#include "datakit/mosynt/grammar_writer.h"
#include "datakit/riff_writer.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using datakit::GrammarRule;
using datakit::SentenceGrammar;

struct SentenceGrammarKb : testing::Test, test::TestAnalyser {
  ErrorCode Load(const SentenceGrammar& grammar) {
    Add(datakit::WriteSentenceGrammar(grammar));
    return sgram.ReadFromRiff(rsrc());
  }

  // Collects the mothers of a whole walk in the order found. The two calls come in as member
  // pointers, so one loop serves both directions; they must be a matching pair, since they share
  // the iterator.
  template <class First, class Next>
  std::vector<u32> Mothers(u32 cons, First first, Next next) {
    std::vector<u32> mothers;
    SGramRuleIter iter;
    SGramRule rule;
    EXPECT_OK((sgram.*first)(cons, iter, rule));
    // Mother 0 means that no rule is left, so a walk that finds nothing gives an empty list.
    while (rule.mother != 0) {
      mothers.push_back(rule.mother);
      EXPECT_OK((sgram.*next)(iter, rule));
    }
    return mothers;
  }
  std::vector<u32> SameLast(u32 cons) {
    return Mothers(cons, &KbSGram::GetFirstRuleSameLast, &KbSGram::GetNextRuleSameLast);
  }
  std::vector<u32> SameFirst(u32 cons) {
    return Mothers(cons, &KbSGram::GetFirstRuleSameFirst, &KbSGram::GetNextRuleSameFirst);
  }

  KbSGram sgram;
};

// Constituents 1 to 4 in one bucket, so that every walk passes over the others.
const SentenceGrammar kGrammar{.start = 9,
                               .rules = {{.mother = 5,
                                          .first = 1,
                                          .second = 2,
                                          .mother_features = {-3, 0},
                                          .first_features = {0},
                                          .cost = 7,
                                          .invisible = true},
                                         {.mother = 6, .first = 2},
                                         {.mother = 7, .first = 3, .second = 1},
                                         {.mother = 8, .first = 2, .second = 2},
                                         {.mother = 4, .mother_features = {-1}, .cost = 2}},
                               .followers = {{1, {2, 3}}, {4, {1}}},
                               .rule_buckets = 1};

TEST_F(SentenceGrammarKb, FindsRulesByTheirFirstAndLastDaughter) {
  ASSERT_OK(Load(kGrammar));
  EXPECT_EQ(sgram.StartCons(), 9u);
  // The last daughter is the second one, or the first where a rule has just one: 2 ends 5 -> 1 2,
  // 6 -> 2 and 8 -> 2 2.
  EXPECT_EQ(SameLast(2), (std::vector<u32>{5, 6, 8}));
  EXPECT_EQ(SameLast(1), (std::vector<u32>{7}));
  EXPECT_EQ(SameLast(3), (std::vector<u32>{}));
  // A rule with a single daughter turns up in both walks: 6 -> 2 is found here and by its last
  // daughter above.
  EXPECT_EQ(SameFirst(2), (std::vector<u32>{6, 8}));
  EXPECT_EQ(SameFirst(3), (std::vector<u32>{7}));

  SGramRuleIter iter;
  SGramRule rule;
  // The first match is 5 -> 1 2, the rule with features, a cost of 7 and the invisible mark.
  ASSERT_OK(sgram.GetFirstRuleSameLast(2, iter, rule));
  RuleFeatLists lists;
  ASSERT_OK(KbSGram::GetRuleFeatLists(iter, lists));
  EXPECT_EQ(lists.mother, (FeatList{-3, 0}));
  EXPECT_EQ(lists.first, (FeatList{0}));
  // A list that the grammar leaves out reads back as empty.
  EXPECT_EQ(lists.second, FeatList());
  EXPECT_TRUE(KbSGram::GetRuleVisAndCost(iter).invisible);
  EXPECT_EQ(KbSGram::GetRuleVisAndCost(iter).cost, 7);

  EXPECT_TRUE(sgram.HasEmptyRules());
  // The rule for mother 4 has no daughters, so it is reached through a walk of its own that takes
  // no constituent.
  sgram.GetFirstEmptyRule(iter, rule);
  EXPECT_EQ(rule.mother, 4u);
  // The lists still hold the features of the rule for 5; reading replaces them, so -3 and 0 are
  // gone.
  ASSERT_OK(KbSGram::GetRuleFeatLists(iter, lists));
  EXPECT_EQ(lists.mother, (FeatList{-1}));
  EXPECT_EQ(KbSGram::GetRuleVisAndCost(iter).cost, 2);
  sgram.GetNextEmptyRule(iter, rule);
  EXPECT_EQ(rule.mother, 0u);
}

TEST_F(SentenceGrammarKb, TellsWhichConstituentMayFollowWhich) {
  ASSERT_OK(Load(kGrammar));
  EXPECT_TRUE(sgram.HasSimpleFollowRel());
  // Each case is follower, constituent, answer. The relation has a direction: 2 may follow 1, but
  // 1 may not follow 2.
  const std::tuple<u32, u32, bool> cases[] = {{2, 1, true}, {3, 1, true},  {1, 1, false},
                                              {1, 4, true}, {2, 4, false}, {1, 2, false}};
  for (const auto& [follower, cons, follows] : cases) {
    EXPECT_EQ(sgram.IsFollowerCons(follower, cons), follows) << follower << " after " << cons;
  }
}

// A grammar without followers stores no buckets for them; one with no rule buckets finds no rule.
TEST_F(SentenceGrammarKb, EndsAtOnceWhereThereAreNoBuckets) {
  SentenceGrammar grammar = kGrammar;
  // The rules themselves stay; with one bucket, constituent 2 was the last daughter of three of
  // them.
  grammar.followers.clear();
  grammar.rule_buckets = 0;
  ASSERT_OK(Load(grammar));
  EXPECT_FALSE(sgram.HasSimpleFollowRel());
  EXPECT_FALSE(sgram.IsFollowerCons(2, 1));
  EXPECT_EQ(SameLast(2), (std::vector<u32>{}));
  EXPECT_EQ(SameFirst(2), (std::vector<u32>{}));
}

TEST_F(SentenceGrammarKb, RefusesDamagedFiles) {
  // Makes a file with one rule, mother 2 over daughter 1. The arguments set the length of the
  // descriptor and the rule that follows in the chain, where -1 ends it.
  const auto file = [](int descriptor_words, int next_rule) {
    datakit::RiffWriter riff("SGRM");
    const auto words = [&](std::vector<int> values) {
      for (const int value : values) riff.U32(std::uint32_t(value));
    };
    riff.Chunk("GRAM", [&] {
      riff.Chunk("GRDS", [&] { words(std::vector<int>(descriptor_words, 1)); });
      riff.Chunk("GRFL", [] {});
      riff.Chunk("GRER", [] {});
      riff.Chunk("GRRU", [&] {
        riff.Chunk("GRHE", [&] { words({0, 2, 1, 0, -1, -1, -1, 0, next_rule, -1}); });
        riff.Chunk("GRHS", [&] { words({0}); });
        riff.Chunk("GRHS", [&] { words({0}); });
      });
      for (const char* table : {"GRSE", "GRRE"}) {
        riff.Chunk(table, [&] {
          riff.Chunk("GRHE", [] {});
          riff.Chunk("GRHS", [] {});
        });
      }
    });
    return datakit::AnalyserFile{"sgram", riff.Finish()};
  };
  // The chain ends properly here, so the descriptor of 10 words, one too few, is what gets the
  // file refused.
  Add(file(10, -1));
  EXPECT_EQ(sgram.ReadFromRiff(rsrc()), ErrorCode(0x8d602004));
  EXPECT_FALSE(sgram.loaded());

  // The new file takes the place of the refused one, and the same object can load it.
  Add(file(11, 0));  // the chain of the only rule leads back to it
  ASSERT_OK(sgram.ReadFromRiff(rsrc()));
  SGramRuleIter iter;
  SGramRule rule;
  // The only rule does not end in 2, so the search goes round the loop; it must give an error and
  // not run forever.
  EXPECT_EQ(sgram.GetFirstRuleSameLast(2, iter, rule), ErrorCode(0x8d602000));
  ASSERT_OK(sgram.GetFirstRuleSameLast(1, iter, rule));
  EXPECT_EQ(rule.mother, 2u);
  // One step round the loop still succeeds, and the next is refused, so a caller that repeats the
  // call does come to an end.
  ASSERT_OK(sgram.GetNextRuleSameLast(iter, rule));
  EXPECT_EQ(sgram.GetNextRuleSameLast(iter, rule), ErrorCode(0x8d602000));
}

// The follower tables end long before their bounds say; the answer comes at once all the same.
TEST_F(SentenceGrammarKb, ScansTheFollowersNoFurtherThanTheTables) {
  datakit::RiffWriter riff("SGRM");
  const auto words = [&](std::vector<int> values) {
    for (const int value : values) riff.U32(std::uint32_t(value));
  };
  // Used as the upper bound of both follower buckets, which claim entries 0 to 2147483647 although
  // each table holds a single entry.
  constexpr int kFar = std::numeric_limits<int>::max();
  riff.Chunk("GRAM", [&] {
    riff.Chunk("GRDS", [&] { words({9, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0}); });
    riff.Chunk("GRFL", [] {});
    riff.Chunk("GRER", [] {});
    riff.Chunk("GRRU", [&] {
      riff.Chunk("GRHE", [] {});
      riff.Chunk("GRHS", [&] { words({-1}); });
      riff.Chunk("GRHS", [&] { words({-1}); });
    });
    riff.Chunk("GRSE", [&] {
      riff.Chunk("GRHE", [&] { words({2}); });
      riff.Chunk("GRHS", [&] { words({0, kFar}); });
    });
    riff.Chunk("GRRE", [&] {
      // Ties constituent 1 to follower set 0, whose one member is the 2 written above.
      riff.Chunk("GRHE", [&] { words({1, 0}); });
      riff.Chunk("GRHS", [&] { words({0, kFar}); });
    });
  });
  Add({"sgram", riff.Finish()});
  ASSERT_OK(sgram.ReadFromRiff(rsrc()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sgram.IsFollowerCons(2, 1));
  // A miss has no entry to stop at: 3 is not in the set of 1, and 5 has no set, so each search
  // would run on to the far bound if the table's real size did not end it.
  EXPECT_FALSE(sgram.IsFollowerCons(3, 1));
  EXPECT_FALSE(sgram.IsFollowerCons(2, 5));
  // Stepping through some two billion entries would take far longer than this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace kx::mosynt
