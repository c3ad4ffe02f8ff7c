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

// Writes a word's original into the string pool as one string: each byte as two lower-case
// hexadecimal digits, then the terminating zero. On failure the pool keeps what it had before.
class HexStringWriter {
 public:
  explicit HexStringWriter(StringPool& strings) : strings_(strings), start_(strings.size()) {}

  void Add(u8 byte);
  void Add(std::string_view bytes) {
    for (const char byte : bytes) Add(u8(byte));
  }
  ErrorCode Finish();

 private:
  StringPool& strings_;
  size_t start_;
  ErrorCode code_;
};

// The ends of a parser's normalisation of a region: the log line and trace that open it, with the
// length of its text and whether its words can be aligned; the line or trace that shows the
// replacement, and whether there is one; the move of the replacement into the region's place.
class RegionEditor;
void TraceNormalizationStart(const Log& log, const RegionEditor& region, size_t text_size,
                             bool aligned);
bool TraceReplacement(const Log& log, const RegionEditor& region);
ErrorCode EndNormalization(RegionEditor& region, const WordAlignment* alignment);

// One character of a spelled region, as a parser's dictionary reads it.
struct SpelledCharacter {
  bool found = false;
  std::string_view reading;
  size_t length = 0;         // bytes of the text it takes; 0 ends the spelling
  size_t logged_length = 0;  // the length that the log line of a character without reading shows
};

// Where the blank that opens a spelling goes.
enum class SpellingLead {
  kBeforeFirstReading,
  kOnlyAtTextStart,  // only where the first character has a reading
};

// Spells the text character by character into the scratch block: each reading followed by a blank.
// `look_up(at, character)` reads the character at byte `at`.
template <class LookUp>
ErrorCode SpellCharacters(const Log& log, std::string_view text, SpellingLead lead,
                          TextBlock& scratch, LookUp look_up) {
  bool first = true;
  for (size_t at = 0; at < text.size();) {
    SpelledCharacter character;
    KX_TRY(look_up(at, character));
    if (character.found) {
      const bool opens = lead == SpellingLead::kBeforeFirstReading ? first : at == 0;
      if (opens) KX_TRY(scratch.Add(' '));
      first = false;
      KX_TRY(scratch.Append(character.reading));
      KX_TRY(scratch.Add(' '));
    } else {
      KX_LOG(log, kLogDetail, "[UTOI] (utoi position %d len %d not in dict", int(at),
             int(character.logged_length));
    }
    if (character.length == 0) break;
    at += character.length;
  }
  return kOk;
}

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
