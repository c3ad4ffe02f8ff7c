// The steps that fill the working sentence, in the order in which they run. All but the first need
// a sentence with words.
#pragma once

#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

// Reads the words with their annotations, the tokens, and the regions that markers delimit.
// `has_nlu_pos` says whether the last annotated word has its part of speech from the annotation.
ErrorCode ReadSentence(PandPWork& work, const Sentence& source, bool& has_nlu_pos);

// Gives a word the compound tag that the rules have for its part of speech.
ErrorCode tts_kx_checkMSPOSForCompound(PandPWork& work, size_t word, std::string_view pos);
// Drops the tags that form no compound, and hands a compound's accent on to its later words.
ErrorCode tts_kx_expandAndValidateCompounds(PandPWork& work);

// Turns the chunk tags into spans that cover the sentence.
ErrorCode tts_kx_resolvePHR(PandPWork& work);

// These three match against the sentence's POS string.
ErrorCode tts_kx_doRetagging(PandPWork& work);
ErrorCode tts_kx_doSubtagging(PandPWork& work);
ErrorCode tts_kx_setPhraseType(PandPWork& work);

// Stretches a chunk's first token to its start, and its last token to its end.
void tts_kx_extendPHRContainingTokenTags(PandPWork& work);
void tts_kx_annotateTokenTypeOnEachWord(PandPSentence& sentence);
ErrorCode tts_kx_assignTokenTags(PandPWork& work);
ErrorCode tts_kx_assignTokenPOS(PandPWork& work);

// Joins the strings of each chunk.
ErrorCode tts_kx_createLists(PandPWork& work);
// Counts syllables.
void tts_kx_getPhonWeights(PandPSentence& sentence);

}  // namespace kx::prosody::pandp
