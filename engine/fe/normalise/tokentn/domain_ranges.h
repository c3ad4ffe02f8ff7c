// Which domains are active over which stretches of a sentence. The tag of each region selects them;
// text outside all regions has none.
#pragma once

#include "fe/normalise/tokentn/rule_data.h"
#include "fe/normalise/tokentn/token_records.h"

namespace kx::tokentn {

struct TnDomainRange {
  Span span;
  Domain domain;
  bool active = true;  // false once it has been merged into another
};

class DomainRanges {
 public:
  DomainRanges(Heap heap, const Log& log, const FEData& data)
      : log_(log), data_(data), search_blocks_(heap), ranges_(heap), covering_(heap) {}

  // Only the blocks that belong to one of these data identifiers will be searched.
  ErrorCode SelectBlocks(std::span<const mrblstring> identifiers);

  ErrorCode SetOnSentence(const TokenRecords& records);
  // Joins the ranges of a domain that are equal or adjacent, so that a match can run across them.
  void Merge();

  // The ranges that hold the whole token, until the next call.
  ErrorCode Covering(Span token, std::span<const TnDomainRange>& ranges);

 private:
  const DomainDefinitions& DefinitionsOf(u16 block) const {
    return *data_.blocks()[block].definitions;
  }
  ErrorCode ActivateAll(const TokenRecords& records);
  ErrorCode Activate(Span region, std::string_view tag, u16 block);
  ErrorCode FindTarget(std::string_view tag, u16 block, std::optional<DomainId>& target) const;
  ErrorCode Add(Span region, DomainId id, const char* remark);
  void DropDuplicatesOf(size_t index);
  void JoinFollowersOf(size_t index);
  void Prune();
  void LogSearchedDomains() const;

  Log log_;
  const FEData& data_;
  Vector<u16> search_blocks_;
  Vector<TnDomainRange> ranges_;
  Vector<TnDomainRange> covering_;
};

}  // namespace kx::tokentn
