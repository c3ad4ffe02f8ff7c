// A log subscriber that keeps all that it is sent.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/runtime/log.h"

namespace kx::test {

struct LoggedEvent {
  u32 id = 0;
  std::string module;  // empty for a trace record
  std::vector<std::pair<std::string, std::string>> pairs;

  // The value of the first pair with this key, or "".
  std::string Value(std::string_view key) const;
};

class LogRecorder {
 public:
  static constexpr u32 kTag = FourCC("TLOG");
  static const ILogSubscriber kTable;

  // Lines up to `level` are recorded, and trace records from kLogCalls up.
  explicit LogRecorder(u32 level = kLogWarning) : level(level) {}

  // Becomes the extra subscriber of `log`, which notes the level now.
  void AttachTo(LogObject& log);
  // Attaches anew with another level; the log's own level never falls.
  void SetLevel(u32 new_level);

  std::vector<u32> EventIds() const;
  // The first event with this id, or null.
  const LoggedEvent* FindEvent(u32 id) const;
  bool HasEvent(u32 id) const { return FindEvent(id) != nullptr; }
  bool HasLine(std::string_view part) const;
  void Clear();

  u32 level;
  std::vector<LoggedEvent> events;
  std::vector<LoggedEvent> traces;
  std::vector<std::string> lines;
  std::multimap<std::string, std::string> binaries;  // label to data, of dumps and binary traces
  std::vector<u32> trace_ids;  // of every trace record, binary or not, in the order written

 private:
  LogObject* log_ = nullptr;
};

}  // namespace kx::test
