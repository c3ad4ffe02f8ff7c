/*
 * Turns one line of grammar source into a Rule: attributes plus a byte string. ReadOptions fills
 * the attributes from a braced list; ReadRule then parses focus, action and contexts, compiles
 * them, and joins the parts behind whatever the options put in code. An action is either a
 * two-byte control or a replacement that ReplacementReader builds op by op. Options have to be
 * read first, since a filter option overwrites code and a needs option keeps ReadRule from
 * deriving bytes itself.
 */
#include "datakit/grammar/rule.h"

#include <algorithm>

#include "datakit/grammar/pattern.h"

namespace kx::datakit::grammar {
namespace {

using namespace depes;

// An explicit list that is longer than this fails, while the derived list just stops growing.
constexpr std::size_t kMaxNeededBytes = 2;

void ReadOption(Line& line, Rule& rule) {
  if (line.Accept("backward")) {
    rule.scan.backward = true;
  } else if (line.Accept("once")) {
    rule.scan.once = true;
  } else if (line.Accept("skip")) {
    rule.skip_on_apply = line.Number();
  } else if (line.Accept("margins")) {
    rule.left_bytes = line.Number();
    rule.right_bytes = line.Number();
  } else if (line.Accept("needs")) {
    rule.needed_bytes = ToBytes(line.String());
    if (rule.needed_bytes.size() > kMaxNeededBytes) Fail("a rule needs at most two bytes");
  } else if (line.Accept("filter")) {
    rule.scan.family = ScanType::kFiltered;
    // Only the first byte of the string is kept, and at() throws on an empty one. Stored in code,
    // it ends up ahead of the compiled focus.
    rule.code = {ToBytes(line.String()).at(0)};
  } else if (line.Accept("type")) {
    rule.raw_type = static_cast<std::uint8_t>(line.Number());
  } else {
    line.FailExpecting("an option");
  }
}

// The last byte of a character says more than its lead byte.
void CollectNeededBytes(const Pattern& pattern, Bytes& needed) {
  // A repeated part gives nothing. Of three literals a, b and c in sequence, only a and b are
  // kept.
  if (pattern.repeat || needed.size() == kMaxNeededBytes) return;
  if (pattern.kind == Pattern::kLiteral && std::ranges::count(needed, pattern.code.back()) == 0) {
    needed.push_back(pattern.code.back());
  }
  if (pattern.kind != Pattern::kSequence) return;
  for (const Pattern& part : pattern.parts) {
    // Raw bytes other than a single op may switch the layer.
    if (part.kind == Pattern::kRaw && part.code.size() > 1) return;
    CollectNeededBytes(part, needed);
  }
}

class ReplacementReader {
 public:
  ReplacementReader(Line& line, const Symbols& symbols) : line_(line), symbols_(symbols) {}

  Bytes Read(Rule& rule) {
    while (Element()) continue;
    ByteWriter action;
    const Bytes& ops = ops_.bytes();
    if (padded_) {
      action.U8(kPadded);
      // Counts characters, not bytes: literals, variables, captures and boundaries count, raw
      // bytes and fillers do not.
      rule.pad_base = characters_;
    } else if (!ops.empty() && (ops[0] == kControl || ops[0] == kPadded)) {
      action.U8(kLeaveLayer).U8(1);  // keeps the first character from being read as an action
    }
    return action.Append(ops).U8(kEnd).Take();
  }

 private:
  bool Element() {
    if (line_.AtString()) {
      for (const std::string& character : Characters(line_.String())) Literal(character);
    } else if (line_.AtName()) {
      const Symbol symbol = symbols_.Find(line_.Name());
      if (symbol.kind != Symbol::kVariable) Fail("a class cannot be written");
      Character().U8(kVariable).U8(symbol.number);
    } else if (line_.Accept("&")) {
      Character().U8(kCapture).U8(1);
    } else if (line_.Accept("$")) {
      Character().U8(kBoundary);
    } else if (line_.Accept("~")) {
      padded_ = true;
      ops_.U8(kFillers);
    } else if (line_.Accept("%")) {
      ops_.Append(ReadRawBytes(line_));
    } else if (line_.Accept("<")) {
      OnLayer();
    } else {
      // Ends the loops in Read and OnLayer, leaving "/" to ReadRule and ">" to OnLayer.
      return false;
    }
    return true;
  }

  void Literal(const std::string& character) {
    const auto byte = static_cast<std::uint8_t>(character[0]);
    // kControl and kPadded pass this test because they matter only as the first byte of an action,
    // where Read shields them.
    const bool is_op = byte == kEnd || byte == kVariable || byte == kCapture || byte == kFillers ||
                       (byte >= kEnterLayer && byte <= kLeaveLayerAlt);
    if (is_op) Fail("a replacement cannot hold the character " + std::to_string(byte));
    Character().Text(character);
  }

  // Layers do not nest: the loop stops at an inner "<", and Expect then fails on it. With two
  // layers, <1: "ab"> becomes kEnterLayer, 2, a, b, kLeaveLayer, 1.
  void OnLayer() {
    ops_.U8(kEnterLayer).U8(symbols_.ReadLayer(line_));
    line_.Expect(":");
    while (!line_.At("<") && Element()) continue;
    line_.Expect(">");
    ops_.U8(kLeaveLayer).U8(1);
  }

  ByteWriter& Character() {
    ++characters_;
    return ops_;
  }

  Line& line_;
  const Symbols& symbols_;
  ByteWriter ops_;
  int characters_ = 0;
  bool padded_ = false;
};

Bytes ReadAction(Line& line, const Symbols& symbols, const GramReader& read_gram, Rule& rule) {
  if (line.Accept("accept")) return {kControl, kAccept};
  if (line.Accept("stop")) return {kControl, kStopGram};
  if (line.Accept("call")) return {kControl, read_gram(line, false)};
  if (line.Accept("lookup")) return {kControl, read_gram(line, true)};
  return ReplacementReader(line, symbols).Read(rule);
}

}  // namespace

void ReadOptions(Line& line, Rule& rule) {
  if (!line.Accept("{")) return;
  // At least one option must stand between the braces, so "{}" fails in ReadOption.
  do {
    ReadOption(line, rule);
  } while (line.Accept(","));
  line.Expect("}");
}

void ReadRule(Line& line, const Symbols& symbols, const GramReader& read_gram,
              bool matches_first_layer, Rule& rule) {
  const Pattern focus = ReadPattern(line, symbols);
  line.Expect("->");
  const Bytes action = ReadAction(line, symbols, read_gram, rule);
  // Without a "/" both contexts stay default patterns, yet they are still compiled, so each
  // section keeps its place in the code.
  Pattern left;
  Pattern right;
  if (line.Accept("/")) {
    left = ReadPattern(line, symbols);
    line.Expect("_");
    right = ReadPattern(line, symbols);
  }
  if (matches_first_layer && rule.needed_bytes.empty())
    CollectNeededBytes(focus, rule.needed_bytes);
  rule.code = ByteWriter()
                  .Append(rule.code)
                  .Append(CompilePattern(focus, Section::kFocus))
                  .Append(CompilePattern(left, Section::kLeftContext))
                  .Append(CompilePattern(right, Section::kRightContext))
                  .Append(action)
                  .Take();
}

}  // namespace kx::datakit::grammar
