#include "fe/input/sentence/text_element.h"

#include "fe/input/blocks/marker_lists.h"
#include "fe/input/sentence/chars.h"

namespace kx {
namespace {

enum class Event { kNegativeSpan = 1902 };

bool IsFromInput(const IntMarkerT& marker) { return marker.origin == MarkerOrigin::kText; }
bool IsEscape(const IntMarkerT& marker) {
  return IsFromInput(marker) && marker.type != MARKER_SYNC;
}

bool IsReadoutControl(const IntMarkerT& marker) {
  return std::any_of(std::begin(aTAG2PARAM), std::end(aTAG2PARAM),
                     [&](const ReadoutParam& row) { return row.type == marker.type; });
}

class ElementTaker {
 public:
  ElementTaker(const Log& log, ParamContainer& params, DataContainer& data, ElementEnd end,
               TextElement& element)
      : log_(log), params_(params), data_(data), end_(end), element_(element) {}

  ErrorCode Take() {
    element_ = {};
    KX_TRY(StopAtVoiceChange());
    KX_TRY(CopyToOutput());
    KX_TRY(MeasureSpan());
    RemoveFromPending();
    DropSentenceBoundaries();
    TrimLeadingBlanks();
    return kOk;
  }

 private:
  ErrorCode StopAtVoiceChange() {
    const MarkedText pending = PendingText(data_);
    const size_t voice =
        pending.Find(1, [](const IntMarkerT& marker) { return marker.type == MARKER_SET_VOICE; });
    if (voice >= end_.marker_count) return kOk;

    end_ = {pending.OffsetAt(voice), voice};
    element_.ends_on_voice_switch = true;
    const size_t first_other =
        pending.Find(1, [](const IntMarkerT& marker) { return marker.type != MARKER_SYNC; });
    if (end_.length == 0 && first_other == voice)
      KX_TRY(SwitchAtOnce("[SPARSER] found immediate voice switch"));
    KX_LOG(log_, kLogDetail,
           "[SPARSER] found voice switch (marker %d); adjusted text length to %u, set iMEnd to %d, "
           "bImmediateVoiceSwitch=%d bEndOnVoiceSwitch=%d",
           int(voice), u32(end_.length), int(end_.marker_count), element_.immediate_voice_switch,
           element_.ends_on_voice_switch);
    const bool blank = tts_kx_chars_ScanBlankHead(pending.text) >= end_.length;
    return blank && !element_.immediate_voice_switch ? SwitchAfterBlankText() : kOk;
  }

  ErrorCode SwitchAfterBlankText() {
    const size_t first_other = PendingText(data_).Find(1, [](const IntMarkerT& marker) {
      return marker.type != MARKER_SENTENCE_BOUNDARY && !IsReadoutControl(marker);
    });
    if (first_other == end_.marker_count)
      return SwitchAtOnce("[SPARSER] found immediate voice switch, due to blank text");
    KX_LOG(log_, kLogDetail,
           "[SPARSER] blank text, but non-eos marker found - continue with sentence");
    element_.ends_on_voice_switch = false;
    return kOk;
  }

  // Takes the voice marker, before which the element has ended so far, into the element.
  ErrorCode SwitchAtOnce(const char* log_line) {
    KX_LOG(log_, kLogDetail, "%s", log_line);
    element_.immediate_voice_switch = true;
    return tts_kx_sparser_SetArgAsParamStr(
        log_, params_, data_.strings, data_.markers[end_.marker_count++], "pipelineswitchvoice");
  }

  ErrorCode CopyToOutput() {
    element_.length = end_.length;
    KX_TRY(data_.out_text.Assign(data_.text.view().substr(0, end_.length)));
    KX_TRY(data_.out_markers.Assign(data_.markers.span().first(end_.marker_count)));
    for (const IntMarkerT& marker : data_.out_markers) {
      if (IsFromInput(marker)) ++element_.input_markers;
      if (marker.type != MARKER_SENTENCE_BOUNDARY) element_.escape_length += marker.ref_len;
    }
    return kOk;
  }

  // Behind the element's last escape sequence, the two texts run side by side.
  ErrorCode MeasureSpan() {
    const std::span<IntMarkerT> markers = data_.out_markers.span();
    size_t last = markers.size() - 1;
    while (last > 0 && !IsEscape(markers[last])) --last;
    KX_LOG(log_, kLogDetail, "[SPARSER] end marker is pMrk[%d] (iMEnd=%d)", int(last),
           int(markers.size()));

    IntMarkerT& sync = markers[0];
    const u32 tail = sync.cur_pos + u32(end_.length) - markers[last].cur_end();
    const auto length = i32(markers[last].ref_end() + tail - sync.ref_pos);
    const IntMarkerT* next = data_.markers.GetElemAt(end_.marker_count);
    const auto to_next = next != nullptr ? i32(next->ref_pos - sync.ref_pos) : 0;
    if (length < 0 && to_next < 0) return log_.Fail(Event::kNegativeSpan, Reason::kBadArgument);
    sync.ref_len = u32(length < 0 ? to_next : length);
    sync.cur_len = u32(end_.length);
    return kOk;
  }

  void RemoveFromPending() {
    const IntMarkerT& taken = data_.out_markers[0];
    const IntMarkerT* next = data_.markers.GetElemAt(end_.marker_count);
    const bool next_at_cut = next != nullptr && next->cur_pos == taken.cur_end();
    data_.markers[0].ref_pos = next_at_cut ? next->ref_pos : taken.ref_end();
    data_.markers[0].cur_pos = taken.cur_end();
    data_.markers.Remove(1, end_.marker_count - 1);
    data_.text.Remove(0, end_.length);
  }

  // An escape sequence inside the element stays as a deleted marker, for the length that it took.
  void DropSentenceBoundaries() {
    const MarkedText out = OutputText(data_);
    for (size_t index = 1; index < out.markers.size(); ++index) {
      IntMarkerT& marker = out.markers[index];
      if (IsEscape(marker) && out.OffsetOf(marker) == 0) {
        KX_LOG(log_, kLogDetail,
               "[SPARSER] [2] add pMrk[%d].lenRef (tag=%d) to posRefOffset(%d) %d,%d %d,%d",
               int(index), marker.type, reference().offset, marker.ref_pos, marker.ref_len,
               marker.cur_pos, marker.cur_len);
        reference().offset += marker.ref_len;
      }
      if (marker.type != MARKER_ESC_SENTENCE_BOUNDARY) continue;
      if (marker.value() != kNoSentenceEnd && out.OffsetOf(marker) == out.text.size()) continue;
      marker.type = MARKER_REF;
      marker.arg = {};
    }
    data_.out_markers.RemoveIf([](const IntMarkerT& marker) {
      return marker.type == MARKER_SENTENCE_BOUNDARY || marker.type == MARKER_ESC_SENTENCE_BOUNDARY;
    });
  }

  void TrimLeadingBlanks() {
    const MarkedText out = OutputText(data_);
    const size_t blanks = tts_kx_chars_ScanBlankHead(out.text);
    KX_LOG(log_, kLogDetail, "[SPARSER] got %d (byte) blanks, but do they bisect markers?",
           int(blanks));
    if (blanks == 0) return;
    if (const std::optional<size_t> reset = FindResetMarker(out, blanks)) {
      ResetReferenceAt(out, *reset, blanks);
    } else {
      AddBlanksToOffset(out, blanks);
    }
    for (IntMarkerT& marker : out.markers.subspan(1))
      marker.cur_pos -= u32(std::min(out.OffsetOf(marker), blanks));
    out.markers[0].cur_len -= u32(blanks);
    data_.out_text.Remove(0, blanks);
  }

  // Among the blanks, the last marker of the first type that changes how the text is read out.
  static std::optional<size_t> FindResetMarker(const MarkedText& out, size_t blanks) {
    std::optional<size_t> found;
    for (size_t index = 1, end = out.FirstFrom(blanks); index < end; ++index) {
      const IntMarkerT& marker = out.markers[index];
      const bool fits = found ? marker.type == out.markers[*found].type
                              : IsReadoutControl(marker) || marker.type == MARKER_SET_READ_MODE;
      if (fits && IsFromInput(marker)) found = index;
    }
    return found;
  }

  void ResetReferenceAt(const MarkedText& out, size_t index, size_t blanks) {
    IntMarkerT& sync = out.markers[0];
    const IntMarkerT& reset = out.markers[index];
    reference() = {.offset = u32(blanks - out.OffsetOf(reset)) + reset.ref_len,
                   .reset = reset.ref_pos - sync.ref_pos,
                   .reset_marker = reset};
    sync.ref_pos = reset.ref_pos;
    sync.ref_len -= std::min(reference().reset, sync.ref_len);
    LogReset(int(index));

    for (size_t later = index + 1, end = out.FirstBehind(blanks); later < end; ++later) {
      const IntMarkerT& marker = out.markers[later];
      if (!IsFromInput(marker) || marker.ref_pos < reset.ref_pos) continue;
      reference().offset += marker.ref_len;
      KX_LOG(log_, kLogDetail, "[SPARSER] set posRefOffset(%d) due to marker %d",
             reference().offset, int(later));
    }
    // What was deleted before the new start is of no account any more. Extra sync markers go.
    for (IntMarkerT& marker : out.markers.first(index)) {
      if (marker.type == MARKER_REF) marker.type = MARKER_SYNC;
    }
  }

  void LogReset(int index) {
    KX_LOG(log_, kLogDetail, "[SPARSER] hard reference reset at marker %d", index);
    KX_LOG(log_, kLogDetail, "[SPARSER] reset to reference region at marker %d", index);
    KX_LOG(log_, kLogDetail, "[SPARSER] set refReset(%d) due to readout control marker %d",
           reference().reset, index);
    KX_LOG(log_, kLogDetail, "[SPARSER] set posRefOffset(%d) due to readout control marker %d",
           reference().offset, index);
  }

  void AddBlanksToOffset(const MarkedText& out, size_t blanks) {
    KX_LOG(log_, kLogDetail, "[SPARSER] add blanks (%d) to posRefOffset(%d)", int(blanks),
           reference().offset);
    reference().offset += u32(blanks);
    for (const IntMarkerT& marker : out.MarkersUpTo(blanks)) {
      if (!IsEscape(marker) || out.OffsetOf(marker) == 0) continue;
      KX_LOG(log_, kLogDetail,
             "[SPARSER] adjust posRefOffset(%d) by %d for leading esc sequences (marker tag=%d "
             "%d,%d,%d,%d)",
             reference().offset, marker.ref_len, marker.type, marker.ref_pos, marker.ref_len,
             marker.cur_pos, marker.cur_len);
      reference().offset += marker.ref_len;
    }
  }

  ReferenceFrame& reference() { return element_.reference; }

  const Log& log_;
  ParamContainer& params_;
  DataContainer& data_;
  ElementEnd end_;
  TextElement& element_;
};

}  // namespace

ErrorCode TakeTextElement(const Log& log, ParamContainer& params, DataContainer& data,
                          ElementEnd end, TextElement& element) {
  return ElementTaker(log, params, data, end, element).Take();
}

ErrorCode tts_kx_sparser_SetArgAsParamStr(const Log& log, ParamContainer& params,
                                          const StringPool& strings, const IntMarkerT& marker,
                                          const char* name) {
  const std::string_view text = strings.TextOf(marker);
  KX_LOG(log, kLogDetail, "[SPARSER] SET PARAM marker:%d param=%s val=%.*s", marker.type, name,
         KX_SV(text));
  return params.ParamSetStr(name, text);
}

}  // namespace kx
