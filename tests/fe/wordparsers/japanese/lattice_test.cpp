// The cheapest path through the words of random texts, against a search of every path.
#include <gmock/gmock.h>

#include <map>
#include <random>

#include "tests/fe/wordparsers/japanese/parser_fixture.h"

namespace kx::test {
namespace {

using jparser::Symbol;

// Five kana of two bytes each in Shift-JIS. With so few letters, random words of one to three of
// them recur in the text, and paths compete.
const std::vector<std::string> kAlphabet = {"あ", "い", "う", "か", "き"};
// Each class must be a name in kTestSymbols and have a row in Connections: a symbol without one
// has index -1, which Cost cannot look up.
const std::vector<std::string> kClasses = {"a", "b", "c"};

// Connection costs from a plain matrix (row and column 0: the boundary), stored as runs of equal
// costs and the costs between them.
struct Connections {
  explicit Connections(std::mt19937& random) {
    for (size_t symbol = 0; symbol < std::size(kTestSymbols); ++symbol) {
      index.push_back(-1);
    }
    // Symbol s is looked up at s + 1, so the entry put in front is the boundary's, row 0.
    index.insert(index.begin(), 0);
    i32 next = 1;
    for (const char* name : {"_begin", "a", "b", "c", "unknown"}) {
      index[size_t(jparser::SymbolIn(kTestSymbols, name) + 1)] = next++;
    }
    const size_t size = size_t(next);
    matrix.assign(size, std::vector<i16>(size));
    for (auto& row : matrix) {
      // Few values, so that equal neighbours make runs.
      for (i16& cost : row) cost = i16(100 * (random() % 4) + random() % 2);
    }
    runs.resize(size);
    dense.resize(size);
    for (size_t r = 0; r < size; ++r) {
      i16 skip = 0;
      for (size_t c = 0; c < size;) {
        size_t end = c + 1;
        while (end < size && matrix[r][end] == matrix[r][c]) ++end;
        if (end - c >= 2) {
          // skip counts the cells held in runs so far, this run included, so a later single column
          // c stands at dense[c - skip]. The row 5 5 7 9 9 9 gives the run {0, 1, 2, 5}, the
          // single cost 7 at dense[2 - 2] and the run {3, 5, 5, 9}.
          skip = i16(skip + (end - c));
          runs[r].push_back({i16(c), i16(end - 1), skip, matrix[r][c]});
        } else {
          dense[r].push_back(matrix[r][c]);
        }
        c = end;
      }
    }
    for (size_t r = 0; r < size; ++r) rows.push_back({runs[r], dense[r]});
  }

  // Reads the plain matrix and not the runs, so the expected costs do not depend on the stored
  // form that the parser gets.
  i64 Cost(Symbol left, Symbol right) const {
    return matrix[size_t(index[size_t(left + 1)])][size_t(index[size_t(right + 1)])];
  }

  std::vector<i32> index;
  std::vector<std::vector<i16>> matrix;
  std::vector<std::vector<jparser::ConnectionRun>> runs;
  std::vector<std::vector<i16>> dense;
  std::vector<jparser::ConnectionRow> rows;
};

struct Path {
  i64 cost;
  std::vector<size_t> words;  // into Parser::words()
};

// Every path from the start to the end of the lattice over the boxes' words.
void AllPaths(const jparser::Parser& parser, const Connections& costs, u32 positions, u32 position,
              Symbol before, Path& path, std::vector<Path>& paths) {
  if (position == positions) {
    // The closing connection goes into the stored copy alone; path.cost stays as the callers need
    // it for stepping back.
    paths.push_back({path.cost + costs.Cost(before, jparser::kNoSymbol), path.words});
    return;
  }
  const std::span<const jparser::BoxWord> words = parser.words();
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].start != position) continue;
    const i64 added =
        costs.Cost(before, words[i].symbol) + std::stol(std::string(parser.View(words[i].wcost)));
    path.cost += added;
    path.words.push_back(i);
    // The key is the word's length in cells less one: a word of two cells at position 1 has key 1
    // and leads on to position 3.
    AllPaths(parser, costs, positions, position + words[i].key + 1, words[i].symbol, path, paths);
    path.words.pop_back();
    path.cost -= added;
  }
}

TEST(JapaneseLattice, BestPathsEqualThoseOfEveryPath) {
  std::mt19937 random(7);
  int compared = 0;
  for (int round = 0; round < 60; ++round) {
    const Connections costs(random);
    datakit::JapaneseWords words;
    // Readings drawn for the same surface are gathered into one entry, since a surface added twice
    // makes two entries between which the domain chooses.
    std::map<std::string, std::vector<datakit::JapaneseWords::Reading>> entries;
    for (int i = 0; i < 14; ++i) {
      std::string surface;
      for (size_t length = 1 + random() % 3; length > 0; --length) {
        surface += kAlphabet[random() % kAlphabet.size()];
      }
      entries[surface].push_back(
          {kClasses[random() % kClasses.size()], "r" + std::to_string(i), int(random() % 2000)});
    }
    for (const auto& [surface, readings] : entries) words.Add(surface, readings);

    std::string text;
    for (size_t length = 3 + random() % 7; length > 0; --length) {
      text += kAlphabet[random() % kAlphabet.size()];
    }
    const std::string shift_jis = datakit::ToShiftJis(text);
    // Each letter is one cell of two bytes, and _begin holds position 0: three letters are 6
    // bytes, and their paths end at position 4.
    const u32 positions = u32(shift_jis.size() / 2 + 1);
    for (const bool fallback : {true, false}) {
      jparser::Settings settings{.skip_grammar = true};
      settings.search_time_switch = fallback ? 8 : -1;
      settings.lattice_paths = fallback ? 1 : 2;
      const jparser::ConditionalAction actions[] = {{nullptr, {}, 0}};
      const jparser::Tables tables{.settings = settings,
                                   .symbols = kTestSymbols,
                                   .connections = {costs.index, costs.index, costs.rows},
                                   .actions = actions};
      ParserFixture fixture;
      fixture.Open(tables, words);
      jparser::ParseResult result;
      ASSERT_OK(fixture.parser().Parse(shift_jis, {}, result));
      ASSERT_EQ(result.status, jparser::ParseResult::kFound) << text;

      std::vector<Path> paths;
      Path path{0, {}};
      // The search runs over the words that the parser has filed, so it checks the choice of paths
      // and not the look-up.
      AllPaths(fixture.parser(), costs, positions, 0, jparser::kNoSymbol, path, paths);
      std::sort(paths.begin(), paths.end(),
                [](const Path& a, const Path& b) { return a.cost < b.cost; });
      const size_t wanted = fallback ? 1 : 2;
      ASSERT_GE(paths.size(), 1u);
      // Equal costs leave the order open.
      if (paths.size() > wanted && paths[wanted - 1].cost == paths[wanted].cost) continue;
      if (!fallback && paths.size() > 1 && paths[0].cost == paths[1].cost) continue;
      // Words shared by two paths count once: {0, 1, 3} and {0, 2, 3} make {0, 1, 2, 3}.
      std::set<i32> expected;
      for (size_t p = 0; p < std::min(wanted, paths.size()); ++p) {
        expected.insert(paths[p].words.begin(), paths[p].words.end());
      }
      std::set<i32> table;
      for (const jparser::Tree& tree : fixture.parser().trees()) table.insert(tree.right);
      EXPECT_EQ(table, expected) << text << " fallback " << fallback;
      ++compared;
    }
  }
  // 60 rounds under two settings give at most 120 comparisons. Ties are skipped, and this bound
  // keeps the test from passing when too many are.
  EXPECT_GT(compared, 80);
}

// One entry may hold 40 readings, and the word after it then has 40 predecessors.
TEST(JapaneseLattice, ANodeTakesAnyNumberOfPredecessors) {
  std::vector<datakit::JapaneseWords::Reading> readings;
  // The costs fall from 1000 to 961 within one class, so r39, the last reading, is the cheapest; a
  // limit that dropped later predecessors would choose another.
  for (int i = 0; i < 40; ++i) readings.push_back({"001", "r" + std::to_string(i), 1000 - i});
  datakit::JapaneseWords words;
  words.Add("猫", readings).Add("犬", {{"001", "inu", 300}});
  ParserFixture fixture;
  fixture.Open(jparser::BuiltinTables(), words);
  jparser::ParseResult result;
  ASSERT_OK(fixture.parser().Parse(datakit::ToShiftJis("猫犬"), {}, result));
  ASSERT_EQ(result.status, jparser::ParseResult::kFound);
  Vector<i32> leaves(fixture.install.heap);
  ASSERT_OK(fixture.parser().Leaves(result, leaves));
  std::vector<std::string> pron;
  for (const i32 leaf : leaves)
    pron.emplace_back(fixture.parser().View(fixture.parser().word(leaf).pron));
  EXPECT_THAT(pron, ::testing::ElementsAre("r39", "inu"));
}

}  // namespace
}  // namespace kx::test
