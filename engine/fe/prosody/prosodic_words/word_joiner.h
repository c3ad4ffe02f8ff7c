// Makes one word record of several that follow each other with one byte between them.
//
//   KX_TRY(joiner_.Start(sentence, first));
//   KX_TRY(joiner_.Add(second));
//   KX_TRY(joiner_.Store(annotations));
#pragma once

#include "common/base/mrblstring.h"
#include "common/sentence/sentence.h"

namespace kx::prosody {

class WordJoiner {
 public:
  explicit WordJoiner(Heap heap) : phonemes_(heap), tags_(heap), hexa_(heap), nlu_(heap) {}

  ErrorCode Start(const Sentence& sentence, Word first);
  // Deletes the word's record, and puts "-" in front of its text.
  ErrorCode Add(Word word);
  // Writes the first word's record, with these annotations and the joined parts of speech.
  ErrorCode Store(std::string_view nlu);

  // Whether the joined fields would stay within the limits of a prosodic word.
  bool HasRoomFor(Word word) const;
  // Makes the split marks of the word added last count from the start of the first word.
  void RebaseSplitMarks();
  // Asks for the word to be split again behind its second syllable.
  ErrorCode SplitBehindSecondSyllable();

 private:
  Sentence sentence_;
  Word first_;
  u16 end_ = 0;
  mrblstring phonemes_;
  mrblstring tags_;
  mrblstring hexa_;  // empty unless every word has one
  bool all_have_hexa_ = false;
  size_t syllables_ = 0;
  size_t syllables_before_last_ = 0;
  size_t last_offset_ = 0;  // of the last word's phonemes
  mrblstring nlu_;
};

}  // namespace kx::prosody
