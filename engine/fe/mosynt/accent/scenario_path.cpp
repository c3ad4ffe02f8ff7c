#include "fe/mosynt/accent/scenario_path.h"

#include "common/base/sort.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {
namespace {

constexpr u32 kNoSegment = 0xffffffff;
// The sets of scenarios with which the vertices are reached, all vertices together. Their number
// grows with the combinations of scenarios that the segments allow, which only a hostile knowledge
// base makes large.
constexpr size_t kMaxSets = size_t(1) << 18;
// Arrivals that may wait at a vertex, beyond twice its sets, before their repetitions are dropped.
constexpr size_t kUnsettledArrivals = 16;

// The best way on from a vertex, reached with a set of scenarios already used.
struct PathState {
  u64 used = 0;
  i64 length = 0;
  i64 cost = 0;
  i64 changes = 0;
  u32 segment = kNoSegment;  // none: the vertex is skipped
};

// The ways in which a vertex is reached, by their sets. Sets that arrive are added at the end, and
// their repetitions are dropped whenever they could outnumber the sets.
struct VertexStates {
  explicit VertexStates(Heap heap) : states(heap) {}

  Vector<PathState> states;
  size_t settled = 0;  // the sets at the last settling
};

class PathSearch {
 public:
  PathSearch(Heap heap, std::span<const ScenarioSegment> segments,
             std::span<const Vector<u32>> starting, u32 last)
      : segments_(segments), starting_(starting), last_(last), vertices_(heap) {}

  ErrorCode Run(Vector<u32>& path) {
    path.Clear();
    if (last_ == 0) return kOk;
    KX_TRY(Own(vertices_.Reserve(last_)));
    for (u32 v = 0; v < last_; ++v) KX_TRY(Own(vertices_.Emplace(vertices_.heap())));
    KX_TRY(Reach(0, 0));
    for (u32 v = 0; v < last_; ++v) {
      KX_TRY(Settle(vertices_[v]));
      const Vector<PathState>& states = vertices_[v].states;
      for (size_t s = 0; s < states.size(); ++s) {
        const u64 used = states[s].used;
        KX_TRY(Reach(v + 1, used));
        for (const u32 index : starting_[v]) {
          KX_TRY(Reach(segments_[index].to, used | Bit(segments_[index])));
        }
      }
    }
    for (u32 v = last_; v-- > 0;) {
      for (PathState& state : vertices_[v].states) Choose(v, state);
    }
    u64 used = 0;
    for (u32 v = 0; v < last_;) {
      const PathState* state = Suffix(v, used);
      if (state->segment == kNoSegment) {
        ++v;
        continue;
      }
      KX_TRY(Own(path.Add(state->segment)));
      const ScenarioSegment& segment = segments_[state->segment];
      used |= Bit(segment);
      v = segment.to;
    }
    return kOk;
  }

 private:
  static u64 Bit(const ScenarioSegment& segment) { return u64(1) << (segment.scenario % 64); }

  ErrorCode Reach(u32 v, u64 used) {
    if (v >= last_) return kOk;
    VertexStates& vertex = vertices_[v];
    KX_TRY(Own(vertex.states.Add({.used = used})));
    return vertex.states.size() > 2 * vertex.settled + kUnsettledArrivals ? Settle(vertex) : kOk;
  }

  // Sorts the sets, so that Suffix finds them, and drops their repetitions.
  ErrorCode Settle(VertexStates& vertex) {
    Vector<PathState>& states = vertex.states;
    StableSort(states, [](const PathState& a, const PathState& b) { return a.used < b.used; });
    const auto repeated =
        std::unique(states.begin(), states.end(),
                    [](const PathState& a, const PathState& b) { return a.used == b.used; });
    states.Remove(size_t(repeated - states.begin()), size_t(states.end() - repeated));
    sets_ += states.size() - vertex.settled;
    vertex.settled = states.size();
    return sets_ > kMaxSets ? kBadKbData : kOk;
  }

  const PathState* Suffix(u32 v, u64 used) const {
    if (v >= last_) return nullptr;
    const std::span<const PathState> states = vertices_[v].states.span();
    const auto at = std::ranges::lower_bound(states, used, {}, &PathState::used);
    return at != states.end() && at->used == used ? &*at : nullptr;
  }

  void Choose(u32 v, PathState& state) const {
    PathState best{.used = state.used};
    if (const PathState* skipped = Suffix(v + 1, state.used)) {
      best.length = skipped->length;
      best.cost = skipped->cost;
      best.changes = skipped->changes;
    }
    for (const u32 index : starting_[v]) {
      const ScenarioSegment& segment = segments_[index];
      const u64 bit = Bit(segment);
      const PathState* rest = Suffix(segment.to, state.used | bit);
      const i64 length = i64(segment.to) - i64(segment.from) + (rest ? rest->length : 0);
      const i64 cost = segment.cost + (rest ? rest->cost : 0);
      const i64 changes = ((state.used & bit) == 0) + (rest ? rest->changes : 0);
      if (length > best.length || (length == best.length && cost < best.cost) ||
          (length == best.length && cost == best.cost && changes < best.changes)) {
        best = {state.used, length, cost, changes, index};
      }
    }
    state = best;
  }

  std::span<const ScenarioSegment> segments_;
  std::span<const Vector<u32>> starting_;
  u32 last_;
  size_t sets_ = 0;
  Vector<VertexStates> vertices_;
};

}  // namespace

ErrorCode tts_kx_mosyntaccphr_BestScenarioPath(std::span<const ScenarioSegment> segments,
                                               std::span<const Vector<u32>> starting, u32 last,
                                               Vector<u32>& path) {
  return PathSearch(path.heap(), segments, starting, last).Run(path);
}

}  // namespace kx::mosynt
