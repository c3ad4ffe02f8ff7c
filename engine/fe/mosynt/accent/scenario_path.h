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

// `starting[v]` lists the segments that start at vertex v, in the order in which they are tried;
// vertices run from 0 to `last`. The best way on from each vertex is kept for each set of
// scenarios used before it that can still break a tie, so the work grows with the sentence, not
// with its combinations. Ties go to skipping a vertex, then to the segment tried first. `path`
// gets the segments, in order. Segments that combine in too many equally good ways give
// kBadKbData.
ErrorCode tts_kx_mosyntaccphr_BestScenarioPath(std::span<const ScenarioSegment> segments,
                                               std::span<const Vector<u32>> starting, u32 last,
                                               Vector<u32>& path);

}  // namespace kx::mosynt
