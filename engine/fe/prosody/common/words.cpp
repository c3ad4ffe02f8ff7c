/*
 * Steps through word records and markers in one direction. Positions given to a MarkerCursor
 * should not decrease, as markers once passed are not handed out again.
 */
#include "fe/prosody/common/words.h"

namespace kx::prosody {

Word RealWordFrom(Word record) {
  while (record && !IsRealWord(record)) record = record.Next();
  return record;
}

std::span<const MarkerT> MarkerCursor::TakeBefore(i32 position) {
  const size_t first = next_;
  while (next_ < markers_.size() && PositionInText(markers_, markers_[next_]) < position) ++next_;
  return markers_.subspan(first, next_ - first);
}

void TurnLastQuestionMarkIntoFullStop(const Sentence& sentence) {
  const std::string_view text = sentence.Text();
  const size_t mark = text.rfind('?');
  if (mark == std::string_view::npos || mark == 0 || text[mark - 1] == ' ') return;
  // One byte replaces another, so positions in the text stay valid.
  sentence.Array(LD_SE_TEXT)[mark] = '.';
}

}  // namespace kx::prosody
