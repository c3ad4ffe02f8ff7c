// What the record of a match holds, and where it stands.
#include "tests/fe/normalise/tokentn/normaliser.h"

namespace kx::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

// Checks the INT_TN record that a match leaves behind: its place and span, the spoken form in
// NORM, the word positions in MRK and the languages in LANGMAP. The tests open small rule files,
// normalise a short text and compare the tokens written out as strings. Matches that cannot be
// spoken and sentences that the stage cannot use are covered as well. The modules here give words
// beyond ASCII and language marks, so that byte positions differ from character positions.
constexpr std::string_view kGrammar = R"(
layers text language
module words
  "1" -> "ône"
  "2" -> "two"
module tag
  "l" -> <language: "L">
  "n" -> <language: "N">
  "z" -> <language: "Z">
module wide
  "l" -> <language: "L">
  "z" -> <language: "é">
)";

TEST(Expansion, TakesThePlaceOfItsBasicTokens) {
  Normaliser normaliser;
  ASSERT_OK(normaliser.Open(NormalRules("rule N\nmatch \\d+(?: \\d+)?\nsay \"n\"")));
  const auto tokens = [&](const std::vector<Region>& regions) {
    EXPECT_OK(normaliser.Normalise(regions));
    return DescribeTokens(normaliser.sentence(), {LD_T_TNTAG});
  };
  // The records of the digits inside a match are gone, while the punctuation outside keeps its
  // own.
  EXPECT_THAT(tokens({{"normal", "12 34,5."}}),
              ElementsAre("INT_TN[12 34] TNTAG=_N_", "USER_TN[12 34,5.] TNTAG=normal", "PUNCT[,]",
                          "INT_TN[5] TNTAG=_N_", "PUNCT[.]"));
  // A match may run over the border of two regions with the same tag. Its record covers both and
  // stands between theirs.
  EXPECT_THAT(
      tokens({{"normal", "1 "}, {"normal", "2"}}),
      ElementsAre("USER_TN[1 ] TNTAG=normal", "INT_TN[1 2] TNTAG=_N_", "USER_TN[2] TNTAG=normal"));
}

TEST(Expansion, TheDetailedLogShowsEachRecord) {
  Normaliser normaliser;
  normaliser.log.SetLevel(kLogDetail);
  ASSERT_OK(normaliser.Open(NormalRules("rule N\nmatch \\d+\nsay \"n\"")));
  ASSERT_OK(normaliser.Normalise("12 a"));
  EXPECT_TRUE(normaliser.log.HasLine("tokentn : dumpTokenRecordsInLingDB : Begin : At End"));
  // Positions are bytes with the end excluded: the whole text is 0 to 4, the number 0 to 2 and the
  // letter 3 to 4. The padding is part of the expected text.
  EXPECT_TRUE(normaliser.log.HasLine("]   0,  4 ESC(normal   ) \"12 a\" "));
  EXPECT_TRUE(normaliser.log.HasLine("]   0,  2 _N_             \"12\" \"n\" langMap=\"\""));
  EXPECT_TRUE(normaliser.log.HasLine("]   3,  4 " + std::string(NameOf(TOKEN_ALPHA))));
}

TEST(Expansion, AlignsWordsAndMapsLanguages) {
  // MRK has one entry for each written word or number: in "xa  b" a begins at byte 1 and b at 4.
  // When the groups come in another order, or one word has no group, the entries are all 0.
  // LANGMAP is as long as NORM in bytes, and a mark moves to the start of its word: in "x ôl" the
  // l is marked, but L stands at byte 2, where ô begins. A mark that takes more than one byte
  // gives no map.
  const struct {
    std::string pattern, say, written, fields;
  } cases[] = {
      {"a", "\" \u3000x y \u3000\"", "a", "NORM=x y"},
      {"(a)(b)?", "$2 $1 words(\"NULL\") words($2)", "a", "NORM=a"},
      // Groups and the words of a module's output are placed exactly, in bytes.
      {"(a) (b)", "\"x\" $1 \"  \" $2", "a b", "NORM=xa  b MRK=1,4"},
      {"(a) (b)", "\"  \" $1 \" \" $2", "a b", "NORM=a b MRK=0,2"},
      {"(a) \\(\\$(b)", "$1 \"  \" $2", "a ($b", "NORM=a  b MRK=0,3"},
      {"(a) (1 2)", "$1 \" \" words($2)", "a 1 2", "NORM=a ône two MRK=0,2,7"},
      // Other words are guessed to begin at the blank before them.
      {"a b c", "\"xx yy  z\"", "a b c", "NORM=xx yy  z MRK=0,2,5"},
      {"(a) (b) c", "$1 \" \" $2", "a b c", "NORM=a b MRK=0,0,0"},
      {"(a) (b)", "$2 \" \" $1", "a b", "NORM=b a MRK=0,0"},
      {"\\S+", "tag(\"llll nnn\")", "a", "NORM=llll nnn LANGMAP=L    N  "},
      {"\\S+", "\" x \" tag(\"ôl l z zôn \")", "a", "NORM=x ôl l z zôn LANGMAP=  L       N   "},
      {"\\S+", "wide(\"lz\")", "a", "NORM=lz"},
  };
  Normaliser normaliser(kGrammar);
  for (const auto& [pattern, say, written, fields] : cases) {
    ASSERT_OK(normaliser.Open(NormalRules("rule R\nmatch " + pattern + "\nsay " + say)));
    ASSERT_OK(normaliser.Normalise(written.c_str()));
    EXPECT_THAT(DescribeTokens(normaliser.sentence(), {LD_T_NORM, LD_T_MRK, LD_T_LANGMAP}),
                Contains("INT_TN[" + written + "] " + fields));
  }
}

// The sentence goes on, and the tokens are read as they are written.
TEST(Expansion, AMatchThatCannotBeSpokenKeepsItsTokensWithAnEvent) {
  // Each 7 would become six characters, "seven" and a blank, so the module would have to hold
  // 1440.
  const std::string sevens(240, '7');
  const struct {
    std::string_view grammar;
    std::string say, written;
    u32 event;
  } cases[] = {{kGrammar, "", "a", 24015},
               {kGrammar, "say words($1)", "a", 24016},
               {kGrammar, "say missing($0)", "a", 24012},
               {"module words\n\"1\" -> \"2\"", "say words($0)", "a", 24058},
               // Its words would not fit into the rule engine's layers.
               {"module words\n\"7\" -> \"seven \"", "say words($0)", sevens, 24012}};
  for (const auto& [grammar, say, written, event] : cases) {
    Normaliser normaliser(grammar);
    ASSERT_OK(normaliser.Open(
        NormalRules("rule R\nmatch a(b)?|7+\n" + say + "\nrule C\nmatch c\nsay \"see\"")));
    // The c behind the failed match is still spoken by its own rule, which shows that the rest of
    // the sentence is handled.
    EXPECT_EQ(normaliser.Spoken("x " + written + " c"), "x " + written + " [see]") << say;
    // Each case logs 24029 in addition to the event that names its cause.
    EXPECT_THAT(normaliser.log.EventIds(), testing::IsSupersetOf({event, 24029u}));
  }
}

TEST(Expansion, LeavesSentencesWithoutTokensAndRefusesBadOnes) {
  Normaliser normaliser;
  ASSERT_OK(normaliser.Open(NormalRules("")));
  // Normalise would write the text and its tokens itself, so these steps start the stage and run
  // it by hand.
  ASSERT_OK(normaliser.Start());
  ASSERT_OK(normaliser.sentence().Reset());
  EXPECT_EQ(normaliser.Step(), RESULTS_FULL);
  WriteSentence(normaliser.sentence(), {.text = "a"});
  EXPECT_EQ(normaliser.Step(), RESULTS_FULL);

  ProcessResult result;
  // The token ends at byte 2, but the text has only one byte.
  WriteSentence(normaliser.sentence(), {.text = "a", .tokens = {{TOKEN_ALPHA, 0, 2}}});
  EXPECT_EQ(normaliser.Process(result), 0x89602000);
  EXPECT_TRUE(normaliser.log.HasEvent(24055));
}

}  // namespace
}  // namespace kx::test
