#include "fe/mosynt/accent/scenario_path.h"

#include <optional>

#include "common/base/mrblmap.h"
#include "common/base/sort.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {
namespace {

constexpr u32 kNoSegment = 0xffffffff;
// The bounds of counting the changes: the ways into the vertices, and the class counts that they
// bring. Only scenarios that overlap in many different ways come near them.
constexpr size_t kMaxArrivals = size_t(1) << 18;
constexpr size_t kMaxArrivingCounts = size_t(1) << 21;
// Arrivals that may wait at a vertex, beyond twice its sets, before their repetitions are dropped.
constexpr size_t kUnsettledArrivals = 16;
constexpr ErrorCode kTooManyWays = kModule.Error(Reason::kLoopLimit);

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

// A class of scenarios from a vertex on: the first of the best segments that each of them takes,
// and the class that the others make. Class 0 takes none.
struct Signature {
  u32 from = 0;
  u32 to = 0;
  u32 rest = 0;
};

// How many scenarios of one class a set holds, or how many the class has.
struct ClassCount {
  u32 cls = 0;
  u32 count = 0;

  bool operator==(const ClassCount&) const = default;
  bool operator<(const ClassCount& other) const {
    return cls != other.cls ? cls < other.cls : count < other.count;
  }
};
using ClassCounts = std::span<const ClassCount>;

bool Precedes(ClassCounts a, ClassCounts b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// A set of scenarios used before a vertex, by its counts in ascending order of class, and the
// fewest changes that a best way on from there makes.
struct PathState {
  u32 key = 0;  // where its counts start among the vertex's
  u32 size = 0;
  i64 changes = 0;
};

// The sets in which a vertex is reached. Sets that arrive are added at the end, and their
// repetitions are dropped whenever they could outnumber the sets.
struct VertexStates {
  explicit VertexStates(Heap heap) : counts(heap), states(heap) {}

  ClassCounts KeyOf(const PathState& state) const {
    return counts.span().subspan(state.key, state.size);
  }

  Vector<ClassCount> counts;
  Vector<PathState> states;
  size_t settled = 0;  // the sets at the last settling
};

// Every way on from a vertex that may be taken covers as many words at as low a cost as the best
// does, so the scenarios used before count only where they save a change.
class PathSearch {
 public:
  PathSearch(Heap heap, std::span<const ScenarioSegment> segments,
             std::span<const Vector<u32>> starting, u32 last)
      : segments_(segments),
        starting_(starting),
        last_(last),
        best_(heap),
        signatures_(heap),
        segment_class_(heap),
        repeats_(heap),
        sizes_(heap),
        vertices_(heap),
        counts_(heap) {}

  ErrorCode Run(Vector<u32>& path, ScenarioChanges& changes) {
    path.Clear();
    changes = ScenarioChanges::kFewest;
    if (last_ == 0) return kOk;
    KX_TRY(FindCoverage());
    KX_TRY(FindClasses());
    const ErrorCode counted = CountChanges();
    if (counted == kTooManyWays) {
      changes = ScenarioChanges::kNotCounted;
      return FirstBestPath(path);
    }
    KX_TRY(counted);
    return FewestChangesPath(path);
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

  // A best segment at the vertex in hand.
  struct Taken {
    u32 scenario = 0;
    u32 to = 0;
    u32 index = 0;
  };

  // From the last vertex back, each scenario's class is its best segments from there on. Equal
  // classes get the same number, so that scenarios with the same future are one class.
  ErrorCode FindClasses() {
    for (const ScenarioSegment& segment : segments_)
      scenarios_ = std::max(scenarios_, segment.scenario + 1);
    const Heap heap = best_.heap();
    Vector<u32> first(heap);  // the first vertex of each scenario's best segments
    KX_TRY(Own(first.Fill(scenarios_, last_)));
    for (u32 v = 0; v < last_; ++v) {
      for (const u32 index : starting_[v]) {
        if (IsBest(v, index))
          first[segments_[index].scenario] = std::min(first[segments_[index].scenario], v);
      }
    }
    Vector<u32> current(heap);  // each scenario's class at the vertex
    KX_TRY(Own(current.Fill(scenarios_, 0)));
    KX_TRY(Own(signatures_.Add({})));
    KX_TRY(Own(segment_class_.Fill(segments_.size(), 0)));
    KX_TRY(Own(repeats_.Fill(segments_.size(), 0)));
    KX_TRY(Own(sizes_.Reserve(last_)));
    for (u32 v = 0; v < last_; ++v) KX_TRY(Own(sizes_.Emplace(heap)));

    Vector<Taken> taken(heap);
    Vector<u32> members(heap);
    for (u32 v = last_; v-- > 0;) {
      taken.Clear();
      for (const u32 index : starting_[v]) {
        if (IsBest(v, index)) KX_TRY(Own(taken.Add({segments_[index].scenario, To(index), index})));
      }
      KX_TRY(NameClasses(v, taken, current));
      MarkRepeats(taken);
      KX_TRY(FindClassSizes(v, current, first, members));
    }
    return kOk;
  }

  // Moves each scenario that takes a segment at `v` to the class of that segment and its old
  // class.
  ErrorCode NameClasses(u32 v, Vector<Taken>& taken, Vector<u32>& current) {
    StableSort(taken, [](const Taken& a, const Taken& b) {
      return a.scenario != b.scenario ? a.scenario < b.scenario : a.to < b.to;
    });
    mrblmap<u64, u32> known(best_.heap());  // the classes from `v`, by end and old class
    for (size_t i = 0; i < taken.size(); ++i) {
      const Taken& segment = taken[i];
      if (i > 0 && taken[i - 1].scenario == segment.scenario && taken[i - 1].to == segment.to)
        continue;
      u32& cls = current[segment.scenario];
      const u64 signature = u64(segment.to) << 32 | cls;
      if (const u32* same = known.Find(signature)) {
        cls = *same;
        continue;
      }
      KX_TRY(Own(signatures_.Add({v, segment.to, cls})));
      cls = u32(signatures_.size() - 1);
      KX_TRY(Own(known.Insert(signature, cls)));
    }
    for (const Taken& segment : taken) segment_class_[segment.index] = current[segment.scenario];
    return kOk;
  }

  // Segments of one class that end alike are the same choice: all but one are passed over.
  void MarkRepeats(Vector<Taken>& taken) {
    StableSort(taken, [&](const Taken& a, const Taken& b) {
      const u32 a_class = segment_class_[a.index];
      const u32 b_class = segment_class_[b.index];
      return a_class != b_class ? a_class < b_class : a.to < b.to;
    });
    for (size_t i = 1; i < taken.size(); ++i) {
      repeats_[taken[i].index] =
          segment_class_[taken[i].index] == segment_class_[taken[i - 1].index] &&
          taken[i].to == taken[i - 1].to;
    }
  }

  // The classes at `v` of which a set may hold some, with the number of their scenarios.
  ErrorCode FindClassSizes(u32 v, const Vector<u32>& current, const Vector<u32>& first,
                           Vector<u32>& members) {
    KX_TRY(Own(members.Resize(signatures_.size())));
    for (const u32 cls : current) ++members[cls];
    Vector<ClassCount>& sizes = sizes_[v];
    for (u32 s = 0; s < scenarios_; ++s) {
      const u32 cls = current[s];
      if (cls == 0 || first[s] >= v || members[cls] == 0) continue;
      KX_TRY(Own(sizes.Add({cls, members[cls]})));
      members[cls] = 0;
    }
    for (const u32 cls : current) members[cls] = 0;
    StableSort(sizes);
    return kOk;
  }

  static u32 CountIn(ClassCounts counts, u32 cls) {
    const auto at = std::ranges::lower_bound(counts, cls, {}, &ClassCount::cls);
    return at != counts.end() && at->cls == cls ? at->count : 0;
  }

  // The class at `to` of the scenarios of `cls`.
  u32 Strip(u32 cls, u32 to) const {
    while (cls != 0 && signatures_[cls].from < to) cls = signatures_[cls].rest;
    return cls;
  }

  // Sorts the counts in counts_ by class and adds those of the same class.
  void MergeCounts() {
    StableSort(counts_);
    size_t kept = 0;
    for (size_t i = 0; i < counts_.size(); ++i) {
      if (kept > 0 && counts_[kept - 1].cls == counts_[i].cls) {
        counts_[kept - 1].count += counts_[i].count;
      } else {
        counts_[kept++] = counts_[i];
      }
    }
    counts_.Truncate(kept);
  }

  // The set `counts` with one more scenario of `added` (0: none), as it is at `to`, into counts_.
  ErrorCode Carry(ClassCounts counts, u32 added, u32 to) {
    counts_.Clear();
    for (const ClassCount& held : counts) {
      const u32 count = held.count + (held.cls == added ? 1 : 0);
      if (held.cls == added) added = 0;
      if (const u32 cls = Strip(held.cls, to); cls != 0) KX_TRY(Own(counts_.Add({cls, count})));
    }
    if (const u32 cls = Strip(added, to); cls != 0) KX_TRY(Own(counts_.Add({cls, 1})));
    MergeCounts();
    return kOk;
  }

  // Calls `visit` (vertex, change) with counts_ holding the set there, for each way on from `v`
  // that may make a difference.
  template <class Visit>
  ErrorCode ForEachWayOn(u32 v, ClassCounts counts, Visit visit) {
    if (SkipIsBest(v)) {
      KX_TRY(Carry(counts, 0, v + 1));
      KX_TRY(visit(v + 1, 0));
    }
    for (const u32 index : starting_[v]) {
      if (!IsBest(v, index) || repeats_[index] != 0) continue;
      const u32 cls = segment_class_[index];
      const u32 held = CountIn(counts, cls);
      if (held > 0) {
        KX_TRY(Carry(counts, 0, To(index)));
        KX_TRY(visit(To(index), 0));
      }
      if (held == 0 || held < CountIn(sizes_[v].span(), cls)) {
        KX_TRY(Carry(counts, cls, To(index)));
        KX_TRY(visit(To(index), 1));
      }
    }
    return kOk;
  }

  // Reaches every set at every vertex, then finds the fewest changes from each, backwards.
  ErrorCode CountChanges() {
    const Heap heap = best_.heap();
    KX_TRY(Own(vertices_.Reserve(last_)));
    for (u32 v = 0; v < last_; ++v) KX_TRY(Own(vertices_.Emplace(heap)));
    KX_TRY(Reach(0, {}));
    const auto reach = [this](u32 to, i64) { return Reach(to, counts_.span()); };
    for (u32 v = 0; v < last_; ++v) {
      VertexStates& vertex = vertices_[v];
      KX_TRY(Settle(vertex));
      for (size_t s = 0; s < vertex.states.size(); ++s)
        KX_TRY(ForEachWayOn(v, vertex.KeyOf(vertex.states[s]), reach));
    }
    for (u32 v = last_; v-- > 0;) {
      VertexStates& vertex = vertices_[v];
      for (PathState& state : vertex.states) {
        std::optional<i64> fewest;
        KX_TRY(ForEachWayOn(v, vertex.KeyOf(state), [&](u32 to, i64 change) {
          i64 rest = 0;
          KX_TRY(ChangesFrom(to, counts_.span(), rest));
          if (!fewest || change + rest < *fewest) fewest = change + rest;
          return kOk;
        }));
        state.changes = fewest.value_or(0);
      }
    }
    return kOk;
  }

  ErrorCode Reach(u32 v, ClassCounts counts) {
    if (v >= last_) return kOk;
    if (++arrivals_ > kMaxArrivals) return kTooManyWays;
    arriving_counts_ += counts.size();
    if (arriving_counts_ > kMaxArrivingCounts) return kTooManyWays;
    VertexStates& vertex = vertices_[v];
    const u32 at = u32(vertex.counts.size());
    KX_TRY(Own(vertex.counts.Append(counts)));
    KX_TRY(Own(vertex.states.Add({at, u32(counts.size())})));
    if (vertex.states.size() > 2 * vertex.settled + kUnsettledArrivals) KX_TRY(Settle(vertex));
    return kOk;
  }

  // Sorts the sets, so that ChangesFrom finds them, and drops their repetitions.
  static ErrorCode Settle(VertexStates& vertex) {
    Vector<PathState>& states = vertex.states;
    const auto less = [&](const PathState& a, const PathState& b) {
      return Precedes(vertex.KeyOf(a), vertex.KeyOf(b));
    };
    StableSort(states, less);
    const auto repeated = std::unique(states.begin(), states.end(), [&](auto& a, auto& b) {
      return std::ranges::equal(vertex.KeyOf(a), vertex.KeyOf(b));
    });
    states.Remove(size_t(repeated - states.begin()), size_t(states.end() - repeated));
    Vector<ClassCount> kept(vertex.counts.heap());
    for (PathState& state : states) {
      const ClassCounts key = vertex.KeyOf(state);
      state.key = u32(kept.size());
      KX_TRY(Own(kept.Append(key)));
    }
    vertex.counts.Swap(kept);
    vertex.settled = states.size();
    return kOk;
  }

  ErrorCode ChangesFrom(u32 v, ClassCounts counts, i64& changes) const {
    changes = 0;
    if (v >= last_) return kOk;
    const VertexStates& vertex = vertices_[v];
    const std::span<const PathState> states = vertex.states.span();
    const auto at = std::ranges::partition_point(
        states, [&](const PathState& state) { return Precedes(vertex.KeyOf(state), counts); });
    if (at == states.end() || !std::ranges::equal(vertex.KeyOf(*at), counts)) return kBadKbData;
    changes = at->changes;
    return kOk;
  }

  // The set of the scenarios used so far is known, by the class of each at the vertex. Ties go
  // to skipping, then to the segment tried first.
  ErrorCode FewestChangesPath(Vector<u32>& path) {
    const Heap heap = best_.heap();
    Vector<u8> used(heap);
    Vector<u32> classes(heap);
    KX_TRY(Own(used.Fill(scenarios_, 0)));
    for (u32 v = 0; v < last_;) {
      std::optional<i64> fewest;
      u32 chosen = kNoSegment;
      if (SkipIsBest(v)) {
        KX_TRY(CountsOf(classes, 0, v + 1));
        fewest.emplace();
        KX_TRY(ChangesFrom(v + 1, counts_.span(), *fewest));
      }
      for (const u32 index : starting_[v]) {
        if (!IsBest(v, index)) continue;
        const bool fresh = used[segments_[index].scenario] == 0;
        KX_TRY(CountsOf(classes, fresh ? segment_class_[index] : 0, To(index)));
        i64 rest = 0;
        KX_TRY(ChangesFrom(To(index), counts_.span(), rest));
        if (!fewest || i64(fresh) + rest < *fewest) {
          fewest = i64(fresh) + rest;
          chosen = index;
        }
      }
      u32 next = v + 1;
      if (chosen != kNoSegment) {
        KX_TRY(Own(path.Add(chosen)));
        u8& taken = used[segments_[chosen].scenario];
        if (taken == 0) KX_TRY(Own(classes.Add(segment_class_[chosen])));
        taken = 1;
        next = To(chosen);
      }
      for (u32& cls : classes) cls = Strip(cls, next);
      v = next;
    }
    return kOk;
  }

  // The set of the scenarios of `classes`, with one of `added` (0: none), as it is at `to`.
  ErrorCode CountsOf(const Vector<u32>& classes, u32 added, u32 to) {
    counts_.Clear();
    for (const u32 cls : classes) {
      if (const u32 there = Strip(cls, to); there != 0) KX_TRY(Own(counts_.Add({there, 1})));
    }
    if (const u32 there = Strip(added, to); there != 0) KX_TRY(Own(counts_.Add({there, 1})));
    MergeCounts();
    return kOk;
  }

  // Among the ways that cover the most at the lowest cost, the first one.
  ErrorCode FirstBestPath(Vector<u32>& path) const {
    for (u32 v = 0; v < last_;) {
      u32 next = v + 1;
      if (!SkipIsBest(v)) {
        for (const u32 index : starting_[v]) {
          if (!IsBest(v, index)) continue;
          KX_TRY(Own(path.Add(index)));
          next = To(index);
          break;
        }
      }
      v = next;
    }
    return kOk;
  }

  std::span<const ScenarioSegment> segments_;
  std::span<const Vector<u32>> starting_;
  u32 last_;
  u32 scenarios_ = 0;
  size_t arrivals_ = 0;
  size_t arriving_counts_ = 0;
  Vector<Coverage> best_;  // for each vertex, the last included
  Vector<Signature> signatures_;
  Vector<u32> segment_class_;  // for each best segment, its scenario's class at its start
  Vector<u8> repeats_;         // for each best segment, whether another is the same choice
  Vector<Vector<ClassCount>> sizes_;
  Vector<VertexStates> vertices_;
  Vector<ClassCount> counts_;  // a set on its way to a vertex
};

}  // namespace

ErrorCode tts_kx_mosyntaccphr_BestScenarioPath(std::span<const ScenarioSegment> segments,
                                               std::span<const Vector<u32>> starting, u32 last,
                                               Vector<u32>& path, ScenarioChanges& changes) {
  return PathSearch(path.heap(), segments, starting, last).Run(path, changes);
}

}  // namespace kx::mosynt
