// The byte code of rewrite rules: what the interpreter reads and the assembler in datakit writes.
//
//   rule    = scan type, [filter byte], focus, 0, left context, 0, right context, 0, action
//   action  = kControl (kAccept | kStopGram | gram number) | [kPadded] replacement, 0
//
// A byte that is no op of its section begins a literal UTF-8 character. The left context is stored
// nearest character first. Layers, class rows, variables, grams and rules are numbered from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::depes {

// Not scoped: the code is a mix of ops, operands and text, and is compared byte by byte.
enum Op : std::uint8_t {
  kEnd = 0,
  kVariable = 2,        // variable: binds it or compares with it; in a replacement, writes it
  kInClass = 3,         // row of feature table 1
  kNotInClass = 4,      // row
  kInPaired = 5,        // row of feature table 2, whose rows come in pairs
  kNotInPaired = 6,     // row
  kCapture = 7,         // row: as kInPaired, and keeps the partner character for the replacement
  kList = 8,            // tests, kList; in a context min and max come first, and it backtracks
  kAlternative = 9,     // 1 opens the group, 2, 3 ... begin the next alternative, 0 closes it
  kOptional = 10,       // 1 opens the group, 0 closes it
  kRepeatList = 11,     // min, max, tests, kRepeatList; greedy
  kIs = 12,             // character
  kIsNot = 13,          // character
  kEnterLayer = 14,     // layer
  kLeaveLayer = 15,     // an unused byte
  kEnterLayerAlt = 16,  // the same as kEnterLayer
  kLeaveLayerAlt = 17,  // the same as kLeaveLayer
  kRepeat = 18,         // min, max, one test; greedy
  kFillers = 19,        // passes over fillers; in a padded replacement, writes them
  kToEnd = 20,          // the focus runs to the end of the text
  kNotVariable = 21,    // variable
};

// The first byte of an action, and what may follow kControl in place of a gram number.
inline constexpr std::uint8_t kControl = 1;
inline constexpr std::uint8_t kPadded = 22;
inline constexpr std::uint8_t kAccept = 1;
inline constexpr std::uint8_t kStopGram = 2;

// The second byte of a kAlternative or kOptional pair.
inline constexpr std::uint8_t kGroupClose = 0;
inline constexpr std::uint8_t kGroupOpen = 1;

// The max byte of a repetition without an upper bound.
inline constexpr std::uint8_t kUnbounded = 220;

// A rule of this type names the layer that the rules after it match and the one they write.
inline constexpr std::uint8_t kSelectLayers = 99;

// How a rule of type 1 to 16 is moved over the text.
struct ScanType {
  enum Family : std::uint8_t {
    kFiltered,  // one rule, tried only behind a character that begins with its filter byte
    kSingle,    // one rule
    kGroup,     // several rules, all of them tried at each position
    kChoice,    // several rules, tried at each position until one applies
  };
  static constexpr std::uint8_t kLastType = 16;

  Family family = kSingle;
  bool once = false;  // the scan ends at the first position where a rule applies
  bool backward = false;

  static constexpr ScanType FromByte(std::uint8_t type) {
    const int index = type - 1;
    return {static_cast<Family>(index / 4), (index & 2) != 0, (index & 1) != 0};
  }
  constexpr std::uint8_t ToByte() const {
    return static_cast<std::uint8_t>(family * 4 + once * 2 + backward + 1);
  }
  constexpr bool grouped() const { return family >= kGroup; }
};

// What calling a gram does. The result of a call decides whether the caller's scan goes on behind
// the focus (true) or at the next character (false), and is passed up by kReporting grams.
enum class GramKind : std::uint8_t {
  kConsuming,  // rules; true
  kRescanned,  // rules; false
  kReporting,  // rules; true when an action gave true
  kDictionary,
  kCountSyllables,
  kCopyLayer,
  kTagQuestion,
};

// The kind byte of a variable's domain; any other value admits every character.
inline constexpr std::uint8_t kDomainClass = 4;
inline constexpr std::uint8_t kDomainPaired = 5;

inline constexpr std::size_t kFeatureRowBytes = 256;

// Marks both ends of the text on every layer while a gram runs.
inline constexpr char kBoundary = '\x1F';

// The end of a group or of a repeated list is found by searching for its byte, and this guess from
// the two bytes before a hit tells operands from ops. Grammars are compiled so that it holds.
constexpr bool LooksLikeOperand(std::span<const std::uint8_t> code, std::size_t at) {
  const auto takes_operand = [](std::uint8_t op) {
    return (op >= kVariable && op <= kNotInPaired) || op == kAlternative || op == kOptional ||
           op == kNotVariable;
  };
  if (at == 0 || !takes_operand(code[at - 1])) return false;
  if (at == 1) return true;
  const std::uint8_t before = code[at - 2];
  return !takes_operand(before) && before != kEnterLayer && before != kLeaveLayer;
}

}  // namespace kx::depes
