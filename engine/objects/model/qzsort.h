// The object library's quicksort and binary search. A comparison answers below, at or above 0; one
// that needs user data captures it.
#pragma once

#include <array>
#include <utility>

#include "common/base/types.h"

namespace kx::ooc {

// Sorts `count` abstract elements from index `first` on; `compare` and `swap` take two indexes.
// It neither recurses nor allocates, and is not stable.
template <class Compare, class Swap>
void tts_kx_qzstdlib_iqsort(size_t first, size_t count, Compare compare, Swap swap) {
  constexpr size_t kShortRange = 8;
  struct Range {
    size_t begin, end;
    size_t size() const { return end - begin; }
  };
  const auto select_largest_last = [&](Range range) {
    for (; range.size() > 1; --range.end) {
      size_t largest = range.begin;
      for (size_t i = range.begin + 1; i < range.end; ++i) {
        if (compare(i, largest) > 0) largest = i;
      }
      swap(largest, range.end - 1);
    }
  };
  const auto partition = [&](Range range) {
    const size_t pivot = range.begin;
    swap(pivot + range.size() / 2, pivot);
    for (size_t left = pivot, right = range.end;; swap(left, right)) {
      while (++left < range.end && compare(left, pivot) <= 0) {
      }
      while (--right > pivot && compare(right, pivot) >= 0) {
      }
      if (right < left) {
        swap(pivot, right);
        return std::pair{Range{pivot, right}, Range{left, range.end}};
      }
    }
  };

  // The larger part waits, so the stack is no deeper than the logarithm of the count.
  std::array<Range, 64> pending{Range{first, first + count}};
  for (size_t depth = 1; depth > 0;) {
    Range range = pending[--depth];
    while (range.size() > kShortRange) {
      auto [larger, smaller] = partition(range);
      if (smaller.size() > larger.size()) std::swap(larger, smaller);
      pending[depth++] = larger;
      range = smaller;
    }
    select_largest_last(range);
  }
}

template <class T, class Compare>
void tts_kx_qzstdlib_qsort(std::span<T> elements, Compare compare) {
  tts_kx_qzstdlib_iqsort(
      0, elements.size(), [&](size_t a, size_t b) { return compare(elements[a], elements[b]); },
      [&](size_t a, size_t b) { std::swap(elements[a], elements[b]); });
}

struct SearchResult {
  bool found;
  size_t index;  // of the match, or where the key would be inserted
};

// `elements` is anything with a size and an index operator.
template <class Elements, class Compare>
SearchResult tts_kx_qzstdlib_bsearch(const Elements& elements, Compare compare_key_with) {
  size_t low = 0;
  for (size_t high = elements.size(); low < high;) {
    const size_t probe = low + (high - low - 1) / 2;
    const auto order = compare_key_with(elements[probe]);
    if (order == 0) return {true, probe};
    if (order < 0) {
      high = probe;
    } else {
      low = probe + 1;
    }
  }
  return {false, low};
}

}  // namespace kx::ooc
