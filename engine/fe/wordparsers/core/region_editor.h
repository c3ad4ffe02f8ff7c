// One region of the output sentence, and the ways to replace its text that keep the other markers
// in step. A region is a MARKER_SET_TYPE_OF_INPUT whose current span is its text.
#pragma once

#include "common/runtime/log.h"
#include "fe/input/blocks/marked_text.h"
#include "interfaces/wparser_impl.h"

namespace kx {

inline bool IsRegion(const IntMarkerT& marker) { return marker.type == MARKER_SET_TYPE_OF_INPUT; }

const char* tts_kx_getUTOIMarkerString(u32 type_of_input);

// Log lines that show the output sentence with its markers, or the scratch block.
void tts_kx_UTOITrace(const Log& log, const DataContainer& data, const char* label);
void tts_kx_UTOISubTrace(const Log& log, const TextBlock& block, const char* label);

// Gives each word-begin byte of a region's replacement, in order, the next entry of `alignment`
// that is not deleted, and clears its unaligned flag when every word found one. `missing` is the
// log line for a word without an entry, which takes its number from 1.
void AlignWordBegins(const Log& log, std::string_view replacement, WordAlignment& alignment,
                     const char* missing);

class RegionEditor {
 public:
  // `index` is that of the region's marker in `data.out_markers`, which begin with a sync marker.
  RegionEditor(const Log& log, DataContainer& data, size_t index)
      : log_(log), data_(data), index_(index) {}

  DataContainer& data() const { return data_; }
  MarkedText sentence() const { return OutputText(data_); }
  // Takes the region's replacement.
  TextBlock& scratch() const { return data_.work_text; }
  StringPool& strings() const { return data_.strings; }

  size_t index() const { return index_; }
  // These last until a marker is added, and until the text changes.
  IntMarkerT& marker() const { return data_.out_markers[index_]; }
  std::string_view text() const { return Slice(data_.out_text.view(), offset(), marker().cur_len); }
  // Where the region begins in the sentence.
  size_t offset() const { return sentence().OffsetOf(marker()); }

  // These move the scratch block's bytes into the region's place.

  // Markers inside the region go to its start, unless the length stays the same.
  ErrorCode ReplaceCurrentRegion();
  // They go to the start of their word where `alignment`, which may be null, tells it.
  ErrorCode IncrReplaceCurrentRegion(const WordAlignment* alignment);

  void RemoveRegion();

  // Adds a marker in order of position: behind those that are already there.
  ErrorCode AddMarker(const IntMarkerT& added);

  void Trace(const char* label) const { tts_kx_UTOITrace(log_, data_, label); }
  void TraceScratch(const char* label) const { tts_kx_UTOISubTrace(log_, scratch(), label); }

 private:
  template <class Place>
  ErrorCode Replace(Place place_inside);

  Log log_;
  DataContainer& data_;
  size_t index_;
};

}  // namespace kx
