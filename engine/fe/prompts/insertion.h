// Puts one prompt into one sentence: on the linguistic database's sentence, in place of the words
// that it replaces, or earlier as orthography at a prompt-insertion marker.
#pragma once

#include "common/sentence/sentence.h"
#include "fe/prompts/apdb.h"

namespace kx::prompts {

// `length` 0: a prompt that a marker names, whose stretch is found from the words. `inserted` is
// false for a recorded prompt whose audio cannot be reached: the sentence is then unchanged.
ErrorCode tts_kx_activeprompt_Insert(const ActivePrompt& prompt, u16 pos, u16 length,
                                     WorkingSet& set, size_t marker_index, ConsultItems& items,
                                     size_t item, const Sentence& sentence, bool& inserted);

// kBadArgument for a prompt without orthography. `marker_index` is that of the prompt-insertion
// marker, before and after: a word marker that the prompt adds in front of it moves it on.
ErrorCode tts_kx_activeprompt_InsertOrth(const ActivePrompt& prompt, u16 pos, WorkingSet& set,
                                         size_t& marker_index, const Sentence& sentence);

// Removes the phonetic-input markers whose text lies inside [offset, offset + length).
void hlp_RemoveSetPhonInRange(std::string_view text, Vector<MarkerT>& markers, u16 offset,
                              u16 length);

inline constexpr u16 kNoWordBoundary = 0xFFFF;

// The first blank or underscore before the phonemes of `text`; kNoWordBoundary when there is none.
u16 hlp_SearchWordBoundaryInOrth(std::string_view text);

}  // namespace kx::prompts
