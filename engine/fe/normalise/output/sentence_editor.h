// Writes the output of the rules back into a sentence: its text, word records and markers.
#pragma once

#include "common/sentence/text_edit.h"
#include "fe/normalise/output/rule_output.h"

namespace kx::normout {

enum class Event { kOutOfMemory = 43000, kWrongGrammar = 43001 };

class SentenceEditor {
 public:
  SentenceEditor(const WordLayers& layers, const RuleOutput& output, const Log& log, Heap heap)
      : layers_(layers), output_(output), log_(log), heap_(heap) {}

  ErrorCode Apply(const Sentence& sentence);

 private:
  // A piece that the rules changed.
  struct Change {
    size_t from;
    size_t to;
    size_t new_from;
    size_t new_to;
  };

  ErrorCode RewriteText();
  ErrorCode RewritePiece(const Piece& piece, std::string_view text);
  ErrorCode StoreTags(size_t word_start);
  bool MayJoin(size_t word) const;

  const Change* LastChangeBefore(size_t position) const;
  size_t Moved(size_t position) const;
  void MoveMarkers() const;
  ErrorCode MoveWords() const;
  ErrorCode JoinWords();
  ErrorCode Join(Word first, Word second);

  const WordLayers& layers_;
  const RuleOutput& output_;
  const Log& log_;
  Heap heap_;

  Sentence sentence_;
  Word tag_cursor_;
  size_t copied_ = 0;
  mrblstring text_{heap_};
  mrblstring word_{heap_};
  Vector<Change> changes_{heap_};
  Vector<u8> joins_{heap_};  // the real words that join the one before them
};

}  // namespace kx::normout
