/*
 * Runs the abbreviation stage over sentences whose tokens come from the test dictionaries or are
 * written by hand. Entries in the "tn" dictionary offer expansions, and the stage keeps those that
 * pass the checks on case, punctuation, domain and priority. Where several remain, a rewrite
 * grammar judges them in their context. The dictionaries must be filled before the stage is
 * opened, and the log is compared as well as the records, since it names the reason for a refusal.
 */
#include "fe/normalise/abbreviations/fe_abbrtn.h"
#include "tests/fe/normalise/sentence/stage_fixture.h"

namespace kx::test {
namespace {

class Abbreviations : public StageFixture {
 protected:
  // One region over the text, with its record behind the first token.
  ErrorCode Expand(const std::string& text, const char* tag = "normal") {
    // Cleared so that a line found later comes from this sentence and not from an earlier row.
    harness.log.Clear();
    WriteSentence(sentence(), {.text = text});
    KX_TRY(dictionaries->view().Tokenize(harness.lingdb(), sentence().Markers()));
    Token region;
    KX_TRY(sentence().FirstToken().InsertAfter(TOKEN_USER_TN, 0, text.size(), region));
    KX_TRY(region.Set(LD_T_TNTAG, tag));
    return Process();
  }

  std::string Expansions() const {
    std::string all;
    for (const Token token : sentence().Tokens()) {
      // Whatever else is left in the sentence gets listed, so a token that the stage should have
      // removed would show up in the comparison.
      if (token.Is(TOKEN_USER_TN)) continue;
      all.append("[").append(token.Orthography()).append("=").append(token.Text(LD_T_NORM)) += "]";
    }
    return all;
  }

  datakit::SubDictionaryWriter& tn = language["tn"];
};

TEST_F(Abbreviations, AnEntryMustPassItsChecks) {
  // The fields are the expansion, a tag for the rules, the domains, the exact spelling, a sum of
  // check flags and the priority. Flag 1 makes the case count: "US" passes and "us" does not. Flag
  // 8 keeps an entry for regular expressions.
  tn.AddFields("Dr.", {"doctor"});
  tn.AddFields("mr", {"mister", "", "", "", "3"});
  tn.AddFields("us", {"U S", "", "", "", "1"});
  tn.AddFields("phd", {"P H D", "", "", "PhD", "1"});
  tn.AddFields("re", {"regarding", "", "", "Re:", "5"});
  tn.AddFields("ft", {"fort", "", "map,address"});
  tn.AddFields("kg", {"kilograms", "", "", "", "8"});
  tn.AddFields("km", {"kilometres"});
  // Two entries without a priority tie, and the word stays as it is although the third has one.
  // With "pri" the highest number wins, wherever it stands in the list.
  tn.AddFields("two", {"a"}).AddFields("two", {"b"}).AddFields("two", {"c", "", "", "", "", "9"});
  for (const char* priority : {"2", "3", "1"})
    tn.AddFields("pri", {priority, "", "", "", "", priority});
  Open(tts_kx_fe_abbrtn_GetInterface);

  const struct {
    const char *text, *expansions, *line = "", *tag = "normal";
  } kCases[] = {
      {"Dr. No", "[Dr.=doctor]"},
      {"hi (Mr.) X", "[Mr=mister]"},
      {"Mr X", "", "TN Punctuation validation not OK"},
      {"the US, us", "[US=U S]", "TN Case validation not OK"},
      {"PhD PHD", "[PhD=P H D]"},
      {"Re: Re. re:", "[Re=regarding]", "Punctuation validation not OK"},
      {"ft", "", "TN Domain validation not OK"},
      {"ft", "[ft=fort]", "", "address"},
      {"kg", "", "only valid within regexps"},
      {"5km/h", "[km=kilometres]"},
      {"two", "", "Multiple valid lookups"},
      {"pri", "[pri=3]", "Lower priority"},
      {"km", "", "", "phon"},
      {"km", "", "", "spell_eng"},
      {"km", "", "", "raw"},
  };
  for (const auto& row : kCases) {
    ASSERT_OK(Expand(row.text, row.tag));
    EXPECT_EQ(Expansions(), row.expansions) << row.text;
    EXPECT_TRUE(harness.log.HasLine(row.line)) << row.text;
  }
}

TEST_F(Abbreviations, TheLongestExpressionGoesFirst) {
  // The first word of an expression lists the lengths, in words, of the longer entries that begin
  // with it: 2 for "n y" and 3 for "n y c".
  language["femwtn"].Add("n", "2").Add("n", "3");
  tn.AddFields("n", {"north"}).AddFields("n y", {"New York"}).AddFields("n y c", {"the city"});
  Open(tts_kx_fe_abbrtn_GetInterface);
  ASSERT_OK(Expand("N Y C, N Y or N"));
  EXPECT_EQ(Expansions(), "[N Y C=the city][N Y=New York][N=north]");
}

TEST_F(Abbreviations, TheRulesJudgeTheContext) {
  // Both entries fit "St.", so the grammar has to choose. A candidate is accepted when a rule puts
  // a blank behind the mark in front of it.
  tn.AddFields("st", {"saint", "S", "", "", "2"})
      .AddFields("st", {"street", "address", "", "", "2"});
  Open(tts_kx_fe_abbrtn_GetInterface, R"(
    layers 2
    module disambiguate_abbreviations
      "§" -> "§ " / _ "saint§. Paul"
    module disambiguate_abbreviations_map
      "§" -> "§ " / "Main " _ "street"
  )");
  ASSERT_OK(Expand("we go to see St. Paul on a fine day"));
  EXPECT_EQ(Expansions(), "[St=saint]");
  // The rules see three words on either side, so "we" and "fine" are cut off. The candidate is
  // padded to the length of its tag: "street" has 6 letters and "address" 7, hence one filler.
  EXPECT_TRUE(harness.log.HasLine("L1: go to see §street~§. Paul on a"));
  EXPECT_FALSE(harness.log.HasLine("on a fine"));
  // The region's tag selects a module of its own. A tag without one, such as "other", falls back
  // to the general module, whose rule wants "Paul" and so accepts neither candidate.
  ASSERT_OK(Expand("Main St.", "map"));
  EXPECT_EQ(Expansions(), "[St=street]");
  ASSERT_OK(Expand("Main St.", "other"));
  EXPECT_EQ(Expansions(), "");

  ASSERT_OK(Process(
      {.text = "€ st",
       .tokens = {Match(0, 3, "euro"), Region(0, 6), {TOKEN_WSPACE, 3, 4}, {TOKEN_ALPHA, 4, 6}}}));
  // The padding works both ways: the one character € grows to the three letters of NUM, while the
  // tag S grows to the five letters of "saint".
  EXPECT_TRUE(harness.log.HasLine("L1: €~~ §saint§"));
  EXPECT_TRUE(harness.log.HasLine("L2: NUM §S~~~~§"));
}

// The first record over bytes 0 to 9 stays. The shorter one inside it, its equals and the one from
// 4 to 11 that crosses its end are dropped, while the empty record at 9 overlaps nothing and
// survives.
TEST_F(Abbreviations, OfOverlappingTokensTheCoveringOneStays) {
  Open(tts_kx_fe_abbrtn_GetInterface);
  ASSERT_OK(Process({.text = "abcdefghi jk",
                     .tokens = {{TOKEN_DCT, 0, 5},
                                {TOKEN_DCT, 0, 9},
                                {TOKEN_ALPHA, 0, 9},
                                {TOKEN_INT_TN, 0, 9},
                                {TOKEN_CASEGENDER, 9, 9},
                                {TOKEN_INT_TN, 4, 11},
                                {TOKEN_INT_TN, 10, 12}}}));
  EXPECT_EQ(DescribeTokens(sentence()), (Lines{"DCT[abcdefghi]", "CASEGENDER[]", "INT_TN[jk]"}));
}

TEST_F(Abbreviations, ReportsBadData) {
  tn.AddFields("bad", {"", "x"}).AddFields("km", {"kilometres"});
  Open(tts_kx_fe_abbrtn_GetInterface);
  // An entry without an expansion is bad data once the word is looked up, not when the stage
  // opens.
  EXPECT_EQ(Expand("bad"), 0x89b02007);
  EXPECT_TRUE(harness.log.HasEvent(32001));
  // Here the region has no token beneath it.
  EXPECT_EQ(Process({.text = "a", .tokens = {Region(0, 1)}}), 0x89b02000);
  EXPECT_TRUE(harness.log.HasEvent(32002));
}

}  // namespace
}  // namespace kx::test
