/*
 * Runs short rule texts through the rule engine and compares the layers that come out. A table row
 * gives Check the rules, the input and the expected output, with "|" between layers, and the
 * number of fields in the input decides how many layers the grammar gets. Where an error, a marker
 * or a log line matters, a test calls Load, Set or Run itself and asks the engine or the log. A
 * grammar has to be loaded before its layers are set, and the layers before the module runs.
 */
#include <gmock/gmock.h>

#include "tests/fe/core/depes/rules_fixture.h"

namespace kx::test {
namespace {

TEST_F(RulesTest, EachScanTypeVisitsItsPositions) {
  // The two members feed each other at one position, and the first spreads to the right.
  const std::string group = R"(
      "a" -> "b" / ("b" | "c") _
      "b" -> "c" / . _
    end
    $ -> "!" $)";
  // Under "group" both rules act in turn at one position, so the second character of "baa.ba" goes
  // from a to b to c. Under "choice" the first rule that applies ends the position, and the
  // character stays b.
  const auto grouped = [&](const std::string& head) { return head + group; };
  // A rule with "skip 1" passes over the next rule only if it applied itself: in "ace" a becomes
  // b, c -> d is left out and e -> f still runs. Needed bytes are sought in the text as earlier
  // rules left it: "a" -> "bä" brings the ä that the second rule needs and removes the a that the
  // third one needs.
  Check({
      // 1 to 4: the filter is the character before the focus, whose first is not looked at.
      {R"({filter "a"} "c" -> "X")", "a1ca2cb3c", "aXaXb3c"},
      {R"({filter "a"} "c" -> "a")", "a1c2c", "aaa"},
      {R"({filter "a", backward} "c" -> "a")", "a1c2ca", "aa2ca"},
      {R"({filter "ä", once} "c" -> "X")", "ä1cä2c", "äXä2c"},
      {R"({filter "a", once, backward} "c" -> "X")", "a1ca2c", "a1caX"},
      {R"({filter "\x1f", backward} -> "X")", "ab", "Xb"},
      // 5 to 8
      {R"("aa" -> "b")", "aaaaa", "bba"},
      {R"({backward} "aa" -> "b")", "aaaaa", "abb"},
      {R"({once} "a" -> "b")", "aaa", "baa"},
      {R"({once, backward} "a" -> "b")", "aaa", "aab"},
      {"{once, skip 1} \"a\" -> \"b\" \n \"c\" -> \"d\" \n \"e\" -> \"f\"", "ace", "bcf"},
      {"{once, skip 1} \"z\" -> \"b\" \n \"c\" -> \"d\"", "ace", "ade"},
      // 9 to 16
      {grouped("group"), "baa.ba", "bcc.cc!"},
      {grouped("group {backward}"), "baa.ba", "bca.cc!"},
      {grouped("group {once}"), "baa.ba", "bca.ba!"},
      {grouped("group {once, backward, skip 1}"), "baa.ba", "baa.bc"},
      {grouped("choice"), "baa.ba", "bbb.cb!"},
      {grouped("choice {backward}"), "baa.ba", "bba.cb!"},
      {grouped("choice {once, skip 1}"), "baa.ba", "bba.ba"},
      {grouped("choice {once, backward}"), "baa.ba", "baa.bb!"},
      {grouped("choice {once, skip 1}"), "aa", "aa!"},
      {"group \n \"abb\" -> accept \n . -> \"X\" \n end", "abbb", "XbbX"},
      // Other types, margins and needed bytes
      {R"({type 107} "a" -> "b")", "aa", "ba"},
      {R"({type 17} "a" -> "b")", "aa", "aa"},
      {R"({margins 3 3} . -> "X")", "äääää", "äXXXä"},
      {R"({needs "ab"} "c" -> "X")", "ac", "ac"},
      {"\"a\" -> \"bä\" \n {needs \"ä\"} \"c\" -> \"X\" \n {needs \"a\"} . -> \"Y\"", "ac", "bäX"},
      {"match 1 write 0 \n \"N\" -> \"n\" \n match 0 write 1 \n \"b\" -> \"V\"", "ab|N ", "nb|NV"},
  });
}

TEST_F(RulesTest, MatchesTheFocusGreedily) {
  // A repetition in the focus gives nothing back: in "ea" V* takes both vowels, the "a" behind it
  // finds none, and the rule fails. A variable takes the character it first meets and is compared
  // with it or written out from then on, so v b -> b v turns the "ab" inside "tbabat" into "ba".
  // Fillers between matched characters are passed over and go with the focus, as "~a~b~b~" shows.
  Check({
      {R"(V !V -> "X")", "ätaaä", "Xaaä"},
      {R"(Voiced !Voiceless !"a" -> "X")", "bpaa baa bab", "bpaa baa X"},
      {R"(&Voiced -> & / _ $)", "gbg", "gb€"},
      {R"(&Voiceless+ -> &)", "t€.s", "g.ß"},
      {R"(x x -> x)", "aabcc", "abc"},
      {R"(v b -> b v)", "tbabat", "tbbaat"},
      {R"(x !x -> "X")", "aab", "aX"},
      {R"(x x+ -> x)", "aaabccd", "abcd"},
      {R"(V{2,3} -> "X")", "a ae aeiou", "a X XX"},
      {R"(V* "a" -> "X")", "ea", "ea"},
      {R"([V !"a"]+ "." -> "X")", "aei.a.", "aXa."},
      {R"([v !x] [!v x] -> x v)", "aaeb", "aeab"},
      {R"([V %(1 1)] -> "X")", "ab", "Xb"},
      {R"("\x14" "\x09" -> "\x16")", "a\x14\t", "a\x16"},
      {R"("b" ... -> "X")", "abcd", "aX"},
      {R"("a" "b"+ -> "X")", "~a~b~b~", "~X~"},
      {R"("a" <1: "N"> -> "X")", "a~ab| N ~", "Xab|  ~"},
      {R"("a" <1: ~ "N"> -> "X")", "abc| ~N", "X| "},
      {R"(%(16 2) "N" %(17 1) "b" -> "X")", "ab|N ", "X|N"},
      {R"([V <1: "N"> !"e"] -> "X")", "aaet|N NN", "Xaet|N NN"},
      {R"([%(15 1)] -> "X")", "a", "a"},
  });
  Load(R"(V* -> "X")");
  EXPECT_EQ(Run(std::string(5001, 'a')), "failed")
      << "an empty focus matches behind each insertion";
  Load(R"(V+ -> "X")");
  // One match does not take all 5001 vowels; the rest becomes a second match, hence two X.
  EXPECT_EQ(Run(std::string(5001, 'a')), "XX");
}

TEST_F(RulesTest, RepetitionBoundsGoUpToTheLargestThatTheCodeCanStore) {
  const std::string many(219, 'a');
  // Of 221 vowels V{219} leaves two, too few for another match, while V{1,219} splits 220 into 219
  // and 1. A minimum of 220 is still accepted as long as no maximum is written.
  Check({
      {R"(V{219} -> "X")", many + "aa", "Xaa"},
      {R"(V{1,219} -> "X")", many + "a", "XX"},
      {R"(V{220,} -> "X")", many, many},
      {R"(V{220,} -> "X")", many + "a", "X"},
  });
  // A written bound of 220 would be stored as "no upper bound".
  for (const std::string bound : {"{220}", "{1,220}", "{1,300}", "{3,2}"}) {
    // Load itself throws, so no module runs. The bounds of {3,2} are small enough, but the minimum
    // is above the maximum.
    EXPECT_THAT([&] { Load("V" + bound + R"( -> "X")"); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::HasSubstr("these bounds cannot be stored")))
        << bound;
  }
}

TEST_F(RulesTest, ContextsBacktrack) {
  // Unlike the focus, a context tries again with less: before the "a" in "cea", V* first takes
  // "ea" and then gives the a back, which V*+ refuses to do. A variable set in an alternative that
  // fails keeps its value, though. Behind the c of "cab", x becomes a before "1" is missed, so the
  // second alternative rejects b, whereas "caa" passes.
  Check({
      {R"(. -> "X" / ^ _)", "abc", "Xbc"},
      {R"("c" -> "X" / "ab" _ "de")", "abcde bacde", "abXde bacde"},
      {R"("c" -> "X" / "a" _ "d")", "a~~c~d", "a~~X~d"},
      {R"("c" -> "X" / _ V{1,3} "t")", "ct cat caaat caaaat", "ct Xat Xaaat caaaat"},
      {R"("c" -> "X" / _ V* "a")", "cea", "Xea"},
      {R"("c" -> "X" / _ V*+ "a")", "cea", "cea"},
      {R"("c" -> "X" / "t" [V !"a"]{2}+ _)", "teec taec", "teeX taec"},
      {R"("c" -> "X" / _ ("a" | "ab" | ) "t")", "cat cabt ct cb", "Xat Xabt Xt cb"},
      {R"("c" -> "X" / _ ("a" ("b" | "d") | "e") $)", "cad", "Xad"},
      {R"("c" -> "X" / _ ("1"|"2"|"3"|"4"|"5"|"6"|"7"|"8"|V|"0"))", "c0c7c9ca", "X0X7c9Xa"},
      {R"("c" -> "X" / _ ("ab" ("de")?)? "t")", "ct cabt cabdet cdet", "Xt Xabt Xabdet cdet"},
      {R"(x -> "X" / _ .* x)", "abcb", "aXcb"},
      {R"("c" -> "X" / _ (x "1" | . x))", "cab caa", "cab Xaa"},
      {R"("c" -> & / &Voiced _)", "dc", "dt"},
      {R"("c" -> "X" / <1: "NV"> _ <1: "A"> "e")", "abcde|NV A ", "abXde|NV A "},
      {R"("c" -> "X" / _ (<1: "N"> | "d"))", "cd|  ", "Xd|  "},
      {R"("c" -> "X" / _ $ .)", "c", "c"},
  });
  // The level has to be set before the rules run, or the warnings expected below might not be
  // logged. Both rules leave the text as it is without failing the module.
  install.log.SetLevel(kLogNotice);
  Check({{R"("c" -> "X" / . ^ _)", "c", "c"}, {R"([%(2 99)] -> "X")", "c", "c"}});
  EXPECT_TRUE(install.log.HasLine("warning: nr < 0 (1)"));
  EXPECT_TRUE(install.log.HasLine("warning: pActRule > nr_vars (1)"));
}

// Row 9 is a byte that also begins an alternative; the assembler itself never uses it.
TEST_F(RulesTest, SearchesForGroupEndsPassOverOperands) {
  Check({{R"(
      class A "1"
      class B "2"
      class C "3"
      class D "4"
      class E "5"
      class F "6"
      class G "7"
      "c" -> "X" / _ %(9 1 97 4 9 2 1 9 2 98 9 0) G)",
          "cb7 ca..7", "Xb7 Xa..7"}});
}

TEST_F(RulesTest, ReplacementsKeepTheLayersAligned) {
  // Every layer keeps one character per column. "€YZ" for one character puts two fillers into the
  // other layer, and "X" for "bc" removes the digit under the c. A bare ~ in a replacement
  // stretches to the length of the focus: for four b, "X" ~ "Y" gives X~~Y, for a single b just
  // XY.
  Check({
      {R"("bc" -> "X")", "abcd|1234", "aXd|124"},
      {R"("b" -> "€YZ")", "abc|123", "a€YZc|12~~3"},
      {R"("b" -> "")", "abbc|1234", "ac|14"},
      {R"("b"+ -> "X" ~ "Y")", "abbbb b|1234567", "aX~~Y XY|1234567~"},
      {R"("bc" -> <1: "N" ~>)", "abcd|1234", "abcd|1N~4"},
      {R"("b" -> "X" <1: "YZ"> "W")", "abc|123|...", "aX~~Wc|12YZ~3|..~~~."},
      {R"("b" -> %(16 2) "N" %(17 1) "W")", "b|1", "bW|N~"},
      {R"("b" -> x "Y")", "b", "Y"},
      {R"($ -> "." $)", "ab|12", "ab.|12~"},
      {R"({once} -> "." / "a" _)", "ab|12", "a.b|1~2"},
      {R"("b"* -> "")", "abba", "aa"},
      {"\"b\" -> stop \n . -> \"X\"", "ab", "ab"},
      {"choice \n \"b\" -> stop \n . -> \"X\" \n end", "abc", "Xbc"},
  });
}

TEST_F(RulesTest, CallsWorkOnTheFocusAlone) {
  const std::string callee = "\n \"a\" -> \"<b\" / ^ _ \n \"c\" -> \"\" / _ $";
  // Inside the call ^ and $ mean the ends of the focus, not of the layer, so "aac" turns into
  // "<ba" although more text follows. With "rescanned" the scan also goes over the result, finds
  // the remaining a and calls again, which gives "<b<b".
  const auto calling = [&](const std::string& kind) {
    return "\"a\"{1,2} \"c\"? -> call g \n gram g " + kind + callee;
  };
  Check({
      {calling(""), "aac ac|123456", "<ba <b|1~245~"},
      {calling("rescanned"), "aac|123", "<b<b|1~2~"},
      {"V+ -> call g \n gram g reporting \n \"e\" -> \"E\" / ^ _", "aee ee", "aEe Ee"},
      {"V+ -> call g \n gram g", "ab", "ab"},
      {"\"a\" ... -> call g \n gram g \n \"b\" -> \"BB\"", "bab", "baBB"},
      {calling(""), "a\x1f.\x1fz", "<b\x1f.\x1fz"},
      {R"(!" "+ -> lookup lex / (^ | " ") _)", "dr st street road x|12345678901234567.9",
       "doctor st st~~~~ rd x|N~~~~~34567890123n~.9"},
      {R"(.+ -> lookup missing)", "dr", "dr"},
      {R"(.+ -> call COUNTSYL)", "a-b-c-d|||.......", "a-b-c-d|       |       |.3.2.1."},
      {R"(.+ -> call COUNTSYL)", "----------|||..........",
       "----------|          |          |.987654321"},
      {R"(V+ -> call COPY_L1_TO_L2)", "taet|....", "taet|.ae."},
      {R"(.+ -> call TAGTQ)", "a-b c-d-e ~|what then? |1",
       "a-b \\TQ\\c-d-e ~|what~~~~ then? |1   ~~~~       "},
      {R"(.+ -> call TAGTQ)", "a # b|....?", "a # \\TQ\\b|....~~~~?"},
      {R"(.+ -> call TAGTQ)", "a-b|.?.", "a-b|.?."},
  });
}

TEST_F(RulesTest, MarkersStayWithTheirCharacters) {
  // The markers are single bits, so a result shows which ones went into it. An added character
  // gets 0, and the markers of removed characters join a neighbour: without "bc" the d carries 2 +
  // 4 + 8 = 14, and without "cd", where nothing follows, the b does.
  const struct {
    std::string_view body;
    std::string_view input;
    std::vector<u8> markers;
  } cases[] = {
      {R"("b" -> "XY")", "abcd", {1, 2, 0, 4, 8}},
      {R"("bc" -> "")", "abcd", {1, 14}},
      {R"("cd" -> "")", "abcd", {1, 14}},
      {"\"bc\" -> call g \n gram g \n \"b\" -> \"XY\"", "abcd", {1, 2, 0, 4, 8}},
      {R"("dr" -> lookup lex)", "adrd", {1, 2, 4, 0, 0, 0, 0, 8}},
      {R"("road" -> lookup lex)", "road", {1, 14}},
  };
  for (const auto& [body, input, expected] : cases) {
    Load(body);
    Set(input);
    ASSERT_OK(engine.SetMarkers(std::vector<u8>{1, 2, 4, 8}));
    ASSERT_OK(engine.ExecModule("m"));
    ByteSpan markers;
    ASSERT_OK(engine.GetMarkers(markers));
    EXPECT_EQ(std::vector(markers.begin(), markers.end()), expected) << body;
  }
}

TEST_F(RulesTest, AnOverflowEndsTheModuleAndEmptiesTheLayers) {
  // Of 1024 positions the boundaries and the reserve take three. The characters are 4 bytes each.
  const auto growing_to = [](size_t length) {
    std::string text;
    while (length-- > 0) text += "𝄞";
    return text;
  };
  // This fills the 1021 positions that are left. The point in "a." needs one more, so the same
  // rule fails there.
  Load("\"a\" -> \"" + growing_to(1021) + "\"");
  EXPECT_EQ(Run("a"), growing_to(1021));
  EXPECT_EQ(Run("a."), "failed");

  std::string open_groups;
  for (int i = 0; i < 50; ++i) open_groups += " V?";
  // Cutting three characters removes one " V?", so 49 optional vowels are accepted here. In the
  // list below, a fiftieth, or a "!" behind the 49, makes the module fail.
  Load("\"a\" -> \"b\" / _" + open_groups.substr(3));
  EXPECT_EQ(Run("a"), "b");

  for (const std::string& body : std::initializer_list<std::string>{
           "\"a\" -> \"b\" / _" + open_groups,
           "\"a\" -> \"b\" / _" + open_groups.substr(3) + " \"!\"",
           "\"a\" -> call g \n gram g \n \"a\" -> \"" + growing_to(1000) + "\"",
           R"("a" -> call m)",
           "\"a\" -> call g \n gram g kind 7",
           R"("a" -> %(2 99))",
           R"("a" -> %(1 200))",
           R"("a" -> %(14 2) "b")",
           R"("a" -> %(255))",
           R"(%(3 99) -> "b")",
           R"(%(18 0 1 97) -> "b")",
           R"("a" -> "b" / _ %(9 1))"
           " \"z\" %(9 2) %(11 1 1)",
           R"(.+ -> call COUNTSYL)",
           R"(.+ $ -> "")",
       }) {
    // Without this the event of an earlier row would satisfy the check at the end of the loop.
    install.log.Clear();
    Load(body);
    Set(std::string(40, 'a'));
    EXPECT_EQ(engine.ExecModule("m"), 0x89702000) << body;
    EXPECT_EQ(Get(), "");
    EXPECT_TRUE(install.log.HasEvent(42005));
  }
}

TEST_F(RulesTest, CallsNestUpToTheirLimit) {
  Load("\"a\" ... -> call m / \".\" _ \n . -> \"X\" / _ $");
  std::string nested;
  // The focus begins behind a point, so within the call its own a has no point on the left and
  // only the next ".a" can match. Each pair therefore costs one level: 127 pass and the 128th
  // fails.
  for (int i = 0; i < 127; ++i) nested += ".a";
  EXPECT_NE(Run(nested), "failed");
  EXPECT_EQ(Run(nested + ".a"), "failed");
}

TEST_F(RulesTest, TracesEachApplication) {
  // Raised before Check, so that loading the grammar is traced as well as running it.
  install.log.SetLevel(kLogDump);
  Check({{"\"z\" -> \"\" \n \"b\" -> \"XY\"", "ab|12", "aXY|12~"}});
  for (const char* line :
       {"Start gram number 3", "Rule number 2", "aXY", "12~", "End gram number 3",
        "Entering fe_depes_ExecModule for m", "Leaving fe_depes_ExecModule",
        "Reading U32 at offset 0", "Reading U16 buffer of size 6 at offset"}) {
    EXPECT_TRUE(install.log.HasLine(line)) << line;
  }
}

}  // namespace
}  // namespace kx::test
