// The layers that the output rules get, built from the word records:
//
//   text        "ten▲pl▼ euros now"
//   parts       "CCC     NNNNN BBB"    the part of speech
//   inflection  "ppp     ppppp    "    case, gender and number
//   plain text  "ten~~~~ euros now"
//   tokens      "XCUR~~~~~YCUR    "    only where the language asks for it
#pragma once

#include <array>

#include "common/sentence/sentence.h"
#include "fe/normalise/support/stage_support.h"
#include "fe/support/dictionaries.h"

namespace kx::normout {

enum Layer : u16 { kText, kParts, kInflection, kPlainText, kTokens, kLayerCount };

// A stretch of the layers: a word of the text, or what separates two.
struct Piece {
  size_t from;  // in the sentence text
  size_t to;
  size_t end_column;
  size_t word;  // the number of the real word that it belongs to, or stands before
  bool is_separator;
};

class WordLayers {
 public:
  WordLayers(const Dictionaries& dictionaries, Heap heap)
      : dictionaries_(dictionaries), heap_(heap) {}

  ErrorCode Build(const Sentence& sentence, bool with_tokens);

  const mrblstring& operator[](Layer layer) const { return layers_[layer]; }
  size_t columns() const { return layers_[kParts].size(); }
  std::span<const Piece> pieces() const { return pieces_.span(); }
  std::span<const Word> words() const { return words_.span(); }

 private:
  struct Annotation {
    Word record;
    size_t word;  // the real word that it follows
  };

  ErrorCode CollectRecords(const Sentence& sentence);
  ErrorCode AddSeparator(size_t index);
  ErrorCode AddWord(size_t index, std::span<const Annotation>& annotations);
  ErrorCode AddText(size_t from, size_t to, size_t word);
  ErrorCode AddColumns(std::string_view text, char part, char inflection);
  ErrorCode AddAnnotation(std::string_view tag);
  ErrorCode AddPiece(size_t from, size_t to, size_t word, bool is_separator);
  ErrorCode CloseToken();

  const Dictionaries& dictionaries_;
  Heap heap_;
  std::array<mrblstring, kLayerCount> layers_{mrblstring(heap_), mrblstring(heap_),
                                              mrblstring(heap_), mrblstring(heap_),
                                              mrblstring(heap_)};
  Vector<Piece> pieces_{heap_};
  Vector<Word> words_{heap_};
  Vector<Word> tokens_{heap_};
  Vector<Annotation> annotations_{heap_};

  std::string_view text_;
  bool uses_analyser_ = false;
  char part_ = ' ';  // of the word that is being added
  char inflection_ = ' ';
  Word open_token_;
  size_t token_columns_ = 0;  // of the token layer
};

}  // namespace kx::normout
