// Matches one rule at one position: the focus, greedily and without going back, then the left and
// the right context, which backtrack over their groups.
#pragma once

#include <array>

#include "fe/core/depes/columns.h"
#include "fe/core/depes/grammar.h"

namespace kx::depes {

// What a position outside the text, an unbound variable and a missing partner hold.
inline constexpr char32_t kNoSymbol = 0;

class Matcher {
 public:
  struct Attempt {
    size_t code_offset;
    size_t layer;
    int start;      // of the focus
    int end;        // the position of the closing boundary
    bool filtered;  // the focus's first character is taken for granted
  };

  struct Focus {
    int start;
    int end;
    bool jumped_to_end;
  };

  Matcher(const DepesGrammar& grammar, const Columns& columns, const Log& log)
      : grammar_(grammar), columns_(columns), log_(log) {}

  // A quick answer for most attempts: the focus begins with an ASCII character that is not there.
  bool FailsAtOnce(const Attempt& attempt) const {
    const ByteSpan code = grammar_.code();
    if (attempt.filtered || attempt.code_offset >= code.size()) return false;
    const u8 op = code[attempt.code_offset];
    return InRange(op, ' ', '~') && columns_[attempt.layer][attempt.start] != op;
  }

  // After a match, code() stands at the rule's action.
  std::optional<Focus> Match(const Attempt& attempt);
  // Failed when the rule is damaged or needs more backtracking than is allowed.
  const ByteReader& code() const { return code_; }

  char32_t captured() const { return captured_; }
  char32_t variable(u8 number) const { return variables_[number]; }
  void ClearVariables();

 private:
  static constexpr size_t kMaxOpenGroups = 49;

  // Where the next character is read.
  struct Cursor {
    int position = 0;
    bool skips_fillers = false;
    size_t layer = 0;
  };

  // A choice that a context can come back to.
  struct Choice {
    u8 op;  // kList, kAlternative or kOptional
    int count;
    int max;
    size_t code_position;
    Cursor cursor;
  };

  bool MatchFocus();
  bool FocusOp(u8 op);
  bool MatchContext(int direction, int position);
  bool ContextOp(u8 op);
  bool SharedOp(u8 op);

  char32_t SymbolAt(int position) const;
  int NextPosition() const;
  template <class Predicate>
  bool Consume(Predicate accepts);
  template <class Predicate>
  int ConsumeUpTo(int max, Predicate accepts);
  bool ConsumeList(u8 terminator);
  bool RepeatTest();
  bool RepeatList();

  bool Test(u8 op, char32_t symbol);
  bool TestList(u8 terminator, int position);
  bool TestInList(u8 op, int position, std::optional<size_t>& saved_layer);
  bool TestVariable(u8 op, u8 number, char32_t symbol);
  bool InRow(const FeatureTable& table, size_t row, char32_t symbol);
  bool InDomain(u8 variable, char32_t symbol);

  bool BeginRepetition();
  bool BeginAlternative();
  bool BeginOptional();
  bool Remember(u8 op, int count, int max, size_t code_position);
  bool Backtrack();
  bool Resume(Choice& choice);
  bool SkipTo(u8 op, int number);

  u8 PeekOp() const { return code_.at_end() ? u8{kEnd} : code_.rest().front(); }
  int ReadMax();

  const DepesGrammar& grammar_;
  const Columns& columns_;
  const Log& log_;

  ByteReader code_;
  Cursor cursor_;
  int direction_ = 1;
  int end_ = 0;
  size_t saved_layer_ = 0;
  bool jumped_to_end_ = false;

  std::array<Choice, kMaxOpenGroups> choices_;
  size_t choice_count_ = 0;
  u32 backtracks_ = 0;

  char32_t captured_ = kNoSymbol;
  std::array<char32_t, 256> variables_{};
  size_t highest_bound_ = 0;
};

// Reads a literal character; malformed text fails the reader.
char32_t ReadCharacter(ByteReader& code);
// Reads a layer's number and gives its index; a layer that does not exist fails the reader.
size_t ReadLayer(ByteReader& code, const Columns& columns);

}  // namespace kx::depes
