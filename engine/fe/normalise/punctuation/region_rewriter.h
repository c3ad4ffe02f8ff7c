// Writes the text of a sentence anew, region by region: the text between the normalised tokens as
// the rules rewrite it, and the tokens as they are spoken. Tokens and markers move along.
//
//   layer 0   "It costs 12.5~~~~ now."
//   layer 1   "         XNUMYNUM     "
#pragma once

#include "common/sentence/sentence.h"
#include "fe/normalise/support/stage_support.h"

namespace kx::punctuation {

class RegionRewriter {
 public:
  RegionRewriter(const RuleEngine& rules, const Log& log, Heap heap)
      : rules_(rules), log_(log), heap_(heap) {}

  // Whether regions of nothing but plain words need no rules.
  void set_skips_plain_text(bool skips) { skips_plain_text_ = skips; }

  // The sentence's own text stays as it is; all positions then refer to `text`.
  ErrorCode Rewrite(const Sentence& sentence, mrblstring& text);

 private:
  // A normalised token of the region.
  struct Splice {
    Token token;
    size_t from;  // in the old text
    size_t to;
    size_t end_column;  // behind it in the layers that the rules get
    i64 growth = 0;
  };
  // A stretch of the old text between tokens, which the rules may have rewritten.
  struct Gap {
    size_t from;          // in the old text
    size_t first_column;  // of the rules' input
  };
  // Walks the layers that the rules gave back, one column at a time, in step with the columns of
  // their input that the output so far stands for.
  class OutputCursor {
   public:
    OutputCursor(std::string_view words, std::string_view tags, std::span<const u8> weights)
        : words_(words), tags_(tags), weights_(weights) {}

    bool at_end() const { return column_ >= weights_.size(); }
    size_t text_byte() const { return text_byte_; }
    size_t tag_byte() const { return tag_byte_; }
    // Stops before `end_tag_byte`, or at the column that stands for input column `input_column`.
    void AdvanceTo(size_t end_tag_byte, size_t input_column = kNoOffset);
    // To the first column behind those that stand for the input before `input_column`.
    void AdvanceBehind(size_t input_column);

   private:
    void Advance();

    std::string_view words_;
    std::string_view tags_;
    std::span<const u8> weights_;  // for each column, how many of the input it stands for
    size_t column_ = 0;
    size_t text_byte_ = 0;
    size_t tag_byte_ = 0;
    size_t input_columns_ = 0;  // that the columns before the cursor stand for
  };

  ErrorCode RewriteRegion(Token region, Token& next);
  ErrorCode CollectTokens(Token region, Token& next);
  ErrorCode BuildLayers();
  ErrorCode AddPlain(std::string_view text);
  bool NeedsRules() const;
  ErrorCode ApplyRules();
  ErrorCode RunRules();

  ErrorCode Rebuild();
  ErrorCode CopyGap(OutputCursor& output, Gap gap, size_t markers_before, size_t end_tag_byte);
  size_t SkipToken(OutputCursor& output, const Splice& splice) const;
  ErrorCode SpliceToken(Splice& splice);
  ErrorCode AppendSpokenForm(Token token);
  void MoveMarkersInToken(const Splice& splice, size_t start);
  ErrorCode MoveRegionRecords(i64 shift_before);
  ErrorCode CopyUpTo(size_t position);

  // The first marker that has not been moved, if it stands before `limit` in the old text.
  MarkerT* TakeMarkerBefore(size_t limit);

  const RuleEngine& rules_;
  const Log& log_;
  Heap heap_;
  bool skips_plain_text_ = false;

  // The sentence
  std::string_view source_;
  mrblstring* text_ = nullptr;
  size_t copied_ = 0;  // of the source
  std::span<MarkerT> unmoved_;
  u32 base_ = 0;

  // The region
  std::string_view tag_;
  size_t from_ = 0;
  size_t to_ = 0;
  Vector<Splice> splices_{heap_};
  Vector<Token> region_records_{heap_};
  mrblstring words_{heap_};
  mrblstring tags_{heap_};
  size_t columns_ = 0;
  size_t token_bytes_ = 0;     // what the tokens take of `words_`
  Vector<u8> weights_{heap_};  // for each column, how many of the input it stands for
  mrblstring module_{heap_};
};

}  // namespace kx::punctuation
