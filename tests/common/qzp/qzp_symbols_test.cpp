/*
 * Splits texts into symbols by calling tts_kx_QzplGetSymbol again and again, and compares the
 * joined pieces with a table. A malformed text keeps the symbols found before the fault and ends
 * in "!".
 */
#include "common/qzp/qzp_symbols.h"

#include <string>

#include "tests/support/test_heap.h"

namespace kx {
namespace {

// The symbols, each followed by "|", and "!" where the text is malformed.
std::string Cut(std::string_view text, Qzpu& unit) {
  // Both indices are inclusive, so a symbol has last - first + 1 bytes and the rest of the text
  // starts at last + 1.
  std::string symbols;
  for (size_t first = 0, last = 0;; text.remove_prefix(last + 1)) {
    const QzpStatus status = tts_kx_QzplGetSymbol(text, unit, first, last);
    if (status != QzpStatus::kSymbol) return status == QzpStatus::kEnd ? symbols : symbols + "!";
    EXPECT_EQ(unit.symbol, text.substr(first, last - first + 1));
    symbols += std::string(unit.symbol) + "|";
  }
}

TEST(QzpSymbols, CutsAtTheFirstByteThatCannotContinueASymbol) {
  const char* const cases[][2] = {
      {"a1&b2 *.", "a1&b2|*.|"},
      {"'2hE.lo&U: \n", "'2|h|E|.|l|o&U:|"},
      {"aFK7", "aFK|7|"},
      {"a%x%\"ab\"&t%!1", "a%x%\"ab\"&t%!|!"},
      {"*?\\*,\\", "*?\\|*,|!"},
      {"a%", "a|!"},
      {"a%\"\"", "a|!"},
      {"a&", "a|!"},
      {"*a", "!"},
      {"\fa", "!"},
      {" ", ""},
  };
  test::TestHeap heap;
  // One unit serves all the cases, so each call must replace the previous symbol.
  const Owned<Qzpu> unit = tts_kx_QzpuCreate(heap);
  for (const auto& [text, symbols] : cases) EXPECT_EQ(Cut(text, *unit), symbols) << text;
}

}  // namespace
}  // namespace kx
