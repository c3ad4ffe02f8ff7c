#include "fe/mosynt/accent/scenario_path.h"

#include <optional>

#include "common/base/sort.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {
namespace {

constexpr u32 kNoSegment = 0xffffffff;
// The ways from a vertex, reached with a set of scenarios, to the next vertex, all vertices
// together; the sets are fewer. Their number grows with the combinations of scenarios on equally
// good ways, which only a hostile knowledge base makes large.
constexpr size_t kMaxArrivals = size_t(1) << 18;
// The scenarios that can tell equally good ways apart at one vertex, one bit each.
constexpr size_t kMaxLiveScenarios = 64;
// Arrivals that may wait at a vertex, beyond twice its sets, before their repetitions are dropped.
constexpr size_t kUnsettledArrivals = 16;

// The most words that can be covered from a vertex on, and the lowest cost of doing so. Neither
// depends on the scenarios used before.
struct Coverage {
  i64 length = 0;
  i64 cost = 0;

  bool operator==(const Coverage&) const = default;
  bool IsBetterThan(const Coverage& other) const {
    return length > other.length || (length == other.length && cost < other.cost);
  }
};

// The best way on from a vertex, reached with a set of scenarios already used. `used` holds one
// bit for each of the vertex's live scenarios.
struct PathState {
  u64 used = 0;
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

// Every way on from a vertex covers as many words at as low a cost as the best does, so the
// scenarios used before count only where they break a tie: a vertex is told apart by those used
// before it that an equally good segment at or after it takes again, its live scenarios.
class PathSearch {
 public:
  PathSearch(Heap heap, std::span<const ScenarioSegment> segments,
             std::span<const Vector<u32>> starting, u32 last)
      : segments_(segments),
        starting_(starting),
        last_(last),
        best_(heap),
        live_starts_(heap),
        live_(heap),
        vertices_(heap) {}

  ErrorCode Run(Vector<u32>& path) {
    path.Clear();
    if (last_ == 0) return kOk;
    KX_TRY(FindCoverage());
    KX_TRY(FindLiveScenarios());
    KX_TRY(Own(vertices_.Reserve(last_)));
    for (u32 v = 0; v < last_; ++v) KX_TRY(Own(vertices_.Emplace(vertices_.heap())));
    KX_TRY(Reach(0, 0));
    for (u32 v = 0; v < last_; ++v) {
      Settle(vertices_[v]);
      const Vector<PathState>& states = vertices_[v].states;
      for (size_t s = 0; s < states.size(); ++s) {
        const u64 used = states[s].used;
        if (SkipIsBest(v)) KX_TRY(Reach(v + 1, Carry(used, v, v + 1)));
        for (const u32 index : starting_[v]) {
          if (IsBest(v, index)) KX_TRY(Reach(To(index), Take(used, v, index)));
        }
      }
    }
    for (u32 v = last_; v-- > 0;) {
      for (PathState& state : vertices_[v].states) Choose(v, state);
    }
    u64 used = 0;
    for (u32 v = 0; v < last_;) {
      const PathState* state = Suffix(v, used);
      if (state == nullptr) return kBadKbData;
      if (state->segment == kNoSegment) {
        used = Carry(used, v, v + 1);
        ++v;
        continue;
      }
      KX_TRY(Own(path.Add(state->segment)));
      used = Take(used, v, state->segment);
      v = To(state->segment);
    }
    return kOk;
  }

 private:
  u32 To(u32 index) const { return std::min(segments_[index].to, last_); }

  Coverage Through(u32 index) const {
    const ScenarioSegment& segment = segments_[index];
    const Coverage& rest = best_[To(index)];
    return {i64(segment.to) - i64(segment.from) + rest.length, segment.cost + rest.cost};
  }
  // A segment that does not lead on is never taken.
  bool LeadsOn(u32 v, u32 index) const { return To(index) > v; }
  bool IsBest(u32 v, u32 index) const { return LeadsOn(v, index) && Through(index) == best_[v]; }
  bool SkipIsBest(u32 v) const { return best_[v + 1] == best_[v]; }

  ErrorCode FindCoverage() {
    KX_TRY(Own(best_.Resize(last_ + 1)));
    for (u32 v = last_; v-- > 0;) {
      Coverage best = best_[v + 1];
      for (const u32 index : starting_[v]) {
        if (LeadsOn(v, index) && Through(index).IsBetterThan(best)) best = Through(index);
      }
      best_[v] = best;
    }
    return kOk;
  }

  // A scenario is live at the vertices after the first of its best segments, up to its last.
  ErrorCode FindLiveScenarios() {
    u32 scenarios = 0;
    for (const ScenarioSegment& segment : segments_)
      scenarios = std::max(scenarios, segment.scenario + 1);
    Vector<u32> first(best_.heap());
    Vector<u32> final(best_.heap());
    KX_TRY(Own(first.Fill(scenarios, last_)));
    KX_TRY(Own(final.Fill(scenarios, 0)));
    for (u32 v = 0; v < last_; ++v) {
      for (const u32 index : starting_[v]) {
        if (!IsBest(v, index)) continue;
        const u32 scenario = segments_[index].scenario;
        first[scenario] = std::min(first[scenario], v);
        final[scenario] = std::max(final[scenario], v);
      }
    }
    KX_TRY(Own(live_starts_.Fill(last_ + 2, 0)));
    for (u32 s = 0; s < scenarios; ++s) {
      if (first[s] >= final[s]) continue;
      ++live_starts_[first[s] + 2];
      --live_starts_[final[s] + 2];
    }
    // From counts by difference to where each vertex's list starts.
    for (u32 v = 2, count = 0; v < live_starts_.size(); ++v) {
      count += live_starts_[v];
      if (count > kMaxLiveScenarios) return kBadKbData;
      live_starts_[v] = live_starts_[v - 1] + count;
    }
    KX_TRY(Own(live_.Resize(live_starts_.back())));
    Vector<u32> filled(best_.heap());
    KX_TRY(Own(filled.Assign(live_starts_.span())));
    for (u32 s = 0; s < scenarios; ++s) {
      for (u32 v = first[s] + 1; v <= final[s] && first[s] < final[s]; ++v) live_[filled[v]++] = s;
    }
    return kOk;
  }

  std::span<const u32> Live(u32 v) const {
    if (v >= last_) return {};
    return live_.span().subspan(live_starts_[v], live_starts_[v + 1] - live_starts_[v]);
  }
  static std::optional<u32> BitOf(std::span<const u32> live, u32 scenario) {
    const auto at = std::ranges::lower_bound(live, scenario);
    if (at == live.end() || *at != scenario) return std::nullopt;
    return u32(at - live.begin());
  }
  static u64 Bit(std::optional<u32> index) { return index ? u64(1) << *index : 0; }

  // The set at `from`, as the bits of `to`.
  u64 Carry(u64 used, u32 from, u32 to) const {
    const std::span<const u32> before = Live(from);
    const std::span<const u32> after = Live(to);
    u64 carried = 0;
    for (size_t bit = 0; bit < before.size(); ++bit) {
      if ((used >> bit & 1) != 0) carried |= Bit(BitOf(after, before[bit]));
    }
    return carried;
  }
  // The set at `v` with the scenario of a segment from there, as the bits of the segment's end.
  u64 Take(u64 used, u32 v, u32 index) const {
    const u32 to = To(index);
    return Carry(used, v, to) | Bit(BitOf(Live(to), segments_[index].scenario));
  }
  bool IsNew(u64 used, u32 v, u32 index) const {
    return (used & Bit(BitOf(Live(v), segments_[index].scenario))) == 0;
  }

  ErrorCode Reach(u32 v, u64 used) {
    if (v >= last_) return kOk;
    if (++arrivals_ > kMaxArrivals) return kBadKbData;
    VertexStates& vertex = vertices_[v];
    KX_TRY(Own(vertex.states.Add({.used = used})));
    if (vertex.states.size() > 2 * vertex.settled + kUnsettledArrivals) Settle(vertex);
    return kOk;
  }

  // Sorts the sets, so that Suffix finds them, and drops their repetitions.
  static void Settle(VertexStates& vertex) {
    Vector<PathState>& states = vertex.states;
    StableSort(states, [](const PathState& a, const PathState& b) { return a.used < b.used; });
    const auto repeated =
        std::unique(states.begin(), states.end(),
                    [](const PathState& a, const PathState& b) { return a.used == b.used; });
    states.Remove(size_t(repeated - states.begin()), size_t(states.end() - repeated));
    vertex.settled = states.size();
  }

  const PathState* Suffix(u32 v, u64 used) const {
    if (v >= last_) return nullptr;
    const std::span<const PathState> states = vertices_[v].states.span();
    const auto at = std::ranges::lower_bound(states, used, {}, &PathState::used);
    return at != states.end() && at->used == used ? &*at : nullptr;
  }
  i64 ChangesFrom(u32 v, u64 used) const {
    const PathState* state = Suffix(v, used);
    return state != nullptr ? state->changes : 0;
  }

  // Of the ways that cover the most at the lowest cost, the first with the fewest changes.
  void Choose(u32 v, PathState& state) const {
    std::optional<PathState> best;
    if (SkipIsBest(v)) best = {state.used, ChangesFrom(v + 1, Carry(state.used, v, v + 1))};
    for (const u32 index : starting_[v]) {
      if (!IsBest(v, index)) continue;
      const i64 changes =
          i64(IsNew(state.used, v, index)) + ChangesFrom(To(index), Take(state.used, v, index));
      if (!best || changes < best->changes) best = {state.used, changes, index};
    }
    state = best.value_or(PathState{state.used});
  }

  std::span<const ScenarioSegment> segments_;
  std::span<const Vector<u32>> starting_;
  u32 last_;
  size_t arrivals_ = 0;
  Vector<Coverage> best_;    // for each vertex, the last included
  Vector<u32> live_starts_;  // where each vertex's live scenarios start in live_
  Vector<u32> live_;         // ascending for each vertex
  Vector<VertexStates> vertices_;
};

}  // namespace

ErrorCode tts_kx_mosyntaccphr_BestScenarioPath(std::span<const ScenarioSegment> segments,
                                               std::span<const Vector<u32>> starting, u32 last,
                                               Vector<u32>& path) {
  return PathSearch(path.heap(), segments, starting, last).Run(path);
}

}  // namespace kx::mosynt
