// Reads the words that the dictionary lacks with the language's letter-to-sound tree, the IGTree
// model "lts/" language. It gives each letter, from the letters around it, what the letter adds to
// the transcription: its phonemes, each behind the syllable boundary and stress mark that begin its
// syllable, or "_" for nothing. A feature's name is the offset of the letter that it asks about,
// "-2" or "0", with "#" for the letters beyond the word; or "previous", which asks for the class
// of the letter before, "#" for the first.
#pragma once

#include "common/runtime/log.h"
#include "common/runtime/resource_bundle.h"
#include "fe/core/igtree/igtree.h"

namespace kx::words {

class LetterToSound {
 public:
  LetterToSound(const Log& log, Heap heap)
      : log_(log), model_(heap), offsets_(heap), letters_(heap), values_(heap), raw_(heap) {}

  // Takes the language's tree, if it has one. A damaged one is refused with kBadLetterToSound and
  // its reader's failure.
  ErrorCode Open(const ResourceBundle& rsrc);
  bool is_loaded() const { return model_.is_loaded(); }

  // A reader spells what has no vowel letter, a single letter, short words in capitals or those
  // with a single vowel letter, short words in small letters and words that begin with consonants
  // that no English word begins with; so does this, and it spells words of other letters than "a"
  // to "z" too.
  bool Reads(std::string_view word) const;
  // Replaces `transcription`. The word has one accent, the first primary stress that the tree
  // gives, else one on its first stressed syllable, else on its first syllable.
  ErrorCode Read(std::string_view word, mrblstring& transcription);

 private:
  ErrorCode Load(const ResourceBundle& rsrc, mrblstring& name);
  ErrorCode FindOffsets();
  ErrorCode Tidy(mrblstring& transcription) const;

  const Log& log_;
  IgTreeModel model_;
  Vector<int> offsets_;  // of the letter that each feature asks about
  mrblstring letters_;   // of the word, in lower case
  Vector<std::string_view> values_;
  mrblstring raw_;
};

}  // namespace kx::words
