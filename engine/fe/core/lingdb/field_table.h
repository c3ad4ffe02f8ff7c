// The fields of each kind of record, in the order of their ids: name, size and form in the dump.
#pragma once

#include "interfaces/lingdb_records.h"

namespace kx {

enum class FieldForm : u8 {
  // Scalars
  kNumber,
  kFlag,
  kWordType,
  kTokenType,
  // Arrays
  kText,
  kPhonemes,
  kNumbers16,
  kNumbers32,
  kMarkers,
};

struct FieldInfo {
  const char* name;
  FieldId id;
  u8 element_size;
  FieldForm form;

  constexpr bool is_scalar() const { return form < FieldForm::kText; }
};

namespace field_table {

template <template <RecordType, class> class Field, RecordType kRecord, class T>
constexpr FieldInfo Row(const char* name, Field<kRecord, T> field, FieldForm form) {
  return {name, field.id, sizeof(T), form};
}
template <RecordType kRecord>
constexpr FieldInfo Row(const char* name, TextField<kRecord> field, FieldForm form) {
  return {name, field.id, sizeof(char), form};
}

#define KX_ROW(field, form) Row(#field, field, FieldForm::form)
inline constexpr FieldInfo kSentence[] = {
    KX_ROW(LD_SE_TEXT, kText), KX_ROW(LD_SE_MARKERS, kMarkers), KX_ROW(LD_SE_SYNTAX, kText),
    KX_ROW(LD_SE_EOS, kFlag), KX_ROW(LD_SE_INPUTTEXT, kText)};
inline constexpr FieldInfo kWord[] = {
    KX_ROW(LD_W_TYPE, kWordType),   KX_ROW(LD_W_FROMPOS, kNumber),  KX_ROW(LD_W_TOPOS, kNumber),
    KX_ROW(LD_W_PHON, kPhonemes),   KX_ROW(LD_W_TNTAG, kText),      KX_ROW(LD_W_POS, kText),
    KX_ROW(LD_W_CGN, kText),        KX_ROW(LD_W_PRIORITY, kNumber), KX_ROW(LD_W_SILDUR, kNumber),
    KX_ROW(LD_W_LNG, kText),        KX_ROW(LD_W_HEXA, kText),       KX_ROW(LD_W_MULTIPHON, kText),
    KX_ROW(LD_W_ORILNG, kText),     KX_ROW(LD_W_PRM, kText),        KX_ROW(LD_W_NLU, kText),
    KX_ROW(LD_W_SPTCHK, kPhonemes), KX_ROW(LD_W_SGT, kNumbers32),   KX_ROW(LD_W_OOV, kNumber),
    KX_ROW(LD_W_SILTYPE, kText)};
inline constexpr FieldInfo kToken[] = {KX_ROW(LD_T_TYPE, kTokenType), KX_ROW(LD_T_FROMPOS, kNumber),
                                       KX_ROW(LD_T_TOPOS, kNumber),   KX_ROW(LD_T_NORM, kText),
                                       KX_ROW(LD_T_TNTAG, kText),     KX_ROW(LD_T_MRK, kNumbers16),
                                       KX_ROW(LD_T_LANGMAP, kText)};
inline constexpr FieldInfo kSiLayer[] = {KX_ROW(SI_W_START_POS, kText),
                                         KX_ROW(SI_W_END_POS, kText)};
inline constexpr FieldInfo kSiToken[] = {KX_ROW(SYMBOL, kPhonemes), KX_ROW(EXCLUDE, kNumber)};
#undef KX_ROW

}  // namespace field_table

// Both are indexed by RecordType.
inline constexpr std::span<const FieldInfo> tts_kx_LD_FIELDOFFSETSD[] = {{},
                                                                         field_table::kSentence,
                                                                         field_table::kWord,
                                                                         field_table::kToken,
                                                                         field_table::kSiLayer,
                                                                         field_table::kSiToken};
inline constexpr RecordType LD_ChildParentD[] = {LD_NO_REC,       LD_NO_REC,   LD_SENTENCE_REC,
                                                 LD_SENTENCE_REC, LD_WORD_REC, LD_SI_LAYER_REC};

static_assert([] {
  for (const std::span<const FieldInfo> row : tts_kx_LD_FIELDOFFSETSD) {
    for (size_t id = 0; id < row.size(); ++id) {
      if (row[id].id != id) return false;
    }
  }
  return true;
}());

}  // namespace kx
