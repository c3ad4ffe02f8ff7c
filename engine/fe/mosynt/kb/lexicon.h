// A lexicon maps keys to lists of entries. It is a trie in a compact encoding that is walked where
// it lies; where it is damaged, nothing is found.
#pragma once

#include "common/datafiles/detached_data.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {

// The number of a phone, constituent, atom or grapheme in the symbol table.
using SymbolId = u32;
inline constexpr SymbolId kNoSymbol = 0;

enum class LexKind : u16 {
  kFullForms = 0,
  kMorphemes = 1,
  kSubMorphemes = 2,
  kPhones = 3,
  kConstituents = 4,
  kAtoms = 5,
  kGraphemes = 6,
  kProperties = 7,
};

struct Trie {
  ByteSpan bytes;
  bool has_back_offsets = false;
};

// One entry, or the nil entry. It lasts as long as its lexicon.
class LexEntry {
 public:
  LexEntry() = default;

  bool IsValidEntry() const { return cons_ != kNoSymbol; }
  SymbolId cons() const { return cons_; }
  i32 GetEntryCost() const { return cost_; }
  std::string_view GetEntryPhon() const { return phon_; }
  // The key, or as much of its end as fits; "???" in a lexicon without back offsets.
  void GetEntryGraph(BoundedText& out) const;
  // The next entry of the same key; nil behind the last.
  LexEntry GetNextEntry() const;

  // Whether both are the same entry of the same lexicon.
  bool operator==(const LexEntry& other) const { return phon_.data() == other.phon_.data(); }

 private:
  friend class LexCursor;
  LexEntry(Trie trie, u32 node, bool has_cost, size_t offset);

  Trie trie_;
  std::string_view phon_;
  u32 node_ = 0;
  u32 next_ = 0;
  SymbolId cons_ = kNoSymbol;
  i32 cost_ = 0;
  bool has_cost_ = false;
};

// A place in a lexicon: behind the bytes of a key that have been looked up so far.
class LexCursor {
 public:
  explicit LexCursor(Trie trie) : trie_(trie) {}

  // False, and the cursor stays, when no key goes on with this byte.
  bool LookupChar(char ch);
  // False, and the cursor is of no further use, when no key goes on with these bytes.
  bool Lookup(std::string_view bytes);
  // Nil unless a key ends here.
  LexEntry GetFirstEntry() const;

 private:
  static constexpr u32 kRoot = 1;

  Trie trie_;
  u32 node_ = kRoot;
  u32 label_position_ = 0;
};

// A lexicon that is not loaded has no entries.
class KbLex {
 public:
  // A file whose first chunk is something else loads as no lexicon.
  ErrorCode loadLex(const ResourceBundle& rsrc, LexKind kind);
  // The same, but a language need not have a readable lexicon of full forms.
  ErrorCode InitLex(const ResourceBundle& rsrc, LexKind kind);
  void FinishLex() { *this = {}; }
  bool loaded() const { return !data_.empty(); }

  LexCursor StartLookup() const { return LexCursor(trie_); }
  // The first entry of a key, or nil.
  LexEntry Find(std::string_view key) const;

 private:
  DetachedData data_;
  Trie trie_;
};

}  // namespace kx::mosynt
