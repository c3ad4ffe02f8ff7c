// What all parts of the token normaliser share: its result codes and events, and spans of text.
#pragma once

#include "common/base/strings.h"
#include "common/runtime/log.h"

namespace kx::tokentn {

inline constexpr ModuleInfo kModule{"TOKENTN", "5.0", 150};
inline constexpr ErrorCode kFailure = kModule.Error(Reason::kFailure);
inline constexpr ErrorCode kBeyondTable = kModule.Error(Reason::kIncompatibleData);

inline constexpr LogScope::Lines kStepLines{"%s Begin", "%s End (%x)"};

enum class Event {
  kNoObject = 21000,
  kNoCheckFunction = 24001,
  kNoFieldSeparator = 24003,
  kEmptyExpansionField = 24004,
  kNotANumber = 24006,
  kOneOperand = 24007,
  kBadOperand = 24008,  // also a submatch that the match does not have
  kSetLayerFailed = 24010,
  kSetMarkersFailed = 24011,
  kModuleFailed = 24012,
  kGetMarkersFailed = 24013,
  kGetTextFailed = 24014,
  kNoExpansion = 24015,
  kEmptyExpansion = 24016,
  kTokenNotWritten = 24019,
  kTokensNotDeleted = 24020,
  kNoRegex = 24021,
  kNoDictionaries = 24022,
  kNoRuleEngine = 24023,
  kNoIdentifiers = 24024,
  kExpansionFailed = 24029,
  kNoTokenStart = 24030,
  kNoTokenEnd = 24031,
  kTokenNotDeleted = 24033,
  kNoSentence = 24034,
  kTooManyMatches = 24036,
  kNoSuchBlock = 24041,
  kNoSuchDomain = 24042,
  kNoSuchList = 24043,
  kBadBlock = 24044,
  kUnknownRuleSet = 24045,
  kOutOfMemory = 24048,
  kNoRegexFrames = 24051,
  kLoadFailed = 24052,
  kTwoNormalDomains = 24053,
  kNoNormalDomain = 24054,
  kBadTokenSpan = 24055,
  kNoDataFile = 24057,
  kGetLanguagesFailed = 24058,
  kPairsWithoutList = 24062,
};

// For a step whose failures all count as general ones, except that memory was refused.
constexpr ErrorCode AsGeneralFailure(ErrorCode code) {
  return code.failed() && !code.Is(Reason::kOutOfMemory) ? kFailure : code;
}

// The bytes [from, to) of a text.
struct Span {
  u32 from = 0;
  u32 to = 0;

  std::string_view In(std::string_view text) const { return Slice(text, from, to - from); }
  bool Covers(Span other) const { return from <= other.from && other.to <= to; }
  bool operator==(const Span&) const = default;
};

}  // namespace kx::tokentn
