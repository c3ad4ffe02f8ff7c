// The words of a sentence and the boundaries between them, by position. Accent phrasing writes its
// results here.
#pragma once

#include "fe/mosynt/data/commands.h"
#include "fe/mosynt/data/phones.h"
#include "fe/mosynt/data/syntax_tree.h"

namespace kx::mosynt {

// Positions run from 0 to this.
inline constexpr i32 kMaxPosition = 5000;

struct SentTermWord {
  u32 value = 0;  // the caller's id
  i32 end = 0;
  PhonList phones;  // lexical
  i32 accent = kNoAccent;
};

struct SentTermBound {
  CommandList commands;
  i32 strength = kNoStrength;  // none: no phrase ends here
  MosyntPhraseType phrase_type = MosyntPhraseType::kNone;
};

// A position that is out of range or occupied is reported, and is no failure. Records keep their
// addresses.
class SentTermData {
 public:
  explicit SentTermData(MosyntEnv& env) : env_(env), slots_(env.heap()) {}

  void Clear() { slots_.Clear(); }
  // No record lies at or beyond this position.
  i32 position_count() const { return i32(slots_.size()); }

  // Makes the boundary record unless it exists.
  ErrorCode AssertBoundPosData(i32 position);
  ErrorCode InsertSentTermWord(i32 start, i32 end, u32 value, PhonList phones);
  ErrorCode InsertSentTermPunct(i32 position, MosyntPunctType type);
  // Inserts the terminals of the tree as words.
  ErrorCode SyntTreeToSentTermData(const KbSymTab& symtab, const SyntNode& root);

  // The word that starts at a position, and the boundary there; null or empty when there is none.
  SentTermWord* SentTermWordData(i32 position) const;
  SentTermBound* SentTermBoundData(i32 position) const;
  PhonSpan GetSentTermWordPhonList(i32 position) const;
  CommandSpan GetSentTermCommList(i32 position) const;

  // Replaces `list` by the sentence's phones, with its boundaries and accents.
  ErrorCode GenPhonoRepr(const KbSymTab& symtab, PhonList& list) const;

  // For traces.
  void WriteSentTermData(const KbSymTab& symtab) const;

 private:
  struct Slot {
    Owned<SentTermWord> word;
    Owned<SentTermBound> bound;
  };

  ErrorCode GenWordPhono(const KbSymTab& symtab, const SentTermWord& word,
                         std::optional<size_t>& last_bound, PhonList& list) const;

  MosyntEnv& env_;
  Vector<Slot> slots_;
};

}  // namespace kx::mosynt
