// What the linguistic database holds about one sentence: its kinds of record and their fields.
//
//   sentence --+-- words -- SI layers -- SI tokens
//              +-- tokens
//
// Words and tokens are independent lists; both point into the sentence text by byte offsets.
#pragma once

#include "interfaces/markers.h"

namespace kx {

// Handed out in order of creation and not reused until the database is cleared.
using RecordId = u16;
inline constexpr RecordId kNoRecord = 0;
inline constexpr RecordId kSentenceRecord = 1;

enum RecordType : u8 {
  LD_NO_REC = 0,
  LD_SENTENCE_REC = 1,
  LD_WORD_REC = 2,
  LD_TOKEN_REC = 3,
  LD_SI_LAYER_REC = 4,
  LD_SI_TOKEN_REC = 5,
};

enum WordType : u32 {
  WORD_ALPHA = 0,
  WORD_DIGIT = 1,
  WORD_PUNCT = 2,
  WORD_WSPACE = 3,
  WORD_DCT = 4,  // an ordinary word with its pronunciation
  WORD_USER_TN = 5,
  WORD_INT_TN = 6,
  WORD_CASEGENDER = 7,
  WORD_MDE = 8,
  WORD_CROSSTOKEN = 9,
  WORD_USER = 10,
  WORD_PROMPT = 11,      // continues a WORD_BEG_PROMPT
  WORD_REC_PROMPT = 12,  // continues a WORD_BEG_REC_PROMPT
  WORD_BEG_PROMPT = 13,
  WORD_BEG_REC_PROMPT = 14,
  WORD_PHRASE = 15,  // stands in front of the words of a phrase
  WORD_VAR = 16,
};

// The words that are pronounced; the other word records annotate stretches of them.
constexpr bool IsSpokenWordType(WordType type) {
  return type == WORD_DCT || (type >= WORD_CROSSTOKEN && type <= WORD_BEG_REC_PROMPT);
}

// LD_W_PRIORITY of a WORD_PHRASE: how strong the boundary in front of the phrase is.
enum PhrasePriority : u16 {
  kFirstPhrase = 0,
  kPhraseAfterPause = 1,
  kPhraseWithoutPause = 2,
  kNoPhrase = 3,
};

enum TokenType : u32 {
  TOKEN_ALPHA = 0,
  TOKEN_DIGIT = 1,
  TOKEN_PUNCT = 2,
  TOKEN_WSPACE = 3,
  TOKEN_DCT = 4,      // an abbreviation from the dictionary
  TOKEN_USER_TN = 5,  // a region with one text-normalisation type
  TOKEN_INT_TN = 6,   // a match of the token normaliser
  TOKEN_CASEGENDER = 7,
};

// The tokens that cut the text up without gaps; the others lie over them.
constexpr bool IsBasicTokenType(TokenType type) { return type <= TOKEN_WSPACE; }

// A field is its id, typed with its record kind and value so that a mix-up does not compile.
using FieldId = u8;

template <RecordType kRecord, class T>
struct ScalarField {
  FieldId id;
  constexpr operator FieldId() const { return id; }
};

template <RecordType kRecord, class T>
struct ArrayField {
  FieldId id;
  constexpr operator FieldId() const { return id; }
};

// Bytes whose count includes their terminating NUL.
template <RecordType kRecord>
struct TextField : ArrayField<kRecord, char> {};

inline constexpr TextField<LD_SENTENCE_REC> LD_SE_TEXT{{0}};  // UTF-8
inline constexpr ArrayField<LD_SENTENCE_REC, MarkerT> LD_SE_MARKERS{1};
inline constexpr TextField<LD_SENTENCE_REC> LD_SE_SYNTAX{{2}};
inline constexpr ScalarField<LD_SENTENCE_REC, u32> LD_SE_EOS{3};  // 1: the input has ended
inline constexpr TextField<LD_SENTENCE_REC> LD_SE_INPUTTEXT{{4}};

inline constexpr ScalarField<LD_WORD_REC, WordType> LD_W_TYPE{0};
inline constexpr ScalarField<LD_WORD_REC, u16> LD_W_FROMPOS{1};
inline constexpr ScalarField<LD_WORD_REC, u16> LD_W_TOPOS{2};  // just behind the word
inline constexpr TextField<LD_WORD_REC> LD_W_PHON{{3}};        // "depes", one byte a phoneme
inline constexpr TextField<LD_WORD_REC> LD_W_TNTAG{{4}};       // of a WORD_PHRASE: its type
inline constexpr TextField<LD_WORD_REC> LD_W_POS{{5}};
inline constexpr TextField<LD_WORD_REC> LD_W_CGN{{6}};            // case, gender and number
inline constexpr ScalarField<LD_WORD_REC, u16> LD_W_PRIORITY{7};  // a PhrasePriority
inline constexpr ScalarField<LD_WORD_REC, u16> LD_W_SILDUR{8};    // the pause behind the word
inline constexpr TextField<LD_WORD_REC> LD_W_LNG{{9}};
inline constexpr TextField<LD_WORD_REC> LD_W_HEXA{{10}};
inline constexpr TextField<LD_WORD_REC> LD_W_MULTIPHON{{11}};
inline constexpr TextField<LD_WORD_REC> LD_W_ORILNG{{12}};
inline constexpr TextField<LD_WORD_REC> LD_W_PRM{{13}};       // prominence, in decimal
inline constexpr TextField<LD_WORD_REC> LD_W_NLU{{14}};       // see nlu_string.h
inline constexpr TextField<LD_WORD_REC> LD_W_SPTCHK{{15}};    // phonemes of a recorded prompt
inline constexpr ArrayField<LD_WORD_REC, u32> LD_W_SGT{16};   // its segment ids, two a phoneme
inline constexpr ScalarField<LD_WORD_REC, u16> LD_W_OOV{17};  // 1: not in the dictionary
inline constexpr TextField<LD_WORD_REC> LD_W_SILTYPE{{18}};

inline constexpr ScalarField<LD_TOKEN_REC, TokenType> LD_T_TYPE{0};
inline constexpr ScalarField<LD_TOKEN_REC, u16> LD_T_FROMPOS{1};
inline constexpr ScalarField<LD_TOKEN_REC, u16> LD_T_TOPOS{2};
inline constexpr TextField<LD_TOKEN_REC> LD_T_NORM{{3}};  // the spoken form
inline constexpr TextField<LD_TOKEN_REC> LD_T_TNTAG{{4}};
inline constexpr ArrayField<LD_TOKEN_REC, u16> LD_T_MRK{5};  // aligns LD_T_NORM with the source
inline constexpr TextField<LD_TOKEN_REC> LD_T_LANGMAP{{6}};

inline constexpr TextField<LD_SI_LAYER_REC> SI_W_START_POS{{0}};
inline constexpr TextField<LD_SI_LAYER_REC> SI_W_END_POS{{1}};

inline constexpr TextField<LD_SI_TOKEN_REC> SYMBOL{{0}};
inline constexpr ScalarField<LD_SI_TOKEN_REC, u16> EXCLUDE{1};

// The names of the three enumerations, indexed by value.
inline constexpr const char* LD_RECORDTYPE_LOOKUP[] = {"ERROR!",          "LD_SENTENCE_REC",
                                                       "LD_WORD_REC",     "LD_TOKEN_REC",
                                                       "LD_SI_LAYER_REC", "LD_SI_TOKEN_REC"};
inline constexpr const char* LD_WORDTYPE_LOOKUP[] = {
    "WORD_ALPHA",   "WORD_DIGIT",  "WORD_PUNCT",      "WORD_WSPACE",     "WORD_DCT",
    "WORD_USER_TN", "WORD_INT_TN", "WORD_CASEGENDER", "WORD_MDE",        "WORD_CROSSTOKEN",
    "WORD_USER",    "WORD_PROMPT", "WORD_REC_PROMPT", "WORD_BEG_PROMPT", "WORD_BEG_REC_PROMPT",
    "WORD_PHRASE",  "WORD_VAR"};
inline constexpr const char* LD_TOKENTYPE_LOOKUP[] = {
    "TOKEN_ALPHA", "TOKEN_DIGIT",   "TOKEN_PUNCT",  "TOKEN_WSPACE",
    "TOKEN_DCT",   "TOKEN_USER_TN", "TOKEN_INT_TN", "TOKEN_CASEGENDER"};

// "ERROR!" for a value that the table does not name.
constexpr const char* NameIn(std::span<const char* const> table, u32 value) {
  return value < table.size() ? table[value] : LD_RECORDTYPE_LOOKUP[LD_NO_REC];
}
constexpr const char* NameOf(WordType type) { return NameIn(LD_WORDTYPE_LOOKUP, type); }
constexpr const char* NameOf(TokenType type) { return NameIn(LD_TOKENTYPE_LOOKUP, type); }

}  // namespace kx
