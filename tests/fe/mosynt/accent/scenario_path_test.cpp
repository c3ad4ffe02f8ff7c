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

  Best From(u32 v, std::set<u32> used) const {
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
    return best;
  }

  std::vector<ScenarioSegment> segments;
  std::vector<std::vector<u32>> starting;
  u32 last = 0;
};

// Short sentences with few scenarios, and longer ones whose vertices are reached with many sets.
TEST(ScenarioPath, ChoosesThePathOfThePlainRecursion) {
  std::mt19937 random(11);
  for (int round = 0; round < 3300; ++round) {
    const bool many = round >= 3000;
    Reference reference;
    reference.last = 1 + random() % (many ? 12 : 8);
    reference.starting.resize(reference.last);
    for (int s = 0, count = int(random() % (many ? 30 : 10)); s < count; ++s) {
      const u32 from = random() % reference.last;
      const u32 to = from + 1 + random() % (reference.last - from);
      reference.starting[from].push_back(u32(reference.segments.size()));
      reference.segments.push_back({from, to, u32(random() % (many ? 7 : 3)), i64(random() % 4)});
    }
    test::TestHeap heap;
    Vector<Vector<u32>> starting(heap.heap());
    for (const auto& list : reference.starting) {
      ASSERT_OK(starting.Emplace(heap.heap()));
      for (const u32 index : list) ASSERT_OK(starting.back().Add(index));
    }
    Vector<u32> path(heap.heap());
    ASSERT_OK(tts_kx_mosyntaccphr_BestScenarioPath(reference.segments, starting.span(),
                                                   reference.last, path));
    EXPECT_EQ(std::vector<u32>(path.begin(), path.end()), reference.From(0, {}).path) << round;
  }
}

// Each word has a scenario of its own, so that the sets of scenarios used before a vertex double
// from word to word: the search gives up instead of running out of time and memory.
TEST(ScenarioPath, RefusesSegmentsThatCombineInTooManyWays) {
  test::TestHeap heap;
  constexpr u32 kWords = 60;
  std::vector<ScenarioSegment> segments;
  Vector<Vector<u32>> starting(heap.heap());
  for (u32 v = 0; v < kWords; ++v) {
    segments.push_back({v, v + 1, v, 1});
    ASSERT_OK(starting.Emplace(heap.heap()));
    ASSERT_OK(starting.back().Add(v));
  }
  Vector<u32> path(heap.heap());
  EXPECT_EQ(tts_kx_mosyntaccphr_BestScenarioPath(segments, starting.span(), kWords, path),
            ErrorCode(0x8d602000));
}

}  // namespace
}  // namespace kx::mosynt
