// A vector of samples in which each sample carries a tag. Values and tags lie in arrays of their
// own, so that the loops over the values stay plain.
#pragma once

#include "common/base/vector.h"

namespace kx {

struct ESmpl {
  i32 value = 0;
  u8 tag = 0;

  bool operator==(const ESmpl&) const = default;
};

// An operation that runs out of memory leaves a valid vector of unspecified content. The source of
// an operation is never the vector itself.
class Vect {
 public:
  explicit Vect(Heap heap) : values_(heap), tags_(heap) {}

  Heap heap() const { return values_.heap(); }
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  std::span<i32> values() { return values_.span(); }
  std::span<u8> tags() { return tags_.span(); }
  std::span<const i32> values() const { return values_.span(); }
  std::span<const u8> tags() const { return tags_.span(); }
  ESmpl operator[](size_t index) const { return {values_[index], tags_[index]}; }

  u16 sampling_rate() const { return sampling_rate_; }
  void SetSamplingRate(u16 rate) { sampling_rate_ = rate; }

  // Makes room without changing the length.
  ErrorCode Resize(size_t capacity);
  // New elements are zero.
  ErrorCode SetLength(size_t length);
  void Clear();
  // Zeroes the elements and keeps the length.
  void Reset();
  // Does nothing beyond the end.
  void PutElement(size_t index, i32 value);
  void Reverse();

  ErrorCode Copy(const Vect& source);
  ErrorCode Concat(const Vect& source) { return Append(source, 0, source.size()); }

  // Becomes every step-th element of the source from `from` up to `to`; a negative step walks from
  // `to` down. kBadArgument for step 0 or a range that is not within the source.
  ErrorCode GetSlice(const Vect& source, size_t from, size_t to, i32 step);
  // Becomes the source with `insert` in front of its element `at`.
  ErrorCode Insert(const Vect& source, const Vect& insert, size_t at);
  // Becomes the source without the `count` elements around `centre`.
  ErrorCode Cut(const Vect& source, size_t count, size_t centre);

  // Adds the first half of the frame onto the end of this vector, and appends the second.
  ErrorCode OLA(const Vect& frame);
  // Adds the whole frame onto the end of this vector, which takes the tags of its second half.
  void OLAEnd(const Vect& frame);

 private:
  ErrorCode Append(const Vect& source, size_t from, size_t to);
  void AddOntoEnd(std::span<const i32> addends);

  Vector<i32> values_;
  Vector<u8> tags_;
  u16 sampling_rate_ = 22050;
};

}  // namespace kx
