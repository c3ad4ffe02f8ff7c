// A cursor over one block, with searches, and with insertion and removal that keep it in place.
//
//   MarkerEditor editor(data.out_markers);
//   while (editor.GoForward(IsOfType(MARKER_WORD, MARKER_SET_LANG))) { ...; editor.Next(); }
#pragma once

#include <optional>

#include "fe/input/blocks/data_container.h"

namespace kx {

template <class T>
class BlockEditor {
 public:
  explicit BlockEditor(DatacBlock<T>& block) : block_(&block) {}

  DatacBlock<T>& block() const { return *block_; }
  // From 0 to the block's size, which is the end.
  size_t cursor() const { return std::min(cursor_, block_->size()); }
  bool IsCursorAtEnd() const { return cursor() == block_->size(); }
  // Null at the end. Lasts until the block changes.
  T* current() const { return block_->GetElemAt(cursor_); }

  // A negative index counts back from the end.
  ErrorCode Goto(std::ptrdiff_t index) {
    const auto count = std::ptrdiff_t(block_->size());
    if (index < -count || index > count) return OutOfRange();
    cursor_ = size_t(index < 0 ? count + index : index);
    return kOk;
  }
  void Next() { cursor_ = cursor() + 1; }

  // The index of the first element that `accepts` takes, searching from the cursor's own element.
  template <class Predicate>
  std::optional<size_t> FindForward(Predicate accepts) const {
    for (size_t index = cursor(); index < block_->size(); ++index) {
      if (accepts((*block_)[index])) return index;
    }
    return std::nullopt;
  }
  template <class Predicate>
  std::optional<size_t> FindBackward(Predicate accepts) const {
    for (size_t index = std::min(cursor() + 1, block_->size()); index-- > 0;) {
      if (accepts((*block_)[index])) return index;
    }
    return std::nullopt;
  }

  // The same, moving there. Without such an element: false, with the cursor at the end, or at 0.
  template <class Predicate>
  bool GoForward(Predicate accepts) {
    cursor_ = FindForward(accepts).value_or(block_->size());
    return !IsCursorAtEnd();
  }
  template <class Predicate>
  bool GoBackward(Predicate accepts) {
    const std::optional<size_t> found = FindBackward(accepts);
    cursor_ = found.value_or(0);
    return found.has_value();
  }

  // At the cursor, which moves behind the new elements.
  ErrorCode Insert(std::span<const T> elements) {
    const size_t index = cursor();
    KX_TRY(block_->Insert(index, elements));
    cursor_ = index + elements.size();
    return kOk;
  }
  ErrorCode Insert(T element) { return Insert(std::span<const T>(&element, 1)); }

  // `count` is cut to the elements that exist. A cursor among them moves to `index`.
  ErrorCode Remove(size_t index, size_t count = 1) {
    if (index >= block_->size()) return OutOfRange();
    if (cursor() > index) cursor_ = cursor() - std::min(count, cursor() - index);
    block_->Remove(index, count);
    return kOk;
  }

 private:
  ErrorCode OutOfRange() const { return block_->module().Error(Reason::kValueRefused); }

  DatacBlock<T>* block_;
  size_t cursor_ = 0;
};

using TextEditor = BlockEditor<char>;

// The place in the input text of a position in the processed text: skips the bytes that the escape
// sequences before it took. `markers` are in order of their current positions.
u32 MapPosCur(std::span<const IntMarkerT> markers, u32 position);

class MarkerEditor : public BlockEditor<IntMarkerT> {
 public:
  using BlockEditor::BlockEditor;

  u32 MapPosCur(u32 position) const { return kx::MapPosCur(block().span(), position); }

  // Inserts the marker, from the cursor on, in order of current position and then length.
  ErrorCode InjectFixedRefMarker(const IntMarkerT& marker);
  // The same, after giving it the reference span that its current span maps to.
  ErrorCode InjectMarker(IntMarkerT marker);
};

// Predicates for the searches. MARKER_UNDEF and UTOI_UNDEF count as members of every list.

template <class... Types>
auto IsOfType(Types... types) {
  return [=](const IntMarkerT& marker) {
    return marker.type == MARKER_UNDEF || ((marker.type == types) || ...);
  };
}

template <class... Values>
auto IsToiOfType(Values... values) {
  return [=](const IntMarkerT& marker) {
    return marker.type == MARKER_SET_TYPE_OF_INPUT &&
           (marker.value() == UTOI_UNDEF || ((marker.value() == values) || ...));
  };
}

template <class... Values>
auto IsToiNotOfType(Values... values) {
  return [=](const IntMarkerT& marker) {
    return marker.type == MARKER_SET_TYPE_OF_INPUT && !IsToiOfType(values...)(marker);
  };
}

// Takes the element `distance` steps from the cursor.
inline auto IsAt(size_t distance) {
  return [distance](const auto&) mutable { return distance-- == 0; };
}

}  // namespace kx
