/*
 * Collects the matches found at one basic token and reduces them to a single winner. Add keeps the
 * list sorted by length, which lets Resolve read the longest span off the back, drop the shorter
 * matches and settle a tie by domain type or priority lists. Texts for submatches lie in one
 * shared pool, and a match holds only their offsets. The expected order is Add as often as needed,
 * then Resolve, then Clear before the next token; the winner is a pointer into the list, so it is
 * good only until the list changes.
 */
#include "fe/normalise/tokentn/matches.h"

namespace kx::tokentn {
namespace {

// The limit is reported in blocks, of which the last is never used.
constexpr size_t kMatchesPerBlock = 5;
constexpr size_t kMaxBlocks = 50;
// (50 - 1) * 5 allows 245 matches; Add refuses the next one and leaves the list as it was.
constexpr size_t kMaxMatches = (kMaxBlocks - 1) * kMatchesPerBlock;

u16 DomainTypeOf(const TnMatch& match) { return match.domain.definitions->type; }

// Sorted by length. A match goes before its equals, unless it would become the very first; the
// first of equals wins where nothing else decides.
size_t PlaceFor(std::span<const TnMatch> matches, Span span) {
  // Comparing ends is enough because all matches share a start. With ends 5 and 8 in the list, a
  // new 8 goes to place 1, before the old 8; with a lone 8 it also goes to place 1, but after it.
  if (!matches.empty() && matches.front().span == span) return 1;
  return std::ranges::count_if(matches, [&](const TnMatch& m) { return m.span.to < span.to; });
}

}  // namespace

MatchList::~MatchList() { const LogScope scope(log_, "fe_runtimedata : ObjClose", kStepLines); }

ErrorCode MatchList::ObjOpen(size_t string_capacity) {
  LogScope scope(log_, "fe_runtimedata : ObjOpen", kStepLines);
  return scope.End(orthography_pool_.Reserve(string_capacity));
}

ErrorCode MatchList::Add(const TnMatch& match) {
  if (matches_.size() == kMaxMatches)
    return log_.Fail(Event::kTooManyMatches, Reason::kFailure, {"maxBlocks", kMaxBlocks});
  return matches_.AddElemAt(PlaceFor(matches_, match.span), match);
}

void MatchList::Clear() {
  const LogScope scope(log_, "fe_runtimedata : FreeMatches", kStepLines);
  // The matches hold offsets into the pool, so the two must be emptied together.
  matches_.Clear();
  orthography_pool_.Clear();
}

ErrorCode MatchList::Resolve(std::string_view text, const TnMatch*& winner) {
  DumpAll("Dump at start of ResolveMatches", text);
  winner = nullptr;
  if (!matches_.empty()) {
    // A copy, not a reference, since RemoveIf moves the elements while the span is still being
    // compared.
    const Span longest = matches_.back().span;
    matches_.RemoveIf([&](const TnMatch& match) { return match.span != longest; });
    size_t choice = 0;
    if (matches_.size() > 1) KX_TRY(ChooseAmong(matches_, choice));
    // With choice 2 of 4, the first two go, the winner moves to the front and the truncation drops
    // the one behind it.
    matches_.Remove(0, choice);
    matches_.Truncate(1);
    winner = &matches_.front();
  }
  DumpAll("Dump at end of ResolveMatches", text);
  return kOk;
}

ErrorCode MatchList::ChooseAmong(std::span<const TnMatch> equals, size_t& winner) {
  KX_LOG(log_, kLogDetail,
         "applying token priority lists to resolve %zu token clashes at position %u,%u",
         equals.size(), equals[0].span.from, equals[0].span.to);
  for (size_t i = 0; i < equals.size(); ++i)
    KX_LOG(log_, kLogDetail, "[%zu] = token %s", i, equals[i].rule.name());

  const auto highest = std::ranges::max_element(equals, {}, DomainTypeOf);
  // The type decides only if a single match has the highest: types 1, 3, 2 give match 1, while 3,
  // 1, 3 goes to the priority lists with all three.
  if (std::ranges::count(equals, DomainTypeOf(*highest), DomainTypeOf) == 1) {
    winner = size_t(highest - equals.begin());
    KX_LOG(log_, kLogDetail, "priority list resolution by domain type : match %zu", winner);
  } else {
    KX_TRY(ChooseByPriority(equals, winner));
  }
  for (size_t i = 0; i < equals.size(); ++i) {
    if (i != winner) KX_LOG(log_, kLogDetail, "deleting match %zu", i);
  }
  return kOk;
}

// Each match's domain has a say, and the last one to choose stands.
ErrorCode MatchList::ChooseByPriority(std::span<const TnMatch> equals, size_t& winner) {
  solutions_.Clear();
  const TnTokenRef* last_list = nullptr;
  for (size_t i = 0; i < equals.size(); ++i) {
    const Domain& domain = equals[i].domain;
    // Only the list used last is remembered, so neighbours that share a list ask it once, but
    // lists A, B, A ask A twice.
    if (!domain.entry->has_list || domain.rules.data() == last_list) continue;
    last_list = domain.rules.data();
    KX_LOG(log_, kLogDetail, "using priority list from match %zu, to resolve", i);
    if (const auto choice = FirstInList(domain.rules, equals)) KX_TRY(solutions_.Add(*choice));
  }

  // Without any choice match 0 stands, which is why PlaceFor takes care over the first place.
  winner = solutions_.empty() ? 0 : solutions_.back();
  const char* outcome = solutions_.empty() ? "no priority list resolution : return default"
                                           : "priority list resolution :";
  for (const size_t solution : solutions_) {
    if (solution == winner) continue;
    KX_LOG(log_, kLogDetail, "priority lists conflict in resolution : solution %zu and %zu",
           solution, winner);
    outcome = "priority list resolution : conflict found, so choosing";
  }
  KX_LOG(log_, kLogDetail, "%s match %zu", outcome, winner);
  return kOk;
}

std::optional<size_t> MatchList::FirstInList(std::span<const TnTokenRef> list,
                                             std::span<const TnMatch> equals) const {
  std::optional<size_t> choice;
  size_t best = list.size();
  for (size_t i = 0; i < equals.size(); ++i) {
    // The place in the list is the priority, and lower is better: if the list is r7, r2, r5 and
    // the matches are r5, r2, the priorities are 2 and 1 and match 1 is chosen. Rules not in the
    // list are passed over.
    const size_t priority = std::find(list.begin(), list.end(), equals[i].rule.ref) - list.begin();
    if (priority == list.size()) continue;
    KX_LOG(log_, kLogDetail, "token [%zu] priority = %zu", i, priority);
    if (priority < best) {
      best = priority;
      choice = i;
    }
  }
  return choice;
}

ErrorCode MatchList::AddOrthography(TnMatch& match, u16 submatch, std::string_view text) {
  if (match.orthography_count == match.orthographies.size()) return kBeyondTable;
  const u32 start = u32(orthography_pool_.size());
  KX_TRY(orthography_pool_.Append(text));
  // Offsets stay right when the pool grows: 5 characters added to a pool of 12 are stored as 12 to
  // 17.
  match.orthographies[match.orthography_count++] = {submatch, {start, start + u32(text.size())}};
  return kOk;
}

std::optional<std::string_view> MatchList::OrthographyOf(const TnMatch& match,
                                                         size_t submatch) const {
  for (const TnMatch::Orthography& orthography : match.Orthographies()) {
    if (orthography.submatch == submatch) return orthography.in_pool.In(orthography_pool_);
  }
  return std::nullopt;
}

void MatchList::DumpAll(const char* title, std::string_view text) const {
  if (!log_.IsOn(kLogDetail)) return;
  log_.OutText(kLogDetail, "fe_runtimedata : DumpMatches Begin %s", title);
  for (const TnMatch& match : matches_) Dump(match, text);
  log_.OutText(kLogDetail, "fe_runtimedata : DumpMatches End (%x)", kOk.value());
}

void MatchList::Dump(const TnMatch& match, std::string_view text) const {
  if (!log_.IsOn(kLogDetail)) return;
  log_.OutText(kLogDetail, "%20s [%u,%u] _%.*s_ (domainBlockID=%d, domainNum=%d)",
               match.rule.name(), match.span.from, match.span.to, KX_SV(match.span.In(text)),
               match.domain.id.block, match.domain.id.index);
  // Starts at 1, since Submatch(0) is the whole match, written above.
  for (size_t i = 1; i <= match.submatch_count; ++i) {
    const RegexGroup group = match.Submatch(i);
    const std::string_view written = group.is_set() ? group.In(text) : "NULL";
    log_.OutText(kLogDetail, "%30s[%zu] [%d,%d] _%.*s_", "MATCH", i, group.start, group.end,
                 KX_SV(written));
  }
  for (const auto& [submatch, in_pool] : match.Orthographies()) {
    log_.OutText(kLogDetail, "%30s[%d] \"%.*s\"", "EXPANDEDORTH", submatch,
                 KX_SV(in_pool.In(orthography_pool_)));
  }
}

}  // namespace kx::tokentn
