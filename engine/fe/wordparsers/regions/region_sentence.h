// The output sentence while it is cut into regions and its text is edited. Every byte of the text
// remembers which bytes of the caller's text it stands for, so a marker made at any time gets its
// true reference span, whatever escape sequences, removed blanks and replacements lie before it.
//
// Regions are markers of `data().out_markers`. They never overlap, and after the scan they cover
// the text. Markers at a region's start stand before it, unless the caller put them behind it.
#pragma once

#include "fe/input/blocks/parser_setup.h"
#include "fe/input/blocks/reference_frame.h"
#include "fe/wordparsers/core/region_editor.h"

namespace kx {

inline constexpr ModuleInfo kRegionLogModule{"PP", "5.0", kWordParserModule.id};

// Bytes of the sentence, or of the caller's text.
struct ByteRange {
  size_t start = 0;
  size_t end = 0;

  size_t size() const { return end - start; }
};

template <class... Values>
bool HasValue(const IntMarkerT& region, Values... values) {
  return ((region.value() == values) || ...);
}

class RegionSentence {
 public:
  RegionSentence(const ResourceBundle& rsrc, DataContainer& data)
      : log_(rsrc, kRegionLogModule), data_(data), sources_(rsrc.heap) {}

  const Log& log() const { return log_; }
  Heap heap() const { return sources_.heap(); }
  DataContainer& data() const { return data_; }
  MarkerBlock& markers() const { return data_.out_markers; }
  std::string_view text() const { return data_.out_text.view(); }
  void Trace(const char* label) const { tts_kx_UTOITrace(log_, data_, label); }

  // Works out where the sentence's bytes lie in the caller's text.
  ErrorCode ReSyncIn(const ReferenceFrame& reference);
  // Gives the sync marker and the phonetic regions their final reference spans.
  ErrorCode ReSyncOut(const ReferenceFrame& reference);

  // Places in the sentence are of four kinds, and these alone convert between them:
  // - the index of a marker in markers();
  // - the offset of a byte of text();
  // - a position, as markers hold them: the sync marker's position and the offset;
  // - a source, the offset of a byte of the caller's text. Removed blanks count theirs from the
  //   sentence's source.
  //
  // The offset of a marker, cut to the text; the text's end for the index behind the last marker.
  size_t OffsetOf(size_t index) const { return OutputText(data_).OffsetAt(index); }
  size_t OffsetOf(const IntMarkerT& marker) const { return OutputText(data_).OffsetOf(marker); }
  u32 PositionOf(size_t offset) const { return OutputText(data_).PositionOf(offset); }
  // The text of the marker with this index.
  ByteRange RangeOf(size_t index) const;
  // The region that holds the byte at `offset`, or the number of markers.
  size_t RegionAt(size_t offset) const;
  // Only ReplaceText and InsertBlank keep sources in step with the text. The region handlers, which
  // come last, ask for the ranges that their text had before them.
  ByteRange SourceOf(ByteRange range) const;
  size_t SourceAt(size_t offset) const { return SourceOf({offset, offset}).start; }
  u32 RelativeSource(size_t source) const { return u32(source) - markers()[0].ref_pos; }
  size_t AbsoluteSource(u32 relative) const { return markers()[0].ref_pos + relative; }

  std::string_view TextOf(ByteRange range) const {
    return Slice(text(), range.start, range.size());
  }

  // These give the number of markers, or 0, when there is no such region.
  size_t NextRegion(size_t index) const { return OutputText(data_).NextTypeOfInput(index); }
  size_t PreviousRegion(size_t index) const;
  // The first text from `offset` on that belongs to no region; empty when there is none.
  ByteRange NextGap(size_t offset) const;

  // The region that holds the range changes its length, and markers inside go to its start.
  ErrorCode ReplaceText(ByteRange range, std::string_view replacement);
  // Inserts a blank region that stands for nothing in the caller's text.
  ErrorCode InsertBlank(size_t offset);

  IntMarkerT MakeMarker(MarkerType type, u32 value, ByteRange range) const;
  // A region goes behind the markers at its start, any other marker before the region there.
  ErrorCode Add(const IntMarkerT& marker);
  ErrorCode AddRegion(u32 value, ByteRange range) {
    return Add(MakeMarker(MARKER_SET_TYPE_OF_INPUT, value, range));
  }
  ErrorCode AddStringMarker(MarkerType type, std::string_view string, size_t offset,
                            MarkerOrigin origin);
  // A region that the caller opened still begins with its escape sequence.
  void SetRegionEnd(size_t index, size_t offset);
  // Makes two regions of one that holds `offset` other than as its first byte.
  ErrorCode SplitRegionAt(size_t offset);
  // Takes a region out of the list; one that the caller wrote stays as a deleted marker. Returns
  // whether the list got shorter.
  bool DropRegion(size_t index);

 private:
  struct Source {
    u32 start;
    u32 end;
  };

  ErrorCode EndPhoneticRegions();

  Log log_;
  DataContainer& data_;
  Vector<Source> sources_;  // one for each byte of the text
};

}  // namespace kx
