// Gives words their chunk tags from the syntax tree of the morpho-syntactic analyser. The tree is
// flattened into the nodes that the rules select and its terminals; those are pruned until they
// tile the text, and each is then one chunk.
#pragma once

#include "fe/mosynt/data/syntax_tree.h"
#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

// Fails when the symbols are not loaded, or the tree does not line up with the words.
ErrorCode TagChunksFromTree(PandPWork& work, mosynt::MosyntEnv& analyser,
                            const mosynt::KbSymTab& symbols, const Sentence& source);

}  // namespace kx::prosody::pandp
