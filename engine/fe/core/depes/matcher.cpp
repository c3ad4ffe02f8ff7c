#include "fe/core/depes/matcher.h"

#include "interfaces/fe_depes.h"

namespace kx::depes {
namespace {

constexpr int kForward = 1;
constexpr int kBackward = -1;
constexpr int kUnboundedCount = 5000;
// For one context. Nested repetitions can need exponentially many.
constexpr u32 kMaxBacktracks = 1 << 20;

constexpr bool IsText(char32_t symbol) { return symbol != kNoSymbol && symbol != kBoundary; }

constexpr bool IsLayerSwitch(u8 op) { return op >= kEnterLayer && op <= kLeaveLayerAlt; }
constexpr bool IsLayerEntry(u8 op) { return op == kEnterLayer || op == kEnterLayerAlt; }

// The tests that stand alone in every section, and in a kRepeat.
constexpr bool IsPlainTest(u8 op) {
  return (op >= kVariable && op <= kNotInPaired) || op == kIs || op == kIsNot || op == kNotVariable;
}

}  // namespace

char32_t ReadCharacter(ByteReader& code) {
  if (code.at_end() || code.rest().front() < 0x80) return code.U8();
  const DecodedChar character = DecodeUtf8(AsText(code.rest()));
  code.Skip(character.length);
  return code.Require(character.code.ok()) ? character.value : kNoSymbol;
}

size_t ReadLayer(ByteReader& code, const Columns& columns) {
  const size_t layer = code.U8() - size_t{1};
  return code.Require(layer < columns.layer_count()) ? layer : 0;
}

std::optional<Matcher::Focus> Matcher::Match(const Attempt& attempt) {
  code_ = ByteReader(grammar_.code()).At(attempt.code_offset);
  cursor_ = {attempt.start + attempt.filtered, attempt.filtered, attempt.layer};
  saved_layer_ = attempt.layer;
  direction_ = kForward;
  end_ = attempt.end;
  jumped_to_end_ = false;
  if (!MatchFocus()) return std::nullopt;

  const Focus focus{attempt.start, cursor_.position, jumped_to_end_};
  const bool inside = focus.start <= end_ && focus.start <= focus.end && focus.end <= end_ + 1;
  if (inside && MatchContext(kBackward, focus.start - 1) && MatchContext(kForward, focus.end)) {
    return focus;
  }
  return std::nullopt;
}

void Matcher::ClearVariables() {
  if (highest_bound_ == 0) return;
  std::fill_n(variables_.begin(), highest_bound_ + 1, kNoSymbol);
  highest_bound_ = 0;
}

// Sections

bool Matcher::MatchFocus() {
  for (u8 op = PeekOp(); op != kEnd; op = PeekOp()) {
    if (!IsLayerSwitch(op) && op != kToEnd) cursor_.position = NextPosition();
    if (!FocusOp(op)) return false;
    cursor_.skips_fillers = !IsLayerSwitch(op);
  }
  code_.Skip(1);
  return code_.ok();
}

bool Matcher::FocusOp(u8 op) {
  switch (op) {
    case kCapture:
      return Consume([&](int at) { return Test(code_.U8(), SymbolAt(at)); });
    case kList:
      return ConsumeList(code_.U8());
    case kToEnd:
      code_.Skip(1);
      cursor_.position = end_;
      jumped_to_end_ = true;
      return true;
    default:
      return SharedOp(op);
  }
}

bool Matcher::MatchContext(int direction, int position) {
  direction_ = direction;
  cursor_.position = position;
  cursor_.skips_fillers = true;
  choice_count_ = 0;
  backtracks_ = 0;
  for (u8 op = PeekOp(); op != kEnd; op = PeekOp()) {
    if (!ContextOp(op) && !Backtrack()) return false;
  }
  code_.Skip(1);
  return code_.ok();
}

bool Matcher::ContextOp(u8 op) {
  switch (op) {
    case kList:
      return BeginRepetition();
    case kAlternative:
      return BeginAlternative();
    case kOptional:
      return BeginOptional();
    default:
      return SharedOp(op);
  }
}

bool Matcher::SharedOp(u8 op) {
  if (IsPlainTest(op)) return Consume([&](int at) { return Test(code_.U8(), SymbolAt(at)); });
  if (IsLayerSwitch(op)) {
    code_.Skip(1);
    if (IsLayerEntry(op)) {
      saved_layer_ = std::exchange(cursor_.layer, ReadLayer(code_, columns_));
    } else {
      code_.Skip(1);
      cursor_.layer = saved_layer_;
    }
    cursor_.skips_fillers = false;
    return true;
  }
  switch (op) {
    case kRepeatList:
      return RepeatList();
    case kRepeat:
      return RepeatTest();
    case kFillers:
      code_.Skip(1);
      cursor_.skips_fillers = true;
      return true;
    default:
      return Consume([&](int at) { return SymbolAt(at) == ReadCharacter(code_); });
  }
}

// Reading the text

char32_t Matcher::SymbolAt(int position) const {
  return position >= 0 && position <= end_ ? columns_[cursor_.layer][position] : kNoSymbol;
}

int Matcher::NextPosition() const {
  int position = cursor_.position;
  while (cursor_.skips_fillers && SymbolAt(position) == kLayerFiller) position += direction_;
  return position;
}

// Moves past the next character if `accepts(its position)`.
template <class Predicate>
bool Matcher::Consume(Predicate accepts) {
  const int position = NextPosition();
  if (position < 0) KX_LOG(log_, kLogNotice, "warning: nr < 0 (1)");
  if (position < 0 || position > end_ || !accepts(position)) return false;
  cursor_.position = position + direction_;
  cursor_.skips_fillers = true;
  return true;
}

// Runs the code that follows on up to `max` characters, counts those it accepts and goes back to
// it.
template <class Predicate>
int Matcher::ConsumeUpTo(int max, Predicate accepts) {
  const size_t start = code_.position();
  int count = 0;
  for (; count < max && Consume(accepts); ++count) code_.Seek(start);
  code_.Seek(start);
  return count;
}

bool Matcher::ConsumeList(u8 terminator) {
  return Consume([&](int at) { return TestList(terminator, at); });
}

bool Matcher::RepeatTest() {
  code_.Skip(1);
  const int min = code_.U8();
  const int max = ReadMax();
  const u8 test = code_.U8();
  if (!code_.Require(IsPlainTest(test))) return false;
  const int count = ConsumeUpTo(max, [&](int at) { return Test(test, SymbolAt(at)); });
  Test(test, kNoSymbol);  // only steps over the operand
  return count >= min;
}

bool Matcher::RepeatList() {
  code_.Skip(1);
  const int min = code_.U8();
  const int count = ConsumeUpTo(ReadMax(), [&](int at) { return TestList(kRepeatList, at); });
  while (code_.ok()) {
    const size_t at = code_.position();
    if (code_.U8() == kRepeatList && !LooksLikeOperand(grammar_.code(), at)) break;
  }
  return count >= min;
}

int Matcher::ReadMax() {
  const u8 max = code_.U8();
  return max == kUnbounded ? kUnboundedCount : max;
}

// Tests of one character. Each reads its operand.

bool Matcher::Test(u8 op, char32_t symbol) {
  if (op == kIs || op == kIsNot) {
    return (ReadCharacter(code_) == symbol) == (op == kIs) && IsText(symbol);
  }
  const u8 operand = code_.U8();
  if (!IsText(symbol)) return false;
  const size_t row = operand - size_t{1};
  switch (op) {
    case kInClass:
    case kNotInClass:
      return InRow(grammar_.classes(), row, symbol) == (op == kInClass);
    case kInPaired:
    case kNotInPaired:
      return InRow(grammar_.paired(), row, symbol) == (op == kInPaired);
    case kCapture:
      if (!InRow(grammar_.paired(), row, symbol)) return false;
      captured_ = grammar_.Partner(row, symbol);
      return true;
    default:
      return TestVariable(op, operand, symbol);
  }
}

bool Matcher::TestList(u8 terminator, int position) {
  const size_t own_layer = cursor_.layer;
  std::optional<size_t> saved_layer;
  for (u8 op = code_.U8(); op != terminator; op = code_.U8()) {
    if (!code_.ok() || !TestInList(op, position, saved_layer)) {
      cursor_.layer = own_layer;
      return false;
    }
  }
  return true;
}

bool Matcher::TestInList(u8 op, int position, std::optional<size_t>& saved_layer) {
  if (op == kVariable || op == kNotVariable) {
    // Unlike those outside a list, these two also take the boundary.
    const u8 number = code_.U8();
    if (number <= grammar_.variable_count()) return TestVariable(op, number, SymbolAt(position));
    KX_LOG(log_, kLogNotice, "warning: pActRule > nr_vars (%d)", op == kVariable ? 1 : 2);
    return false;
  }
  if (IsPlainTest(op) || op == kCapture) return Test(op, SymbolAt(position));
  if (IsLayerEntry(op)) {
    saved_layer = std::exchange(cursor_.layer, ReadLayer(code_, columns_));
    return IsText(SymbolAt(position));
  }
  code_.Skip(1);
  if (!IsLayerSwitch(op)) return true;
  if (!saved_layer) return false;
  cursor_.layer = *saved_layer;
  return IsText(SymbolAt(position));
}

bool Matcher::TestVariable(u8 op, u8 number, char32_t symbol) {
  if (!code_.Require(number >= 1 && number <= grammar_.variable_count())) return false;
  char32_t& value = variables_[number];
  if (op == kNotVariable) return value != symbol;
  if (value == kNoSymbol && InDomain(number, symbol)) {
    value = symbol;
    highest_bound_ = std::max<size_t>(highest_bound_, number);
  }
  return value == symbol;
}

bool Matcher::InRow(const FeatureTable& table, size_t row, char32_t symbol) {
  return code_.Require(row < table.size()) && table.Holds(row, symbol);
}

bool Matcher::InDomain(u8 variable, char32_t symbol) {
  const auto [kind, row] = grammar_.DomainOf(variable);
  if (kind == kDomainClass) return InRow(grammar_.classes(), row, symbol);
  return kind != kDomainPaired || InRow(grammar_.paired(), row, symbol);
}

// Groups of a context

// Takes as few characters as it may; backtracking adds one at a time.
bool Matcher::BeginRepetition() {
  code_.Skip(1);
  const int min = code_.U8();
  const int max = ReadMax();
  const size_t tests = code_.position();
  for (int count = 0; count < min; ++count) {
    code_.Seek(tests);
    if (!ConsumeList(kList)) return false;
  }
  while (min == 0 && code_.U8() != kList && code_.ok()) continue;
  return Remember(kList, min, max, tests);
}

bool Matcher::BeginAlternative() {
  code_.Skip(1);
  const u8 number = code_.U8();
  if (number == kGroupOpen) return Remember(kAlternative, number, 0, code_.position());
  // At the start of a later alternative, the one before it has matched.
  return number == kGroupClose || SkipTo(kAlternative, kGroupClose);
}

// The content is tried only when what follows fails without it.
bool Matcher::BeginOptional() {
  code_.Skip(1);
  if (code_.U8() == kGroupClose) return true;
  return Remember(kOptional, 0, 0, code_.position()) && SkipTo(kOptional, kGroupClose);
}

bool Matcher::Remember(u8 op, int count, int max, size_t code_position) {
  if (!code_.Require(choice_count_ < choices_.size())) return false;
  choices_[choice_count_++] = {op, count, max, code_position, cursor_};
  return true;
}

bool Matcher::Backtrack() {
  while (choice_count_ > 0 && code_.Require(++backtracks_ <= kMaxBacktracks)) {
    Choice& choice = choices_[choice_count_ - 1];
    cursor_ = choice.cursor;
    code_.Seek(choice.code_position);
    if (choice.op == kOptional) {
      --choice_count_;
      return true;
    }
    if (Resume(choice)) return true;
    --choice_count_;
  }
  return false;
}

// Goes on with one more character of a repetition, or with the next alternative.
bool Matcher::Resume(Choice& choice) {
  ++choice.count;
  if (choice.op == kAlternative) {
    const bool found = SkipTo(kAlternative, choice.count);
    choice.code_position = code_.position();
    return found;
  }
  if (choice.count > choice.max || !ConsumeList(kList)) return false;
  choice.cursor = {cursor_.position, true, choice.cursor.layer};
  return true;
}

// Moves behind the pair (op, number) of the group that the code is in, and passes over nested
// groups. When the group closes first, it moves behind that and answers false.
bool Matcher::SkipTo(u8 op, int number) {
  size_t depth = 0;
  while (code_.ok()) {
    const size_t at = code_.position();
    if (code_.U8() != op) continue;
    const u8 marker = PeekOp();
    if (marker != kGroupClose && LooksLikeOperand(grammar_.code(), at)) continue;
    if (depth == 0 && (marker == number || marker == kGroupClose)) {
      code_.Skip(1);
      return marker == number;
    }
    if (marker == kGroupClose) {
      --depth;
    } else if (marker == kGroupOpen || op == kOptional) {
      ++depth;
    }
  }
  return false;
}

}  // namespace kx::depes
