/*
 * Works out which rule domains apply to which stretches of a sentence. SelectBlocks narrows the
 * data to the blocks of the wanted identifiers, and that choice stays for later sentences.
 * SetOnSentence then starts afresh and adds ranges for the user regions, block by block; Merge
 * switches off duplicate and joined ranges and removes them; Covering finally picks the ranges for
 * one token. The joins rely on `ranges_` keeping the order in which the regions were added, so
 * nothing may reorder it before Merge.
 */
#include "fe/normalise/tokentn/domain_ranges.h"

namespace kx::tokentn {
namespace {

constexpr size_t kMaxSearchBlocks = 499;
constexpr size_t kMaxCoveringRanges = 500;

// Domains of one name in two blocks stay apart: the rules of both are tried.
bool AreOneDomain(const Domain& a, const Domain& b) {
  return a.id.block == b.id.block && a.entry->name == b.entry->name;
}

}  // namespace

ErrorCode DomainRanges::SelectBlocks(std::span<const mrblstring> identifiers) {
  search_blocks_.Clear();
  const std::span<const TnDataBlock> blocks = data_.blocks();
  for (u16 i = 0; i < blocks.size() && search_blocks_.size() < kMaxSearchBlocks; ++i) {
    // The test for definitions matters later: DefinitionsOf dereferences them without a test of
    // its own for the blocks chosen here.
    if (blocks[i].definitions &&
        std::count(identifiers.begin(), identifiers.end(), blocks[i].definitions->identifier) > 0) {
      KX_TRY(search_blocks_.Add(i));
    }
  }
  return kOk;
}

ErrorCode DomainRanges::SetOnSentence(const TokenRecords& records) {
  LogScope scope(log_, "tokentn : setDomainsOnSentence", kStepLines);
  ranges_.Clear();
  records.Dump("TRACE", "<LOGFE> ");
  if (log_.IsOn(kLogDetail)) LogSearchedDomains();
  return scope.End(ActivateAll(records));
}

ErrorCode DomainRanges::ActivateAll(const TokenRecords& records) {
  for (const Token token : records.sentence().Tokens()) {
    if (!token.Is(TOKEN_USER_TN)) continue;
    KX_LOG(log_, kLogDetail, "doing DB token %s %d,%d", token.CStr(LD_T_TNTAG), token.From(),
           token.To());
    for (const u16 block : search_blocks_)
      KX_TRY(Activate(SpanOf(token), token.Text(LD_T_TNTAG), block));
  }
  return kOk;
}

ErrorCode DomainRanges::Activate(Span region, std::string_view tag, u16 block) {
  std::optional<DomainId> target;
  KX_TRY(FindTarget(tag, block, target));
  if (!target) return kOk;
  KX_TRY(Add(region, *target, ""));
  // `back()` is the range just added, so this has to follow Add. A region whose domain counts as
  // normal also gets further domains of this block that do.
  if (!data_.CountsAsNormal(*ranges_.back().domain.entry)) return kOk;

  KX_LOG(log_, kLogDetail,
         "normal domain OR was remapped to EscNormal - set additional domains, if any");
  const Vector<TnDomainEntry>& domains = DefinitionsOf(block).domains;
  for (u16 i = 0; i < domains.size(); ++i) {
    if (i != target->index && data_.CountsAsNormal(domains[i]))
      KX_TRY(Add(region, {block, i}, "(as mapped to normal ) "));
  }
  return kOk;
}

ErrorCode DomainRanges::FindTarget(std::string_view tag, u16 block,
                                   std::optional<DomainId>& target) const {
  // A remapping wins over a domain of the same name in the block, and its target does not depend
  // on `block`. A remapped tag searched in three blocks thus yields the same domain three times,
  // and DropDuplicatesOf later keeps one.
  const TnRemapEntry* remap = data_.FindRemap(tag);
  if (remap == nullptr) {
    const Vector<TnDomainEntry>& domains = DefinitionsOf(block).domains;
    const TnDomainEntry* named = std::ranges::find(domains, tag, &TnDomainEntry::name);
    // A block without a domain of this name leaves `target` empty, and Activate adds nothing.
    if (named != domains.end()) target = {block, u16(named - domains.begin())};
    return kOk;
  }

  KX_LOG(log_, kLogDetail, "domain %.*s is remappable to %.*s", KX_SV(tag), KX_SV(remap->target));
  const DomainDefinitions* definitions = nullptr;
  KX_TRY(data_.GetDefinitions(remap->domain.block, definitions));
  if (definitions != nullptr) {
    target = remap->domain;
  } else {
    log_.OutPublic(Event::kNoSuchBlock, {"skipping undefined remapped domain:", remap->target});
  }
  return kOk;
}

ErrorCode DomainRanges::Add(Span region, DomainId id, const char* remark) {
  Domain domain;
  KX_TRY(data_.GetDomain(id, domain));
  KX_LOG(log_, kLogDetail, "Set %sActive Domain[%.*s:%.*s] range %u,%u", remark,
         KX_SV(domain.definitions->identifier), KX_SV(domain.entry->name), region.from, region.to);
  return ranges_.Add({region, domain});
}

void DomainRanges::Merge() {
  const LogScope scope(log_, "tokentn : mergeDomainsOnSentence", kStepLines);
  // Identical ranges are switched off first, then neighbours are joined, and only then are
  // inactive ranges removed, because removal shifts the indexes that both loops use.
  for (size_t i = 0; i < ranges_.size(); ++i) DropDuplicatesOf(i);
  for (size_t i = 0; i < ranges_.size(); ++i) {
    // A range whose domain has no rules is not extended here.
    if (ranges_[i].active && !ranges_[i].domain.rules.empty()) JoinFollowersOf(i);
  }
  Prune();
}

// The ranges are in the order of their regions, which ends the searches here and below early.
void DomainRanges::DropDuplicatesOf(size_t index) {
  const TnDomainRange& range = ranges_[index];
  for (TnDomainRange& other : ranges_.span().subspan(index + 1)) {
    if (other.span.from > range.span.from) break;
    if (!other.active || other.span != range.span || other.domain.id != range.domain.id) continue;
    other.active = false;
    KX_LOG(log_, kLogDetail, "tokentn : Remove duplicate domain %d,%d RANGE %u,%u ?", 1,
           other.domain.id.index, other.span.from, other.span.to);
  }
}

void DomainRanges::JoinFollowersOf(size_t index) {
  TnDomainRange& range = ranges_[index];
  // `own` keeps the span from before any join, as `range.span` grows in the loop. Ranges of one
  // domain over [0,5), [5,9) and [9,12) become [0,9) and then [0,12); the third joins only because
  // the end has moved to 9.
  const Span own = range.span;
  const std::string_view name = range.domain.entry->name;
  KX_LOG(log_, kLogDetail, "tokentn : Modify domain \"%.*s\" RANGE %u,%u ?", KX_SV(name), own.from,
         own.to);
  for (TnDomainRange& other : ranges_.span().subspan(index + 1)) {
    if (other.span.from > range.span.to) break;
    const bool joins = other.span.from == range.span.to || other.span == own;
    if (!other.active || !joins || !AreOneDomain(range.domain, other.domain)) continue;
    range.span.to = other.span.to;
    other.active = false;
    KX_LOG(log_, kLogDetail,
           "tokentn : Modify domain \"%.*s\" RANGE %u,%u -> %u %u (merge with %.*s)", KX_SV(name),
           own.from, own.to, own.from, range.span.to, KX_SV(name));
  }
}

void DomainRanges::Prune() {
  for (const auto& [span, domain, active] : ranges_) {
    KX_LOG(log_, kLogCalls, "DomainRange [%u,%u] %s", span.from, span.to,
           active ? "ACTIVE" : "INACTIVE - REMOVE");
  }
  ranges_.RemoveIf([](const TnDomainRange& range) { return !range.active; });
  if (ranges_.empty()) {
    KX_LOG(log_, kLogCalls, "No Final Active Domains");
    return;
  }
  KX_LOG(log_, kLogCalls, "%zu Final Active Domains", ranges_.size());
  for (const auto& [span, domain, active] : ranges_) {
    KX_LOG(log_, kLogCalls, "Domain[block=%d,num=%d] Range [%u,%u]", domain.id.block,
           domain.id.index, span.from, span.to);
  }
}

ErrorCode DomainRanges::Covering(Span token, std::span<const TnDomainRange>& ranges) {
  covering_.Clear();
  // `active` needs no test, because only Merge clears it and Merge ends by removing those ranges.
  // A token that straddles an end is left out: [0,9) holds [4,9) but not [8,12). Past the limit,
  // further ranges are skipped without an error.
  for (const TnDomainRange& range : ranges_) {
    if (range.span.Covers(token) && covering_.size() < kMaxCoveringRanges)
      KX_TRY(covering_.Add(range));
  }
  ranges = covering_;
  return kOk;
}

void DomainRanges::LogSearchedDomains() const {
  log_.OutText(kLogDetail, "tokentn : %zu block(s) to search in", search_blocks_.size());
  for (size_t i = 0; i < search_blocks_.size(); ++i) {
    const DomainDefinitions& definitions = DefinitionsOf(search_blocks_[i]);
    for (size_t j = 0; j < definitions.domains.size(); ++j) {
      const TnDomainEntry& domain = definitions.domains[j];
      // The result can be null, and the domain is then shown as virtual, like one whose list is
      // empty.
      const Vector<TnTokenRef>* list = definitions.lists.GetElemAt(domain.list);
      log_.OutText(kLogDetail, "tokentn : domain[%zu,%zu,%.*s,type=%d] marker \"%.*s\"%s %s", i, j,
                   KX_SV(definitions.identifier), definitions.type, KX_SV(domain.name),
                   domain.stands_for_normal ? "(remapped to normal)" : "",
                   list == nullptr || list->empty() ? "(VIRTUAL)" : "");
    }
  }
}

}  // namespace kx::tokentn
