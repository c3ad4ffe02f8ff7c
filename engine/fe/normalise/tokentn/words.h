// The words of a match and of its expansion: where each written word is spoken, and in which
// language.
#pragma once

#include <optional>

#include "common/base/mrblstring.h"
#include "fe/normalise/tokentn/common.h"

namespace kx::tokentn {

// A blank is " " or the ideographic space.
bool IsBlankAt(std::string_view text, size_t offset);
bool StartsWordAt(std::string_view text, size_t offset);
// The text from its first word to its last; for one without words, the empty span at its end.
Span WithoutOuterBlanks(std::string_view text);

// For each word of a match, the offset in the expansion at which its rendering begins.
class WordAlignment {
 public:
  WordAlignment(Heap heap, const Log& log) : log_(log), starts_(heap), offsets_(heap) {}

  // Finds the words of the match, none of which is aligned yet.
  ErrorCode Begin(std::string_view sentence, Span match);
  size_t word_count() const { return starts_.size(); }
  // Which word starts at this position of the sentence, if any.
  std::optional<size_t> WordAt(size_t position) const;

  // `copy` stands at `offset` of the expansion for the sentence's text at `position`.
  void AlignCopy(std::string_view copy, size_t position, size_t offset);
  // The characters of `output`, which stands at `offset`, are marked where words begin.
  void AlignMarked(std::string_view output, ByteSpan markers, size_t first_word, size_t offset);

  // Guesses what is still open and makes the offsets count from the start of `stored`, the part of
  // the expansion that is kept. An alignment that does not add up becomes all zeros.
  std::span<const u16> Finish(std::string_view expansion, Span stored);

 private:
  void Align(size_t position, size_t offset);
  void Set(size_t word, size_t offset);
  void GuessOpenWords(std::string_view expansion);

  Log log_;
  std::string_view sentence_;
  Vector<u32> starts_;
  Vector<u16> offsets_;
};

// A language map has a byte for each byte of its text: "L" or "N" where a word of one of the two
// languages starts, and blanks elsewhere.

// Appends the map of `text`, given a letter or filler for each of its characters.
ErrorCode AppendLanguageMap(const Log& log, std::string_view text, std::string_view letters,
                            mrblstring& map);
// Leaves only the letters at which the language changes; a map without letters becomes empty.
void SanitiseLanguageMap(mrblstring& map);

}  // namespace kx::tokentn
