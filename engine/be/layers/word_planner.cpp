#include "be/layers/word_planner.h"

namespace kx {
namespace {

// Inserted audio needs a silence to be cut into.
constexpr u16 kSilenceForAudioMs = 5;

// How many markers there are up to and including the last of this type.
size_t CountThroughLast(std::span<const MarkerT> markers, MarkerType type) {
  size_t count = markers.size();
  while (count > 0 && markers[count - 1].type != type) --count;
  return count;
}

}  // namespace

WordPlanner::WordPlanner(std::span<const MarkerT> markers)
    : remaining_(markers), origin_(markers.empty() ? 0 : markers.front().cur_pos) {
  leading_ = TakeMarkersUpTo(0);
}

std::span<const MarkerT> WordPlanner::TakeMarkersUpTo(u32 text_offset) {
  size_t count = 0;
  while (count < remaining_.size() && remaining_[count].cur_pos <= u64{origin_} + text_offset) {
    ++count;
  }
  const std::span<const MarkerT> taken = remaining_.first(count);
  remaining_ = remaining_.subspan(count);
  return taken;
}

WordPlan WordPlanner::Plan(Word word, bool follows_leading_silence) {
  const bool begins_recording = word.Is(WORD_BEG_REC_PROMPT);
  WordPlan plan;
  plan.silence_is_recorded = in_recording_ && (begins_recording || word.Is(WORD_REC_PROMPT));
  plan.is_recorded = in_recording_ = plan.silence_is_recorded || begins_recording;

  const std::span<const MarkerT> markers = TakeMarkersUpTo(word.From());
  const size_t through_pause = CountThroughLast(markers, MARKER_INSERT_PAUSE);
  const bool needs_cut =
      through_pause == 0 && !plan.is_recorded && CountThroughLast(markers, MARKER_INSERT_AUDIO) > 0;
  if (!follows_leading_silence) {
    plan.silence_ms = pause_ms_ == 0 && needs_cut ? kSilenceForAudioMs : pause_ms_;
  }
  if (plan.silence_ms != 0) plan.silence_markers = through_pause;
  plan.markers = markers.size() - plan.silence_markers;
  pause_ms_ = word.Get(LD_W_SILDUR);
  return plan;
}

}  // namespace kx
