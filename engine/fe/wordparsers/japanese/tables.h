// The read-only tables of the Japanese parser: its settings, the symbols (parts of speech and
// grammar categories), class codes, connection costs between parts of speech, the grammar with its
// conditions and actions, the character kinds and readings, and the kana normalisation. Text in
// them is Shift-JIS. BuiltinTables() holds the component's own; tests may pass others.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/base/types.h"

namespace kx::jparser {

// The settings have room for kMaxSteps steps; a parse in steps takes at most kMaxParseSteps.
inline constexpr size_t kMaxSteps = 5;
inline constexpr u32 kMaxParseSteps = 3;
// The longest dictionary key, in characters.
inline constexpr u16 kMaxWordLength = 20;
inline constexpr i64 kNoConnection = 100000;

using Symbol = i32;  // an index into Tables::symbols; -1 is none, or the sentence boundary
inline constexpr Symbol kNoSymbol = -1;

struct Settings {
  i32 max_parse_trees = 1;  // that the agenda parse collects
  i32 lattice_paths = 1;    // that the backward search wants
  bool output_attributes = false;
  u32 parsing_off = 3;  // 1 refuses to parse
  u32 parse_mode = 3;   // 1 chart, 2 chart with agenda, 3 agenda in steps
  bool hide_underscore = true;
  bool internal_only = false;  // in mode 1, keep only internal categories and the goal
  bool show_costs = false;
  bool merge_readings = false;
  bool ignore_rules = false;
  bool skip_grammar = false;
  i32 max_cell_trees = -1;  // 0 or less: no limit
  std::span<const std::string_view> expensive;
  bool zero_leaf_cost = true;
  std::string_view begin_symbol = "_begin";  // empty: no begin word
  bool char_kind_words = true;
  std::string_view unknown_pos = "unknown";  // empty: no unknown words
  std::string_view unknown_pron = " ";
  i32 prune_from = -1;
  i32 prune_window = -1;  // negative: no pruning
  std::array<i32, kMaxSteps> step_prune_from{7, 7, 7, 0, 0};
  std::array<i32, kMaxSteps> step_prune_window{0, 0, 0, 0, 0};
  std::array<std::string_view, kMaxSteps> step_goal{"rip", "minor_phrase", "phrase"};
  std::array<std::string_view, kMaxSteps> step_fallback{"_rip", "_minor_phrase", "_phrase"};
  u32 step_count = 3;
  std::array<u32, kMaxSteps> step_trees{1, 1, 1, 0, 0};
  std::array<std::string_view, kMaxSteps> step_sentence{"SENTENCE", "SENTENCE", "SENTENCE"};
  bool show_step = false;
  std::array<i32, kMaxSteps> step_time_switch{10, 2, 0, -1, -1};  // negative: no time test
  i32 search_time_switch = 8;
};

struct ClassCode {
  std::string_view part_of_speech;
  char code;
};

// Costs of the columns from `first` to `last`; `skip` counts the columns of this run and those
// before it.
struct ConnectionRun {
  i16 first;
  i16 last;
  i16 skip;
  i16 cost;
};

struct ConnectionRow {
  std::span<const ConnectionRun> runs;  // by first column
  std::span<const i16> dense;           // the costs of the columns outside every run
};

struct Connections {
  // Indexed by symbol + 1 (0 is the boundary): a row or column, negative for none.
  std::span<const i32> rows;
  std::span<const i32> columns;
  std::span<const ConnectionRow> table;
};

struct Rule {
  Symbol parent;
  Symbol left;  // kNoSymbol for a unary rule
  Symbol right;
  u32 left_label;
  u32 right_label;
  i32 action;  // into Tables::actions, or -1
  i64 cost;
  i64 estimate;
};

struct Terminal {
  Symbol category;
  i64 cost;
};

struct AttributeRef {
  Symbol category;
  u32 label;
  std::string_view name;
};

struct Operand {
  bool literal;
  std::string_view text;  // of a literal
  AttributeRef ref;
};

struct Condition {
  enum Op : u32 { kAnd = 0, kOr = 1, kEqual = 2, kNotEqual = 3, kExists = 4 };
  u32 op;
  const Condition* first = nullptr;  // of kAnd and kOr
  const Condition* second = nullptr;
  Operand left{};  // of the comparisons; kExists reads its reference
  Operand right{};
};

struct Action {
  enum Kind : u32 { kAssign = 0, kConditional = 1 };
  u32 kind;
  AttributeRef target{};  // of an assignment
  Operand value{};
  const Condition* condition = nullptr;  // of a conditional; none holds
  std::span<const Action> then_actions{};
  std::span<const Action> else_actions{};
};

struct ConditionalAction {
  const Condition* condition;  // none holds
  std::span<const Action> actions;
  u32 step;  // in which the rules that name it apply
};

enum CharKind : i16 {
  kComma = 0,
  kDigit = 1,
  kLatin = 2,
  kKatakana = 3,
  kOtherKind = 4,
  kTagKind = 254,
  kNoKind = 255,
};

struct CharEntry {
  std::string_view bytes;  // one character
  std::string_view reading;
  i16 kind;
};

// Strings in `from` become those at the same index in `to`.
struct Normalisation {
  std::span<const std::string_view> from;
  std::span<const std::string_view> to;
};

struct Tables {
  Settings settings;
  std::span<const std::string_view> symbols;  // in byte order
  std::span<const ClassCode> class_codes;     // by part of speech
  Connections connections;
  std::span<const Rule> rules;  // by right child, then left child
  std::span<const Terminal> terminals;
  std::span<const ConditionalAction> actions;
  std::span<const CharEntry> characters;  // by bytes, then kind
  std::array<std::string_view, 5> kind_parts_of_speech;
  // Marks after half-width kana, marks after full-width kana, then single characters.
  std::array<Normalisation, 2> half_width_marks;
  std::array<Normalisation, 2> full_width_marks;
  std::array<Normalisation, 2> single;

  Symbol SymbolOf(std::string_view name) const;
  std::string_view NameOf(Symbol symbol) const;
  bool IsInternal(Symbol symbol) const { return NameOf(symbol).starts_with("_I"); }
  // 0 for a part of speech without one.
  char ClassCodeOf(std::string_view part_of_speech) const;
  i64 ConnectionCost(Symbol left, Symbol right) const;
  // -1 without a terminal line.
  i64 TerminalCost(Symbol category) const;
  // The kind of a character in the table, or -1.
  i16 KindOf(std::string_view character) const;
  const CharEntry* Find(std::string_view character, i16 kind) const;
};

const Tables& BuiltinTables();

constexpr Symbol SymbolIn(std::span<const std::string_view> symbols, std::string_view name) {
  size_t low = 0;
  size_t high = symbols.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (symbols[middle] < name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < symbols.size() && symbols[low] == name ? Symbol(low) : kNoSymbol;
}

}  // namespace kx::jparser
