/*
 * Checks the regular expression service: compiling, matching with and without callouts, loading
 * stored patterns, and turning results into engine codes and events. The fixture opens an instance
 * and then gives it a limited store of backtracking frames, an order the other tests rely on.
 * Patterns are separate objects that are handed to an instance for each match. Match results are
 * plain numbers: positive for a match, 0 for a match with more groups than the caller has room
 * for, and negative for no match or a failure.
 */
#include "common/regex/regex.h"

#include <gmock/gmock.h>

#include "datakit/pattern_writer.h"
#include "tests/support/test_runtime.h"

namespace kx {
namespace {

using testing::ElementsAre;

// Backtracks once for each letter of the subject.
constexpr std::string_view kDeepPattern = "^(?:(a)|b)*$";

class RegexTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(regex.ObjOpen());
    ASSERT_OK(regex.Init(kDefaultRegexBlocks, kDefaultRegexFramesPerBlock));
  }

  RegexPattern Compile(std::string_view source, u32 options = kRegexUtf8) {
    RegexPattern pattern;
    EXPECT_OK(regex.Compile(source, options, pattern)) << source;
    return pattern;
  }

  // Compiles with the default UTF-8 option and leaves the groups in the fixture, where the next
  // call overwrites them. A match returns one more than the number of the highest group that took
  // part, so "(a)(b)(c)" on "abc" gives 4.
  int Run(std::string_view source, std::string_view text) {
    return regex.Exec(Compile(source), RegexSubject(text), 0, 0, groups).code;
  }

  test::TestRuntime runtime;
  RegexInstance regex{runtime.rsrc};
  // Room for the whole match and three groups. The case "(a)(b)(c)(d)" needs a fifth slot and
  // therefore returns 0.
  std::array<RegexGroup, 4> groups;
};

TEST_F(RegexTest, OptionBitsAndResultsAreTheServicesOwn) {
  const struct {
    const char* source;
    u32 compile;
    std::string_view text;
    size_t start;
    u32 match;
    int expected;
  } cases[] = {
      {"b", 0, "aB", 0, 0, -1},
      {"b", 0x1, "aB", 0, 0, 1},
      {"^b", 0x2, "a\nb", 0, 0, 1},
      {"a.b", 0x4, "a\nb", 0, 0, 1},
      {"a b", 0x8, "ab", 0, 0, 1},
      {"b", 0, "ab", 0, 0x10, -1},
      {"b", 0, "ab", 1, 0x10, 1},
      {"^a", 0, "a", 0, 0x80, -1},
      {"a$", 0, "a", 0, 0x100, -1},
      {"x*", 0, "a", 0, 0x400, -1},
      {"^.$", 0, "é", 0, 0, -1},
      {"^.$", 0x800, "é", 0, 0, 1},
      {"voice=", 0, "a voi", 0, 0x8000, -12},
      {"a", 0, "a", 0, 0x1, -3},
      {"", 0, "a", 2, 0, -1},
      {"(a)(b)(c)(d)", 0, "abcd", 0, 0, 0},
      {"a", 0, "a\xff", 0, 0, 1},
      {"a", 0x800, "a\xff", 0, 0x2000, -10},
      {"a", 0x800, std::string_view("a\0\xed\xa0\x80", 5), 0, 0, -10},
      {"a", 0x800, "éa", 1, 0, -11},
      {"(*LIMIT_MATCH=99)(a+)+$", 0, "aaaaaaaaaaaaaaaaaab", 0, 0, -8},
  };
  for (const auto& c : cases) {
    const RegexPattern pattern = Compile(c.source, c.compile);
    EXPECT_EQ(regex.Exec(pattern, RegexSubject(c.text), c.start, c.match, groups).code, c.expected)
        << c.source << " on " << c.text;
  }
  // An empty pattern is reported as a result and does not crash.
  EXPECT_EQ(regex.Exec(RegexPattern(), RegexSubject("a")).code, -2);
  // Prefix and Suffix count bytes, and "é" has two. The prefix ends and the first suffix begins in
  // the middle of the letter, which makes the text malformed; Suffix(2) starts cleanly at "a".
  EXPECT_EQ(regex.Exec(Compile("a"), RegexSubject("aé").Prefix(2)).code, -10);
  EXPECT_EQ(regex.Exec(Compile("a"), RegexSubject("éa").Suffix(1)).code, -10);
  EXPECT_EQ(regex.Exec(Compile("a"), RegexSubject("éa").Suffix(2), 0, 0, groups).code, 1);
  // This instance was neither opened nor initialised.
  EXPECT_EQ(RegexInstance(runtime.rsrc).Exec(Compile("a"), RegexSubject("a")).code, -16);
}

TEST_F(RegexTest, GroupsThatTookNoPartAreUnset) {
  // Fills all four slots first, so that the next match has to clear those it does not use.
  ASSERT_EQ(Run("(a)(b)(c)", "abc"), 4);
  // Group 2 is the highest that took part, hence 3, though group 1 before it is unset.
  ASSERT_EQ(Run("(x)?(b+)(y)?", "abbc"), 3);
  EXPECT_EQ(groups[0].start, 1);
  EXPECT_FALSE(groups[1].is_set());
  EXPECT_EQ(groups[2].In("abbc"), "bb");
  EXPECT_FALSE(groups[3].is_set());
}

TEST_F(RegexTest, CalloutSeesEveryCandidateAndMayMatchItself) {
  const std::string_view text = "x123 y";
  const RegexPattern pattern = Compile(R"((\d)\d*(?C))");
  std::vector<std::string_view> seen;
  const auto record = [&](const RegexCandidate& candidate) {
    seen.push_back(candidate.Group(0).In(text));
    // Matches on the same instance while the outer match is still under way. The outer candidate
    // must keep its own groups, as the next two checks show.
    EXPECT_EQ(Run("(q)(r)", "qr"), 3);
    EXPECT_EQ(candidate.Group(1).In(text), "1");
    EXPECT_FALSE(candidate.Group(2).is_set());
    return CalloutVerdict::kTryOthers;
  };
  // Every candidate is rejected, so "\d*" gives back one digit at a time until nothing is left and
  // the result is no match. The anchor keeps the search from starting again at "2".
  EXPECT_EQ(regex.Exec2(pattern, RegexSubject(text), 1, kRegexAnchored, {}, record).code, -1);
  EXPECT_THAT(seen, ElementsAre("123", "12", "1"));

  const auto abort = [](const RegexCandidate&) { return CalloutVerdict::kAbort; };
  EXPECT_EQ(regex.Exec2(pattern, RegexSubject(text), 0, 0, {}, abort).code, -9);
  // An aborted match must leave the instance and the pattern usable.
  EXPECT_TRUE(regex.Exec(pattern, RegexSubject(text)).matched());
}

TEST_F(RegexTest, DeepMatchStopsAtTheLimitAndGivesItsMemoryBack) {
  ASSERT_EQ(Run(kDeepPattern, "a"), 2);
  // Taken after a first match, so that the memory an idle instance keeps is part of the baseline.
  const size_t shallow_bytes = runtime.heap.live_bytes();
  EXPECT_EQ(Run(kDeepPattern, std::string(500, 'a')), 2);
  EXPECT_GT(regex.GetMemUsage().blocks, 3);
  EXPECT_GT(runtime.heap.peak_bytes(), 100'000u) << "frames come from the client's heap";

  // Needs more frames than the blocks may hold, so the match stops with -6 and logs a single
  // event.
  EXPECT_EQ(Run(kDeepPattern, std::string(50'000, 'a')), -6);
  // The bound comes to 1,113,600 bytes, however long the subject is.
  EXPECT_LT(runtime.heap.peak_bytes(), 2 * 29 * 50 * 384u);
  ASSERT_THAT(runtime.log.EventIds(), ElementsAre(1002));
  EXPECT_EQ(runtime.log.events[0].Value("maxBlocks"), "30");
  // The space at the start belongs to the key.
  EXPECT_EQ(runtime.log.events[0].Value(" numFramesInBlock"), "50");

  EXPECT_EQ(Run(kDeepPattern, "a"), 2);
  // The next small match gives the extra blocks back and keeps one.
  EXPECT_EQ(regex.GetMemUsage().blocks, 1);
  EXPECT_EQ(runtime.heap.live_bytes(), shallow_bytes);

  const RegexPattern pattern = Compile("a");
  // Counted after compiling, so that only the match is measured: one that fits the block kept in
  // store allocates nothing.
  const size_t allocations = runtime.heap.allocations();
  EXPECT_TRUE(regex.Exec(pattern, RegexSubject("a")).matched());
  EXPECT_EQ(runtime.heap.allocations(), allocations);

  regex.DeInit();
  // Compiling still works after DeInit, but a match has no frames to run on.
  EXPECT_EQ(Run("a", "a"), -6);
  EXPECT_TRUE(runtime.log.HasEvent(1001));
}

TEST_F(RegexTest, StoredPatternsDelimitThemselvesAndDamageIsRefused) {
  datakit::PatternArea area;
  area.Add("first");
  // Add returns where the pattern starts, which is also where the first one ends. Loading the
  // first must leave the reader exactly there.
  const u32 second = area.Add("(se)cond", kRegexCaseless);
  ByteReader in(area.bytes());
  RegexPattern pattern;
  ASSERT_OK(regex.Load(in, pattern));
  EXPECT_EQ(in.position(), second);
  ASSERT_OK(regex.Load(in, pattern));
  EXPECT_EQ(pattern.CaptureCount(), 1u);
  EXPECT_TRUE(regex.Exec(pattern, RegexSubject("SECOND")).matched());

  // Offset 1 falls inside the first pattern, and the next call cuts that pattern one byte short.
  EXPECT_EQ(regex.LoadAt(area.bytes(), 1, pattern), 0x8a503e66);
  EXPECT_EQ(regex.LoadAt(ByteSpan(area.bytes()).first(second - 1), 0, pattern), 0x8a503e66);
  for (const datakit::Bytes& bad :
       {datakit::StoredPattern("("), datakit::StoredPattern("a", 0x100000),
        datakit::StoredPattern("\\C"), datakit::StoredPattern("(*UTF)a", 0)}) {
    EXPECT_EQ(regex.LoadAt(bad, 0, pattern), 0x8a503e66);
    // A refused load leaves the pattern empty, so an earlier one cannot be used by mistake.
    EXPECT_FALSE(pattern);
  }

  RegexCompileError error;
  EXPECT_EQ(regex.Compile("ab)", 0, pattern, &error), 0x8a502007);
  // Counted from 0, this is the position of the unmatched parenthesis in "ab)".
  EXPECT_EQ(error.offset, 2u);
  EXPECT_THAT(error.message(), testing::HasSubstr("parenthesis"));
}

TEST_F(RegexTest, FailuresBecomeEngineCodesAndClientEvents) {
  // Results without a code of their own, here 0 and -17, share 0x8a503e67.
  const std::pair<int, u32> codes[] = {{-1, 0x8a502014},  {-2, 0x8a50210d},  {-8, 0x8a503e60},
                                       {-10, 0x8a502105}, {-12, 0x8a503e62}, {-16, 0x8a502008},
                                       {0, 0x8a503e67},   {-17, 0x8a503e67}};
  for (const auto& [result, code] : codes)
    EXPECT_EQ(tts_kx_ostrel_pcre_ErrorToQzError(result), code);

  const Log log(runtime.rsrc, kRegexModule);
  // No match is an ordinary outcome: it returns success and logs nothing, so only the two calls
  // after it leave events.
  EXPECT_OK(ReportRegexFailure(log, {kRegexNoMatch}));
  EXPECT_EQ(ReportRegexFailure(log, {kRegexNoMemory}), 0x8a50200a);
  EXPECT_EQ(ReportRegexFailure(log, {kRegexBadUtf8}), 0x8a502105);
  EXPECT_THAT(runtime.log.EventIds(), ElementsAre(11002, 11027));
  EXPECT_TRUE(tts_kx_ostrel_pcre_config().utf8);
}

TEST_F(RegexTest, EveryAllocationMayBeRefused) {
  runtime.heap.FailEachAllocation([&] {
    RegexPattern pattern;  // outlives its instance
    RegexInstance other(runtime.rsrc);
    KX_TRY(other.ObjOpen());
    KX_TRY(other.Init(30, 50));
    KX_TRY(other.Compile(kDeepPattern, 0, pattern));
    const std::string text(500, 'a');
    const ErrorCode code = other.Exec(pattern, RegexSubject(text)).failure();
    // After a refused match the instance must still manage a small one. If the first match went
    // through, the refusal may fall on this one instead, so its failure is accepted then.
    EXPECT_TRUE(other.Exec(pattern, RegexSubject("ab")).matched() || code.ok());
    return code;
  });
}

}  // namespace
}  // namespace kx
