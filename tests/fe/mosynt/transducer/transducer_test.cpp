/*
 * Checks the transducer engine against fixed results and against a plain search over the same
 * table. The fixture writes a table of pairs and moves, loads it as sequence 1 and hands out its
 * first transducer; a run feeds that a phone list, and the output becomes text to compare. The
 * reference search reads the input as the engine does, so both must agree on the output, or on no
 * path accepting. Log lines are part of many results, above all those that tell a copied input
 * from a real output, so tests take or clear them between runs.
 */
#include <optional>
#include <random>
#include <set>

#include "datakit/mosynt/transducer_writer.h"
#include "datakit/riff_writer.h"
#include "fe/mosynt/transducer/sentence_phonology.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using datakit::Transducer;
using Lines = std::vector<std::string>;

// In the tables built here states count from 1, and a move to 0 is no move. Row s - 1 of `next`
// belongs to state s and has one column for each pair, in the order of `pairs`; a row may be
// shorter, and the columns it lacks count as 0.
struct Transducers : testing::Test, test::TestAnalyser {
  int P(const std::string& name) { return symbols.Phone(name); }

  // A transducer of one state that takes each of the symbols to itself.
  Transducer Identity(const std::string& symbols_text, int mode = 0) {
    Transducer fst{.mode = mode};
    // These four come first, so the letters start at column 4. Tests that write out a row of moves
    // count on that order.
    for (const std::string name : {"&", "#", "_", "."}) fst.pairs.push_back({P(name), P(name)});
    for (const char ch : symbols_text) fst.pairs.push_back({P({ch}), P({ch})});
    // The only state moves to itself on each pair, and since state 1 is both the start and the
    // accepting state, each input made of these symbols is accepted.
    fst.next = {std::vector<int>(fst.pairs.size(), 1)};
    return fst;
  }

  // Loads the transducers as sequence 1 and returns the first of them. The reference leads into
  // `sequence`, which the next call fills anew, so a test runs one transducer before it installs
  // another.
  const Fst& Install(const std::vector<Transducer>& fsts) {
    Add(datakit::WriteTransducers({{1, fsts}}));
    LoadSymbols();
    EXPECT_OK(kb.LoadData(rsrc()));
    EXPECT_OK(kb.getFSTSeq(1, sequence));
    return sequence[0];
  }

  // Pushes the whole input through a sequence of one transducer and collects what comes out. A
  // failing step is reported without ending the run, and the list is returned as far as it was
  // filled.
  PhonList Run(const Fst* fst, PhonSpan input, i32 limit = TransDesc::kMaxPositions,
               i32 trace_level = kTraceOff) {
    TransDesc desc(env, trace_level, symtab);
    TransStateSeq run(desc);
    PhonList out(env.heap());
    EXPECT_OK(run.NewTransState(TraceTag::kSentencePhonology, fst, 0, PhoneAlphabet::kAnalyser,
                                false, limit));
    EXPECT_OK(run.PutPhonList(true, input));
    EXPECT_OK(run.GetAll(out));
    return out;
  }

  // Phones by name, boundaries by kind, strength and accent; each with its source.
  std::string Describe(PhonSpan list) {
    std::string text;
    for (const PhonEle& element : list) {
      if (element.is_bound) {
        // The letter is picked by the number of the boundary type. "|P1'2/1 " is a phrase boundary
        // of strength 1 and accent 2 that came from input element 1; a strength of -1 is none
        // given.
        text += "|" + std::string(1, "-SWP"[int(element.type)]) + std::to_string(element.strength) +
                "'" + std::to_string(element.accent);
      } else {
        text += std::string(symtab.PhonSymString(element.id));
      }
      // An element without a source ends in a plain space, so lists that were never numbered read
      // "a b ".
      text +=
          element.source == PhonEle::kNoSource ? " " : "/" + std::to_string(element.source) + " ";
    }
    return text;
  }

  // Gives each element its position as source, so that the output shows which input element each
  // symbol came from, even where the symbol has changed.
  PhonList Numbered(PhonList list) {
    for (size_t i = 0; i < list.size(); ++i) list[i].source = u16(i);
    return list;
  }

  // A table of `states` rows in which one move in `dead_one_in` leads nowhere.
  static void RandomMoves(Transducer& fst, int states, int dead_one_in, std::mt19937& random) {
    fst.next.assign(states, std::vector<int>(fst.pairs.size()));
    for (auto& row : fst.next) {
      // With `dead_one_in` 5, one move in five is 0 on average; the others are spread evenly over
      // the states 1 to `states`.
      for (int& next : row) next = random() % dead_one_in == 0 ? 0 : int(random() % states + 1);
    }
  }

  // One to `most` elements, a word boundary one time in five, numbered by position.
  template <typename Letter>
  PhonList RandomInput(int most, Letter letter, std::mt19937& random) {
    PhonList input(env.heap());
    for (int i = random() % most + 1; i > 0; --i) {
      EXPECT_OK(input.Add(random() % 5 == 0 ? PhonEle::Bound(BoundType::kWord)
                                            : PhonEle::Phone(letter())));
    }
    return Numbered(std::move(input));
  }

  // The engine gives back its input when no path accepts, which by the output alone could pass for
  // a result. This log line tells the two apart.
  static bool NoTransductionFound(const Lines& lines) {
    return std::ranges::count(lines, "*** no transduction found (use tracing to get more info)") >
           0;
  }

  // `sequence` is taken from `kb` after each load.
  KbFst kb;
  FstSeq sequence;
};

// The input as the engine reads it, and the first accepting path in the order of the pairs.
struct Reference {
  struct Symbol {
    int id;
    const PhonEle* element;  // none for the start and the end
  };

  // The symbols that the engine reads for `input`: start, phones and word boundaries, end.
  std::vector<Symbol> Read(PhonSpan input) const {
    std::vector<Symbol> symbols{{start, nullptr}};
    for (const PhonEle& element : input) {
      // Each boundary is read as a word boundary here, whatever its type. That is enough for the
      // random inputs, whose boundaries are word boundaries only.
      symbols.push_back({element.is_bound ? word : int(element.id), &element});
    }
    symbols.push_back({end, nullptr});
    return symbols;
  }

  // The output of the first accepting path, or nothing.
  std::optional<std::string> Run(const std::vector<Symbol>& input) {
    // A search that succeeded leaves its path behind, so it is dropped first. After a success the
    // path holds one output for each symbol read, start and end included.
    path.clear();
    if (!Search(input, 0, 1)) return std::nullopt;
    std::string text;
    for (size_t i = 0; i < input.size(); ++i) text += Output(input[i], path[i]);
    return text;
  }

  // Goes depth first and tries the pairs in their order, so the first path that reaches the end in
  // state 1 is also the first in pair order. A choice that fails is taken off `path` again before
  // the next one.
  bool Search(const std::vector<Symbol>& input, size_t at, int state) {
    if (at == input.size()) return state == 1;
    std::vector<std::pair<size_t, int>> choices;  // pair and output
    for (size_t p = 0; p < fst.pairs.size(); ++p) {
      if (fst.pairs[p].input == input[at].id) choices.push_back({p, fst.pairs[p].output});
    }
    // The default pair counts only for a symbol that no pair names. If pairs name it and all of
    // them lead nowhere, the path is dead. The symbol passes as itself: its own id is the output,
    // not that of the default pair.
    if (choices.empty()) {
      for (size_t p = 0; p < fst.pairs.size() && choices.empty(); ++p) {
        if (fst.pairs[p].input == fallback) choices.push_back({p, input[at].id});
      }
    }
    for (const auto& [pair, output] : choices) {
      const std::vector<int>& row = fst.next[state - 1];
      const int next = pair < row.size() ? row[pair] : 0;
      if (next < 1) continue;
      path.push_back(output);
      if (Search(input, at + 1, next)) return true;
      path.pop_back();
    }
    return false;
  }

  // Spells an output symbol just as Describe() would spell the element that the engine makes of
  // it, so that the two texts can be compared directly.
  std::string Output(const Symbol& symbol, int output) const {
    const std::string source =
        symbol.element != nullptr ? "/" + std::to_string(symbol.element->source) + " " : " ";
    // Deleted symbols, the start and the end leave no element behind.
    if (output == 0 || output == start || output == end) return "";
    // A phone, or an output that no input element stands behind, is given by name. An id without
    // an entry in `names` makes at() throw.
    if (symbol.element == nullptr || !symbol.element->is_bound) return names.at(output) + source;
    if (output == word) return "|W-1'0" + source;
    if (output == syllable) return "|S-1'0" + source;
    return "";
  }

  // Whether an accepting path gives `wanted`, or with nothing wanted, whether any path accepts.
  // Pairs of no input may be taken before each symbol but not after the end, and no state twice
  // in a row of them.
  bool Gives(const std::vector<Symbol>& input, const std::string* wanted) {
    // State 1 counts as visited from the outset, so pairs of no input cannot lead back to it
    // before the first symbol is read.
    std::set<int> visited{1};
    tried.clear();
    return Search(input, 0, 1, visited, "", wanted);
  }

  bool Search(const std::vector<Symbol>& input, size_t at, int state, std::set<int>& visited,
              const std::string& text, const std::string* wanted) {
    // Text is only ever appended, so a path whose text is no longer the beginning of `wanted` can
    // be given up at once.
    if (wanted != nullptr && !wanted->starts_with(text)) return false;
    // Without an output to match, a place and state that failed once fails again.
    if (wanted == nullptr && !tried.insert({at, state}).second) return false;
    // This returns before the pairs of no input are looked at, which is why none is taken behind
    // the end symbol.
    if (at == input.size()) return state == 1 && (wanted == nullptr || *wanted == text);
    const std::vector<int>& row = fst.next[state - 1];
    const auto next_of = [&](size_t pair) { return pair < row.size() ? row[pair] : 0; };
    for (size_t p = 0; p < fst.pairs.size(); ++p) {
      const int next = next_of(p);
      // Without the check on visited states, a pair of no input that leads back to its own state
      // would recurse for ever.
      if (fst.pairs[p].input != 0 || next < 1 || visited.contains(next)) continue;
      visited.insert(next);
      const bool found = Search(input, at, next, visited,
                                text + Output({0, nullptr}, fst.pairs[p].output), wanted);
      // The state is barred on this branch only; another branch may still pass through it.
      visited.erase(next);
      if (found) return true;
    }
    bool has_pair = false;
    // Looks at the pairs alone and not at the moves, so a pair that leads nowhere still shuts out
    // the default pair.
    for (const Transducer::Pair& pair : fst.pairs) has_pair |= pair.input == input[at].id;
    for (size_t p = 0; p < fst.pairs.size(); ++p) {
      const Transducer::Pair& pair = fst.pairs[p];
      const bool takes = has_pair ? pair.input == input[at].id : pair.input == fallback;
      const int next = next_of(p);
      if (!takes || next < 1) continue;
      // A symbol has been read, so the pairs of no input may visit all states again except the one
      // just reached.
      std::set<int> fresh{next};
      if (Search(input, at + 1, next, fresh,
                 text + Output(input[at], has_pair ? pair.output : input[at].id), wanted)) {
        return true;
      }
      if (!has_pair) break;  // the first default pair only
    }
    return false;
  }

  Transducer fst;
  // Symbol ids, given by the test. `fallback` is the input side of the default pair.
  int fallback, start, end, word, syllable;
  std::map<int, std::string> names;
  // Outputs chosen so far by the search for the first path.
  std::vector<int> path;
  // Places and states already entered by a search that only asks whether any path accepts.
  std::set<std::pair<size_t, int>> tried;
};

// Each round also runs the transducer and that of the round before as a cascade, which must give
// what the two give one after the other.
TEST_F(Transducers, AgreeWithTheFirstAcceptingPathOfAllPaths) {
  // The fixed seed gives the same rounds on each run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 random(7);
  Transducer previous = Identity("abcd");
  const std::vector<std::string> letters = {"a", "b", "c", "d"};
  Reference reference{
      .fallback = P("{*}"), .start = P("&"), .end = P("#"), .word = P("_"), .syllable = P(".")};
  for (const std::string& name : letters) reference.names[P(name)] = name;
  LoadSymbols();
  int accepted = 0;
  for (int round = 0; round < 600; ++round) {
    Transducer fst{.buckets = int(random() % 3 + 1)};
    const auto letter = [&] { return P(letters[random() % letters.size()]); };
    // A word boundary may stay or become a syllable boundary. Which of the two is tried first
    // depends on the shuffle below.
    fst.pairs = {{P("&"), P("&")}, {P("#"), P("#")}, {P("_"), P("_")}, {P("_"), P(".")}};
    for (int i = random() % 6 + 2; i > 0; --i) {
      // One letter pair in five deletes its letter.
      fst.pairs.push_back({letter(), random() % 5 == 0 ? 0 : letter()});
    }
    if (random() % 2 == 0) fst.pairs.push_back({P("{*}"), P("{*}")});
    // The order of the pairs decides which accepting path is the first, so it has to vary as well.
    std::ranges::shuffle(fst.pairs, random);
    RandomMoves(fst, int(random() % 3 + 1), 5, random);
    // The transducer under test is first in the sequence and that of the round before second,
    // ready for the cascade below.
    const Fst& installed = Install({fst, previous});
    reference.fst = fst;
    previous = fst;

    const PhonList input = RandomInput(7, letter, random);
    const std::vector<Reference::Symbol> symbols_read = reference.Read(input.span());

    // Drops the lines from loading, so that those taken below tell of this run alone.
    install.log.Clear();
    const PhonList single = Run(&installed, input.span());
    const std::string output = Describe(single.span());
    const std::optional<std::string> expected = reference.Run(symbols_read);
    const Lines lines = TakeLines();

    TransDesc desc(env, kTraceOff, symtab);
    PhonList cascade(env.heap());
    ASSERT_OK(tts_kx_mosynttrans_SeqTransducePhonList(desc, TraceTag::kWordPhonology, input.span(),
                                                      cascade, PhoneAlphabet::kAnalyser, sequence,
                                                      -1, false, "rules"));
    // The single output goes into the second transducer as it is, with its sources still pointing
    // to the first input, as they must do in the cascade too.
    ASSERT_EQ(Describe(cascade.span()), Describe(Run(&sequence[1], single.span()).span()));
    const bool copied = NoTransductionFound(lines);
    // The input may be copied exactly when the reference finds no accepting path.
    ASSERT_EQ(copied, !expected.has_value()) << round;
    if (expected) {
      ASSERT_EQ(output, *expected) << round;
      ++accepted;
    }
  }
  // Rounds without an accepting path compare no output, so a low count would mean that the test
  // proves little.
  EXPECT_GT(accepted, 100);
}

// With pairs that take no input, the first path is hard to foretell; but it is one that accepts.
TEST_F(Transducers, GiveTheOutputOfAnAcceptingPathWherePairsTakeNoInput) {
  std::mt19937 random(9);
  const std::vector<std::string> letters = {"a", "b", "c"};
  Reference reference{
      .fallback = P("{*}"), .start = P("&"), .end = P("#"), .word = P("_"), .syllable = P(".")};
  for (const std::string& name : letters) reference.names[P(name)] = name;
  LoadSymbols();
  int accepted = 0;
  for (int round = 0; round < 400; ++round) {
    Transducer fst{.buckets = int(random() % 3 + 1)};
    const auto letter = [&] { return P(letters[random() % letters.size()]); };
    fst.pairs = {{P("&"), P("&")}, {P("#"), P("#")}, {P("_"), P("_")}};
    for (int i = random() % 5 + 2; i > 0; --i) fst.pairs.push_back({letter(), letter()});
    // One to three pairs put in a letter without reading a symbol. Such a letter has no source in
    // the output.
    for (int i = random() % 3 + 1; i > 0; --i) fst.pairs.push_back({0, letter()});
    if (random() % 2 == 0) fst.pairs.push_back({P("{*}"), P("{*}")});
    std::ranges::shuffle(fst.pairs, random);
    // Two to four states and one dead move in three, so that many paths with inserted letters
    // break off.
    RandomMoves(fst, int(random() % 3 + 2), 3, random);
    const Fst& installed = Install({fst});
    reference.fst = fst;

    const PhonList input = RandomInput(6, letter, random);
    const std::vector<Reference::Symbol> symbols_read = reference.Read(input.span());

    install.log.Clear();
    const std::string output = Describe(Run(&installed, input.span()).span());
    // Asks first whether any path accepts at all; only then is there an output to look for.
    const bool accepts = reference.Gives(symbols_read, nullptr);
    const Lines lines = TakeLines();
    const bool copied = NoTransductionFound(lines);
    ASSERT_EQ(copied, !accepts) << round;
    if (accepts) {
      // The output need not be that of the first path, but some accepting path has to spell it in
      // full, sources included.
      ASSERT_TRUE(reference.Gives(symbols_read, &output)) << round << " " << output;
      ++accepted;
    }
  }
  EXPECT_GT(accepted, 60);
}

TEST_F(Transducers, RunAsACascadeAsOneAfterTheOther) {
  Transducer first = Identity("abc");
  first.pairs.push_back({P("a"), P("b")});
  // Column 4 is a:a and is dead, column 7 is a:b and lives, so each a has to become b.
  first.next = {{1, 1, 1, 1, 0, 1, 1, 1}};  // a to b only
  Transducer second = Identity("abc");
  second.pairs.push_back({P("b"), P("c")});
  second.pairs.push_back({P("c"), P("a")});
  second.next = {{1, 1, 1, 1, 1, 0, 0, 1, 1}};  // b to c, and c to a only
  Install({first, second});
  // "abca" becomes "bbcb" by the first transducer and "ccac" by the second. The c that the second
  // turns into a is the one from the input, and no c made from b is changed again.
  const PhonList input = Numbered(Lexical("abca"));

  TransDesc desc(env, kTraceOff, symtab);
  PhonList cascade(env.heap());
  ASSERT_OK(tts_kx_mosynttrans_SeqTransducePhonList(desc, TraceTag::kWordPhonology, input.span(),
                                                    cascade, PhoneAlphabet::kAnalyser, sequence, -1,
                                                    false, "rules"));
  EXPECT_EQ(Describe(cascade.span()), "c/0 c/1 a/2 c/3 ");
  PhonList out(env.heap());
  // The sentence phonology gives the same result for the same sequence; without a sequence it
  // hands the input through.
  ASSERT_OK(tts_kx_mosyntsentpho_TreatSentPho(env, kTraceOff, symtab, {.phonology = sequence},
                                              input.span(), out));
  EXPECT_EQ(Describe(out.span()), "c/0 c/1 a/2 c/3 ");
  ASSERT_OK(tts_kx_mosyntsentpho_TreatSentPho(env, kTraceOff, symtab, {}, input.span(), out));
  EXPECT_EQ(Describe(out.span()), Describe(input.span()));
  // With 0 in place of -1 the input comes back unchanged, although the first transducer alone
  // would turn each a into b.
  ASSERT_OK(tts_kx_mosynttrans_SeqTransducePhonList(desc, TraceTag::kWordPhonology, input.span(),
                                                    cascade, PhoneAlphabet::kAnalyser,
                                                    sequence.first(1), 0, false, "none"));
  EXPECT_EQ(Describe(cascade.span()), Describe(input.span()));
  EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(Transducers, PassUnknownSymbolsByTheDefaultPairOrCopyTheInput) {
  Transducer fst = Identity("a");
  // No pair reads b and there is no default pair, so no path is left and the input is copied. The
  // output looks the same as with a default pair; only the log differs.
  const Fst& without_default = Install({fst});
  const PhonList input = Numbered(Lexical("ab"));
  EXPECT_EQ(Describe(Run(&without_default, input.span()).span()), "a/0 b/1 ");
  EXPECT_EQ(TakeLines(), (Lines{"*** no state left", "*** no state left",
                                "*** no transduction found (use tracing to get more info)"}));

  fst.pairs.push_back({P("{*}"), P("{*}")});
  // The row has to grow with the pairs, since a column that is lacking is no move.
  fst.next[0].push_back(1);
  const Fst& with_default = Install({fst});
  EXPECT_EQ(Describe(Run(&with_default, input.span()).span()), "a/0 b/1 ");
  EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(Transducers, TakeTheFirstOfTwoPathsToAState) {
  Transducer fst = Identity("abc");
  fst.pairs.push_back({P("a"), P("b")});
  fst.pairs.push_back({P("b"), P("c")});
  // a:a and a:b part; b:b brings both paths to state 4, and b:c keeps the second alive there.
  fst.next = {{1, 0, 0, 0, 2, 0, 0, 3},
              {0, 0, 0, 0, 0, 4},
              {0, 0, 0, 0, 0, 4, 0, 0, 5},
              {0, 0, 0, 0, 0, 0, 6},
              {},
              {0, 1}};
  const Fst& installed = Install({fst});
  // After "ab" the paths "ab" and "bb" meet in state 4. The one by a:a comes first in pair order
  // and wins, which gives "abc" and not "bbc". The path by b:c ends in state 5, which has no
  // moves.
  EXPECT_EQ(Describe(Run(&installed, Numbered(Lexical("abc")).span()).span()), "a/0 b/1 c/2 ");
  EXPECT_EQ(TakeLines(), Lines{"*** ambiguous transducer solution (use tracing to get more info)"});

  // Traces tell the same; an end symbol in the input is passed over.
  const PhonList traced =
      Run(&installed, Lexical("a#bc").span(), TransDesc::kMaxPositions, kTraceDetails);
  EXPECT_EQ(Text(traced.span()), "abc");
  const Lines lines = TakeLines();
  EXPECT_EQ(std::ranges::count(lines, "[SPHO] fst: 0 ***** ambiguous transducer solution"), 1);
  // The output leaves in two parts, "ab" and then "c", each traced once.
  EXPECT_EQ(std::ranges::count(lines, "[SPHO] fst: 0 transduction output: ab"), 1);
  EXPECT_EQ(std::ranges::count(lines, "[SPHO] fst: 0 transduction output: c"), 1);

  // Symbols, transitions and emitted paths are traced from level 3 on.
  Run(&installed, Lexical("abc").span(), TransDesc::kMaxPositions, kTraceSteps);
  const Lines steps = TakeLines();
  EXPECT_EQ(std::ranges::count(steps, "[SPHO] fst: 0 ***** ambiguous transducer solution"), 1);
  const auto merged = [](const std::string& line) {
    return line.starts_with("[SPHO] added transition to pos/state element ");
  };
  EXPECT_GT(std::ranges::count_if(lines, merged), 0);
  EXPECT_EQ(std::ranges::count_if(steps, merged), 0);
  for (const char* line :
       {"[SPHO] fst: 0 --- treating input symbol a",
        "[SPHO] trying pos/state 0/1 and pair \"&\"/\"&\"", "[SPHO] inserted pos/state element 1/1",
        "[SPHO] getting transduction path",
        "[SPHO] fst: 0 treating output symbol 'a' with input element a"}) {
    EXPECT_GT(std::ranges::count(lines, line), 0) << line;
    EXPECT_EQ(std::ranges::count(steps, line), 0) << line;
  }
}

TEST_F(Transducers, RewriteBoundariesAndTheirAccents) {
  Transducer fst = Identity("a");
  fst.pairs.push_back({P("_"), P("*")});
  fst.pairs.push_back({P("'"), P("'")});
  // Column 2, the boundary to itself, is dead, so column 5 is the only way past a word boundary.
  fst.next = {{1, 1, 0, 1, 1, 1, 1}};  // a word boundary becomes "*"
  const Fst& to_pause = Install({fst});
  PhonList input = Lexical("aa");
  PhonEle bound = PhonEle::Bound(BoundType::kWord, kNoStrength, MosyntPhraseType::kNone, 2);
  ASSERT_OK(input.AddElemAt(1, bound));
  input = Numbered(std::move(input));
  // The boundary changes its type and strength but keeps its accent 2 and its source 1.
  EXPECT_EQ(Describe(Run(&to_pause, input.span()).span()), "a/0 |P1'2/1 a/2 ");

  // The moves stay as they are; only what column 5 writes has changed. A syllable boundary comes
  // out without a strength.
  fst.pairs[5] = {P("_"), P(".")};
  const Fst& to_syllable = Install({fst});
  EXPECT_EQ(Describe(Run(&to_syllable, input.span()).span()), "a/0 |S-1'2/1 a/2 ");
  EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(Transducers, ReadAccentLevelsBackFromTheirSymbols) {
  Transducer fst = Identity("a", 1);
  for (int level = 0; level <= 2; ++level) {
    const int accent = P("{#ACC" + std::to_string(level) + "}");
    // Levels 0 and 1 keep their symbol, while level 2 is written as level 1. The accent in the
    // output therefore has to be read from the symbol that the rules wrote.
    fst.pairs.push_back({accent, level == 2 ? P("{#ACC1}") : accent});
  }
  fst.next = {std::vector<int>(fst.pairs.size(), 1)};
  const Fst& installed = Install({fst});
  PhonList input = Lexical("aa");
  ASSERT_OK(input.AddElemAt(1, PhonEle::Bound(BoundType::kSyllable, kNoStrength,
                                              MosyntPhraseType::kNone, kPrimaryAccent)));
  EXPECT_EQ(Describe(Run(&installed, input.span()).span()), "a |S-1'1 a ");
}

// A mode that the alphabet does not know is the default one, as a trace at level 1 says.
TEST_F(Transducers, TakeAnUnknownModeForTheDefault) {
  const Fst& unknown = Install({Identity("a", 7)});
  const PhonList input = Lexical("a");
  EXPECT_EQ(Text(Run(&unknown, input.span()).span()), "a");
  EXPECT_EQ(TakeLines(), Lines{});
  // The same run as above, now with a trace: the mode is reported, and the output was right
  // without it.
  Run(&unknown, input.span(), TransDesc::kMaxPositions, kTraceResults);
  EXPECT_EQ(TakeLines(),
            Lines{"[SPHO] fst: 0 ***** unknown transduction mode: 7; using default instead"});

  const Fst& levels = Install({Identity("a", 1)});
  TransDesc desc(env, kTraceResults, symtab);
  // Making the state is enough to check the mode; no input is needed. Mode 1 is known for the
  // analyser's alphabet but not for IPA, so only the second state reports it.
  const TransState analyser(desc, TraceTag::kSentencePhonology, &levels, 0,
                            PhoneAlphabet::kAnalyser, false, 1);
  EXPECT_EQ(TakeLines(), Lines{});
  const TransState ipa(desc, TraceTag::kSentencePhonology, &levels, 0, PhoneAlphabet::kIpa, false,
                       1);
  EXPECT_EQ(TakeLines(),
            Lines{"[SPHO] fst: 0 ***** unknown transduction mode: 1; using default instead"});
}

TEST_F(Transducers, FlushWhenThePathsNeverAgree) {
  Transducer fst = Identity("");
  fst.pairs.push_back({P("a"), P("a")});
  fst.pairs.push_back({P("a"), P("b")});
  // Two paths through states 2 and 3 that both accept.
  fst.next = {{1, 0, 0, 0, 2, 3}, {0, 1, 0, 0, 2}, {0, 1, 0, 0, 0, 3}};
  // State 2 writes a for each a and state 3 writes b, and both accept at the end symbol. The paths
  // never share an output, so nothing could be emitted before the end without the limit.
  const Fst& installed = Install({fst});
  const PhonList input = Lexical(std::string(1200, 'a'));
  const PhonList output = Run(&installed, input.span());
  EXPECT_EQ(Text(output.span()), std::string(1200, 'a'));
  const Lines lines = TakeLines();
  // At 1000 positions the first path is emitted by force. The 200 that remain stay below the
  // limit, so it happens once, and the rest must follow the same path for the output to be all a.
  EXPECT_EQ(std::ranges::count(lines, "---- forced emission 1000 >= 1000"), 1);

  // With a limit of 0 a state still moves on, one symbol at a time.
  const PhonList short_input = Lexical("aa");
  EXPECT_EQ(Text(Run(&installed, short_input.span(), 0).span()), "aa");
}

TEST_F(Transducers, LoadOnlyWhatTheyCanUse) {
  // Number 0 is given twice, and the later sequence, which is empty, is the one found. An empty
  // sequence is no error, but asking it for a transducer is, as is asking for number 1, which is
  // not there.
  const auto file = datakit::WriteTransducers({{0, {Identity("ab")}}, {3, {}}, {0, {}}});
  Add(file);
  LoadSymbols();
  install.heap.FailEachAllocation([&] { return kb.LoadData(rsrc()); });
  ASSERT_TRUE(kb.loaded());
  FstSeq found;
  EXPECT_OK(kb.getFSTSeq(0, found));
  EXPECT_TRUE(found.empty());
  EXPECT_OK(kb.getFSTSeq(3, found));
  EXPECT_EQ(kb.getFSTSeq(1, found), 0x8d602007);
  const Fst* fst = nullptr;
  EXPECT_EQ(tts_kx_fst_getFST(found, 0, fst), 0x8d602007);

  datakit::RiffWriter riff("FSTS");
  riff.Chunk("ELSE", [&] { riff.U32(0); });
  Add({"fsts", riff.Finish()});
  // A file without the expected chunk loads without an error but leaves nothing loaded, so each
  // look-up fails after it.
  EXPECT_OK(kb.LoadData(rsrc()));
  EXPECT_FALSE(kb.loaded());
  EXPECT_EQ(kb.getFSTSeq(0, found), 0x8d602007);

  datakit::RiffWriter no_buckets("FSTS");
  // One sequence of one transducer with no bucket, no pair and no table.
  no_buckets.Chunk(
      "FSTS", [&] { no_buckets.U32(1).U32(0).U32(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0); });
  Add({"fsts", no_buckets.Finish()});
  EXPECT_EQ(kb.LoadData(rsrc()), 0x8d602000);

  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    auto damaged = file;
    // The first 12 bytes are the RIFF header and stay whole, so that the damage falls on the
    // chunks behind it.
    for (int i = 0; i < 3; ++i)
      damaged.bytes[12 + random() % (damaged.bytes.size() - 12)] = u8(random());
    Add(damaged);
    // Damage may make the load fail or leave no transducer to run. What does load has to run
    // without an error; its output is not compared.
    if (kb.LoadData(rsrc()).failed() || kb.getFSTSeq(0, found).failed() || found.empty()) continue;
    Run(&found[0], Lexical("abab").span());
  }
}

}  // namespace
}  // namespace kx::mosynt
