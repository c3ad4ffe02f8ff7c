// The Japanese morphological parser: it looks up every word that may cover each stretch of a
// Shift-JIS text, finds the cheapest path of words through them, and builds parse trees over the
// path with the grammar. The tables of tables.h drive it.
//
//   Parser parser(heap, log, BuiltinTables(), access);
//   KX_TRY(parser.Open());
//   KX_TRY(parser.Parse(text, domains, result));   // result.Leaves() are the words in order
#pragma once

#include "common/base/mrblmap.h"
#include "common/base/mrblstring.h"
#include "common/base/vector.h"
#include "common/runtime/log.h"
#include "fe/wordparsers/core/implementation.h"
#include "fe/wordparsers/japanese/tables.h"

namespace kx::jparser {

inline constexpr ModuleInfo kModule{"WPARSER_IMPL", "5.0", kWparserImplModuleId};

// The most positions of a lattice, the begin word included.
inline constexpr size_t kMaxPositions = 2048;

enum class Event {
  kTooLong = 52000,
  kIncompleteLookup = 52001,
  kEmptyField = 52003,
  kNoSecondField = 1812,
  kNoFirstField = 1813,
  kBadCharEntry = 1817,
};

// A text-normalisation domain over the stretch [from, to) of the text, in half characters.
struct DomainSegment {
  std::string_view domain;
  u32 from = 0;
  u32 to = 0;
};

// A piece of Parser::strings().
struct Str {
  u32 at = 0;
  u32 size = 0;
};

// One character of the text. `size` 0: removed by normalisation.
struct Cell {
  u8 size = 0;
  char bytes[2] = {};
  std::string_view view() const { return {bytes, size}; }
};

// The start of a word that is not one of the boxes: a further reading, or an unknown stretch of
// the path.
inline constexpr u16 kNotInBoxes = u16(-1);

// A word that may cover cells [start, start + key] of the lattice.
struct BoxWord {
  Str word;  // its surface
  Str pos;
  Str pron;
  Str wcost;
  bool has_wcost = false;
  Symbol symbol = kNoSymbol;  // of its part of speech
  u16 start = 0;
  u16 key = 0;  // length - 1
  i32 next_reading = -1;
};

// A node of a partial or output tree.
struct Tree {
  enum Kind : u8 { kWord, kUnary, kBinary };
  Symbol category = kNoSymbol;
  u32 left_label = u32(-1);
  u32 right_label = u32(-1);
  i32 attributes = -1;  // the first, in Parser's attribute list
  Kind kind = kWord;
  i32 left = -1;
  i32 right = -1;  // of a word: its BoxWord
  i64 f = 0;
  i64 g = 0;
  u32 start = 0;
  u32 key = 0;
  u32 step = 0;
  i32 next = -1;  // in its cell
};

struct Attribute {
  Str name;
  Str value;
  i32 next = -1;
};

// A node of a parse tree as the parser hands it out: leaves carry their word.
struct OutNode {
  Symbol category = kNoSymbol;
  i32 first_child = -1;
  i32 next_sibling = -1;
  i32 word = -1;        // a BoxWord
  i32 attributes = -1;  // copied only with `output_attributes`
};

struct ParseResult {
  enum Status : u32 { kFound = 1, kFailed = 2 };
  Status status = kFailed;
  i32 first = -1;  // the first tree; the others are its siblings
  u32 count = 0;
};

class Parser {
 public:
  Parser(Heap heap, const Log& log, const Tables& tables, const WparserDctAccess& access);

  // Checks the grammar and the settings and finds the symbols that the parse needs.
  ErrorCode Open();

  // `text` is Shift-JIS. `domains` may be empty; a stretch outside them is looked up in the
  // domain of the stretch before. What the result names lasts until the next Parse.
  ErrorCode Parse(std::string_view text, std::span<const DomainSegment> domains,
                  ParseResult& result);

  const Tables& tables() const { return tables_; }
  std::string_view View(Str piece) const { return Slice(strings_.view(), piece.at, piece.size); }
  const BoxWord& word(i32 index) const { return words_[size_t(index)]; }
  // Those of the boxes have a start; further readings and unknown stretches of the path not.
  std::span<const BoxWord> words() const { return words_.span(); }
  const OutNode& node(i32 index) const { return out_[size_t(index)]; }
  const Attribute& attribute(i32 index) const { return attributes_[size_t(index)]; }
  // The leaves of the trees, depth first.
  ErrorCode Leaves(const ParseResult& result, Vector<i32>& words) const;
  // The trees of the table, as the trace shows them.
  std::span<const Tree> trees() const { return trees_.span(); }

  // The character look-up for spelling, in "char". `mode` 1 restricts it to entries without
  // restriction.
  struct CharLookup {
    enum Kind : u32 { kNone = 0, kDoubleByte = 2, kSingleByte = 3 };
    Kind kind = kNone;
    u16 key_length = 0;
    mrblstring reading;
  };
  ErrorCode LookUpCharacter(std::string_view text, u32 mode, CharLookup& found);

 private:
  friend class Grammar;

  // Dictionary words, character-kind words, the begin word and unknown words.
  ErrorCode LookUp(std::span<const DomainSegment> domains, bool& complete);
  void MarkTags();
  ErrorCode AddCharKindWords();
  void Normalise();
  ErrorCode LookUpAt(u16 cell, std::span<const DomainSegment> domains,
                     std::string_view& last_domain);
  ErrorCode AddReadings(u16 cell, u16 length, std::string_view key);
  ErrorCode Fetch(std::string_view key, std::string_view domain, bool& found);
  ErrorCode AddUnknownWords();
  ErrorCode AddWord(std::string_view word, std::string_view pos, std::string_view pron,
                    std::string_view wcost, bool has_wcost, u16 start, u16 key);
  ErrorCode ReadingOf(u16 first, u16 count, i16 kind, mrblstring& reading) const;
  ErrorCode Store(std::string_view text, Str& piece);
  ErrorCode CellsToText(u16 first, u16 count, bool normalised, mrblstring& out) const;

  // The lattice and the path search.
  ErrorCode BuildLattice(bool& built);
  ErrorCode AddNodes(bool& complete);
  u32 EndListOf(size_t node) const;
  ErrorCode ListNodesByEnd();
  ErrorCode LinkPredecessors();
  void ForwardPass();
  ErrorCode SearchBack(bool& found);
  ErrorCode TakeFallbackPath(bool& found);
  ErrorCode AddPathWord(u32 node);
  ErrorCode AddUnknownSpan(u32 first, u32 last);
  ErrorCode AddWordTree(i32 word, Symbol category, u32 start, u32 key);

  // Log lines, with the log at its detail level.
  ErrorCode TraceLattice();
  ErrorCode TraceTable() const;
  ErrorCode TraceTree(i32 tree, u32 depth) const;
  ErrorCode AppendWordItems(i32 word, mrblstring& line) const;

  // The CYK table. Its cells come in order of start, then of length key (both below 2048).
  static constexpr u32 CellKey(u32 start, u32 key) { return start << 16 | key; }
  static constexpr u32 StartOf(u32 cell_key) { return cell_key >> 16; }
  ErrorCode AddToCell(i32 tree);
  i32 CellHead(u32 start, u32 key) const;

  Heap heap_;
  Log log_;
  const Tables& tables_;
  WparserDctAccess access_;
  Symbol sentence_ = kNoSymbol;
  Symbol begin_ = kNoSymbol;
  std::array<Symbol, kMaxSteps> goals_{};
  std::array<Symbol, kMaxSteps> fallbacks_{};
  std::array<Symbol, kMaxSteps> sentences_{};

  // Of one parse.
  mrblstring strings_;
  Vector<Cell> cells_;
  Vector<Cell> normalised_;
  Vector<char> tags_;
  Vector<u8> kinds_;
  Vector<BoxWord> words_;
  bool has_begin_ = false;
  u32 positions_ = 0;  // of the lattice

  // The dictionary entry in hand, cut into fields.
  mrblstring entry_;
  Vector<std::string_view> fields_;
  mrblstring key_;
  mrblstring surface_;
  mrblstring scratch_;

  struct Predecessor {
    u32 node;
    i64 cost;
  };
  struct Node {
    i32 word = -1;  // none: the start or end node
    i64 cost_h = 0;
    i64 word_cost = 0;
    u32 first_predecessor = 0;
    u32 predecessor_count = 0;
    i32 best = -1;
    u32 start = 0;
    u32 key = 0;
  };
  Vector<Node> nodes_;
  Vector<Predecessor> predecessors_;
  Vector<u32> end_lists_;  // nodes by the position after their end, in order of creation
  Vector<u32> end_starts_;
  Vector<u8> in_table_;  // for each word: already in the table

  struct CellList {
    i32 first = -1;
    i32 last = -1;
  };
  mrblmap<u32, CellList> cells_table_;
  Vector<Tree> trees_;
  Vector<Attribute> attributes_;
  Vector<OutNode> out_;
};

}  // namespace kx::jparser
