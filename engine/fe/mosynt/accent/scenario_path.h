// The choice among the scenarios that cover a sentence: the path of segments that covers the most
// words, then at the lowest cost, then with the fewest changes to a scenario not used before.
#pragma once

#include "common/base/vector.h"

namespace kx::mosynt {

// A run of words, from one vertex to another, that one scenario covers.
struct ScenarioSegment {
  u32 from = 0;
  u32 to = 0;
  u32 scenario = 0;  // an index among the sentence's scenarios
  i64 cost = 0;
};

// Whether the changes of scenario were counted. Where the scenarios combine in too many ways that
// no symmetry makes alike, the path is only among those that cover the most at the lowest cost.
enum class ScenarioChanges { kFewest, kNotCounted };

// `starting[v]` lists the segments that start at vertex v, in the order in which they are tried;
// vertices run from 0 to `last`. Ties go to skipping a vertex, then to the segment tried first.
// `path` gets the segments, in order.
//
// The best way on from a vertex depends on the scenarios used before it only through the changes
// it still has to make. Scenarios whose best segments from a vertex on are the same can stand for
// one another there, so a set of them is told by how many of each such class it holds: the work
// grows with the sentence and the classes, not with the combinations of interchangeable
// scenarios.
ErrorCode tts_kx_mosyntaccphr_BestScenarioPath(std::span<const ScenarioSegment> segments,
                                               std::span<const Vector<u32>> starting, u32 last,
                                               Vector<u32>& path, ScenarioChanges& changes);

}  // namespace kx::mosynt
