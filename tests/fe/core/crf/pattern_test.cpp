/*
 * Checks the parts that turn input lines into CRF observations and forced labels: pattern
 * expansion, the small expression matcher and the forcing rules. Patterns and rules read the same
 * table of two lines, "cat NN" and "Paris b", by row and column. Mistakes in them are logged while
 * the calls still return success, so the tests compare both the result and the message.
 */
#include "fe/core/crf/pattern.h"

#include "fe/core/crf/forcing_rules.h"
#include "fe/core/crf/rex.h"
#include "tests/support/test_runtime.h"

namespace kx::crf {
namespace {

using namespace std::string_view_literals;

struct PatternTest : testing::Test {
  PatternTest() {
    for (const char* line : {"  cat \t NN ", "Paris b"}) EXPECT_OK(tokens.AddLine(line));
  }

  test::TestRuntime runtime{kLogDetail};
  Log log{runtime.rsrc, kModule};
  TokenTable tokens{runtime.heap};
};

TEST_F(PatternTest, ExpandsCommandsAndReportsMistakes) {
  // Rows count from the current line, or from 1 with "@" and from the end if negative, so "@2" is
  // Paris and "@-2" the line of cat. Outside the table the distance is written up to 4, then "#":
  // with two lines, row 5 gives "_x+4" and row 6 "_x+#".
  const struct {
    const char* source;
    const char* expansion;
    const char* message = nullptr;
  } cases[] = {
      {"u:w=%x[0,0]", "u:w=cat"},
      {"B:%x[-1,0]/%X[0;1]!", "B:_x-1/nn!"},
      {"%x[-4,0]%x[-5,0]%x[2,0]%x[5,0]%x[6,0]", "_x-4_x-#_x+1_x+4_x+#"},
      {"%x[@2,0]%x[@-2,1]%x[@0,0]%x[@3,0]", "ParisNN_x-1_x+1"},
      {R"(%t[0,0,"\u"]%t[1,0,"\u"]%t[0,0,"\"?"])", "falsetruetrue"},
      {R"(%m[0,0,"^c."]%m[0,0,"z"]%M[1,0,"\u\l*"])", "cap"},
      {"a%x[0,2]b", "ab", "missing tokens, cannot apply pattern"},
      {"a%q[0,0]b", "ab", "unknown command type: 'q'"},
      {"a%x[,0]b", "a", "invalid pattern: a%x[,0]b"},
      {"a%", "a", "invalid pattern"},
      {"%m[0,0::t\"]", "t", "missing arg in pattern"},
      {"a%t[0,0,\"c\\", "a", "unended argument"},
      {"%x[0,0", "cat", "missing end of pattern"},
      {"%t[0,0,\"*\"]", "false", "unescaped * or ? in regexp: *"},
  };
  for (const auto& [source, expansion, message] : cases) {
    runtime.log.Clear();
    Pattern pattern(runtime.heap);
    mrblstring out(runtime.heap);
    ASSERT_OK(pattern.Compile(source, log));
    ASSERT_OK(pattern.Expand(tokens, 0, log, out));
    EXPECT_EQ(out, expansion) << source;
    EXPECT_TRUE(message ? runtime.log.HasLine(message) : runtime.log.lines.empty()) << source;
  }
}

TEST_F(PatternTest, ExpressionsTakeTheFirstAndShortestMatch) {
  // Trying each way to share 200 letters among ten stars would mean over 10^16 attempts, so this
  // case also guards against runaway backtracking.
  const std::string long_text(200, 'a');
  const struct {
    const char* expression;
    std::string_view text;
    const char* match;
  } cases[] = {
      {"a*", "aaa", ""},
      {"a*$", "baaa", "aaa"},
      {"x$", "box", "x"},
      {"x$", "xbox1", nullptr},
      {"^b", "ab", nullptr},
      {"a^$b", "a^$b", "a^$b"},
      {"ab?", "ab", "ab"},
      {"ab?b", "ab", "ab"},
      {"b.", "ab", nullptr},
      {R"(\a\d\p\s\w)", "1a1. 2", "a1. 2"},
      {R"(\A\D\L\P\S\U\W)", "1aAaaa.", "1aAaaa."},
      {R"(\.\*\Z)", "a*Z.*Z", ".*Z"},
      {"$", "ab", ""},
      {"a*a*a*a*a*a*a*a*a*a*b", long_text, nullptr},
  };
  for (const auto& [expression, text, match] : cases) {
    EXPECT_EQ(rex_match(expression, text, log),
              match ? std::optional<std::string_view>(match) : std::nullopt)
        << expression;
  }
}

TEST_F(PatternTest, TheFirstForcingRuleThatHoldsNamesTheLabel) {
  // The chunks contain zero bytes, so they need the sv suffix to keep their full length. The space
  // before a rule that starts with a digit keeps "\0" from swallowing that digit as part of an
  // octal escape.
  const struct {
    std::string_view chunk;
    std::string_view labels[2];
    const char* message = "Load wapiti forcing rules...";
  } cases[] = {
      {"Rule_Number: 2\0-1_0(dog|cat)^!0_1(NN)-->B\0 0_1(NN|b)-->C\0"sv, {"C", "B"}},
      {"Rule_Number: 1\0\0  \0 # note\0 0_1(a|ab|N)-->B\0 0_0(cat)-->beyond the count"sv, {}},
      {"Rule_Number: 1\0!-1_0(cat)^!0_7(x)-->B"sv, {"B", ""}},
      {"Rules: 1\0 0_0(cat)-->B"sv, {}},
      {"Rule_Number: 2\0 0_0(cat)-->\0 0_0(cat)-->B"sv,
       {"B", ""},
       "invalid rule label: 0_0(cat)-->"},
      {"Rule_Number: 1\0 1(b)-->B"sv, {"", "B"}, "invalid offset: 1(b"},
      {"Rule_Number: 1\0 0_0)-->B"sv, {}, "invalid feature id: 0_0"},
  };
  for (const auto& [chunk, labels, message] : cases) {
    ForcingRules rules(runtime.heap);
    ASSERT_OK(rules.Load(chunk, log));
    EXPECT_EQ(rules.LabelAt(tokens, 0), labels[0]) << chunk;
    // In the first case both rules hold for "Paris b", as cat stands before it and its second
    // column is not NN; the earlier rule wins with B.
    EXPECT_EQ(rules.LabelAt(tokens, 1), labels[1]) << chunk;
    EXPECT_TRUE(runtime.log.HasLine(message)) << chunk;
  }
}

}  // namespace
}  // namespace kx::crf
