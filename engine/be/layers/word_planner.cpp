/*
 * Shares out a sentence's markers among the leading silence, the inserted silences and the words,
 * and sets how long each inserted silence is. The constructor takes the leading markers, and each
 * Plan call cuts the next ones off the front of remaining_, so spoken words must be planned once
 * each and in order. Audio that belongs behind a word is held for a word at a later place. The
 * planner looks for such audio only at the end of a place, which is where
 * PutAudioBehindWordsAtItsPlace moves it.
 */
#include "be/layers/word_planner.h"

#include <algorithm>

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

// The first text position of the words whose markers stand at the place of `run`, which holds all
// the markers there. Words that hold no characters of the text, such as those of a prompt, have no
// position there to order audio by.
std::optional<u32> FirstWordAt(std::span<const MarkerT> run) {
  std::optional<u32> first;
  for (const MarkerT& marker : run) {
    if (marker.type == MARKER_WORD && marker.ref_len != 0)
      first = std::min(first.value_or(UINT32_MAX), marker.ref_pos);
  }
  return first;
}

bool IsAudioBehind(const MarkerT& marker, std::optional<u32> word) {
  return marker.type == MARKER_INSERT_AUDIO && word && marker.ref_pos > *word;
}

}  // namespace

ErrorCode PutAudioBehindWordsAtItsPlace(std::span<MarkerT> markers, Vector<MarkerT>& behind) {
  for (auto run = markers.begin(); run != markers.end();) {
    const u32 place = run->cur_pos;
    const auto end = std::find_if(run, markers.end(),
                                  [&](const MarkerT& marker) { return marker.cur_pos != place; });
    const std::optional<u32> word = FirstWordAt({run, end});
    behind.Clear();
    // The write position never passes the read position, so compacting in place overwrites only
    // markers that were already looked at.
    auto kept = run;
    for (auto at = run; at != end; ++at) {
      if (IsAudioBehind(*at, word)) {
        KX_TRY(behind.Add(*at));
      } else {
        *kept++ = *at;
      }
    }
    std::copy(behind.begin(), behind.end(), kept);
    run = end;
  }
  return kOk;
}

WordPlanner::WordPlanner(std::span<const MarkerT> markers)
    : remaining_(markers), origin_(markers.empty() ? 0 : markers.front().cur_pos) {
  leading_ = TakeMarkersFor(0);
}

std::span<const MarkerT> WordPlanner::TakeMarkersUpTo(u32 text_offset) {
  size_t count = 0;
  // Added in 64 bits, so that a large offset cannot wrap round and end the run too early.
  while (count < remaining_.size() && remaining_[count].cur_pos <= u64{origin_} + text_offset) {
    ++count;
  }
  const std::span<const MarkerT> taken = remaining_.first(count);
  remaining_ = remaining_.subspan(count);
  return taken;
}

std::span<const MarkerT> WordPlanner::TakeMarkersFor(u32 text_offset) {
  const u32 place = origin_ + text_offset;
  // A further word at the held place gets nothing, or it would take the audio that has to play
  // behind it.
  if (held_place_ == place) return {};
  const std::span<const MarkerT> taken = TakeMarkersUpTo(text_offset);
  size_t at_place = taken.size();
  while (at_place > 0 && taken[at_place - 1].cur_pos == place) --at_place;
  const std::optional<u32> word = FirstWordAt(taken.subspan(at_place));
  // With a word of text position 40 and then audio of 45 at this place, kept falls from 2 to 1 and
  // the audio stays behind.
  size_t kept = taken.size();
  while (kept > at_place && IsAudioBehind(taken[kept - 1], word)) --kept;
  held_place_ = kept < taken.size() ? std::optional(place) : std::nullopt;
  // What was taken and what remains adjoin in one array, so the held markers are given back by
  // moving the start.
  remaining_ = {taken.data() + kept, remaining_.data() + remaining_.size()};
  return taken.first(kept);
}

WordPlan WordPlanner::Plan(Word word, bool follows_leading_silence) {
  const bool begins_recording = word.Is(WORD_BEG_REC_PROMPT);
  WordPlan plan;
  plan.silence_is_recorded = in_recording_ && (begins_recording || word.Is(WORD_REC_PROMPT));
  plan.is_recorded = in_recording_ = plan.silence_is_recorded || begins_recording;

  const std::span<const MarkerT> markers = TakeMarkersFor(word.From());
  const size_t through_pause = CountThroughLast(markers, MARKER_INSERT_PAUSE);
  const bool needs_cut =
      through_pause == 0 && !plan.is_recorded && CountThroughLast(markers, MARKER_INSERT_AUDIO) > 0;
  if (!follows_leading_silence) {
    plan.silence_ms = pause_ms_ == 0 && needs_cut ? kSilenceForAudioMs : pause_ms_;
  }
  if (plan.silence_ms != 0) plan.silence_markers = through_pause;
  plan.markers = markers.size() - plan.silence_markers;
  // Kept for the next call, as the silence goes in only when another word follows.
  pause_ms_ = word.Get(LD_W_SILDUR);
  return plan;
}

}  // namespace kx
