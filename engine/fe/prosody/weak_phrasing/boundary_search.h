// Finds the best places for strong boundaries in a long stretch of weak phrases. It prefers phrases
// of eight characters or more and breaks near the middle, and avoids two breaks in a row.
#pragma once

#include "common/base/vector.h"

namespace kx::prosody {

// A weak phrase, with the boundary at its end.
struct BoundaryCandidate {
  size_t length;    // in characters
  bool rules_hold;  // they keep its last word together with the next
  bool strong = false;
};

class BoundarySearch {
 public:
  explicit BoundarySearch(Heap heap) : states_(heap), queue_(heap) {}

  // Sets `strong` for each candidate. All combinations are tried, so give only a few. `total` is
  // the stretch's length, not 0.
  ErrorCode Search(std::span<BoundaryCandidate> candidates, u16 total);

 private:
  struct State {
    u16 parent = 0;
    u16 decided = 0;     // candidates so far
    bool strong = true;  // the last of them
    i16 score = 0;
    u16 since_break = 0;  // characters
    u16 remaining = 0;
  };

  State Child(u16 parent, const BoundaryCandidate& candidate, bool strong, u16 total) const;

  // The queue is a binary heap of its own, since its order decides between equal scores.
  ErrorCode Push(const State& state);
  u16 Pop();
  void SiftDown(size_t index);

  Vector<State> states_;
  Vector<u16> queue_;
};

}  // namespace kx::prosody
