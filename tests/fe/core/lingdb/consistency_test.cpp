/*
 * Feeds the consistency checker a table of small sentences, broken except for the empty one, and
 * compares its report and the words it leaves behind. A case is checked without repairs, then with
 * them, then once more to see that the same checks find nothing left. A last test covers a stress
 * repair that stays undone and a check that returns an error.
 */
#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

using Lines = std::vector<std::string>;

WordSpec Spoken(std::string phonemes, std::optional<std::string> prominence = {}) {
  WordSpec word("a", {{LD_W_PHON, phonemes}});
  if (prominence) word.fields.push_back({LD_W_PRM, *prominence});
  return word;
}

WordSpec Phrase(std::string type, size_t from, size_t to) {
  return {WORD_PHRASE, from, to, {{LD_W_TNTAG, type}}};
}

struct Case {
  std::vector<WordSpec> words;
  // Both numbers are bit masks: checks picks what is looked for, repairs which findings may be
  // mended.
  u32 checks;
  u32 repairs;
  std::string problem;  // the record and the text
  Lines repaired;
};

// Record 1 is the sentence, so the first word is record 2. Words are joined by one blank: a covers
// 0 to 1, b 2 to 3, and a phrase from 0 to 2 reads "a ". The case with checks 0x41 holds two
// faults but expects one report: record 2 lacks PRM, yet the text names record 3.
const Case kCases[] = {
    {{Spoken("a")}, 0x02, 1, "2 missing PRM", {"DCT[a] PHON=a PRM=0"}},
    {{Spoken("a")}, 0x01, 1, "2 missing PRM", {"DCT[a] PHON=a PRM=1"}},
    {{Spoken("")}, 0x04, 1, "2 missing PRM", {"DCT[a] PHON= PRM=1"}},
    {{{WORD_INT_TN, "a"}, Spoken("a", "2")},
     0x04,
     1,
     "3 PRM != 0 without stress marker",
     {"INT_TN[a]", "DCT[a] PHON=a PRM=0"}},
    {{{"a", {{LD_W_POS, "N"}}}}, 0x08, 1, "2 missing NLU field", {"DCT[a] NLU=POS:N"}},
    {{Spoken("'2a-'b-\"c", "0")},
     0x62,
     3,
     "2 spurious stress marker in unaccented word",
     {"DCT[a] PHON=a-b-c PRM=0"}},
    {{Spoken("`a", "1"), Spoken("a-*b", "1")},
     0x40,
     1,
     "2 missing marker of primary stress (safe)",
     {"DCT[a] PHON='a PRM=1", "DCT[a] PHON=a-*b PRM=1"}},
    {{Spoken("'a"), Spoken("a-b", "1")},
     0x41,
     3,
     "3 missing marker of primary stress (unsafe)",
     {"DCT[a] PHON='a PRM=1", "DCT[a] PHON='a-b PRM=1"}},
    {{{"a"}, {"b"}},
     0x10,
     1,
     "2 missing initial phrase record",
     {"PHRASE[a b] TNTAG=T SILDUR=200", "DCT[a]", "DCT[b]"}},
    {{Phrase("T", 0, 2), {"a"}, Phrase("P", 2, 4), {"b"}, Phrase("T", 4, 5), {"c"}},
     0x10,
     1,
     "2 non-final phrase of final type",
     {"PHRASE[a ] TNTAG=P", "DCT[a]", "PHRASE[b ] TNTAG=P", "DCT[b]", "PHRASE[c] TNTAG=T",
      "DCT[c]"}},
    {{Phrase("", 0, 2), {"a"}, Phrase("W", 1, 3), {"b"}},
     0x10,
     1,
     "2 undefined phrase type",
     {"PHRASE[a ] TNTAG=P", "DCT[a]", "PHRASE[b] TNTAG=W", "DCT[b]"}},
    {{Phrase("P", 0, 1), {"a"}, Phrase("Y", 1, 1)},
     0x10,
     1,
     "4 dangling final phrase record",
     {"PHRASE[a] TNTAG=Y", "DCT[a]"}},
    {{Phrase("P", 0, 1), {"a"}, Phrase("P", 1, 1), Phrase("", 1, 1)},
     0x10,
     1,
     "5 dangling final phrase record",
     {"PHRASE[a] TNTAG=T", "DCT[a]"}},
    {{Phrase("T", 1, 1), {"a"}},
     0x10,
     1,
     "2 inconsistent phrase FROMPOS",
     {"PHRASE[a] TNTAG=T", "DCT[a]"}},
    {{Phrase("P", 0, 1), {"a"}, Phrase("T", 2, 3), {"b"}},
     0x10,
     1,
     "2 inconsistent phrase TOPOS",
     {"PHRASE[a ] TNTAG=P", "DCT[a]", "PHRASE[b] TNTAG=T", "DCT[b]"}},
    {{Phrase("T", 0, 0), {"a"}},
     0x10,
     1,
     "2 inconsistent TOPOS of final phrase record",
     {"PHRASE[a] TNTAG=T", "DCT[a]"}},
    {{}, 0x7f, 3, "0 ", {}},
};

struct Consistency : testing::Test {
  // Starts from 99 and stale text, so a run without findings gives "0 " only if it overwrites
  // both. A finding is no error: the call still succeeds.
  std::string Check(u32 checks, u32 repairs) {
    RecordId record = 99;
    ConsistencyProblem text{"stale"};
    EXPECT_OK(LingdbTable().checkBEConsistency(db.handle(), checks, repairs, &record, &text));
    return std::to_string(record) + " " + text.data();
  }
  Lines Words() {
    return DescribeWords(db.sentence(), {LD_W_PHON, LD_W_PRM, LD_W_NLU, LD_W_TNTAG, LD_W_SILDUR});
  }

  TestRuntime runtime;
  TestLingdb db{runtime.rsrc};
};

TEST_F(Consistency, ReportsAloneOrRepairsSoThatNothingIsLeft) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.problem);
    db.Write({.words = c.words});
    const Lines before = Words();
    EXPECT_EQ(Check(c.checks, 0), c.problem);
    EXPECT_EQ(Words(), before);
    EXPECT_EQ(Check(c.checks, c.repairs), c.problem);
    EXPECT_EQ(Words(), c.repaired);
    EXPECT_EQ(Check(c.checks, 0), "0 ");
  }
}

// The table puts stress on a-b with repairs 3; with bit 0x01 alone the word stays as it is and the
// call still succeeds. Check 0x08 fills NLU from POS, as N gives POS:N above, and fails when the
// word has no POS.
TEST_F(Consistency, TheUnsafeRepairNeedsItsOwnBitAndAnAnnotationAPartOfSpeech) {
  const Sentence sentence = db.Write({.words = {Spoken("a-b", "1")}});
  EXPECT_OK(sentence.CheckConsistency(0x40, 0x01));
  EXPECT_EQ(sentence.FirstWord().Text(LD_W_PHON), "a-b");
  EXPECT_EQ(sentence.CheckConsistency(0x08, 0x01), 0x89203e0e);
}

}  // namespace
}  // namespace kx::test
