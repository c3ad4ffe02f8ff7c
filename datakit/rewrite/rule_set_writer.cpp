/*
 * Writes a rewriting rule set as a RIFF file, one aligned record for each rule in the order given.
 */
#include "datakit/rewrite/rule_set_writer.h"

#include "datakit/pattern_writer.h"

namespace kx::datakit {

Bytes WriteRewriteRules(const RewriteRuleSet& set, const RiffOptions& options) {
  constexpr int kReserved = 0;
  constexpr std::size_t kRecordAlignment = 4;
  RiffWriter riff("USRT", options);
  if (!set.language.empty()) riff.Chunk("LANG", [&] { riff.StringZ(set.language); });
  if (!set.type.empty()) riff.Chunk("TYPE", [&] { riff.StringZ(set.type); });
  riff.Chunk("RULE", [&] {
    for (const RewriteRule& rule : set.rules) {
      const Bytes pattern = StoredPattern(rule.expression, rule.options | kRegexUtf8);
      // The length covers the stored pattern alone, not the replacement. Padding is counted from
      // the chunk's start, so each record begins at a multiple of 4 there.
      riff.U16(pattern.size()).U16(kReserved).Append(pattern).StringZ(rule.replacement);
      riff.AlignInChunk(kRecordAlignment);
    }
  });
  return riff.Finish();
}

}  // namespace kx::datakit
