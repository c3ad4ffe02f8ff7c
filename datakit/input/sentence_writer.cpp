/*
 * Collects rules for where sentences end and writes them as one chunk. Each rule is stored once,
 * and its index goes into the list for running text or the list for portion ends.
 */
#include "datakit/input/sentence_writer.h"

#include <stdexcept>

#include "datakit/pattern_writer.h"

namespace kx::datakit {

SentenceEnds& SentenceEnds::AtGroup(u16 group, std::string pattern, Scope scope) {
  if (group >= kSelectableGroups) throw std::out_of_range("a rule can name the groups 0 to 9 only");
  return Rule(group, std::move(pattern), scope);
}

// The index is taken before the row is added, so it points at the new row.
SentenceEnds& SentenceEnds::Rule(u16 selector, std::string pattern, Scope scope) {
  (scope == kInRunningText ? running_text_ : portion_end_).push_back(rules_.size());
  rules_.push_back({selector, std::move(pattern)});
  return *this;
}

SentenceEnds& SentenceEnds::PhraseBoundaries(std::string characters) {
  phrase_boundaries_ = std::move(characters);
  return *this;
}

SentenceEnds& SentenceEnds::AbbreviationsBeginBehind(BackScanMode mode) {
  back_scan_mode_ = mode;
  return *this;
}

Bytes SentenceEnds::Write(const RiffOptions& options) const {
  PatternArea area;
  ByteWriter rows;
  // Filling the rows first completes the area, whose size is written ahead of them.
  for (const Row& rule : rules_) rows.U16(rule.selector).U32(area.Add(rule.pattern));

  RiffWriter riff("PPSE", options);
  riff.Chunk("EOSD", [&] {
    riff.U32(area.size()).U32(0).Append(area.bytes());
    riff.U16(rules_.size()).Append(rows.bytes());
    riff.U16(running_text_.size()).Array<u16>(running_text_);
    riff.U16(portion_end_.size()).Array<u16>(portion_end_);
    // The count is in bytes: the standard set of seven characters takes 15 in UTF-8.
    riff.U16(phrase_boundaries_.size()).Text(phrase_boundaries_);
    riff.U16(u16(back_scan_mode_));
  });
  return riff.Finish();
}

SentenceEnds StandardSentenceEnds() {
  SentenceEnds ends;
  // The blank is required but not consumed, so "3.5" does not match.
  ends.After(R"([.!?]["')\]”’]{0,2}(?=\s))")
      .After(R"([。！？][」』）”]?(?=[^。！？」』）”]))")
      .Before(R"(\n\r?\n)")
      .PhraseBoundaries(",;:，、；：");
  return ends;
}

}  // namespace kx::datakit
