// The public type of each marker, and the field that carries its argument.
#include "core/api/public_markers.h"

#include "common/base/numbers.h"
#include "common/base/strings.h"

namespace kx {
namespace {

enum class Field { kNone, kValue, kText, kPhonemeId, kBookmarkId };

struct PublicType {
  MarkerType internal;
  u32 type;
  Field field;
};

#define KX_SAME(name, field) \
  { MARKER_##name, KX_MRK_##name, Field::field }
constexpr PublicType kPublicTypes[] = {
    {MARKER_SYNC, KX_MRK_TEXTUNIT, Field::kNone},
    KX_SAME(WORD, kNone),
    KX_SAME(PHONEME, kPhonemeId),
    {MARKER_INSERT_BOOKMARK, KX_MRK_BOOKMARK, Field::kBookmarkId},
    {MARKER_INSERT_PAUSE, KX_MRK_PAUSE, Field::kValue},
    {MARKER_SET_WAIT_FACTOR, KX_MRK_WAITFACTOR, Field::kValue},
    {MARKER_INSERT_PROMPT, KX_MRK_PROMPT, Field::kText},
    KX_SAME(PHONEME_QZP, kText),
    KX_SAME(MULTIWORD, kValue),
    KX_SAME(TERM, kValue),
    KX_SAME(SENTENCE_BOUNDARY, kValue),
    KX_SAME(ESC_SENTENCE_BOUNDARY, kValue),
    KX_SAME(PARAGRAPH_BOUNDARY, kValue),
    KX_SAME(SET_TYPE_OF_DOCUMENT, kText),
    KX_SAME(SET_TYPE_OF_INPUT, kValue),
    KX_SAME(PUT_SENTENCE_ACCENT, kNone),
    KX_SAME(PUT_WORD_STRESS_1, kNone),
    KX_SAME(PUT_WORD_STRESS_2, kNone),
    KX_SAME(SET_DOMAIN, kText),
    KX_SAME(SET_DEFAULT, kNone),
    KX_SAME(SET_PARTOFSPEECH, kNone),
    KX_SAME(SET_PITCH_100, kValue),
    KX_SAME(SET_RATE_100, kValue),
    KX_SAME(SET_RATE_WPM, kValue),
    KX_SAME(SET_READ_MODE, kValue),
    KX_SAME(SET_SPELL_PAUSE, kValue),
    KX_SAME(SET_TN, kText),
    KX_SAME(SET_VOICE, kText),
    KX_SAME(SET_VOLUME_100, kValue),
    KX_SAME(SET_PHON, kText),
    KX_SAME(SET_LANG, kText),
    KX_SAME(SET_HEXA, kText),
    KX_SAME(INT_HEXA, kText),
    KX_SAME(INT_WORD, kNone),
    KX_SAME(PROSODY, kText),
    KX_SAME(NLU, kText),
    KX_SAME(EMPHASIS, kText),
    KX_SAME(SET_PITCHDYN, kValue),
    KX_SAME(BRK, kText),
    KX_SAME(BEGIN, kText),
    KX_SAME(END, kText),
    KX_SAME(NEW, kText),
    KX_SAME(UDCTREF, kNone),
    KX_SAME(REF, kNone),
};
#undef KX_SAME

static_assert(sizeof(KX_MARKINFO) == 48 && sizeof(KX_TAINFO) == 32);

// Null for a marker that is not delivered.
const PublicType* PublicTypeOf(const MarkerT& marker, u32 marker_mode) {
  if (marker.type == MARKER_SYNC && !marker.IsTextUnit()) return nullptr;
  for (const PublicType& row : kPublicTypes) {
    if (row.internal != marker.type) continue;
    return row.type < KX_MRK_EXTENDED || marker_mode == kAllMarkers ? &row : nullptr;
  }
  return nullptr;
}

std::string_view TextOf(const MarkerT& marker) {
  if (marker.type != MARKER_PHONEME_QZP) return marker.text();
  return UpToNul({reinterpret_cast<const char*>(&marker.arg), sizeof marker.arg});
}

void MoveBack(KX_MARKINFO& record, u32 prefix_length) {
  if (record.type == KX_MRK_TEXTUNIT && record.source_position < prefix_length) {
    record.source_length -= std::min(record.source_length, prefix_length - record.source_position);
  }
  record.source_position -= std::min(record.source_position, prefix_length);
}

}  // namespace

ErrorCode PublicMarkers::Convert(std::span<const MarkerT> markers, u32 marker_mode,
                                 std::span<KX_MARKINFO> records, u32& count) {
  count = 0;
  // With room for all texts, none moves after a record has been pointed at it.
  size_t text_size = 0;
  for (const MarkerT& marker : markers) text_size += TextOf(marker).size() + 1;
  texts_.Clear();
  KX_TRY(texts_.Reserve(text_size));

  for (const MarkerT& marker : markers) {
    const PublicType* row = PublicTypeOf(marker, marker_mode);
    if (row == nullptr || count == records.size()) continue;
    KX_MARKINFO& record = records[count++];
    record.reserved = 0;
    record.type = row->type;
    record.source_position = marker.ref_pos;
    record.source_length = marker.ref_len;
    record.destination_position = marker.cur_pos;
    record.destination_length = marker.cur_len;
    record.phoneme_id = row->field == Field::kPhonemeId ? u16(marker.value()) : 0;
    record.bookmark_id = row->field == Field::kBookmarkId ? tts_kx_cstdlib_atoi(marker.text()) : 0;
    record.value = row->field == Field::kValue ? marker.value() : 0;
    MoveBack(record, prefix_length_);
    if (row->field == Field::kText) {
      record.text = texts_.end();
      KX_TRY(texts_.Append(TextOf(marker)));
      KX_TRY(texts_.Add('\0'));
    }
  }
  return kOk;
}

}  // namespace kx
