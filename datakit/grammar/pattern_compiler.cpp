/*
 * Compiles a pattern tree into the byte code of one section of a rule. The compiler walks the tree
 * once and appends ops, choosing forms that depend on whether the section is the focus or a
 * context. The interpreter finds the end of groups and lists by searching for a byte value, so the
 * compiler also records which bytes are really ops. Where that search would go wrong, it refuses
 * the pattern instead of writing it.
 */
#include <algorithm>

#include "datakit/grammar/pattern.h"
#include "fe/core/depes/bytecode.h"

namespace kx::datakit::grammar {
namespace {

using namespace depes;

// Longer groups are nested, so that no alternative's number is the value of a closing op.
constexpr std::size_t kMaxAlternatives = kList - 1;

// Serves for a single pattern, as the code it gathers is not cleared between calls.
class PatternCompiler {
 public:
  explicit PatternCompiler(Section section) : section_(section) {}

  Bytes Compile(const Pattern& pattern) {
    Element(pattern);
    Emit(kEnd);
    return code_;
  }

 private:
  bool InFocus() const { return section_ == Section::kFocus; }
  static bool IsCapture(const Pattern& p) {
    return p.kind == Pattern::kTest && p.code[0] == kCapture;
  }
  static bool IsOneCharacter(const Pattern& p) {
    return p.kind == Pattern::kLiteral || p.kind == Pattern::kTest || p.kind == Pattern::kList;
  }

  void Emit(Op op, std::initializer_list<int> operands = {}) {
    Bytes bytes{op};
    for (const int operand : operands) bytes.push_back(static_cast<std::uint8_t>(operand));
    Emit(bytes);
  }
  // One op with its operands.
  void Emit(const Bytes& bytes) {
    // Raw bytes come through here too: their first byte is noted as the op and the others as its
    // operands.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      code_.push_back(bytes[i]);
      is_op_.push_back(i == 0);
    }
  }

  // Repeats of one character have ops of their own. For anything longer only a plain "?" can be
  // expressed, by an optional group around it.
  void Element(const Pattern& pattern) {
    if (!pattern.repeat) return Once(pattern);
    if (IsOneCharacter(pattern)) return Repeated(pattern, *pattern.repeat);
    if (pattern.repeat->min != 0 || pattern.repeat->max != 1 || pattern.repeat->possessive) {
      Fail("only a single character can be repeated");
    }
    const std::size_t start = OpenGroup(kOptional);
    Once(pattern);
    CloseGroup(kOptional, start);
  }

  void Once(const Pattern& pattern) {
    switch (pattern.kind) {
      case Pattern::kLiteral:
        // A literal whose first byte is below kPadded is written behind kIs; from kPadded up the
        // character stands in the code by itself.
        return pattern.code[0] < kPadded ? Tests(pattern) : Emit(pattern.code);
      case Pattern::kTest:
        // A context knows the capture only as a member of a list.
        return IsCapture(pattern) && !InFocus() ? List(pattern) : Emit(pattern.code);
      case Pattern::kRaw:
        return Emit(pattern.code);
      case Pattern::kList:
        return List(pattern);
      case Pattern::kSequence:
        return Sequence(pattern.parts);
      case Pattern::kAlternatives:
        return Alternatives(pattern.parts);
      case Pattern::kLayer:
        return OnLayer(pattern, [&] { Sequence(pattern.parts); });
    }
  }

  // A left context is stored from the focus outwards: a b c becomes c b a. Nested sequences are
  // turned round in the same way when they are reached, while the bytes of a character keep their
  // order.
  void Sequence(std::vector<Pattern> parts) {
    if (section_ == Section::kLeftContext) std::ranges::reverse(parts);
    for (const Pattern& part : parts) Element(part);
  }

  // The interpreter remembers one layer to go back to, so switches do not nest.
  void OnLayer(const Pattern& pattern, auto&& emit_content) {
    if (std::exchange(on_other_layer_, true)) Fail("layer switches do not nest");
    Emit(kEnterLayer, {pattern.code[0]});
    emit_content();
    Emit(kLeaveLayer, {1});
    on_other_layer_ = false;
  }

  // In the focus a list is its tests between two kList ops. In a context the op also has bounds,
  // which are 1 and 1 for a list without a repeat.
  void List(const Pattern& pattern) {
    if (!InFocus()) return BoundedList(kList, pattern, 1, 1);
    Emit(kList);
    Tests(pattern);
    Emit(kList);
  }

  // A repeat in a context that is not possessive becomes a kList with bounds. The others use
  // kRepeat for a single test, or kRepeatList where there is a list or a capture. So Vowel+ in a
  // right context is kList, 1, kUnbounded, the class test, kList, but Vowel++ is kRepeat, 1,
  // kUnbounded, the test.
  void Repeated(const Pattern& pattern, Pattern::Repeat repeat) {
    if (!InFocus() && !repeat.possessive)
      return BoundedList(kList, pattern, repeat.min, repeat.max);
    if (pattern.kind == Pattern::kList || IsCapture(pattern)) {
      return BoundedList(kRepeatList, pattern, repeat.min, repeat.max);
    }
    Emit(kRepeat, {repeat.min, repeat.max});
    Tests(pattern);
  }

  void BoundedList(Op op, const Pattern& pattern, int min, int max) {
    Emit(op, {min, max});
    // Taken behind the bounds, so that a bound with the same value as the op is not mistaken for
    // one.
    const std::size_t start = code_.size();
    Tests(pattern);
    // Behind a capture the closing op would pass for an operand; a test that holds anyway parts
    // them.
    if (op == kRepeatList && LooksLikeOperand(code_, code_.size())) Emit(kIsNot, {kBoundary});
    // This has to look before the closing op is added, or it would find that one. It counts every
    // byte of this value, operands and parts of characters included.
    const bool holds_own_op = std::find(code_.begin() + start, code_.end(), op) != code_.end();
    Emit(op);
    if (op == kRepeatList) CheckSearchable(op, start);
    if (op == kList && min == 0 && holds_own_op) FailAmbiguous(op);
  }

  // Writes tests that all apply to the same character, which is why a left context does not
  // reverse them. Lists within lists are flattened. A string of several characters is a sequence
  // and is refused here.
  void Tests(const Pattern& pattern) {
    const auto each_part = [&] {
      for (const Pattern& part : pattern.parts) {
        if (part.repeat) Fail("a list holds tests of one character");
        Tests(part);
      }
    };
    switch (pattern.kind) {
      case Pattern::kLiteral:
        return Emit(ByteWriter().U8(kIs).Append(pattern.code).Take());
      case Pattern::kTest:
      case Pattern::kRaw:
        return Emit(pattern.code);
      case Pattern::kList:
        return each_part();
      case Pattern::kLayer:
        return OnLayer(pattern, each_part);
      default:
        Fail("a list holds tests of one character");
    }
  }

  // The first alternative follows the opening op directly, and the others are numbered from 2.
  // When there are too many, the last slot takes a nested group with all that remain: with a limit
  // of 4, six alternatives would become three and a group of three, numbered afresh.
  void Alternatives(std::span<const Pattern> alternatives) {
    const std::size_t start = OpenGroup(kAlternative);
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
      if (i > 0) Emit(kAlternative, {static_cast<int>(i + 1)});
      if (i + 1 == kMaxAlternatives && i + 1 < alternatives.size()) {
        Alternatives(alternatives.subspan(i));
        break;
      }
      Element(alternatives[i]);
    }
    CloseGroup(kAlternative, start);
  }

  std::size_t OpenGroup(Op op) {
    if (InFocus()) Fail("a focus has no alternatives or optional groups; write a choice of rules");
    Emit(op, {kGroupOpen});
    // The position lies behind the opening op, so the check at the close does not meet it.
    return code_.size();
  }

  void CloseGroup(Op op, std::size_t start) {
    Emit(op, {kGroupClose});
    CheckSearchable(op, start);
  }

  // The interpreter's search for `op` must tell every occurrence behind `start` for what it is.
  void CheckSearchable(Op op, std::size_t start) const {
    for (std::size_t at = start; at < code_.size(); ++at) {
      if (code_[at] != op) continue;
      const bool looks_like_close =
          op != kRepeatList && at + 1 < code_.size() && code_[at + 1] == kGroupClose;
      if (is_op_[at] != (looks_like_close || !LooksLikeOperand(code_, at))) FailAmbiguous(op);
    }
  }

  [[noreturn]] static void FailAmbiguous(Op op) {
    Fail("the interpreter would misread the byte " + std::to_string(op) + " in this group or list");
  }

  Section section_;
  Bytes code_;
  // Runs parallel to the code, one flag for each byte; Emit has to remain the only place that adds
  // to either.
  std::vector<bool> is_op_;
  bool on_other_layer_ = false;
};

}  // namespace

Bytes CompilePattern(const Pattern& pattern, Section section) {
  return PatternCompiler(section).Compile(pattern);
}

}  // namespace kx::datakit::grammar
