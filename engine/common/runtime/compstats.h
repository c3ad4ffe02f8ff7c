// Where the time of a request goes: one clock for each entry. Clocks nest, so every entry counts
// only its own time, except entry 0, which is never paused and measures the whole.
#pragma once

#include "common/runtime/log.h"

namespace kx {

// A point in time or a duration, in milliseconds.
struct CpuAndRealTime {
  double cpu = 0;
  double real = 0;
};

// The processor time of this process, and the time on a steady clock.
CpuAndRealTime ReadSystemClocks();

class CompStats {
 public:
  static constexpr ModuleInfo kModule{"CompStats", "5.0", 0x84};
  static constexpr u32 kTotalEntry = 0;
  // The one message that Notify reacts to.
  static constexpr u32 kOutputBufferRequest = 8;

  using TimeSource = CpuAndRealTime (*)();

  // What a request took in and gave out; a figure of 0 is not reported.
  struct Volume {
    u32 input_bytes = 0;
    u32 output_milliseconds = 0;
  };

  explicit CompStats(const ResourceBundle& rsrc, TimeSource now = ReadSystemClocks);
  ErrorCode ObjOpen(size_t entry_count);

  void Reset();
  ErrorCode Start(size_t entry);
  // Only the innermost running entry can be stopped.
  ErrorCode Stop(size_t entry);
  // At the first request for an output buffer the clocks are noted: that is the latency.
  void Notify(u32 message);

  // Writes the latency report, if there is one, and the full report. `names` is indexed by entry.
  void Log(const char* title, std::span<const std::string_view> names, Volume volume) const;

 private:
  static constexpr size_t kMaxDepth = 64;

  struct Clock {
    u32 intervals = 0;
    bool running = false;
    CpuAndRealTime started;
    CpuAndRealTime longest;
    CpuAndRealTime total;
  };

  ErrorCode ClockStart(Clock& clock) const;
  ErrorCode ClockStop(Clock& clock) const;
  Clock* PausableTop();
  void LogReport(std::span<const Clock> clocks, const char* title, const char* suffix,
                 std::span<const std::string_view> names, Volume volume) const;
  void LogClocks(std::span<const Clock> clocks, std::span<const std::string_view> names) const;
  void LogVolume(CpuAndRealTime total, Volume volume) const;

  const ResourceBundle& rsrc_;
  kx::Log log_;
  TimeSource now_;
  Vector<Clock> clocks_;
  Vector<Clock> snapshot_;
  bool snapshot_taken_ = false;
  u32 buffer_samples_ = 0;
  std::array<u32, kMaxDepth> stack_{};
  size_t depth_ = 0;
};

// Times one entry for the length of a scope. With null statistics it does nothing.
class TimedScope {
 public:
  TimedScope(CompStats* stats, size_t entry)
      : stats_(stats != nullptr && stats->Start(entry).ok() ? stats : nullptr), entry_(entry) {}
  TimedScope(const TimedScope&) = delete;
  TimedScope& operator=(const TimedScope&) = delete;
  ~TimedScope() {
    if (stats_ != nullptr) stats_->Stop(entry_).Ignore();
  }

 private:
  CompStats* stats_;
  size_t entry_;
};

}  // namespace kx
