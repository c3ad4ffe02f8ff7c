/*
 * Writes the word breaker's data: a header chunk, then the symbol patterns and the merge rules,
 * each chunk left out when its list is empty. AsianWordBreaks gives a ready set for a named
 * implementation.
 */
#include "datakit/input/word_writer.h"

#include "datakit/pattern_writer.h"

namespace kx::datakit {
namespace {

void WriteSymbols(const std::vector<WordBreaks::Symbol>& symbols, RiffWriter& riff) {
  PatternArea area;
  ByteWriter rows;
  // The rows are built first so that the area is complete when its size is written. They keep the
  // order of the list.
  for (const auto& [type, pattern] : symbols) rows.U16(type).U32(area.Add(pattern));
  riff.U32(area.size()).U32(0).Append(area.bytes());
  riff.U16(symbols.size()).Append(rows.bytes());
}

void WriteMerges(const std::vector<WordBreaks::Merge>& merges, RiffWriter& riff) {
  riff.U16(merges.size());
  for (const WordBreaks::Merge& rule : merges) {
    riff.U16(rule.anchor).U16(rule.result).U16(rule.once);
    // Each of the three lists carries its own count, so an empty one is written as 0.
    for (const auto* types : {&rule.left, &rule.right, &rule.next})
      riff.U16(types->size()).Array<u16>(*types);
  }
}

}  // namespace

Bytes WordBreaks::Write(const RiffOptions& options) const {
  RiffWriter riff("PPWO", options);
  riff.Chunk("BRKD",
             [&] { riff.U16(asian).U32(implementation.size()).U32(0).StringZ(implementation); });
  if (!symbols.empty()) riff.Chunk("SYMD", [&] { WriteSymbols(symbols, riff); });
  if (!merges.empty()) riff.Chunk("MERR", [&] { WriteMerges(merges, riff); });
  return riff.Finish();
}

// The ranges overlap: the half-width symbols include the half-width punctuation, and the
// full-width symbols most of the full-width punctuation. In both cases punctuation is listed
// first, and Write keeps that order.
WordBreaks AsianWordBreaks(std::string implementation) {
  return {
      .asian = true,
      .implementation = std::move(implementation),
      .symbols = {{UTOI_BLANK, R"([ \t\r\n\x{3000}]+)"},
                  {UTOI_ORTH_NATIVE, R"([\x{0e01}-\x{0e5b}\x{3005}-\x{3007}\x{3041}-\x{30ff})"
                                     R"(\x{3400}-\x{9fff}\x{f900}-\x{faff}\x{ff66}-\x{ff9f}]+)"},
                  {UTOI_ORTH_LATIN, R"([A-Za-z\x{c0}-\x{24f}Ａ-Ｚａ-ｚ]+)"},
                  {UTOI_ORTH_DIGIT, R"([0-9０-９]+)"},
                  {UTOI_ORTH_FW_PUNC, R"([、。，．！？：；「」『』（）]+)"},
                  {UTOI_ORTH_HW_PUNC, R"([.,!?:;]+)"},
                  {UTOI_ORTH_HW_SYMBOL, R"([!-/:-@\[-`{-~]+)"},
                  {UTOI_ORTH_FW_SYMBOL,
                   R"([\x{2010}-\x{2bff}\x{3003}-\x{303f}！-／：-＠［-｀｛-～]+)"}},
      .merges = {{.anchor = UTOI_ORTH_LATIN,
                  .result = UTOI_ORTH_LATIN,
                  .right = {UTOI_BLANK, UTOI_ORTH_LATIN}}}};
}

}  // namespace kx::datakit
