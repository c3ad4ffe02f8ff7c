#include "fe/input/word/asian_output.h"

#include "common/base/sort.h"
#include "common/text/utf8.h"
#include "fe/input/blocks/marker_lists.h"
#include "fe/input/word/asian_languages.h"
#include "fe/input/word/phonetic_regions.h"
#include "fe/wordparsers/asian/word_markers.h"
#include "fe/wordparsers/regions/region_scanner.h"
#include "fe/wordparsers/regions/region_tags.h"

namespace kx {
namespace {

enum class Event { kNoPhoneticWords = 1818, kBadPhoneticRegion = 1922, kUnendedPhonemes = 1929 };

// What follows it in a phonetic region holds no words.
constexpr char kEndOfPhoneticWords = '\x12';

bool SetsNormalisation(const IntMarkerT& marker) { return marker.type == MARKER_SET_TN; }

class AsianWriter {
 public:
  AsianWriter(const Log& log, Heap heap, DataContainer& data, WordOutput& output)
      : log_(log), data_(data), markers_(data.out_markers), output_(output), new_offsets_(heap) {}

  ErrorCode Write() {
    output_.Trace("start wordpar_WriteTextAndMarkers()");
    KX_LOG(log_, kLogCalls, "L0:%.*s", KX_SV(text()));
    AlignInputMarkers(markers_);
    output_.Trace("out wordpar_loc_AlignInputMarkers()");
    ProcessWparserMarkers();
    output_.Trace("out wordpar_loc_asian_ProcessWparserMarkers()");
    KX_TRY(MarkLanguages());
    KX_TRY(RemoveControlSequences());
    KX_TRY(ReplacePhoneticRegions());
    output_.Trace("before wordpar_loc_asian_PostProcessMarkers()");
    PostProcessMarkers();
    output_.Trace("before wparser_InsertWordMarkers()");
    tts_kx_wparser_InsertWordMarkers(data_);
    output_.Trace("before wordpar_loc_asian_RemoveBlankLatinRegions()");
    RemoveBlankLatinRegions(data_);
    output_.Trace("before wordpar_loc_asian_InsertSpaceAfterPhoneticMarkers()");
    KX_TRY(InsertSpaceAfterPhoneticMarkers());
    output_.Trace("before wordpar_loc_asian_InsertSpaceBeforeTNMarkers()");
    KX_TRY(InsertSpaceBeforeTNMarkers());
    output_.Trace("before wordpar_loc_asian_HandleExtendedToi()");
    KX_TRY(RemoveRegionsWithoutAlphabet());
    return WriteOut();
  }

 private:
  MarkedText sentence() const { return OutputText(data_); }
  std::string_view text() const { return data_.out_text.view(); }

  // Of the regions, the front end needs the phonetic ones and where written text resumes.
  void ProcessWparserMarkers() {
    const MarkedText tagged = sentence();
    for (IntMarkerT& marker : markers_) {
      if (!IsRegion(marker) || HasValue(marker, UTOI_ORTH, UTOI_PHON_PYT)) continue;
      const size_t start = tagged.OffsetOf(marker);
      if (!HasValue(marker, UTOI_PHON_QZP) || marker.cur_len == 0 ||
          !text().substr(0, start).ends_with(kPhoneticTag)) {
        marker.type = MARKER_UNDEF;
      } else if (const size_t end = text().find(kStretchEnd, start); end != kNoOffset) {
        marker.cur_len = u32(end - start);
      }
    }
    markers_.RemoveIf([](const IntMarkerT& marker) { return marker.type == MARKER_UNDEF; });
    GatherMarkersInPhoneticRegions(markers_.span());
  }

  // The reference position for a new marker at `offset`, from the marker before it.
  u32 LastPosRef(size_t offset, bool at_word_start) const {
    const size_t last = sentence().FirstFrom(offset) - 1;
    const IntMarkerT& marker = markers_[last];
    const bool is_word = marker.type == MARKER_WORD || marker.type == MARKER_INT_WORD;
    return last == 0 || (at_word_start && is_word) ? marker.ref_pos : marker.ref_end();
  }

  IntMarkerT Setting(MarkerType type, u32 string, size_t offset) const {
    return {.origin = MarkerOrigin::kSystem,
            .type = type,
            .ref_pos = LastPosRef(offset, type == MARKER_SET_LANG),
            .cur_pos = sentence().PositionOf(offset),
            .arg = string};
  }

  ErrorCode MarkLanguages() {
    u32 latin = 0;
    KX_TRY(data_.strings.AddString(tts_kx_getMarkerArgStr(ReadoutArg::kLatin), latin));
    KX_TRY(data_.strings.AddString(tts_kx_getMarkerArgStr(ReadoutArg::kNormal), normal_));
    for (size_t offset = 0; offset < text().size(); ++offset) {
      const std::string_view tag = text().substr(offset, kNativeTag.size());
      if (tag != kNativeTag && tag != kLatinTag && tag != kDigitTag) continue;
      KX_TRY(markers_.AddElemAt(
          sentence().FirstBehind(offset),
          Setting(MARKER_SET_LANG, tag == kNativeTag ? normal_ : latin, offset)));
    }
    return kOk;
  }

  // The length of the control sequence with which `rest` begins, if that leaves nothing behind.
  static size_t VanishingLength(std::string_view rest) {
    for (const std::string_view tag : {kNativeTag, kLatinTag, kDigitTag, kPhoneticTag}) {
      if (rest.starts_with(tag)) return tag.size();
    }
    return rest[0] == kWordEnd || rest[0] == kStretchEnd ? 1 : 0;
  }

  // The byte that opens a word becomes a blank. The text begins with one only in phonemes.
  ErrorCode RemoveControlSequences() {
    const MarkedText tagged = sentence();
    TextBlock& plain = data_.work_text;
    plain.Clear();
    bool phonetic = false;
    for (size_t offset = 0; offset < tagged.text.size();) {
      const std::string_view rest = tagged.text.substr(offset);
      phonetic = phonetic || rest.starts_with(kPhoneticTag);
      const size_t vanishing = VanishingLength(rest);
      offset += std::max<size_t>(vanishing, 1);
      KX_TRY(new_offsets_.Resize(offset, u16(plain.size())));
      const char byte = rest[0] == kWordBegin ? ' ' : rest[0];
      if (vanishing == 0 && (byte != ' ' || !plain.empty() || phonetic)) KX_TRY(plain.Add(byte));
    }
    KX_TRY(new_offsets_.Add(u16(plain.size())));

    for (IntMarkerT& marker : tagged.markers.subspan(1)) {
      const size_t start = tagged.OffsetOf(marker);
      const size_t end = std::min(start + marker.cur_len, tagged.text.size());
      if (IsRegion(marker)) marker.cur_len = u32(new_offsets_[end] - new_offsets_[start]);
      marker.cur_pos = tagged.PositionOf(new_offsets_[start]);
    }
    markers_[0].cur_len = u32(plain.size());
    return data_.out_text.Assign(plain.view());
  }

  // The markers from the index `first` on follow the text.
  ErrorCode ReplaceText(size_t first, ByteRange range, std::string_view replacement) {
    KX_TRY(data_.out_text.Replace(range.start, range.size(), replacement));
    markers_[0].cur_len = u32(text().size());
    AdjustMarkerPositions(markers_.span(), first, range.start, range.end,
                          i32(replacement.size()) - i32(range.size()));
    return kOk;
  }

  ErrorCode ReplacePhoneticRegions() {
    for (size_t index = 1; index < markers_.size(); ++index) {
      IntMarkerT& region = markers_[index];
      if (!IsTypeOfInput(region, UTOI_PHON_QZP)) continue;
      const size_t start = sentence().OffsetOf(region);
      if (region.cur_len == 0 || region.cur_len > text().size() - start) {
        region.extension = nullptr;
        log_.OutPublic(Event::kBadPhoneticRegion);
        break;
      }
      KX_TRY(ReplacePhoneticRegion(index, {start, start + region.cur_len}));
    }
    return kOk;
  }

  // The phonemes move into a MARKER_SET_PHON, and a placeholder stands for each of their words.
  ErrorCode ReplacePhoneticRegion(size_t index, ByteRange range) {
    const std::string_view phonemes = Trim(text().substr(range.start, range.size()));
    const size_t words =
        tts_kx_utf8_countNbrOfPhonWords(phonemes.substr(0, phonemes.find(kEndOfPhoneticWords)))
            .count;
    IntMarkerT& region = markers_[index];
    if (words == 0) {
      log_.OutPublic(Event::kNoPhoneticWords);
      region.type = MARKER_REF;
      return kOk;
    }
    u32 string = 0;
    KX_TRY(data_.strings.AddString(phonemes, string));
    region.type = MARKER_SET_PHON;
    region.arg = string;
    region.cur_len = 0;

    TextBlock& placeholders = data_.work_text;
    placeholders.Clear();
    for (size_t word = 0; word < words; ++word) KX_TRY(placeholders.Append(kPhoneticPlaceholder));
    KX_TRY(ReplaceText(index + 1, range, placeholders.view()));
    KX_TRY(MarkPlaceholders(index, words));
    return EndPhonemes(range.start + placeholders.size());
  }

  ErrorCode MarkPlaceholders(size_t index, size_t count) {
    const IntMarkerT& region = markers_[index];
    IntMarkerT word{.origin = MarkerOrigin::kSystem,
                    .type = MARKER_WORD,
                    .ref_pos = region.ref_pos,
                    .ref_len = region.ref_len,
                    .cur_pos = region.cur_pos + 1,  // behind the blank
                    .cur_len = u32(kPhoneticPlaceholder.size()) - 1};
    size_t place = sentence().FirstBehind(sentence().OffsetOf(region));
    for (; count > 0; --count, word.cur_pos += u32(kPhoneticPlaceholder.size()))
      KX_TRY(markers_.AddElemAt(place++, word));
    return kOk;
  }

  // A MARKER_SET_TN, which restates the kind of normalisation, ends the reach of the phonemes.
  ErrorCode EndPhonemes(size_t offset) {
    u32 normalisation = normal_;
    for (const IntMarkerT& marker : sentence().MarkersUpTo(offset)) {
      if (!SetsNormalisation(marker)) continue;
      if (sentence().OffsetOf(marker) == offset) return kOk;
      normalisation = marker.value();
    }
    return markers_.AddElemAt(sentence().FirstFrom(offset),
                              Setting(MARKER_SET_TN, normalisation, offset));
  }

  void PostProcessMarkers() {
    for (IntMarkerT& marker : markers_) {
      if (marker.type == MARKER_INT_WORD) marker.type = MARKER_WORD;
      if (marker.type == MARKER_INT_HEXA) marker.type = MARKER_SET_HEXA;
    }
    SettleLanguages(data_);
  }

  ErrorCode InsertSpaceAfterPhoneticMarkers() {
    for (size_t index = 1; index < markers_.size(); ++index) {
      if (markers_[index].type != MARKER_SET_PHON) continue;
      const size_t offset = sentence().OffsetAt(EndOfPhonemes(index));
      if (offset < text().size() && !Contains(kWhiteSpace, text()[offset]))
        KX_TRY(ReplaceText(sentence().FirstBehind(offset), {offset, offset}, " "));
    }
    return kOk;
  }

  // The index of the MARKER_SET_TN behind the placeholders of a MARKER_SET_PHON.
  size_t EndOfPhonemes(size_t index) const {
    return sentence().Find(sentence().FirstBehind(sentence().OffsetAt(index)), SetsNormalisation);
  }

  // Pinyin and each kind of normalisation begin with a word of their own.
  ErrorCode InsertSpaceBeforeTNMarkers() {
    bool in_phonemes = false;
    for (size_t index = 1; index < markers_.size(); ++index) {
      const IntMarkerT& marker = markers_[index];
      const bool ends_phonemes = in_phonemes;
      if (marker.type == MARKER_SET_PHON || SetsNormalisation(marker))
        in_phonemes = marker.type == MARKER_SET_PHON;
      if (ends_phonemes || (!SetsNormalisation(marker) && !IsTypeOfInput(marker, UTOI_PHON_PYT)))
        continue;
      const size_t offset = sentence().OffsetOf(marker);
      if (offset == 0 || text()[offset - 1] == ' ' || CharAt(text(), offset) == ' ') continue;
      KX_TRY(ReplaceText(index, {offset, offset}, " "));
      KX_TRY(CutWordAtBlank(index, offset));
    }
    return kOk;
  }

  // `trigger` is the marker for which the blank was put in. What is spelled needs no word marker.
  ErrorCode CutWordAtBlank(size_t trigger, size_t blank) {
    const u32 position = sentence().PositionOf(blank);
    const size_t index = sentence().Find(1, [&](const IntMarkerT& marker) {
      return marker.type == MARKER_WORD && marker.cur_pos < position && marker.cur_end() > position;
    });
    if (index >= trigger) return kOk;
    IntMarkerT& head = markers_[index];
    IntMarkerT tail = head;
    const u32 overlap = head.cur_end() - position;
    head.cur_len -= overlap;
    const IntMarkerT* setting = markers_.GetElemAt(sentence().Find(index, SetsNormalisation));
    if (setting != nullptr && SpellingOf(data_.strings.TextOf(*setting)) != UTOI_UNDEF) return kOk;

    tail.cur_pos = position + 1;
    tail.cur_len = u32(std::min(text().find(' ', blank + 1), text().size()) - (blank + 1));
    tail.ref_len = std::min(overlap, head.ref_len);
    tail.ref_pos = head.ref_end() - tail.ref_len;
    head.ref_len = std::clamp(markers_[trigger].ref_pos, head.ref_pos, tail.ref_pos) - head.ref_pos;
    return markers_.AddElemAt(sentence().FirstFrom(blank + 1), tail);
  }

  // A written text whose phonemes are in no known alphabet is not spoken.
  ErrorCode RemoveRegionsWithoutAlphabet() {
    for (size_t index = 1; index < markers_.size(); ++index) {
      IntMarkerT& opener = markers_[index];
      if (opener.type != MARKER_SET_PHON || std::exchange(opener.extension, nullptr) == nullptr)
        continue;
      const size_t closer = EndOfPhonemes(index);
      if (closer == markers_.size()) return log_.Fail(Event::kUnendedPhonemes, Reason::kFailure);
      if (opener.extension_alphabet != PhoneticAlphabet::kNone) continue;
      for (IntMarkerT& marker : markers_.span().subspan(index, closer - index)) {
        if (marker.type == MARKER_WORD) marker.type = MARKER_REF;
      }
      KX_TRY(ReplaceText(index + 1, {sentence().OffsetAt(index), sentence().OffsetAt(closer)}, ""));
      opener.type = markers_[closer].type = MARKER_REF;
    }
    return kOk;
  }

  // The text goes out with a terminator.
  ErrorCode WriteOut() {
    RebaseMarkers(markers_.span(), output_.text.position());
    data_.strings.OffsetsToPointers(markers_.span());
    KX_TRY(output_.FinishMarkers());
    KX_LOG(log_, kLogDetail, "(Write2DB) \"%.*s\"", KX_SV(text()));
    const bool has_text = !text().empty();
    if (has_text) KX_TRY(data_.out_text.Add('\0'));
    KX_TRY(output_.WriteText(text(), "text/plain;charset=depes"));
    return output_.WriteMarkers(has_text);
  }

  const Log& log_;
  DataContainer& data_;
  MarkerBlock& markers_;
  WordOutput& output_;
  Vector<u16> new_offsets_;  // of each byte of the tagged text, and of its end
  u32 normal_ = kNoString;
};

}  // namespace

void AlignInputMarkers(MarkerBlock& markers) {
  StableSort(markers.span().subspan(1),
             [](const IntMarkerT& a, const IntMarkerT& b) { return a.cur_pos < b.cur_pos; });
}

ErrorCode WriteAsianSentence(const Log& log, Heap heap, DataContainer& data, WordOutput& output) {
  return AsianWriter(log, heap, data, output).Write();
}

}  // namespace kx
