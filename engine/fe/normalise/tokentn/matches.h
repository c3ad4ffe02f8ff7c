// The matches that the rules find at one basic token, and the choice among them.
#pragma once

#include "fe/normalise/tokentn/rule_data.h"

namespace kx::tokentn {

struct TnMatch {
  // What a dictionary gave for a submatch, to be spoken in its place.
  struct Orthography {
    u16 submatch = 0;
    Span in_pool;
  };

  // For an index up to `submatch_count`; 0 is the whole match.
  RegexGroup Submatch(size_t index) const {
    return index == 0 ? RegexGroup{i32(span.from), i32(span.to)} : submatches[index - 1];
  }
  std::span<const Orthography> Orthographies() const {
    return std::span(orthographies).first(orthography_count);
  }

  Rule rule;
  Domain domain;
  Span span;
  u8 submatch_count = 0;
  u8 orthography_count = 0;
  std::array<RegexGroup, kMaxSubmatches> submatches{};
  std::array<Orthography, kMaxSubmatches> orthographies{};
};

class MatchList {
 public:
  MatchList(Heap heap, const Log& log)
      : log_(log), matches_(heap), solutions_(heap), orthography_pool_(heap) {}
  ~MatchList();
  ErrorCode ObjOpen(size_t string_capacity);

  // All matches start at the same place.
  ErrorCode Add(const TnMatch& match);
  void Clear();

  // The longest wins; among equals that of the highest domain type, then that which comes first in
  // a priority list. Null when there is no match.
  ErrorCode Resolve(std::string_view text, const TnMatch*& winner);

  // `match` need not be in the list, but its orthographies last only until Clear.
  ErrorCode AddOrthography(TnMatch& match, u16 submatch, std::string_view text);
  std::optional<std::string_view> OrthographyOf(const TnMatch& match, size_t submatch) const;

  // Writes the match to the log, if it takes details.
  void Dump(const TnMatch& match, std::string_view text) const;

 private:
  ErrorCode ChooseAmong(std::span<const TnMatch> equals, size_t& winner);
  ErrorCode ChooseByPriority(std::span<const TnMatch> equals, size_t& winner);
  std::optional<size_t> FirstInList(std::span<const TnTokenRef> list,
                                    std::span<const TnMatch> equals) const;
  void DumpAll(const char* title, std::string_view text) const;

  Log log_;
  Vector<TnMatch> matches_;
  Vector<size_t> solutions_;  // the choice of each priority list
  mrblstring orthography_pool_;
};

}  // namespace kx::tokentn
