/*
 * Checks the symbol table: lookups from name to id and back, property values, accent patterns, and
 * the cutting of a phone string into pieces. Symbols and properties are registered first and reach
 * the table through LoadSymbols; the ids returned at registration are the ones the lookups must
 * give.
 */
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

struct SymbolTable : testing::Test, test::TestAnalyser {};

TEST_F(SymbolTable, AnswersAlikeWithAndWithoutItsCache) {
  const SymbolId umlaut = symbols.Grapheme("ä");
  LoadSymbols();
  for (const bool cached : {false, true}) {
    install.heap.FailEachAllocation([&] { return symtab.LoadData(rsrc(), cached); });
    EXPECT_EQ(symtab.KnownGraphId("a"), SymbolId(symbols.Grapheme("a")));
    EXPECT_EQ(symtab.KnownGraphId("ä"), umlaut);
    EXPECT_EQ(symtab.GraphSymString(umlaut), "ä");
    EXPECT_EQ(symtab.KnownGraphId("A"), kNoSymbol);
    EXPECT_EQ(symtab.GraphSymString(5000), "");
    // Accent numbers outside the range are moved to its nearest end, 0 or 4.
    EXPECT_EQ(symtab.PhonSymString(symtab.special().AccId(-3)), "{#ACC0}");
    EXPECT_EQ(symtab.PhonSymString(symtab.special().AccId(9)), "{#ACC4}");
  }
}

TEST_F(SymbolTable, GivesValuesForTheFeaturesBeforeThoseForAny) {
  const SymbolId noun = symbols.Constituent("N");
  const FeatList feats{Feature(-symbols.Atom("SG")), 2};
  symbols.AddProperty("N", "MAXACC", 3);
  symbols.AddProperty("N", "MAXACC", 4);
  symbols.AddProperty("N(SG,)", "MAXACC", 1);
  LoadSymbols();
  PropValues values = symtab.FeatMatchedPropVals({noun, feats}, Property::kMaxAcc);
  // The value for N(SG,) was added last but comes first, as it fits the features; the plain ones
  // follow in the order they were added. Once they run out, each call gives -1.
  for (const i32 expected : {1, 3, 4, -1, -1}) EXPECT_EQ(values.NextInt(), expected);
  EXPECT_EQ(symtab.IntPropValue(noun, Property::kMaxAcc), 3);
  EXPECT_EQ(symtab.IntPropValue(noun, Property::kQuestType), -1);
  EXPECT_TRUE(symtab.HasIntPropValue(noun, Property::kMaxAcc, 4));
  // Without features the value 1, which belongs to N(SG,), is not seen.
  EXPECT_FALSE(symtab.HasIntPropValue(noun, Property::kMaxAcc, 1));
}

TEST_F(SymbolTable, ParsesAccentPatterns) {
  const SymbolId det = symbols.Constituent("DET");
  const SymbolId phrase = symbols.Constituent("NP");
  symbols.AddProperty("NP", "ACCPAT", "NP(%,*(DET),3)");
  symbols.AddProperty("NP", "ACCPAT", "%%");
  LoadSymbols();
  Vector<AccPat> patterns(env.heap());
  install.heap.FailEachAllocation([&] { return symtab.GetAccPatVals(phrase, patterns); });
  ASSERT_EQ(patterns.size(), 2u);
  const Vector<AccPat>& parts = patterns[0].children;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(std::tuple(patterns[0].cons, parts[0].cons, parts[1].children[0].cons, parts[2].number),
            std::tuple(phrase, symtab.special().wild_cons, det, 3));
  EXPECT_EQ(patterns[1].cons, symtab.special().wild2_cons);
}

TEST_F(SymbolTable, CutsPhonesBeforeComplexOnes) {
  LoadSymbols();
  std::string phones;
  size_t position = 0;
  // Each call goes on where the last one stopped. An unclosed brace stays with the phone before
  // it, and the sixth call, at the percent sign, gives an empty piece, hence the two spaces at the
  // end.
  for (int i = 0; i < 6; ++i) {
    (phones += symtab.GetQzPlusPhone("t&Sa:{VOC}'2e{%", position, 15)) += ' ';
  }
  EXPECT_EQ(phones, "t&S a: {VOC} '2 e{  ");
}

}  // namespace
}  // namespace kx::mosynt
