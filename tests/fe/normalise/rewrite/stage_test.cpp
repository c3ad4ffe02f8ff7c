// The order of the passes, the stage's resources, and when it works at all.
#include "common/inet/inet.h"
#include "datakit/objects/block_stream.h"
#include "tests/fe/normalise/rewrite/rewriter.h"

namespace kx::test {
namespace {

constexpr char kAlternative[] = "__OSTR_alternative_esc_seq__";

// Each rule adds its mark behind the last character, so the result spells the order of
// application: the set for the alternative escape (E), then the typed sets, latest loaded first
// (T, t), then the untyped ones in the same way (U, u).
TEST(Stage, RunsItsPassesInOrder) {
  Rewriter rewriter;
  rewriter.log.SetLevel(kLogCalls);
  ASSERT_OK(rewriter.params().ParamSetStr(kAlternative, "x"));
  const auto appending = [](const std::string& mark, const std::string& more = "") {
    return RuleText("/.$/ --> ${0}" + mark, "language=*\n" + more);
  };
  ASSERT_OK(rewriter.LoadText(appending("u")));
  ASSERT_OK(rewriter.LoadText(appending("t", "type=normal")));
  ASSERT_OK(rewriter.LoadText(appending("E"), kAlternative));
  ASSERT_OK(rewriter.LoadText(appending("T", "type=normal")));
  ASSERT_OK(rewriter.LoadText(appending("U")));
  // A second set for the alternative escape is refused while one is loaded, which is why E appears
  // once in the result.
  EXPECT_EQ(rewriter.LoadText(appending("E"), kAlternative), 0x88602018);
  EXPECT_EQ(rewriter.Rewritten("-"), "-ETtUu");

  std::vector<std::string> passes;
  for (const LoggedEvent& trace : rewriter.log.traces) {
    if (!trace.Value("IN").empty()) passes.push_back(trace.Value("NAME") + trace.Value("IN"));
  }
  EXPECT_THAT(passes, testing::ElementsAre("UnTypedPrivate-", "Typed-E", "UnTyped-ETt"));
}

TEST(Stage, TheInputLogIsToldOnlyWhatTheAlternativeEscapeChanged) {
  Rewriter rewriter;
  SharedObject<ISynthStream> service;
  ASSERT_OK(service.Open(rewriter.rsrc(), "SYNTHSTREAM"));
  // Static, because a lambda that captures nothing can still reach it and so fits a plain function
  // slot.
  static std::string logged;
  const_cast<ISynthStream*>(service.table())->SetRulRes = [](SafeHandle, std::string_view text) {
    logged = text;
    return kOk;
  };
  ASSERT_OK(rewriter.params().ParamSetStr(kAlternative, "#"));
  ASSERT_OK(rewriter.LoadText(RuleText("/#/ --> \\x1b"), kAlternative));
  ASSERT_OK(rewriter.LoadText(RuleText("/a/ --> b")));
  EXPECT_EQ(rewriter.Rewritten("#a"), "\033b");
  // The log receives the text after # has become the escape character but before a has become b.
  EXPECT_EQ(logged, "\033a");
}

// The set for normal text turns 1 into a date tag and 1. That opens date text, where the other set
// finds its 1 and appends a normal tag and 2. The 2 is a digit in normal text again, but the first
// set has already had its one change, so it stays.
TEST(Stage, TriesTypedSetsAgainAfterAChangeButChangesOnceWithEach) {
  Rewriter rewriter;
  ASSERT_OK(rewriter.LoadText(RuleText(R"(/\d/ --> \e\\tn=date\\$0)", "language=*\ntype=normal")));
  ASSERT_OK(rewriter.LoadText(RuleText(R"(/1/ --> 1\e\\tn=normal\\2)", "language=*\ntype=date")));
  EXPECT_EQ(rewriter.Rewritten("a1"), "a" + Tn("date") + "1" + Tn("normal") + "2");
}

TEST(Stage, EnablesDisablesAndUnloads) {
  using I = ComponentInterface;
  Rewriter rewriter;
  ASSERT_OK(rewriter.LoadText(RuleText("/a/ --> b")));
  const auto call = [&](auto slot) { return rewriter.stage().Call(slot, rewriter.loaded); };

  // A freshly loaded set is already enabled, and enabling it twice is an error, as is disabling it
  // twice.
  EXPECT_EQ(call(&I::ResourceEnable), 0x8860241a);
  EXPECT_OK(call(&I::ResourceDisable));
  EXPECT_EQ(call(&I::ResourceDisable), 0x8860240d);
  EXPECT_EQ(rewriter.Rewritten("a"), "a");
  EXPECT_OK(call(&I::ResourceEnable));
  EXPECT_EQ(rewriter.Rewritten("a"), "b");

  ASSERT_OK(rewriter.params().ParamSetInt("enablerett", 0));
  EXPECT_EQ(rewriter.Rewritten("a"), "a");
  EXPECT_OK(call(&I::ResourceUnload));
  EXPECT_EQ(call(&I::ResourceUnload), 0x8860240d);
  // A changed tag makes the handle itself invalid, which is a different answer from the one for a
  // set already unloaded.
  ++rewriter.loaded.tag;
  EXPECT_TRUE(call(&I::ResourceUnload).Is(Reason::kBadHandle));
}

TEST(Stage, LoadsByName) {
  Rewriter rewriter;
  rewriter.AddFile("my.rules", RuleText("/b/ --> c"));
  EXPECT_EQ(rewriter.Load({kText}), 0x88602007);
  EXPECT_EQ(rewriter.Load({kText, "my.rules"}), 0x88602001);
  EXPECT_TRUE(rewriter.log.HasEvent(11029));
  // Loading a file by name needs the INET object, and the stage is reopened to pick it up.
  ASSERT_OK(rewriter.AddObject("INET", tts_kx_inetspi_GetInterface));
  rewriter.Reopen();
  ASSERT_OK(rewriter.Load({kText, "my.rules"}));
  EXPECT_EQ(rewriter.Load({kText, "my.rules"}), 0x88602018);
  EXPECT_OK(rewriter.Load({kText, "my.rules", {}, HandleOf<StageHarness>(rewriter)}));

  const std::string from_broker = kText + ";loader=broker";
  rewriter.AddData("rules/plain", RuleText("/a/ --> b"));
  rewriter.AddData("p/clc/enu/std",
                   datakit::WriteArchive({{"packed", datakit::ToBytes(RuleText("/x/ --> a"))}}));
  ASSERT_OK(rewriter.Load({from_broker, "rules/plain"}));
  EXPECT_TRUE(rewriter.Load({from_broker, "packed"}).failed());
  // These settings make up the archive's name, p/clc/enu/std, around the language. Until they are
  // set, "packed" cannot be loaded.
  for (const auto& [name, value] :
       {std::pair{"fedatapackaging", "clc"}, {"fedataprefix", "p/"}, {"fecfg", "std"}}) {
    ASSERT_OK(rewriter.params().ParamSetStr(name, value));
  }
  ASSERT_OK(rewriter.Load({from_broker, "packed"}));
  // The latest set goes first: x becomes a by "packed", a becomes b by "rules/plain", and b
  // becomes c by "my.rules".
  EXPECT_EQ(rewriter.Rewritten("x"), "c");
}

TEST(Stage, WaitsForTheWholeTextWhenItIsActive) {
  Rewriter rewriter;
  const auto first_answer = [&] {
    EXPECT_OK(rewriter.Start());
    EXPECT_OK(rewriter.FeedText("a"));
    return rewriter.Step();
  };
  // With no rules loaded, one piece passes at once. After the setting below the stage counts as
  // active and holds the piece back until the input ends.
  EXPECT_EQ(first_answer(), RESULTS_FULL);
  ASSERT_OK(rewriter.params().ParamSetStr("rulesetsfrommarkup", "True"));
  EXPECT_EQ(rewriter.Rewritten("ab"), "ab");
  EXPECT_EQ(first_answer(), RESULTS_NONE_NEED_MORE_INPUT);

  // The "a" fed above is still pending, so a rule loaded now sees it joined to the next piece as
  // "ab".
  ASSERT_OK(rewriter.LoadText(RuleText("/ab/ --> c")));
  ASSERT_OK(rewriter.FeedText("b"));
  rewriter.EndInput();
  EXPECT_EQ(rewriter.Step(), RESULTS_FULL);
  EXPECT_EQ(rewriter.TakeText(), "c");
  EXPECT_TRUE(rewriter.OutputEnded());
  EXPECT_TRUE(rewriter.Start({kMarkerContentType}).Is(Reason::kNotFound));
}

TEST(Stage, RewritesEachPieceInANestedPipeline) {
  Rewriter rewriter;
  ASSERT_OK(rewriter.params().ParamSetStr("clcpppipelinemode", "internal"));
  rewriter.Reopen();
  ASSERT_OK(rewriter.Start());
  // The anchor matches at the start of each piece, so both turn into "ba" although the input never
  // ends.
  ASSERT_OK(rewriter.LoadText(RuleText("/^a/ --> b")));
  for (int piece = 0; piece < 2; ++piece) {
    ASSERT_OK(rewriter.FeedText("aa"));
    EXPECT_EQ(rewriter.Step(), RESULTS_FULL);
    EXPECT_EQ(rewriter.TakeText(), "ba");
    EXPECT_FALSE(rewriter.OutputEnded());
  }
}

}  // namespace
}  // namespace kx::test
