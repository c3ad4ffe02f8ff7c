/*
 * Turns the finished sentence into output: text first, then marker records. Phonetic regions get
 * their written text while markers still refer to strings by offset; then positions are moved to
 * the sentence's place in the stream, and offsets become pointers. Only after that are markers
 * cleaned up and NLU markers added, because their annotations are read through those pointers. The
 * final copy into `records_` keeps just the fields that the stream carries.
 */
#include "fe/input/word/word_output.h"

#include "fe/input/blocks/block_trace.h"
#include "fe/input/blocks/marked_text.h"
#include "fe/input/blocks/marker_lists.h"
#include "fe/input/blocks/parser_setup.h"
#include "fe/input/word/phonetic_regions.h"

namespace kx {
namespace {

enum class TracePoint { kSentence = 34 };

// How NLU strings say that a region starts, ends or is replaced, and that a phrase breaks.
constexpr std::string_view kStartPrefix = "S_";
constexpr std::string_view kEndPrefix = "E_";
constexpr std::string_view kReplacePrefix = "R_";
constexpr std::string_view kBreakPrefix = "BND:";

// Stands for the strings of inserted NLU markers while their pool may still move.
constexpr char kNluStringPending[] = "";

// Whether a setting at the sentence's start is at once overridden by the next marker.
bool IsOverriddenAtStart(const MarkedText& sentence, size_t index) {
  // Of two normalisation markers in a row at the start, the first is overridden. With a word
  // between them it stays, because only the next live marker is compared.
  const IntMarkerT& marker = sentence.markers[index];
  if (marker.type != MARKER_SET_TN && marker.type != MARKER_SET_TYPE_OF_INPUT) return false;
  if (marker.cur_pos != sentence.PositionOf(0)) return false;
  const size_t next = sentence.Find(index + 1, [](const IntMarkerT& later) {
    return later.type != MARKER_REF && later.type != MARKER_UNDEF;
  });
  return next < sentence.markers.size() && sentence.markers[next].type == marker.type &&
         sentence.markers[next].cur_pos == marker.cur_pos;
}

void CutToSentence(IntMarkerT& marker, u32 sentence_end) {
  // The position is limited first, so the subtraction below cannot wrap. With the sentence's end
  // at 50, a marker at 48 with length 5 is cut to 2, and one at 60 moves to 50 with length 0.
  marker.cur_pos = std::min(marker.cur_pos, sentence_end);
  marker.cur_len = std::min(marker.cur_len, sentence_end - marker.cur_pos);
}

}  // namespace

ErrorCode WordOutput::WritePlainSentence() {
  KX_TRY(CheckSyncMarker());
  Trace("start wordpar_WriteTextAndMarkers()");
  KX_TRY(HandleExtendedToi(data_));
  Trace("after wordpar_loc_nonasian_HandleExtendedToi()");
  // The stream position has to be taken before the text is written, so that it is the place where
  // this sentence begins.
  RebaseMarkers(data_.out_markers.span(), text.position());
  KX_TRY(WriteText(data_.out_text.view(), kUtf8TextContentType));
  // HandleExtendedToi adds strings and stores offsets, so it has to be done by now.
  data_.strings.OffsetsToPointers(data_.out_markers.span());
  KX_TRY(FinishMarkers());
  return WriteMarkers(!data_.out_text.empty());
}

// Later steps use the marker at index 0 without looking, so this check has to pass before them.
ErrorCode WordOutput::CheckSyncMarker() const {
  const IntMarkerT* first = data_.out_markers.GetElemAt(0);
  const bool synced = first != nullptr && first->type == MARKER_SYNC;
  return synced ? kOk : kWordParserModule.Error(Reason::kFailure);
}

ErrorCode WordOutput::WriteText(std::string_view sentence, const char* traced_as) {
  KX_TRY(text.Write(sentence));
  log_.OutTraceTuningDataBinary(TracePoint::kSentence, "", traced_as, AsBytes(sentence));
  return kOk;
}

ErrorCode WordOutput::FinishMarkers() {
  Trace("before wordpar_loc_MarkerPostProcessing()");
  KX_TRY(MarkerPostProcessing());
  Trace("before wordpar_loc_InsertNLUMarkers()");
  return InsertNLUMarkers();
}

void WordOutput::DropUnwantedMarkers() {
  const MarkedText sentence = OutputText(data_);
  for (size_t index = 1; index < sentence.markers.size(); ++index) {
    // Markers deleted here are skipped by the next comparisons, and of a run of equal types at the
    // start only the last survives.
    if (IsOverriddenAtStart(sentence, index)) sentence.markers[index].type = MARKER_UNDEF;
  }
  data_.out_markers.RemoveIf([](const IntMarkerT& marker) {
    return marker.type == MARKER_UNDEF || marker.type == MARKER_REF;
  });
}

ErrorCode WordOutput::MarkerPostProcessing() {
  DropUnwantedMarkers();
  MarkerBlock& block = data_.out_markers;
  PhoneticRegionWalk walk;
  for (size_t index = 1; index < block.size(); ++index) {
    IntMarkerT& marker = block[index];
    if (marker.type == MARKER_SET_TYPE_OF_INPUT || marker.type == MARKER_SET_LANG)
      CutToSentence(marker, block[0].cur_end());
    if (walk.Take(marker) != PhoneticRegionWalk::Step::kCloses) continue;
    if (marker.value() == UTOI_PHON_QZP || marker.value() == UTOI_ORTH) continue;
    // Copied before the insertion, which may move the block's elements. The index then steps over
    // the marker that was pushed back, so the walk does not take it twice.
    IntMarkerT closer = marker;
    closer.arg = u32{UTOI_ORTH};
    KX_TRY(block.AddElemAt(index++, closer));
  }
  return kOk;
}

// What ends a region is noted at the last word before it, what starts one in its own place.
ErrorCode WordOutput::InsertNLUMarkers() {
  MarkerBlock& block = data_.out_markers;
  // Index 0 holds the sync marker, so 0 can mean that no word has come yet. Notes for a word are
  // then left out.
  size_t word = 0;
  for (size_t index = 1; index < block.size(); ++index) {
    const IntMarkerT marker = block[index];
    const std::string_view annotation = marker.text();
    const auto note_at_word = [&](std::string_view prefix, std::string_view what) {
      if (word == 0) return kOk;
      // The note goes in before the word and pushes both the word and the current marker back by
      // one. With a word at 1 and its end marker at 2, the note takes 1, and `word` and `index`
      // become 2 and 3.
      ++index;
      const size_t place = word++;
      return InsertNluMarker(place, block[place], prefix, what);
    };
    if (marker.type == MARKER_WORD) word = index;
    if (marker.type == MARKER_END) KX_TRY(note_at_word(kEndPrefix, annotation));
    if (marker.type == MARKER_BRK) KX_TRY(note_at_word(kBreakPrefix, annotation));
    if (marker.type == MARKER_NEW)
      KX_TRY(note_at_word(kReplacePrefix, annotation.substr(0, annotation.find(':'))));
    // A replacement gets two notes: "ab:cd" gives "R_ab" at the last word and "S_ab:cd" behind its
    // own marker. The index moves onto the inserted marker, so the loop does not visit it.
    if (marker.type == MARKER_NEW || marker.type == MARKER_BEGIN)
      KX_TRY(InsertNluMarker(++index, marker, kStartPrefix, annotation));
  }
  for (IntMarkerT& marker : block) {
    // Compared by address, which only InsertNluMarker sets. Pointers are filled in now because no
    // more strings are appended.
    if (marker.extension == kNluStringPending) marker.arg = data_.nlu_strings.At(marker.value());
  }
  return kOk;
}

ErrorCode WordOutput::InsertNluMarker(size_t index, IntMarkerT place, std::string_view prefix,
                                      std::string_view annotation) {
  place.origin = MarkerOrigin::kSystem;
  place.type = MARKER_NLU;
  // The offset at which the string is about to begin. After "S_ab" and its NUL, the next marker
  // gets 5.
  place.arg = u32(data_.nlu_strings.size());
  place.extension = kNluStringPending;
  KX_TRY(data_.nlu_strings.Append(prefix));
  KX_TRY(data_.nlu_strings.Append(annotation));
  KX_TRY(data_.nlu_strings.Add('\0'));
  return data_.out_markers.AddElemAt(index, place);
}

ErrorCode WordOutput::WriteMarkers(bool text_written) {
  // Other markers are written even when the sentence has no text.
  if (!text_written && data_.out_markers.size() == 1) return kOk;
  records_.Clear();
  for (const IntMarkerT& marker : data_.out_markers) {
    KX_TRY(records_.Add({.type = marker.type,
                         .ref_pos = marker.ref_pos,
                         .ref_len = marker.ref_len,
                         .cur_pos = marker.cur_pos,
                         .cur_len = marker.cur_len,
                         .arg = marker.arg}));
  }
  tts_kx_marker_TraceMrk(log_, BlockId::kOutMarkers, records_.span(), "at end()");
  KX_TRY(markers.Write(records_.span()));
  const ByteSpan bytes(reinterpret_cast<const u8*>(records_.data()),
                       records_.size() * sizeof(MarkerT));
  log_.OutTraceTuningDataBinary(TracePoint::kSentence, "", kMarkerContentType, bytes);
  return kOk;
}

void WordOutput::Trace(const char* label) const {
  tts_kx_marker_TraceTxt(log_, data_.out_text, label);
  tts_kx_marker_TraceMrk(log_, data_.out_markers, label);
}

}  // namespace kx
