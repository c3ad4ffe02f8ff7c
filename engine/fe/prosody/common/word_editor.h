// Deletes, splits and joins words as tags in their phonetic strings ask. The changes to the
// sentence text are collected, so that positions stay valid until they are all made at once.
//
//   KX_TRY(editor_.Start(sentence));
//   KX_TRY(editor_.SplitWords(PauseOfSplitWord::kMoves));
//   KX_TRY(editor_.AdjustSentenceAndMarkers());
//
// A word in a recorded prompt only loses its tags.
#pragma once

#include "common/base/mrblstring.h"
#include "common/sentence/sentence.h"

namespace kx::prosody {

enum class PauseOfSplitWord { kCopied, kMoves };

// Copies every field that is set.
ErrorCode hlp_CopyWordRec(Word source, Word target);

class WordEditor {
 public:
  explicit WordEditor(Heap heap) : edits_(heap), positions_(heap), text_(heap) {}

  ErrorCode Start(const Sentence& sentence);

  // "{DEL}": the word goes, with a blank or "_" next to it.
  ErrorCode DeleteWords();
  // "{SEP2}": the word becomes two behind its second character.
  ErrorCode SplitWords(PauseOfSplitWord pause);
  // "{LPC}" and "{LEC}" join the word to the one on its left, "{RPC}" and "{REC}" to that on its
  // right. The result has the fields of the right word for a proclitic (P) and of the left one for
  // an enclitic (E). With a second "C" a tag holds only where "_" stands between the words.
  ErrorCode JoinClitics();

  // Edits the text and moves the markers and word records with it. A record that is empty then is
  // deleted.
  ErrorCode AdjustSentenceAndMarkers();

 private:
  enum class Edit : u8 { kKeep, kInsertBlank, kDelete };

  void Mark(size_t position, Edit edit);
  void MarkDeleted(Word word);
  ErrorCode SplitWord(Word word, PauseOfSplitWord pause);
  ErrorCode Join(Word left, Word right, bool proclitic);
  ErrorCode SetWithoutTags(Word word, std::span<const std::string_view> tags,
                           std::string_view phonemes, std::string_view more_phonemes = "");

  ErrorCode BuildText();
  // Where a span that starts, or ends, at an old position does so in the new text.
  size_t NewStart(size_t position) const;
  size_t NewEnd(size_t position) const;

  Sentence sentence_;
  Vector<Edit> edits_;     // one for each byte of the text
  Vector<u32> positions_;  // of each byte, and of the end, in the new text
  mrblstring text_;
  bool edited_ = false;
};

}  // namespace kx::prosody
