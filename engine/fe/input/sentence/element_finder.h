// Where the first text element of the pending text ends. An element is a sentence, a character, a
// word or a line, as the read mode says, together with the blanks before it.
#pragma once

#include "common/runtime/log.h"
#include "common/runtime/param_container.h"
#include "fe/input/blocks/marked_text.h"

namespace kx {

// The value of a MARKER_SET_READ_MODE marker.
enum class ReadMode : u32 { kSentence = 1, kCharacter = 2, kWord = 3, kLine = 4 };

// A number without a name means sentences.
constexpr ReadMode ToReadMode(u32 value) {
  const bool named = value >= u32(ReadMode::kSentence) && value <= u32(ReadMode::kLine);
  return named ? ReadMode(value) : ReadMode::kSentence;
}
ReadMode ReadModeAfter(std::span<const IntMarkerT> markers, ReadMode before);

// The values of the two kinds of sentence-boundary marker.
inline constexpr u32 kNoSentenceEnd = 0;
inline constexpr u32 kSentenceEnd = 1;

bool EndsSentence(const IntMarkerT& marker);

// In characters.
size_t MaxElementLength(const ParamContainer& params);

struct ElementEnd {
  size_t length;        // in bytes
  size_t marker_count;  // the sync marker included
};

class ElementFinder {
 public:
  ElementFinder(const Log& log, const ParamContainer& params, DataContainer& data);

  // The mode for this element, which markers among its leading blanks may have changed.
  ReadMode GetReadMode(ReadMode before) const;
  // An end among the leading blanks, when those or their markers have become too many.
  std::optional<ElementEnd> EndOfOverlongHead(size_t max_markers) const;
  // Whether the element is all there, so that more text would not lengthen it.
  bool IsComplete(ReadMode mode);
  // An element that is not complete ends with the text.
  ElementEnd FindEnd(ReadMode mode);

 private:
  ElementEnd EndAtOffset(size_t offset) const;
  ElementEnd EndAtMarker(size_t index) const { return {pending_.OffsetAt(index), index}; }
  ElementEnd EndBehindMarker(size_t index) const { return {pending_.OffsetAt(index), index + 1}; }
  ElementEnd EndOfText() const { return EndAtMarker(pending_.markers.size()); }

  ElementEnd EndOfCrowdedHead(size_t max_markers) const;
  ElementEnd EndOfLongHead() const;
  std::optional<ElementEnd> EndOfLoneInsertion() const;
  size_t FindNextSentenceBoundary();
  bool IsSuppressedSentenceBoundary(size_t offset) const;
  std::optional<size_t> PhoneticRegionBefore(size_t offset) const;
  bool IsWordComplete() const;
  ElementEnd GetWordLength() const;
  ElementEnd GetLineLength() const;
  size_t CutLine(size_t limit) const;

  Log log_;
  const ParamContainer& params_;
  const StringPool& strings_;
  MarkedText pending_;
  size_t head_;  // the leading blanks, in bytes
};

}  // namespace kx
