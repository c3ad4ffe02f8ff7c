/*
 * Keeps a stack of started entries and books time to the innermost one. Start and Stop pause and
 * resume the entry beneath, while ClockStart and ClockStop do the arithmetic on a single clock.
 * Notify freezes a copy of the clocks along the way, and Log prints that copy and the live clocks
 * through the same LogReport. ObjOpen has to succeed before an entry can be started, since it
 * sizes both sets of clocks.
 */
#include "common/runtime/compstats.h"

#include <chrono>
#include <ctime>

#include "common/runtime/param_container.h"

namespace kx {
namespace {

enum class Event {
  kOutOfMemory = 2688,
  kStartOutOfRange = 2689,
  kNestedTooDeep = 2690,
  kStopOutOfRange = 2691,
  kNotInnermost = 2692,
  kStartedTwice = 2693,
  kNotRunning = 2694,
};

// Passed to OutText as the format itself, so it must not contain a percent sign.
constexpr char kSeparator[] =
    "--------------------------------------------"
    "--------------------------------------------";

// Stands in for a total of 0 where it is divided by.
double Divisor(double total) { return total > 0 ? total : 0.0001; }

double Percent(double part, double total) { return 100 * part / Divisor(total); }

// Takes each maximum by itself, so the two figures may come from different intervals: {5, 9} and
// {7, 8} give {7, 9}.
CpuAndRealTime Longer(CpuAndRealTime a, CpuAndRealTime b) {
  return {std::max(a.cpu, b.cpu), std::max(a.real, b.real)};
}

}  // namespace

CpuAndRealTime ReadSystemClocks() {
  const std::chrono::duration<double, std::milli> real =
      std::chrono::steady_clock::now().time_since_epoch();
  // The steady clock has no fixed epoch, so only differences between its readings mean anything.
  return {1000.0 * double(std::clock()) / CLOCKS_PER_SEC, real.count()};
}

CompStats::CompStats(const ResourceBundle& rsrc, TimeSource now)
    : rsrc_(rsrc), log_(rsrc, kModule), now_(now), clocks_(rsrc.heap), snapshot_(rsrc.heap) {}

ErrorCode CompStats::ObjOpen(size_t entry_count) {
  // LogReport reads the clock of kTotalEntry without a check, so there must be at least one.
  if (entry_count == 0) return kModule.Error(Reason::kBadArgument);
  if (snapshot_.Resize(entry_count).failed() || clocks_.Resize(entry_count).failed()) {
    return log_.Fail(Event::kOutOfMemory, Reason::kOutOfMemory);
  }
  Reset();
  return kOk;
}

// The old snapshot_ may stay, because Log reads it only when snapshot_taken_ is set. An entry that
// is running here loses its time, and a Stop for it fails until it is started again.
void CompStats::Reset() {
  std::fill(clocks_.begin(), clocks_.end(), Clock{});
  depth_ = 0;
  snapshot_taken_ = false;
  buffer_samples_ = 0;
}

ErrorCode CompStats::ClockStart(Clock& clock) const {
  if (clock.running) return log_.Fail(Event::kStartedTwice, Reason::kWrongState);
  clock.running = true;
  clock.started = now_();
  return kOk;
}

// A pause ends an interval too. An entry that runs 10 ms, is paused for a nested one and then runs
// 3 ms more has a total of 13, a longest interval of 10 and 2 intervals.
ErrorCode CompStats::ClockStop(Clock& clock) const {
  if (!clock.running) return log_.Fail(Event::kNotRunning, Reason::kWrongState);
  const CpuAndRealTime now = now_();
  const CpuAndRealTime interval{now.cpu - clock.started.cpu, now.real - clock.started.real};
  clock.total = {clock.total.cpu + interval.cpu, clock.total.real + interval.real};
  clock.longest = Longer(clock.longest, interval);
  clock.running = false;
  ++clock.intervals;
  return kOk;
}

// The clock that nesting has to pause or resume. It is null when the stack is empty or entry 0 is
// on top.
CompStats::Clock* CompStats::PausableTop() {
  return depth_ > 0 && stack_[depth_ - 1] != kTotalEntry ? &clocks_[stack_[depth_ - 1]] : nullptr;
}

ErrorCode CompStats::Start(size_t entry) {
  if (entry >= clocks_.size()) return log_.Fail(Event::kStartOutOfRange, Reason::kBadArgument);
  if (depth_ == kMaxDepth) return log_.Fail(Event::kNestedTooDeep, Reason::kWrongState);
  // Started before the outer clock is paused, so that a refused start changes nothing. An entry
  // directly inside itself is refused because its clock still runs; the nesting 1, 2, 1 is
  // accepted, since entry 1 is paused by then.
  KX_TRY(ClockStart(clocks_[entry]));
  if (Clock* outer = PausableTop()) KX_TRY(ClockStop(*outer));
  stack_[depth_++] = u32(entry);
  return kOk;
}

ErrorCode CompStats::Stop(size_t entry) {
  if (entry >= clocks_.size()) return log_.Fail(Event::kStopOutOfRange, Reason::kBadArgument);
  if (depth_ == 0 || stack_[depth_ - 1] != entry)
    return log_.Fail(Event::kNotInnermost, Reason::kWrongState);
  KX_TRY(ClockStop(clocks_[entry]));
  --depth_;
  Clock* outer = PausableTop();
  return outer != nullptr ? ClockStart(*outer) : kOk;
}

void CompStats::Notify(u32 message) {
  if (message != kOutputBufferRequest || snapshot_taken_) return;
  snapshot_taken_ = true;
  std::copy(clocks_.begin(), clocks_.end(), snapshot_.begin());
  // Stopping the running copies adds their time up to now, while the originals in clocks_ run on.
  for (Clock& clock : snapshot_) {
    if (clock.running) ClockStop(clock).Ignore();
  }
  buffer_samples_ = rsrc_.paramc->UIntOr("audiooutputbufsamples", 0);
}

void CompStats::Log(const char* title, std::span<const std::string_view> names,
                    Volume volume) const {
  // Totals hold finished intervals only, so entries should be stopped before the report. The
  // latency report gets an empty volume, which drops the volume lines.
  if (!log_.IsOn(kLogReport) || clocks_.empty()) return;
  if (snapshot_taken_) LogReport(snapshot_, title, " Latency", names, {});
  LogReport(clocks_, title, "", names, volume);
}

void CompStats::LogReport(std::span<const Clock> clocks, const char* title, const char* suffix,
                          std::span<const std::string_view> names, Volume volume) const {
  log_.OutText(kLogReport,
               "====================Compstats %s%s Report Start====================", title,
               suffix);
  const std::string_view pipeline = rsrc_.paramc->TextOr("pipeline");
  if (!pipeline.empty()) log_.OutText(kLogReport, "Pipeline %.*s", KX_SV(pipeline));
  if (buffer_samples_ != 0)
    log_.OutText(kLogReport, "Audio output buffer samples %u", buffer_samples_);
  log_.OutText(kLogReport,
               "<CPU msec> / <real-time msec>, <%% CPU> / <%% real-time> (timer starts), <max CPU> "
               "/ <max real-time>");
  log_.OutText(kLogReport, kSeparator);
  LogClocks(clocks, names);
  LogVolume(clocks[kTotalEntry].total, volume);
  log_.OutText(kLogReport,
               "====================Compstats %s%s Report End====================", title, suffix);
}

void CompStats::LogClocks(std::span<const Clock> clocks,
                          std::span<const std::string_view> names) const {
  const CpuAndRealTime total = clocks[kTotalEntry].total;
  // What is left after subtracting the entries' own times was spent outside them: a total of 100
  // with entries of 30 and 50 leaves 20.
  CpuAndRealTime other = total;
  CpuAndRealTime longest;
  for (size_t entry = kTotalEntry + 1; entry < clocks.size(); ++entry) {
    const Clock& clock = clocks[entry];
    const std::string_view name = entry < names.size() ? names[entry] : "";
    log_.OutText(kLogReport, "%-25.*s %7.1f / %7.1f, %6.1f%% / %6.1f%% (%4u), %7.1f / %7.1f",
                 KX_SV(name), clock.total.cpu, clock.total.real,
                 Percent(clock.total.cpu, total.cpu), Percent(clock.total.real, total.real),
                 clock.intervals, clock.longest.cpu, clock.longest.real);
    other = {other.cpu - clock.total.cpu, other.real - clock.total.real};
    longest = Longer(longest, clock.longest);
  }
  log_.OutText(kLogReport, "%-25s %7.1f / %7.1f, %6.1f%% / %6.1f%% (%4u)", "Other", other.cpu,
               other.real, Percent(other.cpu, total.cpu), Percent(other.real, total.real), 0u);
  log_.OutText(kLogReport, kSeparator);
  log_.OutText(kLogReport, "%-25s %7.1f / %7.1f  %6s    %6s   %4s   %7.1f / %7.1f", "TOTAL",
               total.cpu, total.real, "", "", "", longest.cpu, longest.real);
}

void CompStats::LogVolume(CpuAndRealTime total, Volume volume) const {
  const auto [bytes, milliseconds] = volume;
  if (bytes == 0 && milliseconds == 0) return;
  log_.OutText(kLogReport, kSeparator);
  if (bytes != 0) log_.OutText(kLogReport, "%-25s %7u", "Input text length (bytes)", bytes);
  if (milliseconds != 0)
    log_.OutText(kLogReport, "%-25s %7u", "Output duration (msec)", milliseconds);
  // CPU time is a plain divisor here and must be above 0, while real time goes through Divisor.
  // 5000 ms of output for 250 ms of CPU time give a rate of 20.00.
  if (milliseconds != 0 && total.cpu > 0) {
    log_.OutText(kLogReport, "%-25s %7.2f / %7.2f", "Real-time rate", milliseconds / total.cpu,
                 milliseconds / Divisor(total.real));
  }
  if (bytes != 0) {
    log_.OutText(kLogReport, "%-25s %7.2f / %7.2f", "Msec per byte of input", total.cpu / bytes,
                 total.real / bytes);
  }
  log_.OutText(kLogReport, kSeparator);
}

}  // namespace kx
