// Finds the prompts of a database in the stretches of a sentence that are open to matching: on the
// normalised text of the linguistic database, or on the text as the user wrote it.
#pragma once

#include "common/sentence/sentence.h"
#include "fe/prompts/apdb.h"

namespace kx::prompts {

// Each prompt of the database, in its order, in each open item.
ErrorCode tts_kx_activeprompt_db_Consult(ActivePromptDb& db, WorkingSet& set, ConsultItems& items,
                                         const Sentence& sentence);
ErrorCode tts_kx_activeprompt_db_ConsultOriOrth(ActivePromptDb& db, WorkingSet& set,
                                                ConsultItems& items);

// The first acceptable occurrence of the prompt in item `item`, if any, is inserted.
ErrorCode tts_kx_activeprompt_Consult(const ActivePrompt& prompt, std::string_view tn_types,
                                      WorkingSet& set, ConsultItems& items, size_t item,
                                      const Sentence& sentence);
ErrorCode tts_kx_activeprompt_ConsultOriOrth(const ActivePrompt& prompt, WorkingSet& set,
                                             ConsultItems& items, size_t item);

// Adds a prompt marker for the prompt at text offset `start`, before the first marker behind it.
// `added`, unless null, receives its index.
ErrorCode AddPromptMarker(const ActivePrompt& prompt, WorkingSet& set, u16 start, i64 length,
                          size_t* added);

}  // namespace kx::prompts
