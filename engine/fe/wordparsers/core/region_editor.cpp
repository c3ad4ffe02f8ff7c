/*
 * Swaps or removes the text of one region and moves the markers behind it in the list to match. A
 * replacement is first built in the scratch block; AlignWordBegins can then record where its words
 * begin, and EndNormalization moves it into the sentence and empties the block, so the alignment
 * has to be made before that. The sync marker at index 0 takes the length of the whole text after
 * each change. The rest writes trace lines and hexadecimal strings.
 */
#include "fe/wordparsers/core/region_editor.h"

#include "fe/input/blocks/block_trace.h"

namespace kx {
namespace {

constexpr size_t kMaxTracedString = 31;

std::string_view TracedString(const IntMarkerT& marker, const StringPool& strings) {
  if (marker.type == MARKER_MULTIWORD) return marker.value() != 0 ? "1" : "0";
  return (marker.extension ? marker.extension : strings.TextOf(marker)).substr(0, kMaxTracedString);
}

const char* TracedName(const IntMarkerT& marker) {
  return IsRegion(marker) ? tts_kx_getUTOIMarkerString(marker.value())
                          : tts_kx_getMarkerString(marker.type);
}

}  // namespace

const char* tts_kx_getUTOIMarkerString(u32 type_of_input) {
  return type_of_input == UTOI_PHON_QZP ? "UTOI_PHONEMEMARKER" : TypeOfInputName(type_of_input);
}

void tts_kx_UTOITrace(const Log& log, const DataContainer& data, const char* label) {
  // Leaves before the markers and their pieces are walked for lines that would not be shown.
  if (!log.IsOn(kLogDetail)) return;
  const int length = int(data.out_text.size());
  KX_LOG(log, kLogDetail, "[UTOI] (%s) len=%d (QZ_U8 *) \"%.*s\"", label, length, length,
         length > 0 ? data.out_text.data() : "");
  for (int index = 0; const IntMarkerT& marker : data.out_markers) {
    const std::string_view string = TracedString(marker, data.strings);
    KX_LOG(log, kLogDetail, "[UTOI] Marker[%d] %s[type=%5d %s]  Ref (%u,%u) Cur(%u,%u) %.*s",
           index++, marker.origin == MarkerOrigin::kSystem ? "[INT] " : "", int(marker.type),
           TracedName(marker), marker.ref_pos, marker.ref_len, marker.cur_pos, marker.cur_len,
           int(string.size()), string.empty() ? "" : string.data());
    for (int piece = 0; piece < marker.piece_count; ++piece) {
      KX_LOG(log, kLogDetail, "[UTOI] Offsets[%d] %u,%u", piece, marker.pieces[piece].offset,
             marker.pieces[piece].length);
    }
  }
}

void tts_kx_UTOISubTrace(const Log& log, const TextBlock& block, const char* label) {
  const int length = int(block.size());
  KX_LOG(log, kLogDetail, "[UTOI] SUB (%s) len=%d (QZ_U8 *) \"%.*s\"", label, length, length,
         length > 0 ? block.data() : "");
}

// `place_inside` gives the new position of a marker that lay at a position in the old text.
template <class Place>
ErrorCode RegionEditor::Replace(Place place_inside) {
  // The old length and end are taken first, because `text()` is measured by the marker's
  // `cur_len`, which changes below.
  const u32 old_length = u32(text().size());
  const u32 old_end = marker().cur_pos + old_length;
  KX_TRY(data_.out_text.Replace(offset(), old_length, scratch().view()));
  marker().cur_len = u32(scratch().size());
  scratch().Clear();
  // Markers at or behind the old end move by the change in length: when 4 bytes at position 10
  // become 7, a marker at 14 goes to 17, while one at 12 is left to `place_inside`. By then the
  // region's marker has its new length, so `cur_end()` in the callbacks means the new end.
  for (IntMarkerT& later : data_.out_markers.span().subspan(index_ + 1)) {
    later.cur_pos = later.cur_pos >= old_end ? later.cur_pos - old_length + marker().cur_len
                                             : place_inside(later.cur_pos);
  }
  data_.out_markers[0].cur_len = u32(data_.out_text.size());
  return kOk;
}

ErrorCode RegionEditor::ReplaceCurrentRegion() {
  // Compared before Replace, which empties the scratch block and changes the region's length.
  const bool same_length = scratch().size() == text().size();
  return Replace([&](u32 position) { return same_length ? position : marker().cur_pos; });
}

ErrorCode RegionEditor::IncrReplaceCurrentRegion(const WordAlignment* alignment) {
  const bool aligned = alignment != nullptr && alignment->enabled && !alignment->unaligned &&
                       !alignment->entries.empty();
  const u32 start = marker().cur_pos;
  // Behind the byte that opens the word, but never behind the region.
  const auto in_word = [&](u32 word) {
    // At the very start of the sentence the marker stays in front of the opening byte.
    return std::min(word == sentence().PositionOf(0) ? word : word + 1, marker().cur_end());
  };
  return Replace([&](u32 position) {
    if (!aligned) return in_word(start);
    // From the back, the first entry at or before the marker is that of its word. With the region
    // at 10 and an entry from 4 to 9, a marker at 15 goes to 19 and then behind the opening byte,
    // to 20, if the region reaches that far.
    for (size_t index = alignment->entries.size(); index-- > 0;) {
      const WordAlignment::Entry& entry = alignment->entries[index];
      if (start + entry.input_position <= position) return in_word(start + entry.new_position);
    }
    // Ahead of the first entry the marker keeps its position, held within the new text.
    return std::min(position, marker().cur_end());
  });
}

void RegionEditor::RemoveRegion() {
  const u32 length = u32(text().size());
  const u32 start = marker().cur_pos;
  data_.out_text.Remove(offset(), length);
  marker().cur_len = 0;
  for (IntMarkerT& later : data_.out_markers.span().subspan(index_ + 1)) {
    if (later.cur_pos >= start + length) {
      later.cur_pos -= length;
    } else {
      // A marker from inside the region falls back to its start and gives up the region's length
      // from its own, stopping at 0 so that the unsigned value does not wrap.
      later.cur_pos = start;
      later.cur_len -= std::min(later.cur_len, length);
    }
  }
  data_.out_markers[0].cur_len = u32(data_.out_text.size());
}

ErrorCode RegionEditor::AddMarker(const IntMarkerT& added) {
  // The search stops at 1, so the sync marker stays first.
  size_t place = data_.out_markers.size();
  while (place > 1 && data_.out_markers[place - 1].cur_pos > added.cur_pos) --place;
  KX_TRY(data_.out_markers.AddElemAt(place, added));
  // Keeps the editor on its own region: with the region at index 3, a marker added at 2 pushes it
  // to 4.
  if (place <= index_) ++index_;
  return kOk;
}

void AlignWordBegins(const Log& log, std::string_view replacement, WordAlignment& alignment,
                     const char* missing) {
  Vector<WordAlignment::Entry>& entries = alignment.entries;
  size_t entry = 0;
  int word = 0;
  bool complete = true;
  for (size_t at = 0; at < replacement.size(); ++at) {
    if (replacement[at] != kWordBegin) continue;
    ++word;
    while (entry < entries.size() && entries[entry].deleted) ++entry;
    if (entry == entries.size()) {
      KX_LOG(log, kLogDetail, missing, word);
      complete = false;
      break;
    }
    // Counted from the start of the replacement; IncrReplaceCurrentRegion adds the region's
    // position.
    entries[entry++].new_position = u16(at);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    KX_LOG(log, kLogDetail, "[UTOI] [%d] origWordPos=%d, newPos=%d, bDeleted=%d", int(i),
           int(entries[i].input_position), int(entries[i].new_position), int(entries[i].deleted));
  }
  // Entries left over do not matter here; only a word without an entry keeps the flag as it was.
  if (complete) alignment.unaligned = false;
}

void HexStringWriter::Add(u8 byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  const std::array<char, 2> digits{kDigits[byte >> 4], kDigits[byte & 0xf]};
  // After a failure further digits are dropped, and the error waits for Finish.
  if (code_.ok()) code_ = strings_.Append(digits);
}

ErrorCode HexStringWriter::Finish() {
  code_.KeepFirstFailure(strings_.Add('\0'));
  // Cuts the pool back to its size at construction, so nothing else may be added to it between the
  // constructor and Finish.
  if (code_.failed()) strings_.Truncate(start_);
  return code_;
}

void TraceNormalizationStart(const Log& log, const RegionEditor& region, size_t text_size,
                             bool aligned) {
  KX_LOG(log, kLogDetail, "[UTOI] (normalizing %d bytes - region length %d %s)", int(text_size),
         int(region.marker().cur_len), aligned ? "" : "- aborting alignment");
  region.Trace("START of normalization");
}

bool TraceReplacement(const Log& log, const RegionEditor& region) {
  if (region.scratch().empty()) {
    KX_LOG(log, kLogDetail, "[UTOI] deleting region, no replacement text found");
    return false;
  }
  region.TraceScratch("replacement string");
  return true;
}

ErrorCode EndNormalization(RegionEditor& region, const WordAlignment* alignment) {
  KX_TRY(region.IncrReplaceCurrentRegion(alignment));
  region.Trace("END of normalization");
  return kOk;
}

}  // namespace kx
