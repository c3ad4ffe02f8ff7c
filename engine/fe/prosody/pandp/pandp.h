// The two phrasing methods that work on a copy of the sentence: "PandP", phrasing and prominence by
// a language's rule file, and weak phrasing by a CRF model.
#pragma once

#include "fe/prosody/common/word_editor.h"
#include "fe/prosody/pandp/structure/statistical_phrasing.h"
#include "fe/prosody/pandp/tree/tree_chunks.h"
#include "fe/prosody/weak_phrasing/weak_phrasing.h"

namespace kx::prosody {

class PandP {
 public:
  // The symbols need be loaded only for rules that take their chunks from the syntax tree.
  PandP(const ResourceBundle& rsrc, mosynt::MosyntEnv& analyser, const mosynt::KbSymTab& symbols)
      : rsrc_(rsrc), analyser_(analyser), symbols_(symbols) {}

  // Loads the rule file, if there is one, and the boundary models. Once; after a failure the object
  // is of no use.
  ErrorCode Load();
  bool has_rules() const { return has_rules_; }

  // At the start of a request.
  ErrorCode SetParams(const Dictionaries& dictionaries);

  // Needs rules. The database is written last.
  ErrorCode PhraseByRules(const Sentence& sentence);
  // Also splits the words that have a split mark.
  ErrorCode PhraseByCrf(const Sentence& sentence, WeakPhrasing& model);

 private:
  ErrorCode GetSentenceData(const Sentence& sentence);
  ErrorCode TagWords();
  ErrorCode PrepareTokensAndChunks();
  ErrorCode GetProsodicStructure();
  ErrorCode FindWeakBoundaries(WeakPhrasing& model);

  const ResourceBundle& rsrc_;
  mosynt::MosyntEnv& analyser_;
  const mosynt::KbSymTab& symbols_;
  bool has_rules_ = false;
  pandp::PandPWork work_{rsrc_};
  pandp::StatisticalPhrasing statistical_{rsrc_};
  pandp::ProsodicLevel level0_{rsrc_.heap};
  pandp::ProsodicLevel level1_{rsrc_.heap};
  Vector<WeakWord> weak_words_{rsrc_.heap};
  WordEditor editor_{rsrc_.heap};
};

}  // namespace kx::prosody
