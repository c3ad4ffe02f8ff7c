/*
 * Plans the output buffers of a delivery without touching audio or markers itself. A cursor steps
 * through the pending markers, stopping only on those that the marker mode selects, and the plan
 * takes them group by group while they fit. If a group does not fit, the audio is shortened so
 * that the next buffer starts at that group. The message for a buffer is chosen separately, from
 * the text units still unconsumed and the end of the stream.
 */
#include "core/engine/buffer_plan.h"

#include <algorithm>

namespace kx {
namespace {

// Selected by any marker mode other than 0.
constexpr u32 kAnyBit = ~0u;

// For a text unit followed by two words this gives 2. Without a text unit it gives the number of
// all markers.
size_t CountBehindLastTextUnit(std::span<const MarkerT> markers) {
  const auto is_unit = [](const MarkerT& marker) { return marker.IsTextUnit(); };
  return std::find_if(markers.rbegin(), markers.rend(), is_unit) - markers.rbegin();
}

OutputMessage WithEndFlag(OutputMessage message) {
  if (message == OutputMessage::kFilledInTextUnit) return OutputMessage::kLastInTextUnit;
  return message == OutputMessage::kFilled ? OutputMessage::kLast : message;
}

// The result is compared with the marker mode bit by bit. 0 means that no mode selects the marker,
// which also holds for types not listed here.
u32 SelectingBits(const MarkerT& marker) {
  switch (marker.type) {
    case MARKER_SYNC:
      return marker.IsTextUnit() ? u32{kDeliverTextUnits} : 0;
    case MARKER_WORD:
      return kDeliverWords;
    case MARKER_PHONEME:
    case MARKER_PHONEME_QZP:
      return kDeliverPhonemes;
    case MARKER_INSERT_BOOKMARK:
      return kDeliverBookmarks;
    case MARKER_SET_PITCH_100:
    case MARKER_SET_RATE_100:
    case MARKER_SET_RATE_WPM:
    case MARKER_SET_VOLUME_100:
      return kDeliverProsody;
    case MARKER_INSERT_PAUSE:
      // A pause of no length that stands for no text only marks, inside a back end, where the
      // silence of one ends.
      return marker.value() == 0 && marker.ref_len == 0 ? 0 : u32{kDeliverPauses};
    case MARKER_SET_LANG:
      return kDeliverLanguages;
    case MARKER_SET_WAIT_FACTOR:
      return kDeliverWaitFactors;
    case MARKER_SET_READ_MODE:
      return kDeliverReadModes;
    case MARKER_PARAGRAPH_BOUNDARY:
      return kDeliverParagraphs;
    case MARKER_INSERT_PROMPT:
      return kDeliverPrompts;
    case MARKER_UNDEF:
    case MARKER_SENTENCE_BOUNDARY:
    case MARKER_TERM:
    case MARKER_SET_TYPE_OF_DOCUMENT:
    case MARKER_SET_TYPE_OF_INPUT:
    case MARKER_PUT_SENTENCE_ACCENT:
    case MARKER_PUT_WORD_STRESS_1:
    case MARKER_PUT_WORD_STRESS_2:
    case MARKER_SET_DOMAIN:
    case MARKER_SET_DEFAULT:
    case MARKER_SET_PARTOFSPEECH:
    case MARKER_SET_TN:
    case MARKER_SET_VOICE:
    case MARKER_INSERT_AUDIO:
    case MARKER_SET_SPELL_PAUSE:
    case MARKER_MULTIWORD:
    case MARKER_SET_PHON:
    case MARKER_SET_HEXA:
      return kAnyBit;
    default:
      return 0;
  }
}

// Stands on a deliverable marker, or at the end.
class DeliverableCursor {
 public:
  // Settling at once makes the first position valid, unless there is nothing to deliver.
  DeliverableCursor(std::span<const MarkerT> markers, u32 mode) : markers_(markers), mode_(mode) {
    Settle();
  }

  bool at_end() const { return index_ == markers_.size(); }
  size_t index() const { return index_; }
  // Must not be called at the end, where there is no marker to read.
  u32 position() const { return markers_[index_].cur_pos; }

  // Moves over up to `count` deliverable markers and returns how many there were.
  size_t Take(size_t count) {
    size_t taken = 0;
    for (; taken < count && !at_end(); ++taken) {
      ++index_;
      Settle();
    }
    return taken;
  }

  // The deliverable markers from here on that lie no later than this one, counted up to `limit`.
  size_t GroupSize(size_t limit) const {
    size_t size = 0;
    for (size_t i = index_; i < markers_.size() && size < limit; ++i) {
      // The comparison is with the cursor's own marker, so a later marker with a lower position
      // still belongs to the group.
      if (markers_[i].cur_pos > position()) break;
      size += IsDeliverable(markers_[i], mode_);
    }
    return size;
  }

 private:
  void Settle() {
    while (!at_end() && !IsDeliverable(markers_[index_], mode_)) ++index_;
  }

  std::span<const MarkerT> markers_;
  u32 mode_;
  size_t index_ = 0;
};

}  // namespace

bool IsDeliverable(const MarkerT& marker, u32 marker_mode) {
  return (SelectingBits(marker) & marker_mode) != 0;
}

BufferPlan PlanBuffer(const PendingOutput& pending, u32 sample_capacity, u32 marker_capacity,
                      u32 marker_mode) {
  BufferPlan plan{std::min(pending.samples, sample_capacity), 0, pending.markers.size()};
  // With no room for markers or none selected, the plan counts them all as consumed and lets the
  // audio through uncut.
  if (marker_capacity == 0 || marker_mode == 0) return plan;

  // Added in 64 bits, because the sum may exceed 32 bits late in a long stream.
  const u64 end = u64{pending.first_sample} + plan.samples;
  // Markers behind the last sample go with it.
  const bool is_last = pending.ended && plan.samples == pending.samples;
  DeliverableCursor next(pending.markers, marker_mode);
  while (!next.at_end() && (next.position() < end || is_last)) {
    // Counting one past the capacity is enough to tell a group that no buffer can hold.
    const size_t group = next.GroupSize(size_t{marker_capacity} + 1);
    const size_t room = marker_capacity - plan.markers_taken;
    // With room for 4 markers, a group of 3 at sample 0 is taken and leaves room for 1. A group of
    // 2 at sample 100 then does not fit, and the buffer ends after 100 samples.
    if (group <= room) {
      plan.markers_taken += next.Take(group);
      continue;
    }
    // The group opens the next buffer, together with its audio, unless no buffer can hold it.
    const u32 before =
        PositionFloor(pending.first_sample).Raise(next.position()) - pending.first_sample;
    // A position before the buffer's first sample has been raised to it, so the difference is 0
    // and does not wrap.
    plan.samples = std::min(plan.samples, before);
    // Splitting is the only way forward for a group that is too large. With room for 2, a group of
    // 5 at the first sample goes out as 2 and 2 without audio, then 1 together with the audio.
    if (plan.samples == 0 && group > marker_capacity) plan.markers_taken += next.Take(room);
    break;
  }
  // The cursor stands on the first deliverable marker left over, so unselected ones before it
  // count as consumed and are not seen again.
  plan.markers_consumed = next.index();
  return plan;
}

MessageChoice::MessageChoice(std::span<const MarkerT> markers, bool stream_ended)
    : behind_last_unit_(CountBehindLastTextUnit(markers)),
      flags_end_(stream_ended && markers.data() != nullptr) {}

OutputMessage MessageChoice::Next(size_t unconsumed, bool takes_last_sample) {
  // With one text unit and two words behind it, 3 unconsumed markers still include the unit, while
  // 2 do not. In the second case the message of the previous pass stays.
  if (unconsumed > behind_last_unit_) message_ = OutputMessage::kFilledInTextUnit;
  if (flags_end_ && takes_last_sample) message_ = WithEndFlag(message_);
  return message_;
}

}  // namespace kx
