// The two forms of a rule set, and what text it applies to.
#include "datakit/pattern_writer.h"
#include "datakit/rewrite/rule_set_writer.h"
#include "tests/fe/normalise/rewrite/rewriter.h"

namespace kx::test {
namespace {

using datakit::RiffWriter;

// Holds what the text form tolerates: a byte order mark, comments, CRLF, text before the header,
// spaces inside brackets, other letter case, an unknown key and an unknown section whose rule must
// not apply. The three rules use different delimiters, one of them two bytes long, and the second
// has its own delimiter escaped in the pattern.
const std::string kSampleText =
    "\xef\xbb\xbf# about\r\nignored\n [ header ] note\r\nLanguage = en* \t\nother=1\ntype=normal\n"
    "[notes]\n/a/ --> ignored\n\t[data]\n \t\n"
    R"(  /\bDr\./i --> Doctor # title
       |(\d)\|(\d)|-->"$2 \"or\" $1"#swap
       §^ é . $§ m s	x --> ""
       # done)";
// What the text above must amount to. The quotes in the second translation still have their
// backslashes, which are resolved when the rule is applied.
const datakit::RewriteRuleSet kSample{
    "en*",
    "normal",
    {{R"(\bDr\.)", "Doctor", kRegexCaseless},
     {R"((\d)\|(\d))", R"($2 \"or\" $1)"},
     {"^ é . $", "", kRegexMultiline | kRegexDotAll | kRegexExtended}}};

TEST(RuleSet, TextAndBinaryFormsAgree) {
  // Data under the ";loader=broker" type is scrambled and must still give the same rules.
  const std::pair<std::string, datakit::Bytes> forms[] = {
      {kText, datakit::ToBytes(kSampleText)},
      {kBinary, WriteRewriteRules(kSample)},
      {kBinary + ";loader=broker", WriteRewriteRules(kSample, {.scrambled = true})}};
  for (const auto& [type, data] : forms) {
    Rewriter rewriter;
    ASSERT_OK(rewriter.Load({type, "", data}));
    // The third pattern ignores its blanks and its dot matches a newline, so it removes "é" with
    // the line break after it and leaves two of the three breaks. "Dr." in the date region stays,
    // as the set is for normal text.
    EXPECT_EQ(rewriter.Rewritten("dr. 1|2\né\n\nx" + Tn("date") + "Dr."),
              "Doctor 2 \"or\" 1\n\nx" + Tn("date") + "Dr.");
    EXPECT_THAT(rewriter.log.events, testing::IsEmpty());
  }
}

TEST(RuleSet, BadLinesGiveTheirEventAndCode) {
  const std::string kRule = "/a/ --> b";
  // A code of 0 may come with events: an odd header line, an unknown flag or surplus text is
  // reported and the rest is used. A broken rule refuses the whole set, but the rules after it are
  // still checked, so three bad ones give three events. A line of 1022 characters is accepted and
  // one of 1023 is not.
  const struct {
    std::string text;
    u32 code;
    std::vector<u32> events;
    std::string detail = {};
  } cases[] = {
      {"[Header]\nlanguage=*\n[data]", 0x88602007, {11020}},
      {"[header]\nlanguage=*\n", 0x88602017, {}},
      {RuleText(kRule, "language=english\nlanguage\t=*"), 0x88602007, {11022}},
      {RuleText(kRule, "language=*\nlanguage=enu"), 0x88602007, {11021}},
      {RuleText(kRule, "language=*\ntype=a\nTYPE=b"), 0x88602007, {}},
      {RuleText(kRule, "language=*\nkey"), 0, {11026}, "ruleset_ScanHeaderLine: Missing separator"},
      {RuleText(kRule, "language=*\nkey = "), 0, {11026}, "ruleset_ScanHeaderLine: Missing value"},
      {RuleText(kRule, "language=*\nkey : x"), 0, {11011}, ": x"},
      {RuleText("/A/ig --> b"), 0, {11016}, "g"},
      {RuleText("/a/ --> b c d"), 0, {11018}, "c d"},
      {RuleText("/a\\/ --> b"), 0x88602007, {11026}, "ruleset_ScanRuleLine: Missing end tag"},
      {RuleText("/a/ --> \"b"), 0x88602007, {11026}, "ruleset_ScanRuleLine: Missing end tag"},
      {RuleText("/a/ i"), 0x88602007, {11026}, "ruleset_ScanRuleLine: Missing separator"},
      {RuleText("/a/ --> "), 0x88602007, {11026}, "ruleset_ScanRuleLine: Missing translation"},
      {RuleText("/a/ -> b"), 0x88602007, {11011}, "-> b"},
      {RuleText("/a/ --> b\xff"), 0x88602007, {11023}, "b\xff"},
      {RuleText("/a/ --> \"\xc3(\""), 0x88602007, {11023}, "\xc3("},
      {RuleText("/(/ --> b\n" + kRule + "\n1a1 --> b\n\\a\\ --> b"),
       0x88602000,
       {11006, 11015, 11015},
       "("},
      {RuleText(std::string(1022, '#') + "\n" + kRule), 0, {}},
      {RuleText(std::string(1023, '#') + "\n" + kRule), 0x88602000, {11008}, "1023"}};
  Rewriter rewriter;
  for (const auto& [text, code, events, detail] : cases) {
    // Shortened, because two of the texts have lines of over a thousand characters.
    SCOPED_TRACE(text.substr(0, 80));
    rewriter.Reopen();
    EXPECT_EQ(rewriter.LoadText(text), code);
    // Stops the test on a mismatch, since the next check reads the first event.
    ASSERT_EQ(rewriter.log.EventIds(), events);
    if (!detail.empty()) {
      EXPECT_EQ(rewriter.log.events[0].pairs.at(0).second, detail);
    }
    // A refused set must leave no rule behind, not even the valid one that many of the texts
    // contain.
    EXPECT_EQ(rewriter.Rewritten("a"), code == 0 ? "b" : "a");
  }
  rewriter.Reopen();
  // Rules in an unknown section are skipped, and the set loads without any.
  EXPECT_OK(rewriter.LoadText("[header]\nlanguage=*\n[other]\n" + kRule));
  EXPECT_EQ(rewriter.Rewritten("a"), "a");
}

TEST(RuleSet, BinaryChunksAndRecordsAreChecked) {
  // Builds a rule record that starts with the byte length of its pattern. A nonzero `more`
  // overstates that length; with 9 it runs past the two bytes of the tail.
  const auto record = [](const datakit::Bytes& pattern, std::string_view tail, int more = 0) {
    return datakit::ByteWriter()
        .U16(pattern.size() + more)
        .U16(7)
        .Append(pattern)
        .Text(tail)
        .Take();
  };
  const auto text = [](const char* value) { return datakit::ByteWriter().StringZ(value).Take(); };
  using namespace std::string_view_literals;
  const datakit::Bytes a = datakit::StoredPattern("a");
  // The string view literals keep the terminating zero in the data, and the second case fails for
  // lack of it.
  const struct {
    const char* id;
    datakit::Bytes data;
    u32 code;
    std::vector<u32> events = {};
  } cases[] = {{"RULE", record(a, "b\0"sv), 0},
               {"RULE", record(a, "b"), 0x88602007},
               {"RULE", record(a, "\xe2\x82\0"sv), 0x88602007, {11023}},
               {"RULE", record(a, "b\0"sv, 9), 0x88602007},
               {"RULE", record(datakit::StoredPattern("("), "b\0"sv), 0x88602007},
               {"RULE", record({1, 2, 3, 4, 5}, "b\0"sv), 0x88602007},
               {"LANG", text("enu"), 0x88602007, {11021}},
               {"LANG", text("?"), 0x88602007, {11022}},
               {"TYPE", text("date"), 0x88602007}};
  Rewriter rewriter;
  for (const auto& [id, data, code, events] : cases) {
    RiffWriter riff("USRT");
    // The empty language chunk and the unknown one must be passed over. If the empty one counted
    // as a language, the "*" after it would be a second one and even the first case would fail.
    riff.Chunk("LANG", datakit::Bytes{}).Chunk("NOTE", text("x")).Chunk("TYPE", text("normal"));
    riff.Chunk("LANG", text("*")).Chunk(id, data);
    rewriter.Reopen();
    EXPECT_EQ(rewriter.Load({kBinary, "", riff.Finish()}), code);
    EXPECT_EQ(rewriter.log.EventIds(), events);
    EXPECT_EQ(rewriter.Rewritten("a"), code == 0 ? "b" : "a");
  }
}

TEST(RuleSet, AppliesToItsLanguages) {
  // Letter case does not matter and lists may have spaces, but a star works only when the entry
  // stands alone, not in a list. An empty language applies to nothing.
  const std::pair<const char*, bool> cases[] = {
      {"*", true},    {"enu", true},  {"FRF, Enu", true}, {"EN*", true},
      {"eng", false}, {"fr*", false}, {"frf,en*", false}, {"", false}};
  Rewriter rewriter;
  for (const auto& [language, applies] : cases) {
    rewriter.Reopen();
    // A set for another language still loads without an error; it just leaves the text as it is.
    ASSERT_OK(
        rewriter.Load({kBinary, "", datakit::WriteRewriteRules({language, "", {{"a", "b"}}})}));
    EXPECT_EQ(rewriter.Rewritten("a"), applies ? "b" : "a") << language;
  }
}

TEST(RuleSet, TypedRulesSeeOnlyTheirRegions) {
  Rewriter rewriter;
  ASSERT_OK(rewriter.LoadText(RuleText("/^a|a$/ --> D", "language=*\ntype=date")));
  ASSERT_OK(rewriter.LoadText(RuleText("/a/ --> N", "language=*\ntype=normal")));
  const auto text = [](const char* normal, const char* date) {
    // Covers a type that merely begins with "date", an empty date region and a control sequence
    // cut off at the end of the text. All three must come through unchanged.
    return normal + Tn("date") + date + Tn("dates") + "a" + Tn("date") + Tn("normal") + normal +
           "\x1b\\tn";
  };
  // The anchors match at the edges of the region and not of the whole text, so "aaa" becomes
  // "DaD".
  EXPECT_EQ(rewriter.Rewritten(text("a", "aaa")), text("N", "DaD"));

  // A region that cannot be rewritten fails the request, and nothing of the text goes on.
  EXPECT_EQ(rewriter.RunText("a" + Tn("date") + "\xff" + Tn("normal") + "a"), 0x8a502105);
  EXPECT_TRUE(rewriter.log.HasEvent(11027));
  EXPECT_EQ(rewriter.TakeText(), "");
}

TEST(RuleSet, SurvivesDamageAndRefusedMemory) {
  Rewriter rewriter;
  const std::pair<std::string, datakit::Bytes> forms[] = {{kText, datakit::ToBytes(kSampleText)},
                                                          {kBinary, WriteRewriteRules(kSample)}};
  for (const auto& [type, data] : forms) {
    const auto attempt = [&, type = type](ByteSpan bytes) {
      // A load that fails leaves nothing to unload. After a successful one the set is unloaded
      // even if rewriting failed, so each attempt starts without rules.
      KX_TRY(rewriter.Load({type, "", bytes}));
      const ErrorCode result = rewriter.RunText("dr. 1|2 é");
      EXPECT_OK(rewriter.stage().Call(&ComponentInterface::ResourceUnload, rewriter.loaded));
      return result;
    };
    for (size_t i = 0; i < data.size(); ++i) {
      datakit::Bytes damaged = data;
      // Changes one byte at a time in a fresh copy: the lowest bit at even offsets, and the
      // highest bit as well at odd ones, which turns ASCII into non-ASCII.
      damaged[i] ^= i % 2 == 0 ? 0x01 : 0x81;
      // Damaged or shortened data may load or fail, so the result is ignored; the stage only has
      // to survive it.
      attempt(damaged).Ignore();
      attempt(ByteSpan(data).first(i)).Ignore();
    }
    rewriter.heap.FailEachAllocation([&, &data = data] { return attempt(data); });
  }
}

}  // namespace
}  // namespace kx::test
