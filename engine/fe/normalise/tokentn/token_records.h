// The token records of the sentence at hand, as the normaliser reads and replaces them.
#pragma once

#include "common/base/vector.h"
#include "common/sentence/sentence.h"
#include "fe/normalise/tokentn/common.h"

namespace kx::tokentn {

inline Span SpanOf(const Token& token) { return {token.From(), token.To()}; }

// What takes the place of the basic tokens of a match.
struct NormalisedToken {
  Span span;
  std::string_view name;
  std::string_view text;
  std::string_view language_map;  // empty, or as long as the text
  std::span<const u16> alignment;
};

class TokenRecords {
 public:
  TokenRecords(Heap heap, const Log& log) : log_(log), basic_tokens_(heap) {}

  // Checks that each token has a span within the text.
  ErrorCode Open(const Sentence& sentence);

  const Sentence& sentence() const { return sentence_; }
  std::string_view text() const { return text_; }

  // Whether an end of the span lies inside a basic token.
  bool CutsBasicToken(Span span) const;
  // `cursor` is the first token of the span, and becomes the new one.
  ErrorCode Replace(const NormalisedToken& normalised, Token& cursor) const;

  // Writes the tokens to the log, if it takes details.
  void Dump(const char* title, const char* prefix = "") const;

 private:
  ErrorCode CheckSpan(const Token& token) const;
  ErrorCode Save(const NormalisedToken& normalised, Token& token) const;
  ErrorCode DeleteBasicTokens(Token first, Span span) const;

  Log log_;
  Sentence sentence_;
  std::string_view text_;
  Vector<Span> basic_tokens_;  // as they were before any was replaced
};

}  // namespace kx::tokentn
