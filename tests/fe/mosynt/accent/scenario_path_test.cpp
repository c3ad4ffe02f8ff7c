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
    return tts_kx_mosyntaccphr_BestScenarioPath(segments, starting.span(), words, path);
  }

  test::TestHeap heap;
  std::vector<ScenarioSegment> segments;
  Vector<Vector<u32>> starting{heap.heap()};
  Vector<u32> path{heap.heap()};
};

// Scenarios of their own make no more ways to tell apart, however many there are.
TEST(ScenarioPath, ManyScenariosOfTheirOwnAreChosen) {
  Sentence sentence;
  ASSERT_OK(sentence.Cover(200, 2, false));
  ASSERT_EQ(sentence.path.size(), 200u);
  for (u32 v = 0; v < 200; ++v) EXPECT_EQ(sentence.path[v], 2 * v);
}

// Shared scenarios may be used before and after any vertex, and the sets of them double from word
// to word: the search gives up instead of running out of time and memory.
TEST(ScenarioPath, RefusesSegmentsThatCombineInTooManyEqualWays) {
  for (const auto& [words, scenarios] : {std::pair(12u, 20u), {3u, 70u}}) {
    Sentence sentence;
    EXPECT_EQ(sentence.Cover(words, scenarios, true), ErrorCode(0x8d602000)) << scenarios;
  }
  Sentence few;
  ASSERT_OK(few.Cover(30, 3, true));
  EXPECT_EQ(few.path.size(), 30u);
}

}  // namespace
}  // namespace kx::mosynt
