// The features of a constituent. They have no names, only places.
#pragma once

#include <algorithm>
#include <array>

#include "common/base/types.h"

namespace kx::mosynt {

// From 0 on the number of a variable; below 0 the negated id of an atom.
using Feature = i16;
inline constexpr Feature kVariableCount = 50;

constexpr bool IsVariable(Feature feature) { return feature >= 0; }
constexpr u32 AtomOf(Feature feature) { return u32(-feature); }

class FeatList {
 public:
  static constexpr size_t kCapacity = 11;

  FeatList() = default;
  FeatList(std::initializer_list<Feature> features) {
    for (const Feature feature : features) Add(feature);
  }

  // False when the list is full.
  bool Add(Feature feature) {
    if (size() == kCapacity) return false;
    values_[count_++] = feature;
    return true;
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Feature operator[](size_t index) const { return values_[index]; }
  const Feature* begin() const { return values_.data(); }
  const Feature* end() const { return begin() + count_; }

  // Plain comparison, not unification.
  bool operator==(const FeatList&) const = default;

 private:
  u16 count_ = 0;
  std::array<Feature, kCapacity> values_{};
};

// A plain constituent with its features.
struct ConsFeat {
  u32 cons = 0;
  FeatList feats;

  bool operator==(const ConsFeat&) const = default;
};

}  // namespace kx::mosynt
