// Phrasing through the morpho-syntactic analyser: its accent phrasing over the sentence's syntax
// tree gives each word its prominence and each phrase its record; the word surgery that the
// phonetic strings ask for follows.
#pragma once

#include "fe/mosynt/accent/accent_facade.h"
#include "fe/prosody/common/word_editor.h"

namespace kx::prosody {

struct AccentPhrasingData {
  mosynt::MosyntEnv& analyser;
  const Dictionaries& dictionaries;
  const mosynt::KbSymTab& symbols;
  const mosynt::KbAccPhr& rules;
};

ErrorCode tts_kx_fe_phrasing_Process_Mosynt(const AccentPhrasingData& data, WordEditor& editor,
                                            PauseOfSplitWord pause, const Sentence& sentence);

}  // namespace kx::prosody
