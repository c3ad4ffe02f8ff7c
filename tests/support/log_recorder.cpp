/*
 * Each log call arrives through the callback table with a handle, which is turned back into its
 * LogRecorder and picks the list that the call is stored in. Events and plain traces pass through
 * Record, while dumps and binary traces pass through RecordBinary. A recorder must be attached
 * before the code under test runs, and its lists grow until Clear.
 */
#include "tests/support/log_recorder.h"

#include <cstdio>

#include "tests/support/results.h"

namespace kx::test {
namespace {

LogRecorder& Self(SafeHandle handle) { return *FromHandle<LogRecorder>(handle); }

// Keys and values are parallel arrays, and the count of keys bounds the loop, so there must be at
// least as many values.
ErrorCode Record(std::vector<LoggedEvent>& list, u32 id, const char* module, LogPairs pairs) {
  LoggedEvent& event = list.emplace_back(LoggedEvent{id, module});
  for (size_t i = 0; i < pairs.keys.size(); ++i)
    event.pairs.emplace_back(pairs.keys[i], pairs.values[i]);
  return kOk;
}

// The multimap keeps an entry for each call, so a repeated label does not replace earlier data.
ErrorCode RecordBinary(SafeHandle self, const char* label, ByteSpan data) {
  Self(self).binaries.emplace(ViewOf(label), AsText(data));
  return kOk;
}

ErrorCode RecordLine(SafeHandle self, const ModuleInfo&, u32, const char* format,
                     std::va_list args) {
  char* line = nullptr;
  if (vasprintf(&line, format, args) >= 0) Self(self).lines.emplace_back(line);
  std::free(line);
  return kOk;
}

}  // namespace

const ILogSubscriber LogRecorder::kTable = [] {
  auto table = EmptyInterface<ILogSubscriber>();
  table.GetLogLevel = [](SafeHandle self) { return Self(self).level; };
  table.OutText = RecordLine;
  table.OutBinary = [](SafeHandle self, const ModuleInfo&, u32, const char* label, const char*,
                       ByteSpan data, mrblstring*) { return RecordBinary(self, label, data); };
  table.OutPublic = [](SafeHandle self, const ModuleInfo& module, u32 id, LogPairs pairs) {
    return Record(Self(self).events, id, module.name, pairs);
  };
  table.OutEvent = [](SafeHandle self, u32 id, LogPairs pairs) {
    return Record(Self(self).events, id, "", pairs);
  };
  // Both trace callbacks add to `trace_ids`, so the order between plain and binary traces survives
  // although their contents are stored apart.
  table.OutTraceTuningData = [](SafeHandle self, u32 id, LogPairs pairs) {
    Self(self).trace_ids.push_back(id);
    return Record(Self(self).traces, id, "", pairs);
  };
  table.OutTraceTuningDataBinary = [](SafeHandle self, u32 id, const char* label, const char*,
                                      ByteSpan data) {
    Self(self).trace_ids.push_back(id);
    return RecordBinary(self, label, data);
  };
  return table;
}();

std::string LoggedEvent::Value(std::string_view key) const {
  for (const auto& [name, value] : pairs) {
    if (name == key) return value;
  }
  return "";
}

void LogRecorder::AttachTo(LogObject& log) {
  log_ = &log;
  EXPECT_OK(log.SubscriberAdd(HandleOf(*this), &kTable));
}

// The log learns the level when a subscriber is added, hence the removal and the new attachment.
// Without a log only the field changes, and a later AttachTo uses it.
void LogRecorder::SetLevel(u32 new_level) {
  level = new_level;
  if (log_ == nullptr) return;
  EXPECT_OK(log_->SubscriberRemove(HandleOf(*this), &kTable));
  AttachTo(*log_);
}

std::vector<u32> LogRecorder::EventIds() const {
  std::vector<u32> ids;
  for (const LoggedEvent& event : events) ids.push_back(event.id);
  return ids;
}

// The pointer leads into `events`, so it is valid only until another event is recorded or Clear is
// called.
const LoggedEvent* LogRecorder::FindEvent(u32 id) const {
  for (const LoggedEvent& event : events) {
    if (event.id == id) return &event;
  }
  return nullptr;
}

bool LogRecorder::HasLine(std::string_view part) const {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return Contains(line, part); });
}

void LogRecorder::Clear() {
  events.clear();
  traces.clear();
  lines.clear();
  binaries.clear();
  trace_ids.clear();
}

}  // namespace kx::test
