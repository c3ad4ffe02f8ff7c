// Tries the rules of a domain at a basic token. A pattern ends in a callout point, where each of
// its candidates is validated and then turned down, so that the search goes on to the next: the
// first valid one is the rule's match.
#pragma once

#include "fe/normalise/tokentn/checks.h"
#include "fe/normalise/tokentn/domain_ranges.h"

namespace kx::tokentn {

class Matcher {
 public:
  Matcher(const Log& log, const FEData& data, RegexInstance& regex, const TokenRecords& records,
          Checks& checks, MatchList& matches)
      : log_(log),
        data_(data),
        regex_(regex),
        records_(records),
        checks_(checks),
        matches_(matches) {}

  // Once the records are open.
  void BeginSentence() { subject_ = RegexSubject(records_.text()); }
  // Adds what the rules find to the match list.
  ErrorCode ApplyDomain(const TnDomainRange& range, Span token, TokenType type);

 private:
  // One rule at one token.
  struct Job {
    const Rule& rule;
    const Domain& domain;
    Span limits;
    std::optional<TnMatch> kept = {};
    ErrorCode status = {};
  };

  ErrorCode ApplyRule(Job& job);
  ErrorCode ReportFailure(const Job& job, RegexResult result) const;
  ErrorCode Consider(Job& job, const RegexCandidate& candidate);
  ErrorCode Validate(TnMatch& match, bool& valid);
  void Keep(Job& job, const TnMatch& match) const;

  Log log_;
  const FEData& data_;
  RegexInstance& regex_;
  const TokenRecords& records_;
  Checks& checks_;
  MatchList& matches_;
  RegexSubject subject_{""};
};

}  // namespace kx::tokentn
