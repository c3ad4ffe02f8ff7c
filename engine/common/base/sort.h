// Sorting and searching without allocation. None of these leaves its range or fails to end when the
// comparison is not a strict weak order, which std::sort does not promise.
#pragma once

#include <algorithm>
#include <functional>

#include "common/base/types.h"

namespace kx {
namespace sort_detail {

template <class T, class Less>
void InsertionSort(T* first, T* last, Less& less) {
  for (T* next = first; next != last; ++next) {
    for (T* at = next; at != first && less(at[0], at[-1]); --at) std::swap(at[0], at[-1]);
  }
}

// Merges two sorted neighbours by rotating the middle of the longer one into its place.
template <class T, class Less>
void Merge(T* first, T* middle, T* last, Less& less) {
  if (first == middle || middle == last || !less(middle[0], middle[-1])) return;
  if (last - first == 2) return std::swap(first[0], first[1]);
  T* left_cut = first + (middle - first) / 2;
  T* right_cut = middle + (last - middle) / 2;
  if (middle - first > last - middle) {
    right_cut = std::partition_point(middle, last, [&](const T& x) { return less(x, *left_cut); });
  } else {
    left_cut =
        std::partition_point(first, middle, [&](const T& x) { return !less(*right_cut, x); });
  }
  T* joint = std::rotate(left_cut, middle, right_cut);
  if (joint != last) Merge(first, left_cut, joint, less);
  if (joint != first) Merge(joint, right_cut, last, less);
}

template <class T, class Less>
void MergeSort(T* first, T* last, Less& less) {
  constexpr std::ptrdiff_t kShortRun = 32;
  if (last - first <= kShortRun) return InsertionSort(first, last, less);
  T* middle = first + (last - first) / 2;
  MergeSort(first, middle, less);
  MergeSort(middle, last, less);
  Merge(first, middle, last, less);
}

}  // namespace sort_detail

// Sorts an array, span or Vector in place; equal elements keep their order. Linear on sorted input.
template <class Range, class Less = std::less<>>
void StableSort(Range&& elements, Less less = {}) {
  auto* first = std::data(elements);
  sort_detail::MergeSort(first, first + std::size(elements), less);
}

// A quicksort around the middle element. It is not stable: use it only where the order that it
// gives to equal elements is relied on.
template <class T, class Less>
void tts_kx_mrbl_qsort(std::span<T> elements, Less less) {
  while (elements.size() >= 2) {
    size_t pivot = elements.size() / 2;
    size_t left = 0;
    size_t right = elements.size() - 1;
    while (left < right) {
      while (left < right && left != pivot && less(elements[left], elements[pivot])) ++left;
      while (left < right && right != pivot && less(elements[pivot], elements[right])) --right;
      std::swap(elements[left], elements[right]);
      pivot = pivot == left ? right : pivot == right ? left : pivot;
      if (left != pivot && left < right) ++left;
      if (right != pivot && left < right) --right;
    }
    // Recursing into the shorter side bounds the depth.
    std::span<T> shorter = elements.first(pivot);
    elements = elements.subspan(pivot + 1);
    if (shorter.size() > elements.size()) std::swap(shorter, elements);
    tts_kx_mrbl_qsort(shorter, less);
  }
}

// Finds an element for which `compare_key_with(element)` is 0, or null; a negative answer says that
// the key sorts before the element. Among equal elements, the first one probed is the answer.
template <class Range, class Compare>
auto tts_kx_mrbl_bsearch(Range&& elements, Compare compare_key_with)
    -> decltype(std::data(elements)) {
  auto* first = std::data(elements);
  for (size_t count = std::size(elements); count > 0;) {
    const size_t middle = (count - 1) / 2;
    const auto order = compare_key_with(first[middle]);
    if (order == 0) return first + middle;
    if (order < 0) {
      count = middle;
    } else {
      first += middle + 1;
      count -= middle + 1;
    }
  }
  return nullptr;
}

}  // namespace kx
