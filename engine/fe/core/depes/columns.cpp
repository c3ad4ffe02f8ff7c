/*
 * Keeps the layers as one block of code points with a row per layer, beside the marker bytes that
 * belong to the LayerTexts. Load fills the block, the edits in between shift all rows and the
 * markers by the same amount, and Store writes the rows back as UTF-8. Parked columns sit at the
 * top of the block and lower the limit that Wrap and Insert check, so they have to be taken back
 * in the reverse order of parking.
 */
#include "fe/core/depes/columns.h"

#include <cstring>

#include "fe/core/depes/bytecode.h"
#include "interfaces/fe_depes.h"

namespace kx::depes {

ErrorCode Columns::Load(LayerTexts& texts, bool& malformed) {
  KX_TRY(cells_.Resize(texts.count() * texts.capacity()));
  // This is a view and not a copy, so the texts must outlive its use, and Store has no markers to
  // write back.
  markers_ = texts.markers();
  layer_count_ = texts.count();
  capacity_ = texts.capacity();
  limit_ = int(capacity_);
  malformed = false;
  for (size_t layer = 0; layer < layer_count_; ++layer) {
    CharacterReader text(texts[layer]);
    for (char32_t& cell : std::span((*this)[layer], texts.length())) {
      const char32_t character = text.Next();
      // The reader gives 0 at the end of its text, so a cell without a character gets a space.
      cell = character != 0 ? character : U' ';
    }
    malformed |= text.skipped();
  }
  return kOk;
}

ErrorCode Columns::Store(int length, LayerTexts& texts) const {
  for (size_t layer = 0; layer < layer_count_; ++layer) {
    texts[layer].Clear();
    KX_TRY(AppendUtf32AsUtf8(Text(layer, 0, length), texts[layer]));
  }
  texts.set_length(size_t(length));
  return kOk;
}

bool Columns::Wrap(int from, int& end) {
  if (!Fits(end + 1)) return false;
  // A text at 0 to 4 with `end` 5 moves to 1 to 5, and the boundaries land at 0 and 6.
  Move(from, from + 1, end - from);
  Fill(from, 1, kBoundary);
  Fill(++end, 1, kBoundary);
  return true;
}

void Columns::Unwrap(int from, int& end) {
  // The markers on the two boundaries pass to the first and the last character before those
  // columns disappear.
  MergeMarkers(from, from + 1, from + 1);
  MergeMarkers(end, end + 1, end - 1);
  --end;
  Move(from + 1, from, end - from);
  markers_[size_t(end)] = 0;
}

bool Columns::Insert(int at, int count, int& end) {
  if (!Fits(end + count)) return false;
  Move(at, at + count, end + 1 - at);
  Fill(at, count, kLayerFiller);
  end += count;
  return true;
}

void Columns::Remove(int at, int count, int& end) {
  const int next = at + count;
  // Removing 3 columns at 2 from a text with `end` 9 adds their markers to column 5, which then
  // moves to 2, and `end` becomes 6.
  if (next <= end) MergeMarkers(at, next, next);
  Move(next, at, end + 1 - next);
  end -= count;
  std::ranges::fill(markers_.subspan(size_t(end + 1), size_t(count)), 0);
}

void Columns::Park(int from, int count) {
  limit_ -= count;
  Move(from, limit_, count);
  // The parked columns may overlap their old place.
  std::ranges::fill(markers_.subspan(size_t(from), size_t(std::min(count, limit_ - from))), 0);
}

void Columns::Unpark(int to, int count) {
  Move(limit_, to, count);
  limit_ += count;
}

void Columns::SettleMarkers(int old_end, int new_end) {
  // When the end goes from 8 to 5, the markers of 5 to 7 are added to column 4, the last one left.
  if (new_end <= old_end) MergeMarkers(new_end, old_end, new_end - 1);
  std::fill(markers_.begin() + std::min(old_end, new_end), markers_.begin() + new_end + 1, 0);
}

void Columns::Move(int from, int to, int count) {
  for (size_t layer = 0; layer < layer_count_; ++layer) {
    char32_t* cells = (*this)[layer];
    std::memmove(cells + to, cells + from, size_t(count) * sizeof(char32_t));
  }
  std::memmove(markers_.data() + to, markers_.data() + from, size_t(count));
}

void Columns::Fill(int at, int count, char32_t character) {
  for (size_t layer = 0; layer < layer_count_; ++layer) {
    std::fill_n((*this)[layer] + at, count, character);
  }
  std::fill_n(markers_.begin() + at, count, 0);
}

void Columns::MergeMarkers(int from, int to, int into) {
  for (int at = from; at < to; ++at) markers_[size_t(into)] += markers_[size_t(at)];
}

}  // namespace kx::depes
