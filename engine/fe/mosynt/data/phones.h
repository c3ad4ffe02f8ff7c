// Pronunciations as lists of phones and boundaries, and their text forms.
//
//   lexical        'ab.c                     phones only; "'" and "." are phones like the others
//   phonological   'ab.c # d / '2e
//   bracketed      #{0} (P) [1]ab-c #{1} d
#pragma once

#include "fe/mosynt/data/knowledge.h"

namespace kx::mosynt {

// In rising order.
enum class BoundType : u8 { kNone = 0, kSyllable = 1, kWord = 2, kPhrase = 3 };

// The strength of a phrase boundary.
enum BoundStrength : i16 { kNoStrength = -1, kFinalBound = 0, kStrongBound = 1, kWeakBound = 2 };

// The accent of a syllable.
enum Accent : i16 {
  kNoAccent = 0,
  kPhraseAccent = 1,
  kPrimaryAccent = 2,
  kReducedAccent = 3,
  kSecondaryAccent = 4,
};

struct PhonEle {
  static constexpr u16 kNoSource = 0xffff;

  static constexpr PhonEle Phone(SymbolId id) { return {.id = u16(id)}; }
  static constexpr PhonEle Bound(BoundType type, i16 strength = kNoStrength,
                                 MosyntPhraseType phrase_type = MosyntPhraseType::kNone,
                                 i16 accent = kNoAccent) {
    return {.is_bound = true,
            .type = type,
            .strength = strength,
            .accent = accent,
            .phrase_type = phrase_type};
  }

  bool Is(BoundType wanted) const { return is_bound && type == wanted; }
  bool IsFinalPhraseBoundary() const {
    return Is(BoundType::kPhrase) && strength == kFinalBound &&
           phrase_type == MosyntPhraseType::kNone;
  }
  bool operator==(const PhonEle&) const = default;

  u16 source = kNoSource;  // a caller's number, which transducers hand on to what they derive

  u16 id = kNoSymbol;
  i16 second_id = -1;  // for "{VOC}", the byte that it stands for

  bool is_bound = false;
  BoundType type = BoundType::kNone;
  i16 strength = kNoStrength;
  i16 accent = kNoAccent;  // of the syllable that follows
  MosyntPhraseType phrase_type = MosyntPhraseType::kNone;
};

using PhonList = Vector<PhonEle>;
using PhonSpan = std::span<const PhonEle>;

enum class PhonNotation { kBracketed, kPhonological };

enum class PhonFormat {
  kPlain = 0,
  kBars = 1,              // "|" between words, and no accents
  kTransducer = 4,        // " | " between words
  kTransducerLevels = 5,  // " {#WB} " between words, and an accent on every boundary
  kPhonological = 10,
};

// Appends the phones up to the first that is unknown.
ErrorCode tts_kx_mosyntdata_StringToLexPhonList(MosyntEnv& env, const KbSymTab& symtab,
                                                std::string_view text, PhonList& list);
// Replaces the list. A "1" in `accents` reduces the phonological "'" at the same position.
ErrorCode tts_kx_mosyntdata_StringToPhonoPhonList(MosyntEnv& env, const KbSymTab& symtab,
                                                  PhonNotation notation, std::string_view text,
                                                  std::string_view accents, PhonList& list);
// Replaces `out`.
void tts_kx_mosyntdata_PhonListToString(const KbSymTab& symtab, PhonFormat format, PhonSpan list,
                                        BoundedText& out);

struct PhonStyle {
  PhonFormat format = PhonFormat::kPlain;
  bool by_second_id = false;  // where a phone has one
};

// For traces.
void tts_kx_mosyntdata_WritePhonList(MosyntEnv& env, const KbSymTab& symtab, PhonSpan list,
                                     PhonStyle style = {});

}  // namespace kx::mosynt
