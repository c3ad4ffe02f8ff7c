#include "fe/normalise/output/rule_output.h"

namespace kx::normout {
namespace {

size_t SeparatorLength(std::string_view text) {
  return text.starts_with(kJoinMark) ? kJoinMark.size() : IsWordSeparator(CharAt(text, 0));
}

std::string_view TakeSeparators(std::string_view& rest) {
  size_t end = 0;
  while (const size_t length = SeparatorLength(rest.substr(end))) end += length;
  return TakeBytes(rest, end);
}

// A tag may hold separators without ending its word.
std::string_view TakeWord(std::string_view& rest) {
  size_t end = 0;
  for (; end < rest.size() && SeparatorLength(rest.substr(end)) == 0; ++end) {
    if (!rest.substr(end).starts_with(kAnnotationOpen)) continue;
    const size_t close = rest.find(kAnnotationClose, end);
    if (close < rest.find(kAnnotationOpen, end + 1)) end = close;
  }
  return TakeBytes(rest, end);
}

size_t CountWords(std::string_view text) {
  size_t count = 0;
  for (TakeSeparators(text); !TakeWord(text).empty(); TakeSeparators(text)) ++count;
  return count;
}

}  // namespace

ErrorCode RuleOutput::Read(std::string_view sentence_text, std::string_view text,
                           std::string_view plain_text, ByteSpan weights) {
  input_columns_.Clear();
  for (std::string_view rest = layers_[kPlainText]; !rest.empty();) {
    KX_TRY(input_columns_.Add(TakeCharacter(rest)));
  }
  KX_TRY(MergeLayers(text, plain_text, weights));
  KX_TRY(texts_.Resize(layers_.pieces().size()));
  if (!PairInOrder(sentence_text)) PairByColumns();
  return kOk;
}

// Puts the join marks into the text, drops its fillers, and notes where each piece starts. What
// the rules inserted belongs to the word beside it.
ErrorCode RuleOutput::MergeLayers(std::string_view text, std::string_view plain_text,
                                  ByteSpan weights) {
  const std::span<const Piece> pieces = layers_.pieces();
  merged_.Clear();
  KX_TRY(starts_.Fill(1, 0));
  size_t passed = 0;  // columns of the input
  for (size_t column = 0; !text.empty(); ++column) {
    const std::string_view character = TakeCharacter(text);
    const std::string_view plain = TakeCharacter(plain_text);
    const size_t weight = column < weights.size() ? weights[column] : 0;
    const size_t source = SourceColumn(plain, passed, weight);
    passed += weight;
    while (starts_.size() < pieces.size()) {
      const Piece& current = pieces[starts_.size() - 1];
      if (weight > 0 ? source < current.end_column : !current.is_separator) break;
      KX_TRY(starts_.Add(u32(merged_.size())));
    }
    const std::string_view kept = plain == kJoinMark ? kJoinMark : character;
    if (kept.front() != kLayerFiller) KX_TRY(merged_.Append(kept));
  }
  return starts_.Resize(pieces.size() + 1, u32(merged_.size()));
}

// A column also stands for those that the rules deleted beside it. Its own is the one whose plain
// text it still shows.
size_t RuleOutput::SourceColumn(std::string_view plain, size_t first, size_t count) const {
  for (size_t column = std::min(first + count, input_columns_.size()); column > first; --column) {
    if (input_columns_[column - 1] == plain) return column - 1;
  }
  return first + count - 1;
}

// With as many words as before, the n-th word is the n-th, and the separators stay the sentence's.
bool RuleOutput::PairInOrder(std::string_view sentence_text) {
  const size_t new_count = CountWords(merged_);
  const size_t old_count = CountWords(sentence_text);
  KX_LOG(log_, kLogDetail, "comparing O1 (%zu words) and ORIGL1 (%zu words) ", new_count,
         old_count);
  if (new_count != old_count) {
    KX_LOG(log_, kLogDetail, "Mismatch number of orthographic words and number of phonetic words");
    return false;
  }

  std::string_view rest = merged_;
  TakeSeparators(rest);
  for (size_t index = 0; index < texts_.size(); ++index) {
    const Piece& piece = layers_.pieces()[index];
    const std::string_view old = Between(sentence_text, piece.from, piece.to);
    const std::string_view taken = piece.is_separator ? TakeSeparators(rest) : TakeWord(rest);
    // The records may cut the text elsewhere than its separators do.
    if (old.empty() || taken.empty() || (SeparatorLength(old) > 0) != piece.is_separator) {
      return false;
    }
    texts_[index] = piece.is_separator && !Contains(taken, kJoinMark) ? old : taken;
  }
  return CountWords(rest) == 0;
}

void RuleOutput::PairByColumns() {
  for (size_t index = 0; index < texts_.size(); ++index) {
    texts_[index] = Between(merged_, starts_[index], starts_[index + 1]);
  }
}

}  // namespace kx::normout
