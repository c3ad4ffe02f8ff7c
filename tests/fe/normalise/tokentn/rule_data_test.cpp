// Finding, reading and linking the rule file, sound or damaged.
#include "datakit/objects/block_stream.h"
#include "datakit/pattern_writer.h"
#include "datakit/riff_writer.h"
#include "tests/fe/normalise/tokentn/normaliser.h"

namespace kx::test {
namespace {

using datakit::WriteTokenRules;

// Checks how the stage finds its rule file, reads it and links its parts. The files are laid out
// by hand, written from parsed rules, or written from blocks that were made to contradict
// themselves. Most tests open one and look at what is said for the letter a, or at the event and
// code of the failure. The last two tests take one file with many features, and damage its bytes
// or refuse allocations in turn.
Blocks Saying(const std::string& text) {
  return NormalRules("rule R\nmatch a\nsay \"" + text + "\"");
}

// Written field by field, with what the writer never uses: other chunks, a spare area, a remap
// mode without entries, an unknown function, and a child count beyond a byte.
TEST(RuleData, ReadsAFileMadeByHand) {
  const datakit::Bytes pattern = datakit::StoredPattern("a(?C)");
  datakit::RiffWriter riff("TOKN", {.version = "5.2.4"});
  riff.Chunk("FILE", [&] { riff.U16(3); });
  riff.Chunk("HEAD", [&] { riff.U16(6); });
  riff.Chunk("HEAD", [&] { riff.U16(4); });
  riff.Chunk("REMP", [&] { riff.U16(1); });
  riff.Chunk("NOTE", [&] { riff.U16(9); });
  riff.Chunk("DDAT", [&] {
    riff.U16(1).StringZ("x").U16(0).U16(1).U16(1).U16(1).StringZ("s");
    riff.StringW("esc:normal").U16(4).U16(0).U16(0).U16(1).U16(1).U16(7).U16(0);
    riff.U16(1).U16(1).U8(0).U8(0);
  });
  riff.Chunk("HEAD", [&] { riff.U16(0); });
  riff.Chunk("TDAT", [&] {
    // The pattern's length is given as one byte more than the pattern itself, for the zero byte
    // that is written just ahead of it.
    riff.U16(1).StringZ("s").U16(1).U16(1).U32(6).U32(pattern.size() + 1);
    riff.StringZ("").StringZ("_NM_").U32(3).Zeros(3).U8(0).Append(pattern);
    riff.U16(7).U16(1).U16(0).U16(0).U16(2).U16(7);
    // 257 is 1 in its low byte, and the 256 on the next line is 0. This fits a node with one child
    // and a leaf that has none.
    riff.U16(12).U16(0).U16(0).U16(257);
    riff.U16(1).U16(2).StringZ("hi").U16(0).U16(256);
    riff.U32(1).U16(7).U16(0).U16(7).U16(3);
  });
  riff.Chunk("CFIG", [&] { riff.U16(3).U16(1).U16(1).U16(9); });

  Normaliser normaliser;
  ASSERT_OK(normaliser.OpenFile(riff.Finish()));
  EXPECT_EQ(normaliser.Spoken("a"), "[hi]");
  EXPECT_EQ(normaliser.sentence().FirstToken().Text(LD_T_TNTAG), "_NM_");
}

TEST(RuleData, ReopeningFollowsTheParameters) {
  Normaliser normaliser;
  ASSERT_OK(normaliser.Open(Saying("plain")));
  normaliser.AddData("tokentn/enu/big", WriteTokenRules(Saying("big")));
  // Ends the current run, sets one parameter and reopens the same stage object, which then has to
  // follow the new value by itself.
  const auto reopen = [&](const char* parameter, const std::string& value) {
    EXPECT_OK(normaliser.End());
    EXPECT_OK(normaliser.params().ParamSetStr(parameter, value));
    return normaliser.stage().Call(&ComponentInterface::ObjReopen);
  };

  ASSERT_OK(reopen("fecfg", "big"));
  EXPECT_EQ(normaliser.Spoken("a"), "[big]");
  // There is no file for small, so the stage goes back to tokentn/enu without an event, although
  // big was in use before.
  ASSERT_OK(reopen("fecfg", "small"));
  EXPECT_EQ(normaliser.Spoken("a"), "[plain]");
  EXPECT_THAT(normaliser.log.events, testing::IsEmpty());

  // 26 characters are the longest voice name accepted. After the failed reopening the stage cannot
  // start either, until a reopening succeeds.
  EXPECT_EQ(reopen("voice", std::string(27, 'v')), 0x89602000);
  EXPECT_EQ(normaliser.Start(), 0x89602000);
  EXPECT_TRUE(normaliser.log.HasEvent(24024));
  EXPECT_OK(reopen("voice", std::string(26, 'v')));
  // The prefix goes in front of the file's whole name, and the event reports the name that was
  // looked for.
  EXPECT_EQ(reopen("fedataprefix", "p/"), 0x89602003);
  ASSERT_TRUE(normaliser.log.HasEvent(24057));
  EXPECT_EQ(normaliser.log.FindEvent(24057)->Value("Missing broker header file"), "p/tokentn/enu");
}

TEST(RuleData, FindsItsFileInAPackage) {
  Normaliser normaliser;
  normaliser.AddData("clc/enu/big",
                     datakit::WriteArchive({{"tokentn/enu", WriteTokenRules(Saying("packed"))}}));
  ASSERT_OK(normaliser.Open(Saying("plain")));
  ASSERT_OK(normaliser.End());
  ASSERT_OK(normaliser.params().ParamSetStr("fecfg", "big"));
  // The archive's name is made of both parameters: clc comes from this one and big from fecfg. The
  // rules inside it win over the loose file with the same inner name.
  ASSERT_OK(normaliser.params().ParamSetStr("fedatapackaging", "clc"));
  ASSERT_OK(normaliser.stage().Call(&ComponentInterface::ObjReopen));
  EXPECT_EQ(normaliser.Spoken("a"), "[packed]");
}

TEST(RuleData, InconsistentFilesGiveTheirEvent) {
  // Each change breaks one rule of a sound block: exactly one domain is normal, the lists name
  // rule sets that exist, names hold no zero byte, patterns compile and trees are not too deep.
  // The last case only logs its event, and the file still opens.
  const struct {
    std::function<void(datakit::TokenBlock&)> change;
    u32 event, code;
  } cases[] = {
      {[](auto& block) { block.definitions->domains[0].is_normal = false; }, 24054, 0x89602000},
      {[](auto& block) { block.definitions->domains.push_back({.text = "b", .is_normal = true}); },
       24053, 0x89602000},
      {[](auto& block) { block.rule_set->name = "other"; }, 24045, 0x89602000},
      {[](auto& block) { block.rule_set->name += '\0'; }, 24044, 0x89602000},
      {[](auto& block) { block.rule_set->rules[0].pattern = "("; }, 24052, 0x8a503e66},
      {[](auto& block) {
         auto& tree = *block.rule_set->rules[0].expansion;
         // Each round wraps the tree in one more node, so its depth grows by 64.
         for (int i = 0; i < 64; ++i) tree = datakit::TokenFunction{.children = {tree}};
       },
       24044, 0x89602000},
      {[](auto& block) {
         block.definitions->domains.push_back({.text = "b", .priority_list{}, .pair_count = 2});
       },
       24062, 0}};
  Normaliser normaliser;
  for (const auto& [change, event, code] : cases) {
    Blocks blocks = Saying("x");
    change(blocks[0]);
    normaliser.log.Clear();
    EXPECT_EQ(normaliser.Open(blocks), code) << event;
    EXPECT_TRUE(normaliser.log.HasEvent(event)) << event;
  }
}

// Holds one rule file that uses groups, a numeric check, a dictionary label, a module with a
// language mark, and a domain with its own tag and the default rules. Damage and refused
// allocations can so reach the code for each of them. In the text, 1 is below 5 and KG is a unit,
// so the rule speaks; the 2 in the normal region does not match it.
class EveryFeature : public testing::Test {
 protected:
  static datakit::DictionaryWriter Language() {
    datakit::DictionaryWriter language;
    language["tn"].AddFields("kg", {"kilograms of something rather heavy", "unit"});
    return language;
  }

  const datakit::Bytes file = WriteTokenRules(NormalRules(R"(
    rule A
      match (\d) (\w+)
      check $1 < 5 and $2 is "unit"
      say m($1) " " $2
    domain d with default for "t"
      use A)"));
  const std::vector<Region> regions{{"t", "1 KG "}, {"normal", "2"}};
  Normaliser normaliser{"layers 2\nmodule m\n\"1\" -> <1: \"L\">", Language()};
};

TEST_F(EveryFeature, SurvivesEachDamagedByte) {
  for (size_t i = 0; i < file.size(); ++i) {
    datakit::Bytes damaged = file;
    // Even positions get their lowest bit flipped, odd ones the lowest and the highest, so small
    // and large changes of value both occur.
    damaged[i] ^= i % 2 == 0 ? 0x01 : 0x81;
    // Either answer will do, since a changed byte may still leave a usable file. What counts is
    // that opening and running come to an end.
    if (normaliser.OpenFile(damaged).ok()) normaliser.Normalise(regions).Ignore();
  }
  normaliser.log.SetLevel(kLogDump);
  // The sound file must work in the same object, so the damaged ones may leave nothing behind that
  // disturbs it.
  ASSERT_OK(normaliser.OpenFile(file));
  EXPECT_EQ(normaliser.Spoken(regions), "[1 kilograms of something rather heavy] 2");
}

TEST_F(EveryFeature, SurvivesEachRefusedAllocation) {
  ASSERT_OK(normaliser.OpenFile(file));
  ASSERT_OK(normaliser.Normalise(regions));
  const auto& table = TableOf<ComponentInterface>(tts_kx_tokentn_GetInterface);
  for (size_t n = 1;; ++n) {
    // Done before the refusal is set, so that the harness's own allocations are not counted.
    ASSERT_OK(normaliser.Prepare(regions));
    normaliser.heap.FailAllocation(n);
    // A new stage in each round, opened beside the harness's own, so that the refusal can fall
    // into opening, starting or processing.
    OwnedObject<ComponentInterface> stage;
    ProcessResult result;
    ErrorCode code = stage.Open(&table, kNullHandle, normaliser.rsrc());
    if (code.ok()) code = stage.Call(&ComponentInterface::ProcessStart, kNullHandle);
    if (code.ok()) code = stage.Call(&ComponentInterface::Process, normaliser.lingdb(), result);
    // Once n is larger than the number of allocations, none is refused: the run must succeed, and
    // each allocation has had its turn.
    if (!normaliser.heap.has_failed()) {
      normaliser.heap.FailAllocation(0);
      ASSERT_OK(code);
      break;
    }
    ASSERT_TRUE(code.ok() || code.Is(Reason::kOutOfMemory)) << n << ": " << code;
  }
}

}  // namespace
}  // namespace kx::test
