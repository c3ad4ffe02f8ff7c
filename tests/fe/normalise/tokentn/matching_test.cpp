// Which rule gets a stretch of text: candidates, checks, domains and the choice among matches.
#include "tests/fe/normalise/tokentn/normaliser.h"

namespace kx::test {
namespace {

using datakit::ParseTokenRules;
using datakit::TokenFunction;
using testing::ElementsAre;
using tokentn::Function;

// Checks how the normaliser decides which rule speaks a stretch of text. Most rules here say a
// fixed word, so the bracketed result shows which rule won and how far its match went. Rules
// usually come from parsed source, and where a test needs data in a special state it changes the
// parsed blocks before opening them. One Normaliser serves all the cases of a test, and each Open
// replaces the rules of the one before.
std::string Rule(const std::string& pattern, const std::string& spoken,
                 const std::string& check = "") {
  return "rule R\nmatch " + pattern + (check.empty() ? "" : "\ncheck " + check) + "\nsay \"" +
         spoken + "\"\n";
}

TEST(Matching, ChoosesAmongCandidatesAndRules) {
  // The longest match wins, and among equals the rule listed first. A match has to end where a
  // token ends, so 12 is found in 12a but not in 123. Within one rule the pattern's own choice
  // stands: \d|\d \d takes one digit even where two would fit. In 1-5 the check rejects the long
  // match, but the 1 alone passes, since a group that took no part counts as less than 5. Empty
  // matches and matches that begin with a blank are not used.
  const struct {
    std::string rules, written, spoken;
  } cases[] = {
      {Rule("\\d+", "short") + Rule("\\d+ \\d+", "long"), "1 2 3", "[long] [short]"},
      {Rule("\\d", "a") + Rule("\\d", "b") + Rule("\\d", "c"), "1", "[a]"},
      {Rule("12", "x"), "123 12 12a", "123 [x] [x]a"},
      {Rule("\\d|\\d \\d", "first"), "1 2", "[first] [first]"},
      {Rule("\\d+(?:-(\\d+))?", "x", "$1 < 5"), "1-4 1-5", "[x] [x]-[x]"},
      {Rule("[ ]a", "x"), "b a", "b a"},
      {Rule("\\d*", "x"), "a b 1", "a b [x]"},
  };
  Normaliser normaliser;
  for (const auto& [rules, written, spoken] : cases) {
    ASSERT_OK(normaliser.Open(NormalRules(rules)));
    EXPECT_EQ(normaliser.Spoken(written), spoken) << rules;
  }
}

TEST(Matching, TriggersAdmitTheirTokenTypes) {
  // The index is the trigger's number. The text has one letter, one digit and one punctuation
  // mark, so each entry shows which of the three the trigger lets through: entry 0 all of them,
  // entry 7 none.
  const char* spoken[] = {"[x] [x] [x]", "a 1 [x]",   "a [x] .",   "[x] 1 .",
                          "[x] [x] .",   "[x] 1 [x]", "a [x] [x]", "a 1 ."};
  Normaliser normaliser;
  normaliser.log.SetLevel(kLogDump);
  Blocks blocks = NormalRules(Rule("\\S", "x"));
  for (u16 trigger = 0; trigger < std::size(spoken); ++trigger) {
    blocks[0].rule_set->rules[0].trigger = tokentn::Trigger(trigger);
    ASSERT_OK(normaliser.Open(blocks));
    EXPECT_EQ(normaliser.Spoken("a 1 ."), spoken[trigger]) << trigger;
  }
  // The log is not cleared between the rounds, so a line from an earlier trigger is still found
  // here.
  EXPECT_TRUE(
      normaliser.log.HasLine("rule _R_ (token TOKEN_ALPHA, 0,1) blocked by triggerType DIGIT"));
}

TEST(Matching, ChecksCompareTrueValues) {
  // 65541 is 65536 + 5 and would equal 5 if it were cut to 16 bits; 70000 would be 4464 and pass
  // as less than 10000. The long row of nines exceeds 64 bits and must still compare as larger.
  // Text without digits counts as 0 and logs an event. The last two cases show that "and" binds
  // more tightly than "or" unless brackets say otherwise.
  const struct {
    std::string check, written;
    bool holds;
    std::vector<u32> events = {};
  } cases[] = {{"$1 = 5", "005", true},
               {"$1 = 5", "65541", false},
               {"$1 < 10000", "70000", false},
               {"$1 > 70000", "99999999999999999999999", true},
               {"$1 > 5", "5", false},
               {"$1 < 5", "5", false},
               {"$1 = 0", "abc", true, {24006}},
               {"$2 < 0 and $2 is \"none\"", "5", true},
               {"$2 present", "5", false},
               {"$1 present", "5", true},
               {"$1 = 1 or $1 = 5", "5", true},
               {"$1 = 5 or $1 = 1 and $1 = 2", "5", true},
               {"($1 = 5 or $1 = 1) and $1 = 2", "5", false}};
  Normaliser normaliser;
  for (const auto& [check, written, holds, events] : cases) {
    // The second group takes no part in any of the texts, so $2 stands for an absent group.
    ASSERT_OK(normaliser.Open(NormalRules(Rule("(\\w+)(!)?", "x", check))));
    normaliser.log.Clear();
    EXPECT_EQ(normaliser.Spoken(written), holds ? "[x]" : written) << check;
    // The whole list is compared, so a case that names no events must log none.
    EXPECT_EQ(normaliser.log.EventIds(), events) << check;
  }
}

TEST(Matching, MalformedChecksFailWithTheirEvent) {
  // The blank before the 5 does no harm: used alone in the last case, this check holds.
  const TokenFunction yes{Function::kEqualTo, 0, " 5"};
  // These trees are put into the parsed rule by hand: "and" with one child, "or" with three, a
  // comparison on group 1 of a pattern without groups, and a sequence used as a check. Each counts
  // as not fulfilled, so the 5 stays as written. Event 0 marks the sound check.
  const std::pair<TokenFunction, u32> cases[] = {
      {{.function = Function::kAnd, .children{yes}}, 24007},
      {{.function = Function::kOr, .children{yes, yes, yes}}, 24008},
      {{Function::kLessThan, 1, "9"}, 24008},
      {{.function = Function::kSequence, .children{yes}}, 24001},
      {yes, 0}};
  Normaliser normaliser;
  Blocks blocks = NormalRules(Rule("5", "x"));
  for (const auto& [check, event] : cases) {
    blocks[0].rule_set->rules[0].check = check;
    ASSERT_OK(normaliser.Open(blocks));
    EXPECT_EQ(normaliser.Spoken("5"), event == 0 ? "[x]" : "5");
    EXPECT_EQ(normaliser.log.HasEvent(event), event != 0) << event;
    normaliser.log.Clear();
  }
}

TEST(Matching, LabelsComeFromThreeDictionaries) {
  datakit::DictionaryWriter language;
  language.Setting("nrpart_tn", "3");
  language["tnlab"].AddFields("ell", {"unit"}).Add("bare", "unit");
  // The label picks among entries for the same word: kg is a title as king and a unit as kilo. A
  // third field limits an entry to the domains it lists, so m is metre in normal text and has no
  // unit at all in the domain exact.
  language["tn2"]
      .AddFields("kg", {"king", "title"})
      .AddFields("kg", {"kilo", "unit"})
      .AddFields("m", {"mile", "unit", "road"})
      .AddFields("m", {"metre", "unit", "sport,normal"})
      .AddFields("nil", {"", "unit"});
  language["g2p"].AddFields("inch", {"'IntS", "unit"});
  Normaliser normaliser("layers 2", language);
  Blocks blocks = NormalRules(R"(
    rule U
      match (\pL+)
      check $1 is "unit"
      say $1
    domain exact
    rule E
      match \pL+
      check $0 is exactly "unit"
      say $0
    domain offroad
      use U)");
  // Lookups skip the first three characters of this domain's name, so offroad is looked up as
  // road, and m gives mile.
  blocks[0].definitions->domains[2].lookup_offset = 3;
  ASSERT_OK(normaliser.Open(blocks));

  EXPECT_EQ(normaliser.Spoken("ell KG m inch foot"), "[ell] [kilo] [metre] [inch] foot");
  // "is exactly" respects case: KG finds nothing under kg here, while the plain "is" above accepts
  // it.
  EXPECT_EQ(normaliser.Spoken({{"exact", "KG kg m"}}), "KG [kilo] m");
  EXPECT_EQ(normaliser.Spoken({{"offroad", "m"}}), "[mile]");
  // bare has a single field and nil an empty spoken form. Neither can be used, so both words stay,
  // and these are the only events of all the calls above.
  EXPECT_EQ(normaliser.Spoken("bare nil"), "bare nil");
  EXPECT_THAT(normaliser.log.EventIds(), ElementsAre(24003, 24004));
}

TEST(Matching, DomainTypeDecidesBeforePriority) {
  Normaliser normaliser;
  const auto block = [](const std::string& head, const std::string& spoken) {
    return "block " + head + "\ndomain normal default\n" + Rule("\\d", spoken);
  };
  ASSERT_OK(normaliser.params().ParamSetStr("voice", "Demo"));
  // The rules all match the same digit, so only the type of their block and their place in the
  // lists decide. The block demo applies although the voice is written Demo. enx applies to enu
  // data and frf does not.
  const std::pair<std::string, std::string> cases[] = {
      {block("x type 1", "all") + block("demo type 2", "voice") + block("enu", "own"), "[voice]"},
      {block("enx type 3", "family") + block("demo type 2", "voice"), "[family]"},
      {block("frf type 3", "other") + block("enu", "own"), "[own]"},
      // Each list knows only its own rule, and the last to choose stands.
      {block("x", "all") + block("enu", "own"), "[own]"},
      {block("x", "all") + block("enu", "own") + "use R", "[own]"},
      {block("x", "all") + "block enu\ndomain normal default\nuse R\n" + Rule("\\d", "own"),
       "[all]"}};
  for (const auto& [source, spoken] : cases) {
    ASSERT_OK(normaliser.Open(ParseTokenRules(source)));
    EXPECT_EQ(normaliser.Spoken("1"), spoken) << source;
  }
}

TEST(Matching, RegionsSelectDomainsAndBoundMatches) {
  Normaliser normaliser;
  // Both blocks have a domain date, and the one of the language's own block wins for the tag day,
  // so "early" is not heard. virtual has no rules, so its text stays as written.
  Blocks blocks = ParseTokenRules(
      "block x\ndomain date for \"day\"\n" + Rule("\\d", "early") + "block enu\ndomain date\n" +
      Rule("\\d", "date") + "domain normal default\n" + Rule("\\d(?: \\d)*", "n") +
      "domain extra with default\n" + Rule("a", "extra") + "domain virtual");
  // The remap points to block 2, the empty one added next, which has no domain called gone.
  // Opening accepts this, and the event comes only when a region uses the tag.
  blocks[0].remaps.push_back({.target = "gone", .tags{"lost"}, .block = 2});
  blocks.emplace_back();
  ASSERT_OK(normaliser.Open(blocks));

  EXPECT_EQ(normaliser.Spoken({{"normal", "1 "}, {"normal", "2 "}, {"normal", "3"}}), "[n]");
  // The day region in the middle stops the match that ran through all three numbers above. The a
  // in normal text is spoken by extra, a domain declared "with default".
  EXPECT_EQ(normaliser.Spoken({{"normal", "1 "}, {"day", "2 "}, {"normal", "3 a"}}),
            "[n] [date] [n] [extra]");
  EXPECT_EQ(normaliser.Spoken({{"extra", "1 a "}, {"virtual", "1 "}, {"unknown", "1"}}),
            "[n] [extra] 1 1");
  EXPECT_THAT(normaliser.log.events, testing::IsEmpty());
  EXPECT_EQ(normaliser.Spoken({{"lost", "1"}}), "1");
  EXPECT_TRUE(normaliser.log.HasEvent(24041));
}

TEST(Matching, RulesBeyondTheLimitsFailTheSentence) {
  datakit::DictionaryWriter language;
  language["tn"].AddFields("a", {"b", "L"});
  Normaliser normaliser("layers 2", language);
  const auto run = [&](const Blocks& blocks) {
    EXPECT_OK(normaliser.Open(blocks));
    return normaliser.Normalise("a");
  };

  Blocks blocks = NormalRules(Rule("a", "x"));
  // The patterns that work below end in the callout (?C). Without it the file still opens, but the
  // sentence fails.
  blocks[0].rule_set->rules[0].pattern = "a";
  EXPECT_EQ(run(blocks), 0x89602000);
  blocks[0].rule_set->rules[0].pattern = "()()()()()()()()()(a)(?C)";
  EXPECT_OK(run(blocks));
  // One group more than in the pattern above is too many.
  blocks[0].rule_set->rules[0].pattern = "()()()()()()()()()()(a)(?C)";
  EXPECT_EQ(run(blocks), 0x89602019);

  std::string check = "$0 is \"L\"";
  // The loop brings the check to ten label lookups, which still pass. The eleventh is refused with
  // the same code as the surplus group.
  for (int i = 1; i < 10; ++i) check += " and $0 is \"L\"";
  EXPECT_OK(run(NormalRules(Rule("a", "x", check))));
  EXPECT_EQ(run(NormalRules(Rule("a", "x", check + " and $0 is \"L\""))), 0x89602019);

  blocks = NormalRules(Rule("a", "x"));
  auto& list = *blocks[0].definitions->domains[0].priority_list;
  // 245 entries in a priority list are accepted. With 246 the file opens, but the sentence fails.
  list.resize(245, list[0]);
  EXPECT_OK(run(blocks));
  list.push_back(list[0]);
  EXPECT_EQ(run(blocks), 0x89602000);
  EXPECT_TRUE(normaliser.log.HasEvent(24036));
}

TEST(Matching, FrameParametersBoundBacktracking) {
  Normaliser normaliser;
  const Blocks blocks = NormalRules(Rule("(?:a|b)+", "x"));
  const std::string text(2000, 'a');
  ASSERT_OK(normaliser.Open(blocks));
  // Each round of the repeated group can be undone, so the engine has to remember a step for each
  // of the 2000 letters, which is more than it may by default.
  EXPECT_EQ(normaliser.Normalise(text.c_str()), 0x8a50200a);
  ASSERT_TRUE(normaliser.log.HasEvent(11002));
  EXPECT_EQ(normaliser.log.FindEvent(11002)->Value(" token:"), "_R_");

  // The parameter is set before the stage is opened again. With the higher limit the same rule and
  // text succeed.
  ASSERT_OK(normaliser.params().ParamSetUInt("tokentnmaxpcreframeblocks", 500));
  ASSERT_OK(normaliser.Open(blocks));
  EXPECT_EQ(normaliser.Spoken(text), "[x]");
}

}  // namespace
}  // namespace kx::test
