// What the parts of the text rewriter share: its module, events and trace points.
#pragma once

#include "common/runtime/log.h"

namespace kx::rewrite {

inline constexpr ModuleInfo kModule{"RETTT", "5.0", 134};
inline constexpr ErrorCode kBadArgument = kModule.Error(Reason::kBadArgument);

inline constexpr u16 kRegexBlocks = 10;
inline constexpr u16 kRegexFramesPerBlock = 10;

enum class Event {
  kOutputTooLong = 11001,
  kOutOfMemory = 11002,
  kSubjectTooLong = 11004,
  kBadExpression = 11005,
  kBadRuleExpression = 11006,
  kLineTooLong = 11008,
  kBadSeparator = 11011,
  kBadDelimiter = 11015,
  kBadOption = 11016,
  kTrailingText = 11018,
  kNoHeader = 11020,
  kSecondLanguage = 11021,
  kNoLanguage = 11022,
  kRuleNotAdded = 11023,
  kBadLine = 11026,
  kNoUriService = 11029,
};

enum class TracePoint { kLoad = 20, kSubstitution = 21, kPass = 22 };

}  // namespace kx::rewrite
