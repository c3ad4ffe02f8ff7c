// What the analyser knows without a knowledge base: punctuation, phrase types, and how the items of
// a phone string are written.
#pragma once

#include "fe/mosynt/base/scanner.h"
#include "fe/mosynt/kb/symbol_table.h"

namespace kx::mosynt {

enum class MosyntPunctType : i32 {
  kNone = 0,
  kComma = 1,  // also ":" and ";"
  kFullStop = 9,
  kQuestionMark = 10,
  kExclamationMark = 11,
};

MosyntPunctType tts_kx_mosyntknowl_OrthPunctType(char ch);
constexpr bool tts_kx_mosyntknowl_IsSentFinalPunct(MosyntPunctType type) {
  return type >= MosyntPunctType::kFullStop;
}
constexpr bool tts_kx_mosyntknowl_IsIntraSentPunct(MosyntPunctType type) {
  return type > MosyntPunctType::kNone && type < MosyntPunctType::kFullStop;
}

enum class MosyntPhraseType : u32 {
  kNone = 0,
  kProgredient = 1,         // "P": the sentence goes on
  kTerminal = 2,            // "T"
  kStatement = 3,           // "S"
  kYesNoQuestion = 4,       // "Y"
  kWhQuestion = 5,          // "W"
  kAlternativeInitial = 6,  // "AI": these three make up an alternative question
  kAlternativeMedial = 7,   // "AM"
  kAlternativeFinal = 8,    // "AF"
  kExclamation = 9,         // "E"
};

// Empty for a type without a name.
std::string_view tts_kx_mosyntkbaccphr_PhraseTypeToString(MosyntPhraseType type);
// An unknown name is reported and leaves the type as it is.
void tts_kx_mosyntkbaccphr_StringToPhraseType(MosyntEnv& env, std::string_view name,
                                              MosyntPhraseType& type);
// One of "P", "T" and "Y", or none.
MosyntPhraseType tts_kx_mosyntkbaccphr_SimplifiedPhraseType(MosyntPhraseType type);

// These read "#{2}", "[2]" and "(AI)".
i16 tts_kx_mosyntknowl_GetPhraseBoundFromString(Scanner& in);
i16 tts_kx_mosyntknowl_GetAccentFromString(Scanner& in);
MosyntPhraseType tts_kx_mosyntknowl_GetPhraseTypeFromString(Scanner& in);

// The next phone. kNoSymbol at the end, and for something else, which is reported and passed over.
SymbolId tts_kx_mosyntknowl_GetPhoneFromString(const KbSymTab& symtab, Scanner& in);

// Reads the name of a phone in the plain alphabet: one in braces, or phones like "^a:" joined by
// "_". False when it is malformed or does not fit.
bool GetPlainPhoneName(Scanner& in, BoundedText& name);

}  // namespace kx::mosynt
