/*
 * Parses the pattern part of a source line into a tree by recursive descent. A sequence reads
 * elements with their quantifiers, and lists, alternatives and layer switches call it again for
 * what is inside them. It stops without an error at a token that begins no element, so each caller
 * has to check for the bracket or sign it needs next. Whether a construct is allowed in a certain
 * section is left to the compiler.
 */
#include "datakit/grammar/pattern.h"
#include "fe/core/depes/bytecode.h"

namespace kx::datakit::grammar {
namespace {

using namespace depes;

class PatternReader {
 public:
  PatternReader(Line& line, const Symbols& symbols) : line_(line), symbols_(symbols) {}

  Pattern Sequence() {
    Pattern sequence;
    // Closing signs such as ")" and "|" begin no element, which is how an inner sequence ends.
    while (std::optional<Pattern> element = Element()) {
      if (const auto repeat = Quantifier()) {
        if (element->repeat) *element = {.parts = {*element}};
        element->repeat = repeat;
      }
      sequence.parts.push_back(std::move(*element));
    }
    return sequence;
  }

 private:
  static Pattern Test(Op op, const Bytes& operand) {
    return {Pattern::kTest, ByteWriter().U8(op).Append(operand).Take()};
  }

  std::optional<Pattern> Element() {
    if (line_.AtString()) return Text();
    if (line_.AtName()) return Named(false);
    // Behind "!" a name selects the negated form of its test; otherwise a string of one character
    // is required.
    if (line_.Accept("!")) return line_.AtName() ? Named(true) : Test(kIsNot, OneCharacter());
    if (line_.Accept("&")) return Capture();
    // Any character is one that differs from the boundary.
    if (line_.Accept(".")) return Test(kIsNot, {kBoundary});
    // Both signs give the same byte, because the section it stands in already tells which end is
    // meant.
    if (line_.Accept("^") || line_.Accept("$")) return Pattern{Pattern::kRaw, {kBoundary}};
    if (line_.Accept("~")) return Pattern{Pattern::kRaw, {kFillers}};
    if (line_.Accept("...")) return Pattern{Pattern::kRaw, {kToEnd}};
    if (line_.Accept("%")) return Pattern{Pattern::kRaw, ReadRawBytes(line_)};
    if (line_.Accept("[")) return List();
    if (line_.Accept("(")) return Alternatives();
    if (line_.Accept("<")) return OnLayer();
    return std::nullopt;
  }

  Pattern Text() {
    Pattern text;
    for (const std::string& character : Characters(line_.String())) {
      text.parts.push_back({Pattern::kLiteral, ToBytes(character)});
    }
    // A single character is returned bare, so that it can be repeated or stand in a list. Hence
    // "a"+ compiles, while "ab"+ is a repeated sequence, which the compiler refuses. An empty
    // string gives an empty sequence.
    return text.parts.size() == 1 ? text.parts.front() : text;
  }

  Bytes OneCharacter() {
    const std::string text = line_.String();
    // The length is counted in characters, so one of several bytes is accepted.
    if (Characters(text).size() != 1) Fail("only a single character can be negated");
    return ToBytes(text);
  }

  Pattern Named(bool negated) {
    const Symbol symbol = symbols_.Find(line_.Name());
    if (symbol.kind == Symbol::kClass)
      return Test(negated ? kNotInClass : kInClass, {symbol.number});
    if (symbol.kind == Symbol::kPaired) {
      return Test(negated ? kNotInPaired : kInPaired, {symbol.number});
    }
    return Test(negated ? kNotVariable : kVariable, {symbol.number});
  }

  Pattern Capture() {
    const Symbol symbol = symbols_.Find(line_.Name());
    if (symbol.kind != Symbol::kPaired) Fail("only a class of a pair can be captured");
    return Test(kCapture, {symbol.number});
  }

  Pattern List() {
    // A list is read like a sequence, and only the change of kind makes its parts apply to one
    // character. The compiler rejects parts that do not fit.
    Pattern list = Sequence();
    list.kind = Pattern::kList;
    line_.Expect("]");
    return list;
  }

  Pattern Alternatives() {
    Pattern group{Pattern::kAlternatives};
    do {
      // An alternative may be empty, as in ("a" |), since a sequence can have no elements.
      group.parts.push_back(Sequence());
    } while (line_.Accept("|"));
    line_.Expect(")");
    // Parentheses around a single alternative leave just the sequence, so they can also be used in
    // a focus, where real alternatives are refused.
    return group.parts.size() == 1 ? group.parts.front() : group;
  }

  Pattern OnLayer() {
    Pattern layer{Pattern::kLayer, {symbols_.ReadLayer(line_)}};
    line_.Expect(":");
    layer.parts = Sequence().parts;
    line_.Expect(">");
    return layer;
  }

  std::optional<Pattern::Repeat> Quantifier() {
    struct Shorthand {
      std::string sign;
      int min;
      int max;
    };
    for (const auto& [sign, min, max] :
         {Shorthand{"?", 0, 1}, {"*", 0, kUnbounded}, {"+", 1, kUnbounded}}) {
      // Testing the short sign first does no harm: "*+" is one token, which does not equal "*".
      if (line_.Accept(sign)) return Pattern::Repeat{min, max, false};
      if (line_.Accept(sign + "+")) return Pattern::Repeat{min, max, true};
    }
    if (!line_.Accept("{")) return std::nullopt;
    const int min = line_.Number();
    int max = min;
    bool open_ended = false;
    if (line_.Accept(",")) {
      // {2} means 2 to 2, {2,4} means 2 to 4, and {2,} has no upper bound.
      open_ended = !line_.AtNumber();
      max = open_ended ? kUnbounded : line_.Number();
    }
    // The max byte kUnbounded means "no upper bound", so a written bound stays below it.
    if (min > max || max > (open_ended ? kUnbounded : kUnbounded - 1)) {
      Fail("these bounds cannot be stored");
    }
    // The line reader joins a closing brace and a plus into one token, so the two forms are told
    // apart here.
    const bool possessive = line_.Accept("}+");
    if (!possessive) line_.Expect("}");
    return Pattern::Repeat{min, max, possessive};
  }

  Line& line_;
  const Symbols& symbols_;
};

}  // namespace

Pattern ReadPattern(Line& line, const Symbols& symbols) {
  return PatternReader(line, symbols).Sequence();
}

// A list that is not closed ends in an error, as a number is demanded where the line stops.
Bytes ReadRawBytes(Line& line) {
  ByteWriter bytes;
  line.Expect("(");
  while (!line.Accept(")")) bytes.U8(line.Number());
  return bytes.Take();
}

}  // namespace kx::datakit::grammar
