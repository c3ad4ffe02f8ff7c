/*
 * Follows log lines, events and trace records from the Log front end through the log object to a
 * recorder that stands in for a subscriber, and then checks the component clocks that write their
 * report to the same log. The recorder's level decides which lines and traces arrive. The clock
 * test runs on a time it moves itself, so the report's figures are exact.
 */
#include "common/runtime/compstats.h"
#include "tests/support/test_runtime.h"

namespace kx {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using test::LogRecorder;

constexpr ModuleInfo kModule{"TEST", "5.0", 1};
enum class Id { kEvent = 7, kInternalTrace = 400 };

TEST(Log, ALineThatIsOffIsNotEvaluated) {
  test::TestRuntime runtime(kLogNotice);
  int evaluated = 0;
  // The second log has no resources and must ignore both lines. Only the notice on the first is
  // written, so the counter is raised once.
  for (const Log& log : {Log(runtime.rsrc, kModule), Log(nullptr, kModule)}) {
    KX_LOG(log, kLogNotice, "line %d", ++evaluated);
    KX_LOG(log, kLogCalls, "line %d", ++evaluated);
  }
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(runtime.log.lines, std::vector<std::string>{"line 1"});
}

TEST(Log, EachKeyAndValueIsRenderedOnItsOwn) {
  test::TestRuntime runtime;
  const Log log(runtime.rsrc, kModule);
  const std::string long_text(5000, 'x');
  // Keys and values alternate. A value that looks like a format is kept as it is, a long one is
  // not cut, and the last key is dropped because no value follows it.
  log.OutPublic(Id::kEvent, {"a", "{*}", "b", std::string_view(long_text), "c", -3, "d",
                             ErrorCode(0x8150600d), "e", std::u16string_view(u"é"), "odd"});
  EXPECT_EQ(runtime.log.events.at(0).pairs,
            (Pairs{{"a", "{*}"}, {"b", long_text}, {"c", "-3"}, {"d", "8150600d"}, {"e", "é"}}));
  // If memory runs out while the pairs are rendered, the event is still delivered, without any
  // pairs.
  runtime.heap.FailAllocation(2);
  log.OutPublic(Id::kEvent, {"a", "b"});
  EXPECT_EQ(runtime.log.events.at(1).pairs, Pairs{});
}

TEST(Log, TraceRecordsNeedASubscriberAtTheLevelOfCalls) {
  test::TestRuntime runtime(kLogNotice);
  const Log log(runtime.rsrc, kModule);
  // Lost, because the recorder is still at the level of notices. The record after the change of
  // level arrives, with its null text rendered as empty.
  log.OutTraceTuningData(Id::kEvent, {"BEG", ""});
  runtime.log.SetLevel(kLogCalls);
  log.OutTraceTuningData(Id::kEvent, {"END", static_cast<const char*>(nullptr), "RETC", 5u});
  ASSERT_EQ(runtime.log.traces.size(), 1u);
  EXPECT_EQ(runtime.log.traces[0].pairs, (Pairs{{"END", ""}, {"RETC", "5"}}));
  // Called directly, the log object refuses a key without a value.
  EXPECT_EQ(runtime.log_object.OutTraceTuningData(1, {"odd"}), 0x84b02007);
  // The level would suffice here, but a record with this id is not passed on.
  log.OutTraceTuningDataBinary(Id::kInternalTrace, "hidden", "text/plain", AsBytes("x"));
  EXPECT_TRUE(runtime.log.binaries.empty());
}

TEST(Log, AFailingSubscriberDoesNotSilenceTheNext) {
  test::TestRuntime runtime;
  auto failing = EmptyInterface<ILogSubscriber>();
  failing.ObjOpen = [](SafeHandle, SafeHandle, SafeHandle*) { return kOk; };
  failing.GetLogLevel = [](SafeHandle) { return 5u; };
  failing.OutEvent = [](SafeHandle, u32, LogPairs) { return ErrorCode(0x84b02005); };
  LogObject log(runtime.heap);
  ASSERT_OK(log.ObjOpen({{{&failing, kNullHandle}}}, runtime.rsrc));
  LogRecorder recorder;
  // Attached after the failing subscriber, so the event reaches it only if the log carries on past
  // the failure.
  recorder.AttachTo(log);
  EXPECT_EQ(log.level(), 5u);
  // The caller is still told of the failure.
  EXPECT_EQ(log.OutEvent(7, {}), 0x84b02005);
  EXPECT_TRUE(recorder.HasEvent(7));
  // The same interface and handle are already subscribed.
  EXPECT_EQ(log.SubscriberAdd(kNullHandle, &failing), 0x84b02000);
}

TEST(CompStats, NestedClocksCountOnlyTheirOwnTime) {
  static double now;
  now = 0;
  test::TestRuntime runtime(kLogReport);
  // Real time runs twice as fast as processor time, so the two cannot be mixed up in the report.
  CompStats stats(runtime.rsrc, [] { return CpuAndRealTime{now, 2 * now}; });
  ASSERT_OK(stats.ObjOpen(3));
  {
    const TimedScope total(&stats, 0);
    // Starting a nested clock pauses the one around it. Of the 100 units in all, clock 0 keeps 10,
    // clock 1 gets 20 + 30 = 50 and clock 2 gets 10 + 30 = 40.
    now += 10;
    const TimedScope outer(&stats, 1);
    now += 20;
    {
      const TimedScope inner(&stats, 2);
      now += 10;
      // Marks the latency at 40 units, of which clock 2 has used 10; that is the 25% in its line
      // below.
      stats.Notify(CompStats::kOutputBufferRequest);
      now += 30;
      // Only the innermost clock may be stopped, a running clock cannot be started again, and with
      // three clocks the highest number is 2.
      EXPECT_EQ(stats.Stop(1), 0x88402011);
      EXPECT_EQ(stats.Start(2), 0x88402011);
      EXPECT_EQ(stats.Start(3), 0x88402007);
    }
    now += 30;
  }
  EXPECT_EQ(runtime.log.EventIds(), (std::vector<u32>{2692, 2693, 2689}));

  const std::string_view names[] = {"Total", "outer", "inner"};
  // 1000 milliseconds of output against 100 units of processor time and 200 of real time give the
  // rates 10.00 and 5.00.
  stats.Log("Synthesis", names, {.input_bytes = 50, .output_milliseconds = 1000});
  for (const char* line :
       {"Compstats Synthesis Latency Report Start",
        "inner                        10.0 /    20.0,   25.0% /   25.0% (   1)",
        "outer                        50.0 /   100.0,   50.0% /   50.0% (   2),    30.0 /    60.0",
        "Other                        10.0 /    20.0,   10.0% /   10.0% (   0)",
        "Real-time rate              10.00 /    5.00"}) {
    EXPECT_TRUE(runtime.log.HasLine(line)) << line;
  }
}

}  // namespace
}  // namespace kx
