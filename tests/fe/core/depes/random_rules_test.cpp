/*
 * Tests the rule engine with generated rules and damaged grammars instead of fixed examples. One
 * test builds each rule together with a regular expression of the same meaning and repeats the
 * rewriting on a plain string. Another checks only that the columns of three layers stay together,
 * and the last overwrites bytes of an assembled grammar, which must then be refused or run to an
 * end. The draws come from one generator with a fixed seed, so runs repeat, but an added or moved
 * draw changes the cases after it.
 */
#include <random>
#include <regex>

#include "common/text/utf8.h"
#include "datakit/grammar/assembler.h"
#include "datakit/part_file_writer.h"
#include "tests/fe/core/depes/rules_fixture.h"

namespace kx::test {
namespace {

// A pattern as a rule writes it, and as a regular expression over a text between two '#'.
struct Twin {
  std::string rule;
  std::string regex;

  // Only the rule side gets a space between the parts; in the regular expression it would have to
  // match a space in the text.
  Twin operator+(const Twin& other) const { return {rule + " " + other.rule, regex + other.regex}; }
};

struct RandomRulesTest : RulesTest {
  // The bound must not be 0, as it is used as a divisor.
  size_t Below(size_t bound) { return random() % bound; }

  std::string Text(size_t max_length, std::string_view letters = "aebt") {
    std::string text(Below(max_length + 1), ' ');
    for (char& ch : text) ch = letters[Below(letters.size())];
    return text;
  }

  Twin Character() {
    // The expressions cover just the letters that Text draws by default, "aebt": V is [ae] and
    // Voiced is b alone. Another letter there means widening them here. None may match '#', since
    // a character test does not match a boundary.
    const Twin tests[] = {{R"("a")", "a"}, {R"("t")", "t"},      {"V", "[ae]"},
                          {"!V", "[bt]"},  {"Voiced", "b"},      {"!Voiceless", "[aeb]"},
                          {".", "[^#]"},   {R"(!"e")", "[^e#]"}, {R"([V !"a"])", "e"}};
    return tests[Below(std::size(tests))];
  }

  Twin Context(int depth) {
    Twin sequence;
    for (size_t count = Below(3); count > 0; --count) sequence = sequence + Element(depth);
    return sequence;
  }

  Twin Element(int depth) {
    const Twin repeats[] = {{"*", "*"}, {"+", "+"}, {"?", "?"}, {"{1,2}", "{1,2}"}};
    // At depth 0 only the first four cases can be drawn, so no group is opened and the recursion
    // ends.
    switch (Below(depth > 0 ? 6 : 4)) {
      case 0:
        return Character() + repeats[Below(4)];
      case 1:
        // Left and right contexts are both drawn here, so $ has to agree with the '#' at either
        // end of the text.
        return Below(3) == 0 ? Twin{"$", "#"} : Character();
      case 4:
        return Twin{"(", "(?:"} + Context(depth - 1) + Twin{")?", ")?"};
      case 5: {
        Twin group = Twin{"(", "(?:"} + Context(depth - 1);
        for (size_t more = 1 + Below(2); more > 0; --more)
          group = group + Twin{"|", "|"} + Context(depth - 1);
        return group + Twin{")", ")"};
      }
      default:
        return Character();
    }
  }

  std::mt19937 random{7};
};

TEST_F(RandomRulesTest, SingleLayerRulesAgreeWithANaiveRewriter) {
  size_t applications = 0;
  for (int round = 0; round < 250; ++round) {
    const size_t length = 1 + Below(2);
    // Each Character matches exactly one character, so the naive rewriter knows how many to
    // replace without asking the expression.
    const Twin focus = length == 1 ? Character() : Character() + Character();
    const Twin left = Context(2);
    const Twin right = Context(2);
    const std::string replacement = Text(3);
    const bool backward = Below(2);
    const std::string rule = (backward ? "{backward}" : "") + focus.rule + " -> \"" + replacement +
                             "\" / " + left.rule + " _ " + right.rule;
    Load(rule);
    // regex_match has to cover the whole string. The ".*" lets the left context begin anywhere but
    // end right before the focus; the one below does the same for the text behind the right
    // context.
    const std::regex before(".*" + left.regex);
    const std::regex from_here(focus.regex + right.regex + ".*");

    for (int sample = 0; sample < 4; ++sample) {
      const std::string input = Text(8);
      std::string text = "#" + input + "#";
      // Forward, the scan continues behind the replacement, which later left contexts can see but
      // no later focus can take. Backward, it starts at the closing '#', where no focus matches,
      // and stops before the opening one at 0.
      for (size_t at = backward ? text.size() - 1 : 1; at > 0 && at < text.size();) {
        const bool applies = std::regex_match(text.substr(at), from_here) &&
                             std::regex_match(text.substr(0, at), before);
        if (applies) text.replace(at, length, replacement);
        applications += applies;
        at = backward ? at - 1 : at + (applies ? replacement.size() : 1);
      }
      ASSERT_EQ("#" + Run(input) + "#", text) << rule << " on " << input;
    }
  }
  // Guards against contexts so strict that the comparison would hold because nothing was ever
  // rewritten.
  EXPECT_GT(applications, 200);
}

// No rule writes the last layer, so its digits can only vanish or get fillers between them.
TEST_F(RandomRulesTest, MultiLayerRulesKeepTheColumnsTogether) {
  const char* actions[] = {R"("")",  R"("ääX")",          R"(<1: "N" ~>)", R"("X" <1: "€€">)",
                           "call g", "call COPY_L1_TO_L2"};
  for (int round = 0; round < 100; ++round) {
    std::string body;
    for (int rule = 0; rule < 5; ++rule) {
      if (rule == 3) body += "gram g\n";
      // The last two rules belong to g and draw from the first four actions only, so g can never
      // call itself.
      body += Character().rule + "{1,2} -> " + actions[Below(rule < 3 ? 6 : 4)] + " / _ " +
              Context(1).rule + "\n";
    }
    Load(body + "\n", 3);
    const std::string digits = "123456789";
    const std::string output = Run(Text(9) + "|" + Text(9) + "|" + digits);
    std::string_view rest = output;
    const size_t length = tts_kx_Utf8_LengthInUtf8chars(TakeField(rest, '|'));
    EXPECT_EQ(tts_kx_Utf8_LengthInUtf8chars(TakeField(rest, '|')), length) << body << output;
    std::string kept(rest);
    // Digits and fillers are one byte each, so the size is the number of characters here, unlike
    // in the first two layers, which may hold ä or €.
    EXPECT_EQ(kept.size(), length) << body << output;
    std::erase(kept, '~');
    EXPECT_TRUE(std::ranges::includes(digits, kept) && std::ranges::is_sorted(kept))
        << body << output;
  }
}

TEST_F(RandomRulesTest, DamagedGrammarsAreRefusedOrRunToAnEnd) {
  const datakit::Bytes part = datakit::AssembleGrammarPart(R"(
    layers 4
    class V "aeä"
    pair Voiced "bd" Voiceless "pt"
    var v in V
    module m
      {filter "a", backward} . -> "X"
      choice
        &Voiced v -> v & ~ <1: "N"> / ^ (V | "t" [V <1: .>])? _ !V* $
        [V !v]+ ... -> call g / _ V*+
        "dr" -> lookup lex
      end
      match 1 write 2
      {margins 1 1} .+ -> call TAGTQ
      .+ -> call COUNTSYL
    gram g reporting
      {once, skip 1} V{1,2} -> ""
      $ -> "ä" $
      "t" -> stop
  )");
  size_t failures = 0;
  for (int round = 0; round < 3000; ++round) {
    datakit::Bytes damaged = part;
    for (size_t changes = 1 + Below(3); changes > 0; --changes) {
      // The counts are at the start and the rules at the end; between them lie the classes' rows.
      const size_t at = Below(4) == 0 ? Below(120) : part.size() - 1 - Below(260);
      // Half of the new bytes are below 24, which makes small numbers much more frequent than an
      // even draw would.
      damaged[at] = u8(Below(2) ? Below(24) : Below(256));
    }
    install.AddData("depes/enu", datakit::WritePartFile(datakit::PartFileKind::kGrammar,
                                                        {{"fe_depes", damaged}}));
    // Makes the engine take up the damaged part; the later steps run only while each one before
    // them succeeds.
    ErrorCode result = rules.service().Call(&IFeDepes::ObjReopen);
    if (result.ok()) result = engine.SetLayer(0, Text(8, "aebtdr-~\x1f"));
    if (result.ok()) result = engine.SetOptionalLayer(1, "drat-aet?");
    if (result.ok()) result = engine.ExecModule("m");
    // A failure is accepted only with module 151 in its code. The text must be valid UTF-8 in
    // either case.
    ASSERT_TRUE(result == kOk || result.module_id() == 151) << result;
    ASSERT_TRUE(tts_kx_utf8_CheckValid(Get()));
    failures += result.failed();
  }
  // Shows that the damage often reaches something that matters.
  EXPECT_GT(failures, 300);
}

}  // namespace
}  // namespace kx::test
