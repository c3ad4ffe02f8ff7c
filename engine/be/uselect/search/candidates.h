// The units that are considered for a position: first as results of the preselection, then with all
// that a join needs to know of them.
#pragma once

#include "be/uselect/search/search_input.h"

namespace kx::uselect {

// A list with room for a number of elements that is set beforehand, so that the search allocates
// nothing.
template <class T>
class BoundedList {
 public:
  explicit BoundedList(Heap heap) : room_(heap) {}

  // Empties the list.
  ErrorCode SetCapacity(size_t capacity) {
    Clear();
    return room_.Resize(capacity);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == room_.size(); }
  T* begin() { return room_.data(); }
  T* end() { return begin() + size_; }
  const T* begin() const { return room_.data(); }
  const T* end() const { return begin() + size_; }
  const T& operator[](size_t index) const { return room_[index]; }
  const T& front() const { return room_[0]; }
  const T& back() const { return room_[size_ - 1]; }

  // A list that is full takes nothing.
  void Append(const T& element) {
    if (!full()) room_[size_++] = element;
  }
  // Into a sorted list, behind its equals. Of one that then has more than `limit` elements the last
  // is dropped. Gives the new element's index; `limit` or more when it is that last one.
  template <class Less>
  size_t InsertSorted(const T& element, size_t limit, Less less) {
    limit = std::min(limit, room_.size());
    const size_t index = std::upper_bound(begin(), end(), element, less) - begin();
    if (index >= limit) return index;
    size_ = std::min(size_ + 1, limit);
    std::copy_backward(begin() + index, end() - 1, end());
    room_[index] = element;
    return index;
  }
  void Remove(const T* element) {
    T* const place = begin() + (element - begin());
    std::copy(place + 1, end(), place);
    --size_;
  }
  // Drops elements from the end for as long as they are unwanted, but never the first.
  template <class Predicate>
  void TrimWhile(Predicate unwanted) {
    while (size_ > 1 && unwanted(back())) --size_;
  }
  void Clear() { size_ = 0; }

 private:
  Vector<T> room_;
  size_t size_ = 0;
};

// How well the neighbour with which a unit was recorded matches the wanted one.
enum class ContextLevel : u8 { kExact, kFirstSubstitute, kSecondSubstitute, kAny, kCarried };

struct PreselResult {
  UnitRef ref;
  Cost cost = 0;
  ContextLevel level = ContextLevel::kExact;
  // VbParam::kProsodicContextMode: whether the unit comes from a syllable like the wanted one,
  // whether it is listed for that alone, and how unlike the two syllables' neighbours are.
  bool matches_syllable = false;
  bool listed_for_syllable = false;
  u32 context_distance = 0;
};

// By ascending cost.
using ResultList = BoundedList<PreselResult>;

inline constexpr auto kByCost = [](const auto& a, const auto& b) { return a.cost < b.cost; };

// Its cost is at first the target cost, and once it is linked that of the cheapest path to it.
struct UnitCandidate : PreselResult {
  static constexpr u8 kNoPitch = 255;

  bool IsFollowedBy(UnitRef other) const { return UnitRef{ref.part, recording.next} == other; }
  bool MayBeFollowedBy(UnitRef other) const {
    return ref.part == other.part && tts_kx_uselect_IsNextUnit(successors, other.unit);
  }

  // Its end pitch is, for a unit that has none, that of the last unit on its path that had one.
  UnitRecording recording;
  u8 pitch_age = 0;  // in positions
  PackedArray<u32> successors;
  i8 energy = 0;
  i8 gradient = 0;
  u8 syllable_pitch = kNoPitch;
  u8 syllable_anchor = kNoPitch;  // the pitch of the last syllable's nucleus on its path
  bool is_unbroken = true;        // its path is one piece of recording since the syllable began
  u8 predecessor = 0;             // its index in the list of the position before
};

struct CandidateList : BoundedList<UnitCandidate> {
  using BoundedList::BoundedList;

  Half half() const { return HalfAt(position); }
  bool ends_syllable() const { return phoneme->ends_syllable == 1 && half() == Half::kRight; }

  const FeatVectorRecord* phoneme = nullptr;
  size_t position = 0;
};

}  // namespace kx::uselect
