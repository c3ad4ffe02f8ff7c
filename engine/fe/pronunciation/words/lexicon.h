// Transcribes written words with the dictionary "g2p". Both operations add to a pronunciation.
#pragma once

#include <optional>

#include "common/runtime/log.h"
#include "fe/pronunciation/words/letter_to_sound.h"
#include "fe/pronunciation/words/pronunciation.h"
#include "fe/support/dictionaries.h"

namespace kx::words {

class Lexicon {
 public:
  Lexicon(const Dictionaries& dictionaries, const Log& log, Heap heap)
      : dictionaries_(dictionaries),
        log_(log),
        letter_to_sound_(log, heap),
        key_(heap),
        transcription_(heap) {}

  // Takes the language's letter-to-sound tree, if it has one.
  ErrorCode OpenLetterToSound(const ResourceBundle& rsrc) { return letter_to_sound_.Open(rsrc); }

  void set_part_count(u8 count) { part_count_ = count; }
  // The text-normalisation type whose entries are preferred.
  void set_domain(std::string_view domain) { domain_ = domain; }

  // As a whole, else piece by piece; a piece that the dictionary lacks by the letter-to-sound tree,
  // else letter by letter. Punctuation is silent unless the dictionary has it as a word.
  ErrorCode Read(std::string_view word, Pronunciation& out);
  // By the names of its characters.
  ErrorCode Spell(std::string_view text, Pronunciation& out);

 private:
  using Entry = std::optional<DctEntry>;

  ErrorCode ReadWhole(std::string_view word, Pronunciation& out, bool& found);
  ErrorCode ReadPieces(std::string_view text, Pronunciation& out);
  ErrorCode ReadLetters(std::string_view& rest, Pronunciation& out);
  ErrorCode ReadMark(std::string_view& rest, Pronunciation& out);
  ErrorCode ReadUnknown(std::string_view letters, Pronunciation& out);
  size_t PieceEnd(std::string_view text, size_t from) const;

  ErrorCode Find(std::string_view written, std::string_view domain, Entry& entry);
  ErrorCode FindKey(std::string_view key, std::string_view domain, Entry& entry) const;

  const Dictionaries& dictionaries_;
  const Log& log_;
  LetterToSound letter_to_sound_;
  mrblstring key_;
  mrblstring transcription_;
  std::string_view domain_;
  u8 part_count_ = 1;
};

}  // namespace kx::words
