/*
 * Tests how the rule engine finds its grammars, loads them and keeps its text layers. Installed
 * files and changed parameters take effect when the engine is opened again, so a reopen comes
 * before the next run. Many grammars here write a mark of their own, so the resulting text tells
 * which file was used. Other tests check error codes with their log events, layer lengths, refused
 * allocations and the line named in assembler errors.
 */
#include "datakit/grammar/assembler.h"
#include "datakit/objects/block_stream.h"
#include "datakit/part_file_writer.h"
#include "tests/fe/core/depes/rules_fixture.h"

namespace kx::test {
namespace {

using namespace datakit;

struct DepesComponentTest : RulesTest {
  ErrorCode Reopen() { return rules.service().Call(&IFeDepes::ObjReopen); }

  void AddPart(const Bytes& part) {
    install.AddData("depes/enu", WritePartFile(PartFileKind::kGrammar, {{"FE_depes", part}}));
  }

  // A grammar whose module "m" writes `mark`.
  static Bytes Marking(const std::string& mark) {
    // The rule replaces the whole text with the mark, so running "m" on "a" returns just the mark.
    return AssembleGrammar("module m \n .+ -> \"" + mark + "\"");
  }
};

// Laid out by hand, so that assembler and reader cannot share a mistake.
TEST_F(DepesComponentTest, ReadsTheStoredLayout) {
  ByteWriter out;
  out.U32(22).StringZ("x").Zeros(2).U32(1).U8(2).StringZ("Mod").Zeros(3).U32(2).U8(1).U8(2).Zeros(
      2);
  const Bytes code{5, 7, 1, 0, 2, 1, 0, 9, 1, 'z', 9, 2, 3, 1, 9, 0, 0, 22, 7, 0, 2, 1, 19, 0};
  out.Array<u32>(std::vector<size_t>{1, 2, 1, 2, 0, 1, 1, code.size()});
  out.U8(0).U8(0).StringZ("g").StringZ("").Zeros(1).U16(1).U16(0).U16(1).U16(0);
  out.Field("ae", 256).Field("bd", 256).Field("ßt", 256).Field({"\0\2", 2}, 256).Zeros(256);
  out.U8(4).U8(0).U32(1).Array<u8>(std::vector{0, 0, 2, 0, 0, int{'d'}, 0x1f}).Append(code);
  Bytes part = out.Take();
  AddPart(part);
  ASSERT_OK(Reopen());
  EXPECT_EQ(Run("ade edz tde abe", "mod"), "atae etez tde aßae");

  // One missing byte makes the part unreadable. The failed reopen must not leave the previous
  // grammar in use: its module is gone and layers are refused.
  part.pop_back();
  AddPart(part);
  EXPECT_EQ(Reopen(), 0x89702009);
  EXPECT_FALSE(engine.HasModule("mod"));
  EXPECT_EQ(engine.SetLayer(0, "a"), 0x89702007);
}

TEST_F(DepesComponentTest, TheVoiceGrammarOverridesTheLanguages) {
  ASSERT_OK(install.params().ParamSetStr("voice", "Ava"));
  install.AddData("depes/enu/ava", Marking("voice"));
  Load(". -> \"L\" \n module other \n . -> \"O\"");
  EXPECT_EQ(engine.ExistModule("M"), ModuleSource::kVoice);
  EXPECT_EQ(engine.ExistModule("other"), ModuleSource::kLanguage);
  EXPECT_EQ(engine.ExistModule("none"), ModuleSource::kNone);
  EXPECT_EQ(Run("a"), "voice");
  EXPECT_EQ(engine.ExecModule("none"), 0x89702004);
  ASSERT_OK(engine.ExecModule("other"));
  // The failed call left the layer at "voice", and "other" works on that text, turning each of its
  // five characters into O.
  EXPECT_EQ(Get(), "OOOOO");

  install.AddData("depes/enu", AssembleGrammar("layers 2"));
  // The voice grammar declares no layer count, and a language grammar with two layers does not fit
  // it.
  EXPECT_EQ(Reopen(), 0x89702019);
  EXPECT_TRUE(install.log.HasEvent(42003));
}

TEST_F(DepesComponentTest, PrefersFullNamesAndReportsMissingOrWrongFiles) {
  ASSERT_OK(install.params().ParamSetStr("langcode", "DEU"));
  ASSERT_OK(install.params().ParamSetStr("voice", "ava"));
  ASSERT_OK(install.params().ParamSetStr("fecfg", "cfg3"));
  ASSERT_OK(install.params().ParamSetStr("fedataprefix", "p/"));
  EXPECT_EQ(Reopen(), 0x89702003);
  EXPECT_TRUE(install.log.HasEvent(42002));
  install.AddData("p/depes/deu", WritePartFile(PartFileKind::kGrammar, {{"other", {}}}));
  EXPECT_EQ(Reopen(), 0x89702004);
  install.AddData("p/depes/deu", std::string(100, 'x'));
  EXPECT_EQ(Reopen(), 0x89702019);
  EXPECT_TRUE(install.log.HasEvent(42006));

  // Names go from least to most preferred and earlier files stay installed, so each new file must
  // win over those before it. A voice file without the configuration beats a language file with
  // it.
  for (const char* name :
       {"p/depes/deu", "p/depes/deu/cfg3", "p/depes/deu/ava", "p/depes/deu/ava/cfg3"}) {
    install.AddData(name, Marking(name));
    ASSERT_OK(Reopen());
    EXPECT_EQ(Run("a"), name);
  }
}

TEST_F(DepesComponentTest, FindsPackagedGrammarsInTheirArchives) {
  ASSERT_OK(install.params().ParamSetStr("voice", "Ava"));
  ASSERT_OK(install.params().ParamSetStr("voicemodel", "full_bet3"));
  ASSERT_OK(install.params().ParamSetStr("fecfg", "cfg3"));
  ASSERT_OK(install.params().ParamSetStr("fedatapackaging", "clc"));
  // Again each archive must win over the ones already installed. The last name ends in "bet3", the
  // tail of the voice model "full_bet3".
  for (const auto& [archive, member] :
       {std::pair("clc/enu/cfg3", "depes/enu/cfg3"), std::pair("clc/enu/ava/cfg3", "depes/enu/ava"),
        std::pair("clc/enu/ava/cfg3/bet3", "depes/enu/ava")}) {
    install.AddData(archive, WriteArchive({{member, Marking(archive)}}));
    ASSERT_OK(Reopen()) << archive;
    EXPECT_EQ(Run("a"), archive);
  }
}

TEST_F(DepesComponentTest, LoadsOtherPartsOnRequest) {
  install.AddData("depes/enu",
                  WritePartFile(PartFileKind::kGrammar,
                                {{"fe_depes", AssembleGrammarPart("")},
                                 {"second", AssembleGrammarPart("layers 3 \n module m")}}));
  ASSERT_OK(Reopen());
  u16 layers = 0;
  ASSERT_OK(rules.service().Call(&IFeDepes::InitModule, "second", layers));
  EXPECT_EQ(layers, 3);
  // The default part is empty, so module "m" can only come from "second". The two layers not set
  // are filled with spaces to the length of the first.
  EXPECT_EQ(Run("a"), "a| | ");
  ASSERT_OK(rules.service().Call(&IFeDepes::ExitModule));
  EXPECT_EQ(engine.ExecModule("m"), 0x89702004);
  EXPECT_OK(engine.SetMarkers({}));
}

TEST_F(DepesComponentTest, KeepsLayersOfOneLength) {
  Load(R"("a" -> "b")", 2);
  // Length is counted in characters: "ä" takes two bytes but gets three spaces to match the four
  // letters of "long".
  Set("ä|long");
  EXPECT_EQ(Get(), "ä   |long");
  Set("xy");
  EXPECT_EQ(Get(), "xy|  ");
  EXPECT_OK(engine.SetOptionalLayer(2, "ignored"));
  EXPECT_TRUE(install.log.events.empty());
  EXPECT_EQ(engine.SetLayer(2, "refused"), 0x89702007);
  EXPECT_EQ(engine.SetMarkers(AsBytes("123")), 0x89702007);
  EXPECT_EQ(install.log.EventIds(), (std::vector<u32>{42001, 42001}));

  // The literal is split because a hex escape takes in all hex digits that follow, and "a" is one.
  // The two invalid bytes are dropped, leaving "aa", which becomes "bb".
  EXPECT_EQ(Run("a\xff\x80"
                "a"),
            "bb|  ");
  EXPECT_TRUE(install.log.HasLine("Invalid utf8 layer string found"));

  // A layer's own text can be set again, although the buffers grow by it.
  Load("\"a\" -> \"" + std::string(900, 'b') + "\"");
  std::string_view text;
  Run("a");
  ASSERT_OK(engine.GetLayer(0, text));
  ASSERT_OK(engine.SetLayer(0, text));
  EXPECT_EQ(Get(), std::string(900, 'b'));
  // The input has 10001 bytes. It is cut before the two-byte "ä", not in the middle of it.
  EXPECT_EQ(Run(std::string(9999, 'x') + "ä"), std::string(9999, 'x'));
}

TEST_F(DepesComponentTest, KeepsTwoByteCountsUntilItIsReopened) {
  ASSERT_OK(engine.SetInsertedBytes(InsertedBytes::kFinished, 5));
  ASSERT_OK(engine.AddInsertedBytes(InsertedBytes::kRunning, -2));
  u32 count = 0;
  // A value that is not in use as a count name reads the running count, here 0 - 2, which is
  // unsigned until cast back.
  ASSERT_OK(engine.GetInsertedBytes(InsertedBytes(7), count));
  EXPECT_EQ(i32(count), -2);
  ASSERT_OK(Reopen());
  ASSERT_OK(engine.GetInsertedBytes(InsertedBytes::kFinished, count));
  EXPECT_EQ(count, 0);
}

TEST_F(DepesComponentTest, ReportsEachRefusedAllocation) {
  Load(R"("dr" -> lookup lex)", 2);
  install.heap.FailEachAllocation([&] {
    install.log.Clear();
    ErrorCode result = Reopen();
    // The 402 characters make the layer buffers grow, so their allocations are among those
    // refused.
    if (result.ok()) result = engine.SetLayer(0, "dr" + std::string(400, ' '));
    if (result.ok()) result = engine.ExecModule("m");
    EXPECT_TRUE(result.ok() ? Get().starts_with("doctor")
                            : result == 0x8970200a && install.log.HasEvent(42000))
        << result;
    return result;
  });
}

TEST(GrammarAssembler, NamesTheLineOfAMistake) {
  for (const char* rule : {R"(Unknown -> "a")", R"(("a" | "b") -> "c")", R"("a" -> "b" / "ab"* _)",
                           R"("a" -> <1: "b">)", R"("a" -> "\x02")", R"("a" -> "b)",
                           R"("a" -> "b" / _ ("a"{1,9} | "b"))", R"(pair A "ab" B "c")"}) {
    try {
      AssembleGrammar("module m\n" + std::string(rule));
      ADD_FAILURE() << rule;
    } catch (const std::runtime_error& error) {
      EXPECT_TRUE(std::string_view(error.what()).starts_with("line 2: ")) << error.what();
    }
  }
}

}  // namespace
}  // namespace kx::test
