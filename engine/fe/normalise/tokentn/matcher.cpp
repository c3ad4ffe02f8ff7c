/*
 * Tries the rules of one domain at a basic token and hands what they find to the match list.
 * ApplyDomain picks the rules whose trigger admits the token's type and sets up a Job for each;
 * ApplyRule runs the pattern from the token's start, and the regex calls back into Consider with
 * its candidates. The outcome gathers in the Job, as a kept match or an error status, and
 * ApplyRule reads it once the search is over. BeginSentence must have set the subject to the
 * current text first.
 */
#include "fe/normalise/tokentn/matcher.h"

namespace kx::tokentn {
namespace {

// Indexed by the number of the Trigger, so the order must follow the enum: kDigitOrPunct is 6 and
// reads the seventh entry.
constexpr const char* TRIGGERSTR[] = {"NOTDEFINED", "PUNCT",        "DIGIT",       "ALPHA",
                                      "ALPHANUM",   "ALPHAORPUNCT", "DIGITORPUNCT"};

// For the types that start matches: letters, digits and punctuation.
bool Admits(Trigger trigger, TokenType type) {
  switch (trigger) {
    case Trigger::kAny:
      return true;
    case Trigger::kPunct:
      return type == TOKEN_PUNCT;
    case Trigger::kDigit:
      return type == TOKEN_DIGIT;
    case Trigger::kAlpha:
      return type == TOKEN_ALPHA;
    // This case and the next two each rule out a single type, so a fourth type of token would pass
    // all three.
    case Trigger::kAlphaOrDigit:
      return type != TOKEN_PUNCT;
    case Trigger::kAlphaOrPunct:
      return type != TOKEN_DIGIT;
    case Trigger::kDigitOrPunct:
      return type != TOKEN_ALPHA;
  }
  return false;
}

}  // namespace

ErrorCode Matcher::ApplyDomain(const TnDomainRange& range, Span token, TokenType type) {
  const Domain& domain = range.domain;
  KX_LOG(log_, kLogDetail, "doing domain %d, Domain[%.*s:%.*s] (applying %zu rules)",
         domain.id.index, KX_SV(domain.definitions->identifier), KX_SV(domain.entry->name),
         domain.rules.size());
  for (const TnTokenRef ref : domain.rules) {
    Rule rule;
    KX_TRY(data_.GetRule(ref, rule));
    if (const Trigger trigger = rule.pattern().trigger; Admits(trigger, type)) {
      // A match may run past the token, but not past the end of the domain's range. The Job refers
      // to `rule` and `domain` without copying them, so it must not outlive this pass.
      Job job{rule, domain, {token.from, range.span.to}};
      KX_TRY(ApplyRule(job));
    } else {
      KX_LOG(log_, kLogDetail, "rule %s (token %s, %u,%u) blocked by triggerType %s", rule.name(),
             NameOf(type), token.from, token.to, NameIn(TRIGGERSTR, u32(trigger)));
    }
  }
  return kOk;
}

ErrorCode Matcher::ApplyRule(Job& job) {
  const auto callout = [&](const RegexCandidate& candidate) {
    job.status = Consider(job, candidate);
    return job.status.ok() ? CalloutVerdict::kTryOthers : CalloutVerdict::kAbort;
  };
  const RegexResult result = regex_.Exec2(job.rule.pattern().pattern, subject_, job.limits.from,
                                          kRegexAnchored, {}, callout);
  // Comes before the regex's own result, so that an error from Consider is returned as it is and
  // not reported as a failed match.
  KX_TRY(job.status);
  if (result.failed()) return ReportFailure(job, result);
  // Only a pattern with a way around its callout point can succeed.
  if (result.matched()) return kFailure;
  if (!job.kept) return kOk;
  KX_LOG(log_, kLogDetail, "token %s already validated", job.rule.name());
  return matches_.Add(*job.kept);
}

ErrorCode Matcher::ReportFailure(const Job& job, RegexResult result) const {
  const ErrorCode code = result.failure();
  const RegexClientEvent event = code.Is(Reason::kOutOfMemory) ? RegexClientEvent::kOutOfMemory
                                                               : RegexClientEvent::kMatchFailed;
  return log_.Report(code, event, {"qzError", code, " token:", job.rule.name()});
}

ErrorCode Matcher::Consider(Job& job, const RegexCandidate& candidate) {
  const Span span{candidate.start, candidate.end};
  const u16 fixed_count = job.rule.pattern().submatch_count;
  // Group 0 is the whole match and is not counted: without a fixed count, 3 groups give 2
  // submatches.
  const size_t count = fixed_count != 0 ? fixed_count : candidate.group_count() - 1;
  KX_LOG(log_, kLogDump, "CALLOUT top=%zu: (numsubmatches=%d) (match=%u,%u) token=%s", count + 1,
         fixed_count, span.from, span.to, job.rule.name());

  // Once a match is kept, later candidates are turned down unchecked, even longer ones.
  if (job.kept) {
    KX_LOG(log_, kLogDetail,
           "CALLOUT Match invalidated as start position %u is <= key \"to\" position %u", span.from,
           job.kept->span.to);
    return kOk;
  }

  KX_LOG(log_, kLogDetail,
         "CALLOUT - Longest Match Found %u,%u (num submatches=%zu)...validating...", span.from,
         span.to, count);
  // Not an error: with limits 4 to 10, a candidate 4 to 12 is passed over and the search may still
  // offer 4 to 9.
  if (!job.limits.Covers(span)) {
    KX_LOG(log_, kLogDetail, "CALLOUT - this match is out of domain...");
    return kOk;
  }
  // `submatches` has kMaxSubmatches places, and the loop below would write past them.
  if (count > kMaxSubmatches) return kBeyondTable;

  TnMatch match{.rule = job.rule, .domain = job.domain, .span = span, .submatch_count = u8(count)};
  for (size_t i = 0; i < count; ++i) match.submatches[i] = candidate.Group(i + 1);
  bool valid = false;
  // An empty match has no token to replace.
  if (span.from < span.to) KX_TRY(Validate(match, valid));
  if (valid) {
    Keep(job, match);
  } else {
    KX_LOG(log_, kLogDetail, "CALLOUT - INVALIDATING this longest match...");
  }
  return kOk;
}

ErrorCode Matcher::Validate(TnMatch& match, bool& valid) {
  KX_LOG(log_, kLogCalls, "tokenizer : validateCurrentMatch Begin");
  const bool cuts = records_.CutsBasicToken(match.span);
  valid = !cuts;
  if (valid) {
    matches_.Dump(match, records_.text());
    // The match is passed on as changeable and saved only afterwards, so whatever a check writes
    // into it is kept too.
    if (match.rule.entry->check) KX_TRY(checks_.Apply(records_.text(), match, valid));
  }
  KX_LOG(log_, kLogCalls, "tokenizer : validateCurrentMatch End result=%d%s", valid,
         cuts ? " (partial match in basic token found)" : "");
  return kOk;
}

void Matcher::Keep(Job& job, const TnMatch& match) const {
  KX_LOG(log_, kLogDetail, "CALLOUT - VALIDATING longest match. saving...");
  job.kept = match;
  for (size_t i = 0; i < match.submatch_count; ++i) {
    KX_LOG(log_, kLogDetail, "CALLOUT - setting longest match submatch[%zu] = %d,%d", i,
           match.submatches[i].start, match.submatches[i].end);
  }
}

}  // namespace kx::tokentn
