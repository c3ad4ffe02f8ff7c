// The broker's module record, result codes and public events.
#pragma once

#include "common/base/result.h"

namespace kx {

inline constexpr ModuleInfo kBrokerModule{"BROKER", "5.0", 0x15, ErrorClass::kService};

inline constexpr ErrorCode kUnknownBrokerString = kBrokerModule.Error(Reason::kModuleNotFound);
inline constexpr ErrorCode kUnknownTag = kBrokerModule.Error(Reason::kNotFound);

// A quiet failure is a level-3 log line in place of a public event: for probing optional things.
enum class Report { kPublicly, kQuietly };

enum class BrokerEvent : u32 {
  kOutOfMemory = 200,
  kUnknownMember = 257,
  kQueryFailedBefore = 259,
  kHeaderNamesNoModule = 260,
  kUnknownComponent = 261,
  kHeaderNamesNoSymbol = 262,
  kModuleOpen = 263,
  kSymbolLoad = 264,
  kGetInterface = 265,
  kComponentClassOpen = 266,
  kTagQuery = 267,
  kDataOpen = 275,
  kHeaderParse = 276,
  kDataClose = 280,
  kTagIteratorOpen = 282,
  kDataMap = 287,
  kRegistration = 289,
  kReplaceUnknownData = 293,
  kReplaceWithoutPath = 294,
  kReplace = 295,
  kDataUnmap = 296,
  kDataFreeze = 297,
};

}  // namespace kx
