// The passes that decide on the pause behind each word and turn pauses into phrase records.
//
// An external pause is one that the input asks for, by a marker or by spelling. It outlasts
// whatever the phrasing methods compute. Pauses are in milliseconds and stop at 65535.
#pragma once

#include "common/runtime/param_container.h"
#include "fe/prosody/common/phrasing.h"
#include "fe/prosody/common/words.h"

namespace kx::prosody {

bool HasExternalPause(Word word);
ErrorCode SetPause(Word word, u64 pause);
ErrorCode SetExternalPause(Word word, u64 pause);

// Passes the markers in front of `word` and adds up their pauses, if they have any. A marker inside
// the word counts as in front of it, unless it stands at the last of several bytes.
std::optional<u64> TakePausesBefore(MarkerCursor& cursor, Word word);

struct PhraseRecord {
  size_t from;
  size_t to;
  u16 priority;
  u64 pause = 0;
  std::string_view type = kInnerPhrase;
};

// Creates the record in front of `word`.
ErrorCode hlp_InsertWordPhrase(Word word, const PhraseRecord& phrase, Word& created);

// Makes the pauses that the words have now external. This pass and the next three leave a sentence
// without text alone.
ErrorCode hlp_MarkSildursExternal(const Sentence& sentence);

// Writes the pauses of pause markers, and those around and inside spelled text.
ErrorCode hlp_SetExternalSildurs(const Sentence& sentence, const ParamContainer& params);

enum class ComputedPauses { kReplace, kKeep };

// Gives the word before a strong phrase boundary the pause of its domain, and all others none.
ErrorCode hlp_SetInternalSildurs(const Sentence& sentence, const ParamContainer& params,
                                 ComputedPauses computed);

// Starts a phrase at each pause marker, in a sentence that has its phrase records.
ErrorCode SplitPhrasesAtPauseMarkers(const Sentence& sentence);

// Starts a phrase at the first word and behind each pause, and gives the last phrase its type.
// Every real word must have LD_W_SILDUR.
ErrorCode hlp_InsertWordPhraseBoundaries(const Sentence& sentence);

}  // namespace kx::prosody
