// A copy of a chunk of text and its markers, into which transcribed stretches are written back:
// each becomes its normalised text, with as many words as it has phonetic words, between a marker
// that carries the phonemes and one that restores the type of text.
#pragma once

#include "fe/multilingual/clcml/context.h"
#include "fe/support/dictionaries.h"

namespace kx::clcml {

// Bytes of the text, and the markers between the switch markers at its two ends.
struct Stretch {
  size_t start = 0;
  size_t end = 0;
  size_t first_marker = 0;
  size_t end_marker = 0;
};

class ChunkEditor {
 public:
  ChunkEditor(Heap heap, const Log& log, const Dictionaries& dictionaries)
      : log_(log), dictionaries_(dictionaries), text_(heap), markers_(heap), strings_(heap) {}

  // There is at least one marker. The markers' strings are not copied.
  ErrorCode Assign(std::string_view text, std::span<const MarkerT> markers);
  // Leaves `stretch` around what it has become.
  ErrorCode WriteBack(Stretch& stretch, const Transcription& transcription, const char* type);

  std::string_view text() const { return text_; }
  std::string_view TextOf(const Stretch& stretch) const {
    return text().substr(stretch.start, stretch.end - stretch.start);
  }
  std::span<const MarkerT> markers() const { return markers_; }
  // Cut to the text.
  size_t OffsetOf(const MarkerT& marker) const {
    return std::min<size_t>(std::max(marker.cur_pos, base_) - base_, text_.size());
  }

 private:
  ErrorCode ReplaceText(Stretch& stretch, const Transcription& transcription);
  ErrorCode Grow(Stretch& stretch, size_t new_end, size_t first_moved);
  ErrorCode MatchWordCounts(Stretch& stretch, std::string_view phonemes);
  ErrorCode AddDummyWords(Stretch& stretch, size_t count);
  void JoinLastWords(const Stretch& stretch, size_t joins);
  ErrorCode MarkLanguageChanges(Stretch& stretch, const Transcription& transcription);
  size_t FirstMarkerFrom(const Stretch& stretch, size_t index, size_t offset) const;

  ErrorCode Insert(Stretch& stretch, size_t index, MarkerType type, size_t offset,
                   std::initializer_list<std::string_view> text);
  ErrorCode InsertPhonemes(Stretch& stretch, size_t index, size_t offset,
                           std::string_view phonemes);

  Log log_;
  const Dictionaries& dictionaries_;
  mrblstring text_;
  Vector<MarkerT> markers_;
  Vector<mrblstring> strings_;  // of the inserted markers
  u32 base_ = 0;                // the position of the text's first byte
};

}  // namespace kx::clcml
