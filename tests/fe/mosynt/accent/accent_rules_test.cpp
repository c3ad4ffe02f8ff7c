/*
 * Writes small rule files, loads them into the accent rule base and checks what it gives for
 * heads, damaged files, traces and domains. The fixture first registers the symbols, whose numbers
 * the rules are then built from, so tests name them by index into cons and atoms. Rules and
 * scenarios are numbered by their place in the lists, and the expected results use these numbers.
 */
#include "datakit/riff_writer.h"
#include "tests/fe/mosynt/accent/accent_fixture.h"

namespace kx::mosynt {
namespace {

namespace acc = datakit::accent;
using Lines = std::vector<std::string>;

struct AccentRulesKb : testing::Test, AccentFixture {
  // The symbols have to be registered before LoadSymbols. Their order fixes the indices used
  // below: cons[1] is N, atoms[0] is SG and atoms[4] is RS1.
  AccentRulesKb() {
    for (const char* name : {"NP", "N"}) cons.push_back(acc::uint32_t(symbols.Constituent(name)));
    for (const char* name : {"SG", "PL", "DEFAULT", "OTHER", "RS1"}) {
      atoms.push_back(acc::uint32_t(symbols.Atom(name)));
    }
    LoadSymbols();
  }

  ErrorCode Load(const datakit::AnalyserFile& file) {
    Add(file);
    return kb.LoadData(rsrc());
  }

  // Two rules on N, for the singular and for any number, and one on NP.
  acc::AccentRules Rules() {
    // An atom stands in a feature list as its negated number. With a hash size of 1 the three
    // rules share one bucket, so a lookup has to tell N from NP by comparing heads.
    return {.feature_lists = {{-int(atoms[0])}},
            .nodes = {{.kind = acc::kConsFeat, .value = cons[1], .feat_list = 0},
                      {.kind = acc::kConsFeat, .value = cons[1]},
                      {.kind = acc::kConsFeat, .value = cons[0]}},
            .rules = {{.head = 0}, {.head = 1}, {.head = 2}},
            .scenarios = {{"DEFAULT", atoms[2], acc::kNil, 1}, {"OTHER", atoms[3]}},
            .domains = 0,
            .hash_size = 1};
  }

  std::vector<u32> Lookup(const ConsFeat& symbol) {
    std::vector<u32> rules;
    bool found = false;
    // entry is both result and cursor: GetNextAccPhrEntry goes on from it, so it must not be
    // changed in between.
    AccMatchEntry entry;
    EXPECT_OK(kb.LookupAccPhrRule(symbol, found, entry));
    while (found) {
      rules.push_back(entry.rule);
      EXPECT_OK(kb.GetNextAccPhrEntry(found, entry));
    }
    return rules;
  }

  std::vector<acc::uint32_t> cons;
  std::vector<acc::uint32_t> atoms;
  KbAccPhr kb;
};

TEST_F(AccentRulesKb, FindsTheRulesWhoseHeadMatches) {
  ASSERT_OK(Load(acc::WriteAccentRules(Rules())));
  const Feature sg = Feature(-i32(atoms[0]));
  const Feature pl = Feature(-i32(atoms[1]));
  EXPECT_EQ(Lookup({cons[1], {sg}}), (std::vector<u32>{0, 1}));
  EXPECT_EQ(Lookup({cons[1], {pl}}), (std::vector<u32>{1}));
  // The positive 3 is no atom and agrees with SG as well as with an open head.
  EXPECT_EQ(Lookup({cons[1], {3}}), (std::vector<u32>{0, 1}));
  EXPECT_EQ(Lookup({cons[0], {}}), (std::vector<u32>{2}));
  FeatList list;
  // The file has one feature list and three nodes. A list out of range gives an error, a node out
  // of range one without a successor.
  EXPECT_EQ(kb.GetFeatList(1, list), ErrorCode(0x8d602007));
  EXPECT_EQ(kb.GetNode(7).next, kAccNil);
}

TEST_F(AccentRulesKb, RefusesDamagedFilesAndPassesOverOthers) {
  datakit::AnalyserFile file = acc::WriteAccentRules(Rules());
  // The bytes are searched for, not taken from a fixed offset, so the test holds when the layout
  // shifts. One changed bit in them is enough for the file to be refused.
  const std::array<std::uint8_t, 4> mark{0xd2, 0x02, 0x96, 0x49};
  const auto at = std::search(file.bytes.begin(), file.bytes.end(), mark.begin(), mark.end());
  ASSERT_NE(at, file.bytes.end());
  *at ^= 1;
  EXPECT_EQ(Load(file), ErrorCode(0x8d602000));
  EXPECT_FALSE(kb.loaded());

  acc::AccentRules long_list = Rules();
  long_list.feature_lists[0].assign(12, 1);
  EXPECT_EQ(Load(acc::WriteAccentRules(long_list)), ErrorCode(0x8d602000));

  datakit::RiffWriter other("ACPH");
  other.Chunk("XXXX", [&] { other.U32(1); });
  // An unknown chunk is no error, so success alone does not mean that rules are there; loaded()
  // tells.
  EXPECT_OK(Load({"accphr", other.Finish()}));
  EXPECT_FALSE(kb.loaded());
  EXPECT_EQ(kb.AccPhrDomains(), kAccNil);
}

TEST_F(AccentRulesKb, WritesItsRecordsForTraces) {
  acc::AccentRules rules = Rules();
  rules.nodes = {
      {.negated = true, .match = 6, .kind = acc::kConsFeat, .value = cons[1], .feat_list = 0},
      {.match = 3, .kind = acc::kRuleSet, .value = atoms[4], .next = 2},
      {.match = 7, .kind = acc::kProperty, .value = 4},
      {.match = 1, .kind = acc::kProperty, .value = 9},
      {.kind = acc::kAny}};
  rules.rules = {{.rule_set = -int(atoms[4]), .head = 0, .parents = 4, .left = 1, .right = 3}};
  rules.children = {{.op = 2, .first = 1, .next = 1}, {.op = 1, .first = 2}};
  rules.instructions = {
      {.type = 0, .value = 0},
      {.type = 0, .value = 5},
      {.target = 1, .type = 4, .value = 6, .range = 3, .right = true, .syllable = 0},
      {.type = 3, .value = 9, .range = 2},
      {.type = 7, .value = 1}};
  ASSERT_OK(Load(acc::WriteAccentRules(rules)));
  // The headline shows single nodes: parents 4 as ?, left 1 as ^RS1+, right 3 as an unknown
  // property. The children list follows next instead, so the one that starts at node 1 goes on to
  // node 2, 'QOS'@.
  tts_kx_mosyntkbaccphr_WriteRuleHeadline(env, symtab, kb, 0);
  env.WriteLn();
  tts_kx_mosyntkbaccphr_WriteChildrenList(env, symtab, kb, "> ", 0);
  tts_kx_mosyntkbaccphr_WritePromTemplate(env, symtab, kb, 0);
  for (u32 instr = 0; instr < 5; ++instr) {
    tts_kx_mosyntkbaccphr_WriteInstruction(env, symtab, kb, instr);
    env.WriteLn();
  }
  EXPECT_EQ(TakeLines(), (Lines{"^RS1 <== N (SG) [ ?, ^RS1+, '(unknown property)'$ ]",
                                "> [ ^RS1+, 'QOS'@ ] :FC||", "> [ 'QOS'@ ] :OL",
                                "<prom = [0] ^RS1+ [0] 'QOS'@ >", "bnd = default", "br = S",
                                "r_ssyll_pitch(^RS1+) = XH", "l_syll_rate", ""}));
  // The headline leaves out the negation and match 6 of the head; written as a node it shows them
  // as ~ and *.
  tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, 0);
  tts_kx_mosyntkbaccphr_WriteAccPhrNode(env, symtab, kb, 3);
  env.WriteLn();
  EXPECT_EQ(TakeLines(), Lines{"~N (SG)*'(unknown property)'$"});
}

TEST_F(AccentRulesKb, SelectsTheDomainByItsCommands) {
  ASSERT_OK(Load(acc::WriteAccentRules(Rules())));
  const auto command = [](i32 scope, std::string_view name) {
    CommandEle made{CommandKind::kProsDomain, scope};
    name.copy(made.text_field.data(), name.size());
    return made;
  };
  // The last column is a place in the scenario list, 0 for DEFAULT and 1 for OTHER. NONE is no
  // scenario and leaves the choice as it was, be it from a command or from the fallback.
  const std::tuple<u32, std::vector<CommandEle>, u32> cases[] = {
      {0, {}, 0},
      {atoms[3], {}, 1},
      {0, {command(2, "OTHER")}, 1},
      {0, {command(1, "OTHER"), command(2, "NONE")}, 1},
      {0, {command(1, "OTHER"), command(2, "")}, 1},
      {0, {command(1, "OTHER"), command(0, "")}, 0},
      {atoms[3], {command(1, "NONE")}, 1},
      {0, {command(2, "OTHER"), command(1, "")}, 0}};
  for (const auto& [fallback, commands, domain] : cases) {
    EXPECT_EQ(SelectDomain(env, {.default_domain = fallback}, kb, commands), domain);
  }
}

}  // namespace
}  // namespace kx::mosynt
