// The table of mouth positions, and the search in it.
#include "core/lipsync/lipsync.h"

#include <algorithm>
#include <array>

#include "common/base/strings.h"

namespace kx {
namespace {

constexpr ModuleInfo kModule{"LIPSYNC", "5.0", 127, ErrorClass::kService};

// This module's codes have two more bits set than its id and class would give them, in bits that
// no field of a code uses.
constexpr ErrorCode LipSyncError(Reason reason) {
  // Bits 17 and 18, together 0x60000.
  constexpr u32 kExtraBits = 3 << 17;
  return ErrorCode{kModule.Error(reason).value() | kExtraBits};
}

constexpr char kModifierSign = '&';

// A symbol is one character, or two with "&" between them. GetSyncInfo builds its keys in these
// two shapes only, so a symbol of any other shape would never be found.
struct Row {
  MouthPosition position;
  std::string_view symbols;  // separated by blanks
};

// FindRow stops at the first match, so a symbol entered twice would take the earlier row.
constexpr Row kMouthPositions[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}, "#"},
    {{100, 16, 48, 100, 80, 128, 32, 16}, "$"},
    {{64, 20, 80, 60, 128, 128, 100, 30}, "X x"},
    {{0, 128, 32, 48, 128, 128, 256, 0}, "t d t&s t&c"},
    {{200, 128, 156, 200, 161, 128, 98, 48}, "?"},
    {{230, 112, 128, 230, 128, 128, 98, 32}, "@"},
    {{100, 64, 128, 100, 160, 160, 0, 80}, "A A&u"},
    {{16, 0, 0, 4, 128, 32, 0, 20}, "B"},
    {{16, 16, 16, 32, 128, 128, 24, 0}, "C c s"},
    {{32, 32, 16, 32, 128, 128, 256, 0}, "D T"},
    {{170, 128, 156, 190, 128, 128, 120, 32}, "E E&$ E&i E&u"},
    {{0, 0, 0, 0, 128, 144, 0, 128}, "G b p P L"},
    {{60, 156, 128, 60, 200, 176, 200, 208}, "I I&$ l"},
    {{140, 128, 128, 140, 177, 128, 128, 80}, "J"},
    {{200, 16, 16, 128, 56, 128, 16, 16}, "O O&I O&i O&u O&y"},
    {{64, 10, 128, 64, 128, 128, 0, 0}, "R"},
    {{32, 32, 32, 32, 112, 128, 192, 0}, "S t&S"},
    {{120, 0, 16, 80, 64, 128, 16, 144}, "U U&$"},
    {{16, 32, 0, 16, 112, 128, 0, 32}, "V f p&f M"},
    {{230, 128, 128, 230, 144, 128, 98, 16}, "Y"},
    {{32, 32, 32, 32, 128, 128, 192, 0}, "Z"},
    {{150, 48, 128, 150, 80, 128, 48, 16}, "^ ^&y"},
    {{230, 96, 96, 230, 128, 128, 16, 16}, "a a&I a&U a&i a&u"},
    {{16, 112, 112, 48, 144, 128, 48, 0}, "d&Z j"},
    {{16, 16, 16, 32, 128, 128, 224, 0}, "d&z z"},
    {{120, 16, 48, 120, 80, 128, 48, 16}, "e e&I e&i e&u"},
    {{0, 16, 16, 48, 128, 128, 0, 0}, "g k k&s q Q"},
    {{48, 32, 16, 64, 128, 128, 60, 0}, "h"},
    {{50, 156, 128, 50, 224, 192, 220, 224}, "i i&i i&u i&a"},
    {{0, 0, 0, 0, 128, 128, 0, 192}, "m"},
    {{16, 98, 48, 32, 128, 128, 256, 16}, "n"},
    {{170, 16, 16, 64, 64, 128, 48, 32}, "o o&U o&i o&u"},
    {{16, 16, 16, 48, 64, 128, 48, 0}, "r"},
    {{100, 0, 16, 64, 32, 128, 32, 144}, "u u&I u&u u&i v u&a"},
    {{32, 0, 0, 16, 16, 128, 48, 128}, "w W"},
    {{200, 16, 16, 64, 64, 128, 32, 32}, "y"},
    {{32, 32, 16, 32, 112, 128, 192, 0}, "H"},
    {{16, 64, 16, 48, 128, 128, 80, 16}, "N"},
};

// Each symbol with its row, in the table's order, so that a search compares whole symbols only.
struct Symbol {
  std::string_view text;
  const Row* row = nullptr;
};

// The array below needs its size as a constant, so the symbols are counted first, as one more than
// the blanks: "t d t&s t&c" has three blanks and four symbols. This holds only with exactly one
// blank between symbols.
constexpr size_t kSymbolCount = [] {
  size_t count = 0;
  for (const Row& row : kMouthPositions) count += 1 + std::ranges::count(row.symbols, ' ');
  return count;
}();

constexpr auto kSymbols = [] {
  std::array<Symbol, kSymbolCount> symbols{};
  size_t count = 0;
  for (const Row& row : kMouthPositions) {
    // For "X x" the starts are 0 and 2. The last symbol ends at 3, which moves the start to 4,
    // past the size, and ends the loop.
    for (size_t start = 0; start <= row.symbols.size();) {
      // The last symbol has no blank behind it, and the minimum turns "not found" into the end of
      // the string.
      const size_t end = std::min(row.symbols.find(' ', start), row.symbols.size());
      symbols[count++] = {row.symbols.substr(start, end - start), &row};
      start = end + 1;
    }
  }
  return symbols;
}();

const Row* FindRow(std::string_view wanted) {
  for (const Symbol& symbol : kSymbols) {
    if (symbol.text == wanted) return symbol.row;
  }
  return nullptr;
}

}  // namespace

ErrorCode LipSync::ObjOpen(Heap heap, Owned<LipSync>* object) {
  if (object == nullptr) return LipSyncError(Reason::kNullArgument);
  return object->Create(heap).ok() ? kOk : LipSyncError(Reason::kOutOfMemory);
}

ErrorCode LipSync::ObjClose(Owned<LipSync>& object) {
  object.Reset();
  return kOk;
}

// The phoneme is noted before the symbol is checked, so has_looked_up() is true after a failed
// look-up too. On failure `position` is left unchanged.
ErrorCode LipSync::GetSyncInfo(u16 phoneme_id, std::string_view symbol, MouthPosition& position) {
  phoneme_id_ = phoneme_id;
  state_ = kLookedUp;
  if (symbol.data() == nullptr) return LipSyncError(Reason::kNullArgument);
  // The search starts at 1, so a sign in first place is not taken for the separator. "t&s" leaves
  // "&s", whose second character completes the key "t&s"; a longer "t:&s" gives the same key.
  const std::string_view modifier = Slice(symbol, symbol.find(kModifierSign, 1));
  const char modified[] = {CharAt(symbol, 0), kModifierSign, CharAt(modifier, 1)};
  // The array has no terminating zero, so its length is passed along.
  const Row* row = FindRow({modified, std::size(modified)});
  // "a&x" is not in the table and falls back to "a". An empty symbol matches no entry and ends in
  // kValueRefused.
  if (row == nullptr) row = FindRow(Slice(symbol, 0, 1));
  if (row == nullptr) return LipSyncError(Reason::kValueRefused);
  position = row->position;
  return kOk;
}

}  // namespace kx
