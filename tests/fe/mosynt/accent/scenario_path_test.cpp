#include <random>

#include "fe/mosynt/accent/scenario_path.h"
#include "tests/support/test_heap.h"

namespace kx::mosynt {
namespace {

// The plain recursion over every combination of skipped vertices and segments.
struct Reference {
  struct Best {
    long length = 0;
    long cost = 0;
    long changes = 0;
    std::vector<u32> path;
  };

  Best From(u32 v, const std::set<u32>& used) {
    const auto known = memo.find({v, used});
    if (known != memo.end()) return known->second;
    Best best = v + 1 < last ? From(v + 1, used) : Best();
    for (const u32 index : starting[v]) {
      const ScenarioSegment& segment = segments[index];
      std::set<u32> with = used;
      const bool added = with.insert(segment.scenario).second;
      const Best rest = segment.to < last ? From(segment.to, with) : Best();
      Best candidate{long(segment.to - segment.from) + rest.length,
                     segment.cost + rest.cost,
                     added + rest.changes,
                     {index}};
      candidate.path.insert(candidate.path.end(), rest.path.begin(), rest.path.end());
      if (candidate.length > best.length ||
          (candidate.length == best.length && candidate.cost < best.cost) ||
          (candidate.length == best.length && candidate.cost == best.cost &&
           candidate.changes < best.changes)) {
        best = candidate;
      }
    }
    return memo[{v, used}] = best;
  }

  std::vector<ScenarioSegment> segments;
  std::vector<std::vector<u32>> starting;
  u32 last = 0;
  std::map<std::pair<u32, std::set<u32>>, Best> memo;
};

std::vector<u32> BestPath(const Reference& reference, ScenarioChanges& changes) {
  test::TestHeap heap;
  Vector<Vector<u32>> starting(heap.heap());
  for (const auto& list : reference.starting) {
    EXPECT_OK(starting.Emplace(heap.heap()));
    for (const u32 index : list) EXPECT_OK(starting.back().Add(index));
  }
  Vector<u32> path(heap.heap());
  EXPECT_OK(tts_kx_mosyntaccphr_BestScenarioPath(reference.segments, starting.span(),
                                                 reference.last, path, changes));
  return std::vector<u32>(path.begin(), path.end());
}

// Short sentences with few scenarios, and longer ones whose vertices are reached with many sets;
// in the last ones the scenarios' indexes run beyond 64.
TEST(ScenarioPath, ChoosesThePathOfThePlainRecursion) {
  std::mt19937 random(11);
  for (int round = 0; round < 3600; ++round) {
    const bool many = round >= 3000;
    const u32 spread = round >= 3300 ? 37 : 1;
    Reference reference;
    reference.last = 1 + random() % (many ? 12 : 8);
    reference.starting.resize(reference.last);
    for (int s = 0, count = int(random() % (many ? 30 : 10)); s < count; ++s) {
      const u32 from = random() % reference.last;
      const u32 to = from + 1 + random() % (reference.last - from);
      reference.starting[from].push_back(u32(reference.segments.size()));
      const u32 scenario = u32(random() % (many ? 7 : 3)) * spread;
      reference.segments.push_back({from, to, scenario, i64(random() % 4)});
    }
    ScenarioChanges changes;
    EXPECT_EQ(BestPath(reference, changes), reference.From(0, {}).path) << round;
    EXPECT_EQ(changes, ScenarioChanges::kFewest);
  }
}

// Runs of words that groups of scenarios share, whole or from some vertex on, as scenarios that
// share a rule set do: the sets of them used before a vertex are many more than their classes.
TEST(ScenarioPath, ScenariosThatShareTheirSegmentsAreChosenAsByTheRecursion) {
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    Reference reference;
    reference.last = 2 + random() % 20;
    reference.starting.resize(reference.last);
    const u32 scenarios = 1 + random() % 9;
    for (int shape = 0, shapes = int(random() % 16); shape < shapes; ++shape) {
      const u32 from = random() % reference.last;
      const u32 to = from + 1 + random() % std::min(3u, reference.last - from);
      const i64 cost = random() % 2;
      const bool all = random() % 3 == 0;
      for (u32 scenario = 0; scenario < scenarios; ++scenario) {
        if (!all && random() % 2 == 0) continue;
        std::vector<u32>& list = reference.starting[from];
        list.insert(list.begin() + random() % (list.size() + 1), u32(reference.segments.size()));
        reference.segments.push_back({from, to, scenario, cost});
      }
    }
    ScenarioChanges changes;
    EXPECT_EQ(BestPath(reference, changes), reference.From(0, {}).path) << round;
    EXPECT_EQ(changes, ScenarioChanges::kFewest);
  }
}

// Each word is covered alike by `scenarios` segments: of scenarios of its own, or of the same
// scenarios for every word.
struct Sentence {
  ErrorCode Cover(u32 words, u32 scenarios, bool shared) {
    for (u32 v = 0; v < words; ++v) {
      KX_TRY(starting.Emplace(heap.heap()));
      for (u32 s = 0; s < scenarios; ++s) {
        KX_TRY(starting.back().Add(u32(segments.size())));
        segments.push_back({v, v + 1, shared ? s : v * scenarios + s, 1});
      }
    }
    return tts_kx_mosyntaccphr_BestScenarioPath(segments, starting.span(), words, path, changes);
  }

  test::TestHeap heap;
  std::vector<ScenarioSegment> segments;
  Vector<Vector<u32>> starting{heap.heap()};
  Vector<u32> path{heap.heap()};
  ScenarioChanges changes = ScenarioChanges::kNotCounted;
};

// Scenarios of their own make no more ways to tell apart, however many there are.
TEST(ScenarioPath, ManyScenariosOfTheirOwnAreChosen) {
  Sentence sentence;
  ASSERT_OK(sentence.Cover(200, 2, false));
  ASSERT_EQ(sentence.path.size(), 200u);
  for (u32 v = 0; v < 200; ++v) EXPECT_EQ(sentence.path[v], 2 * v);
}

// Scenarios that share every word are one class: however many there are, one of them covers the
// sentence, the first at each vertex.
TEST(ScenarioPath, SharedScenariosGiveOneScenarioThroughout) {
  for (const auto& [words, scenarios] : {std::pair(23u, 12u), {79u, 10u}, {12u, 20u}, {3u, 70u}}) {
    Sentence sentence;
    ASSERT_OK(sentence.Cover(words, scenarios, true));
    EXPECT_EQ(sentence.changes, ScenarioChanges::kFewest);
    ASSERT_EQ(sentence.path.size(), words);
    for (u32 v = 0; v < words; ++v) EXPECT_EQ(sentence.path[v], v * scenarios) << scenarios;
  }
}

// Scenario s covers every word but word s, so no two are alike before the last of them: their sets
// are too many to count the changes, and each vertex takes its first segment.
TEST(ScenarioPath, TooManyWaysGiveTheFirstBestPath) {
  constexpr u32 kWords = 40;
  Sentence sentence;
  for (u32 v = 0; v < kWords; ++v) {
    ASSERT_OK(sentence.starting.Emplace(sentence.heap.heap()));
    for (u32 s = kWords; s-- > 0;) {
      if (s == v) continue;
      ASSERT_OK(sentence.starting.back().Add(u32(sentence.segments.size())));
      sentence.segments.push_back({v, v + 1, s, 1});
    }
  }
  ASSERT_OK(tts_kx_mosyntaccphr_BestScenarioPath(sentence.segments, sentence.starting.span(),
                                                 kWords, sentence.path, sentence.changes));
  EXPECT_EQ(sentence.changes, ScenarioChanges::kNotCounted);
  ASSERT_EQ(sentence.path.size(), kWords);
  for (u32 v = 0; v < kWords; ++v)
    EXPECT_EQ(sentence.segments[sentence.path[v]].scenario,
              v == kWords - 1 ? kWords - 2 : kWords - 1);
}

}  // namespace
}  // namespace kx::mosynt
