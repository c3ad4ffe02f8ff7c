// The layers as the rules see them: code points in columns, one position of every layer and its
// marker byte. Every edit here moves whole columns, so the layers cannot lose their alignment.
#pragma once

#include "fe/core/depes/layer_texts.h"

namespace kx::depes {

class Columns {
 public:
  explicit Columns(Heap heap) : cells_(heap) {}

  // Takes the texts over into positions 0 to length - 1 and works on their markers from then on.
  // `malformed` says whether bytes were skipped.
  ErrorCode Load(LayerTexts& texts, bool& malformed);
  // Writes positions 0 to `length` - 1 back.
  ErrorCode Store(int length, LayerTexts& texts) const;
  void Close() { cells_.Reset(); }

  size_t layer_count() const { return layer_count_; }
  size_t capacity() const { return capacity_; }
  char32_t* operator[](size_t layer) { return cells_.data() + layer * capacity_; }
  const char32_t* operator[](size_t layer) const { return cells_.data() + layer * capacity_; }
  std::u32string_view Text(size_t layer, int from, int to) const {
    return {(*this)[layer] + from, size_t(to - from)};
  }

  // Whether a text may end, with its closing boundary, at this position.
  bool Fits(int end) const { return end < limit_ - 1; }

  // Puts boundaries around the text at `from` to `end` - 1, which moves up by one: the boundaries
  // then stand at `from` and at the new `end`. Like Insert, it answers false when there is no room.
  bool Wrap(int from, int& end);
  void Unwrap(int from, int& end);

  // `end` is the position of the last column that moves. New columns hold fillers; the markers of
  // removed ones are added to the next.
  bool Insert(int at, int count, int& end);
  void Remove(int at, int count, int& end);

  // Sets `count` columns aside, at the top, while a call works on the text before them.
  void Park(int from, int count);
  void Unpark(int to, int count);

  // After a function has moved the end of the text without regard to the markers.
  void SettleMarkers(int old_end, int new_end);

 private:
  void Move(int from, int to, int count);
  void Fill(int at, int count, char32_t character);
  void MergeMarkers(int from, int to, int into);

  Vector<char32_t> cells_;  // layer after layer
  std::span<u8> markers_;
  size_t layer_count_ = 0;
  size_t capacity_ = 0;
  int limit_ = 0;  // the capacity less what is parked
};

}  // namespace kx::depes
