#include "fe/prosody/weak_phrasing/boundary_search.h"

#include <optional>

#include "common/base/ascii.h"

namespace kx::prosody {
namespace {

constexpr size_t kShortPhrase = 6;  // below this
constexpr size_t kFullPhrase = 8;   // from this on

constexpr int kJoinsShortPhrase = 5;
constexpr int kJoinsShortRest = 10;
constexpr int kJoinsByRule = 20;
constexpr int kEndsFullPhrase = 5;
constexpr int kBreaksInTheMiddle = 5;
constexpr int kBreaksAgain = -10;

bool IsNearTheMiddle(u32 remaining, u32 total) {
  constexpr u32 kWhole = 1000, kMiddleFrom = 400, kMiddleTo = 600;
  return InRange(remaining * kWhole / total, kMiddleFrom, kMiddleTo);
}

}  // namespace

ErrorCode BoundarySearch::Search(std::span<BoundaryCandidate> candidates, u16 total) {
  states_.Clear();
  queue_.Clear();
  KX_TRY(Push({.remaining = total}));
  std::optional<u16> best;
  while (!queue_.empty()) {
    const u16 index = Pop();
    const size_t decided = states_[index].decided;
    if (decided < candidates.size()) {
      KX_TRY(Push(Child(index, candidates[decided], true, total)));
      KX_TRY(Push(Child(index, candidates[decided], false, total)));
    } else if (!best || states_[index].score > states_[*best].score) {
      best = index;
    }
  }
  for (u16 index = best.value_or(0); index != 0; index = states_[index].parent) {
    candidates[states_[index].decided - 1].strong = states_[index].strong;
  }
  return kOk;
}

BoundarySearch::State BoundarySearch::Child(u16 parent, const BoundaryCandidate& candidate,
                                            bool strong, u16 total) const {
  const State& from = states_[parent];
  const u16 length = u16(from.since_break + candidate.length);
  const u16 remaining = u16(from.remaining - candidate.length);
  int score = from.score;
  if (strong) {
    if (length >= kFullPhrase) score += kEndsFullPhrase;
    if (IsNearTheMiddle(remaining, total)) score += kBreaksInTheMiddle;
    if (from.strong) score += kBreaksAgain;
  } else {
    if (length < kShortPhrase) score += kJoinsShortPhrase;
    if (remaining < kShortPhrase) score += kJoinsShortRest;
    if (candidate.rules_hold) score += kJoinsByRule;
  }
  return {parent, u16(from.decided + 1), strong, i16(score), strong ? u16{0} : length, remaining};
}

ErrorCode BoundarySearch::Push(const State& state) {
  KX_TRY(states_.Add(state));
  KX_TRY(queue_.Add(u16(states_.size() - 1)));
  for (size_t index = queue_.size() - 1; index > 0;) SiftDown(index = (index - 1) / 2);
  return kOk;
}

u16 BoundarySearch::Pop() {
  const u16 front = std::exchange(queue_.front(), queue_.back());
  queue_.StackPop();
  SiftDown(0);
  return front;
}

void BoundarySearch::SiftDown(size_t index) {
  const auto score = [&](size_t at) { return states_[queue_[at]].score; };
  for (size_t child; (child = 2 * index + 1) < queue_.size(); index = child) {
    if (child + 1 < queue_.size() && score(child) < score(child + 1)) ++child;
    if (score(index) >= score(child)) return;
    std::swap(queue_[index], queue_[child]);
  }
}

}  // namespace kx::prosody
