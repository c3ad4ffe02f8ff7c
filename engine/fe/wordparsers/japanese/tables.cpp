/*
 * Answers the parser's look-ups of symbols, class codes, costs and characters, and builds the
 * built-in tables at compile time. One list of word classes feeds the class codes, the connection
 * costs, the symbol map and the terminals, so these agree with each other by construction. Costs
 * are written for pairs of groups, spread over a matrix of classes, and reached through a map from
 * symbol to row or column. Several look-ups are binary searches, so the tables behind them have to
 * be sorted by the searched field.
 */
#include "fe/wordparsers/japanese/tables.h"

#include <algorithm>

namespace kx::jparser {

Symbol Tables::SymbolOf(std::string_view name) const { return SymbolIn(symbols, name); }

std::string_view Tables::NameOf(Symbol symbol) const {
  return symbol >= 0 && size_t(symbol) < symbols.size() ? symbols[size_t(symbol)] : "";
}

// Gives 0 for a part of speech without a class. The search needs `class_codes` in order of name.
char Tables::ClassCodeOf(std::string_view part_of_speech) const {
  const auto found =
      std::ranges::lower_bound(class_codes, part_of_speech, {}, &ClassCode::part_of_speech);
  return found != class_codes.end() && found->part_of_speech == part_of_speech ? found->code : 0;
}

// Maps both symbols to matrix indexes and reads the cost of `right` following `left`. With the
// built-in tables, "001" then "010" is row 1, column 10, a noun before a particle: 100. A symbol
// that the map leaves out gives kNoConnection.
i64 Tables::ConnectionCost(Symbol left, Symbol right) const {
  const auto index = [](std::span<const i32> map, Symbol symbol) {
    // Slot 0 of a map belongs to symbol -1, which the built-in map sends to the boundary. Anything
    // below -1 turns into a huge index and fails the size check.
    const size_t at = size_t(i64(symbol) + 1);
    return at < map.size() ? map[at] : -1;
  };
  const i32 row = index(connections.rows, left);
  const i32 column = index(connections.columns, right);
  if (row < 0 || column < 0 || size_t(row) >= connections.table.size()) return kNoConnection;
  const ConnectionRow& costs = connections.table[size_t(row)];
  // A row may keep stretches of equal cost as runs and the rest in `dense`. The run before `after`
  // is the last one that starts at or before the column, so the runs must be in order of `first`.
  const auto after = std::ranges::upper_bound(costs.runs, i16(column), {}, &ConnectionRun::first);
  size_t dense = size_t(column);
  if (after != costs.runs.begin()) {
    const ConnectionRun& run = after[-1];
    if (column <= run.last) return run.cost;
    // Columns past a run are shifted down by its `skip`. After a run over 3 to 5 with a skip of 3,
    // column 4 takes the run's cost and column 7 reads dense[4]. A negative skip counts as 0.
    dense -= size_t(std::max<i16>(run.skip, 0));
  }
  return dense < costs.dense.size() ? costs.dense[dense] : kNoConnection;
}

// The result -1 means that the category is no terminal, which differs from a terminal that costs
// 0.
i64 Tables::TerminalCost(Symbol category) const {
  for (const Terminal& terminal : terminals) {
    if (terminal.category == category) return terminal.cost;
  }
  return -1;
}

// Where a character is listed under several kinds, this gives the first entry's kind, which is the
// lowest in the built-in table because its sort breaks ties by kind. An unlisted character gives
// -1.
i16 Tables::KindOf(std::string_view character) const {
  const auto found = std::ranges::lower_bound(characters, character, {}, &CharEntry::bytes);
  return found != characters.end() && found->bytes == character ? found->kind : -1;
}

// Entries with the same bytes stand side by side, so the walk from the first of them sees each
// kind of the character. The pointer leads into the table itself.
const CharEntry* Tables::Find(std::string_view character, i16 kind) const {
  for (auto entry = std::ranges::lower_bound(characters, character, {}, &CharEntry::bytes);
       entry != characters.end() && entry->bytes == character; ++entry) {
    if (entry->kind == kind) return &*entry;
  }
  return nullptr;
}

namespace {

// Word classes: {part of speech, class code, group of connection costs}.
enum Group : u8 {
  // No word class carries this group; GroupAt gives it for index 0.
  kBoundary,
  kNoun,
  kParticle,
  kVerbStem,
  kVerbEnding,
  kAdjectiveStem,
  kAdjectiveEnding,
  kAuxiliary,
  kCopula,
  kAdverb,
  kConjunction,
  kInterjection,
  kAdnominal,
  kPunctuation,
  kPrefix,
  kSuffix,
  kCounter,
  kBegin,
};

// The name must also stand in kSymbols, because the symbol map and the terminals look it up there.
struct WordClass {
  std::string_view name;
  char code;
  Group group;
};

// Entry i takes row and column i + 1 of the cost matrix, so "001" has 1 and "NUM" has 29.
// Reordering moves the matrix and the symbol map together, since both are derived from this list.
constexpr WordClass kWordClasses[] = {
    {"001", 'N', kNoun},             // common noun
    {"002", 'Z', kNoun},             // proper noun
    {"003", 'P', kNoun},             // pronoun
    {"004", 'S', kNoun},             // verbal noun
    {"005", 'J', kNoun},             // adjectival noun
    {"006", 'C', kCounter},          // counter
    {"007", 'F', kPrefix},           // prefix
    {"008", 'U', kSuffix},           // suffix
    {"009", 'K', kNoun},             // numeral
    {"010", '0', kParticle},         // case particle
    {"011", '1', kParticle},         // binding particle
    {"012", '2', kParticle},         // conjunctive particle
    {"013", '3', kParticle},         // final particle
    {"014", '4', kParticle},         // adverbial particle
    {"015", 'A', kAuxiliary},        // auxiliary verb
    {"016", 'D', kCopula},           // copula
    {"017", 'V', kVerbStem},         // verb stem
    {"018", 'v', kVerbEnding},       // verb ending
    {"019", 'I', kAdjectiveStem},    // adjective stem
    {"020", 'i', kAdjectiveEnding},  // adjective ending
    {"021", 'B', kAdverb},           // adverb
    {"022", 'T', kConjunction},      // conjunction
    {"023", 'E', kInterjection},     // interjection
    {"024", 'a', kAdnominal},        // adnominal
    {"025", 'p', kPunctuation},      // punctuation
    {"026", 's', kNoun},             // symbol
    {"027", 'h', kPrefix},           // honorific prefix
    {"028", 'W', kNoun},             // time noun
    {"NUM", 'n', kNoun},
    {"ROMAN", 'r', kNoun},
    {"_begin", 'b', kBegin},
    {"katakana", 'X', kNoun},
    {"unknown", 'u', kNoun},
};

// A symbol is an index into this list, so a new name shifts the numbers of those after it; tables
// should go through Sym and not hold numbers. The order is by byte: digits, capitals, underscore,
// small letters.
constexpr std::string_view kSymbols[] = {
    "001",          "002",    "003",           "004",     "005",  "006",
    "007",          "008",    "009",           "010",  //
    "011",          "012",    "013",           "014",     "015",  "016",
    "017",          "018",    "019",           "020",  //
    "021",          "022",    "023",           "024",     "025",  "026",
    "027",          "028",    "NUM",           "ROMAN",                        //
    "SENTENCE",     "_begin", "_minor_phrase", "_phrase", "_rip", "katakana",  //
    "minor_phrase", "phrase", "rip",           "unknown",
};
static_assert(std::ranges::is_sorted(kSymbols));

constexpr Symbol Sym(std::string_view name) { return SymbolIn(kSymbols, name); }

constexpr auto kClassCodes = [] {
  std::array<ClassCode, std::size(kWordClasses)> codes{};
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = {kWordClasses[i].name, kWordClasses[i].code};
  // ClassCodeOf searches by name, while kWordClasses may stand in any order.
  std::ranges::sort(codes, {}, &ClassCode::part_of_speech);
  return codes;
}();

// What a word of group `right` costs after one of group `left`; the boundary stands on either
// side of the sentence.
constexpr i16 GroupCost(Group left, Group right) {
  // Content groups can open a new phrase. Particles, endings, auxiliaries, the copula, suffixes
  // and counters lean on the word before and are left out, so starting with one costs more.
  const bool content = right == kNoun || right == kVerbStem || right == kAdjectiveStem ||
                       right == kAdverb || right == kPrefix || right == kAdnominal ||
                       right == kConjunction || right == kInterjection;
  const bool closes = right == kBoundary || right == kPunctuation;
  switch (left) {
    case kBoundary:
    case kBegin:
      // The begin word acts as a second boundary: entering it from the boundary is free, and a
      // noun after it costs 200, as at a plain start, against 1500 for a particle.
      return right == kBegin ? 0 : content ? 200 : closes ? 500 : 1500;
    case kNoun:
      if (right == kParticle || right == kCopula) return 100;
      if (right == kSuffix || right == kCounter) return 300;
      if (closes) return 300;
      return right == kNoun ? 600 : content ? 700 : 1500;
    case kParticle:
      if (content || closes) return 200;
      return right == kParticle ? 500 : 1500;
    case kVerbStem:
      // A verb stem is free before its ending or an auxiliary, and 2000, the highest cost here,
      // before anything else. That makes a bare stem a last resort but doesn't forbid it.
      return right == kVerbEnding || right == kAuxiliary ? 0 : 2000;
    case kAdjectiveStem:
      return right == kAdjectiveEnding ? 0 : 2000;
    case kVerbEnding:
    case kAdjectiveEnding:
    case kAuxiliary:
    case kCopula:
      if (right == kAuxiliary || right == kParticle || closes) return 200;
      return content ? 500 : 1500;
    case kAdverb:
      return content || closes ? 300 : 1500;
    case kConjunction:
    case kInterjection:
      return content || closes ? 200 : 1500;
    case kAdnominal:
    case kPrefix:
      return right == kNoun ? 100 : 1500;
    case kSuffix:
    case kCounter:
      return right == kParticle || right == kCopula || closes ? 200 : content ? 600 : 1500;
    case kPunctuation:
      return right == kBoundary ? 0 : content ? 200 : right == kPunctuation ? 300 : 1500;
  }
  // Each group has a case above, so this is reached only by a value outside the enum.
  return 1000;
}

// Row and column 0 are the boundary; the word classes follow in their order.
constexpr size_t kConnected = std::size(kWordClasses) + 1;

constexpr Group GroupAt(size_t index) {
  return index == 0 ? kBoundary : kWordClasses[index - 1].group;
}

constexpr auto kCosts = [] {
  std::array<std::array<i16, kConnected>, kConnected> costs{};
  for (size_t row = 0; row < kConnected; ++row) {
    for (size_t column = 0; column < kConnected; ++column) {
      costs[row][column] = GroupCost(GroupAt(row), GroupAt(column));
    }
  }
  return costs;
}();

constexpr auto kConnectionRows = [] {
  std::array<ConnectionRow, kConnected> rows{};
  // The runs stay empty, so ConnectionCost reads these rows straight from `dense` at the column's
  // own index.
  for (size_t row = 0; row < kConnected; ++row) rows[row] = {{}, kCosts[row]};
  return rows;
}();

constexpr auto kSymbolMap = [] {
  std::array<i32, std::size(kSymbols) + 1> map{};
  // Symbols without a word class, such as "SENTENCE" or "rip", keep -1 and so never connect.
  map.fill(-1);
  map[0] = 0;
  for (size_t i = 0; i < std::size(kWordClasses); ++i) {
    // The slot is the symbol plus one and the value is the matrix index, and the two can differ:
    // "_begin" is symbol 31, so slot 32 holds 31.
    map[size_t(Sym(kWordClasses[i].name) + 1)] = i32(i + 1);
  }
  return map;
}();

// The one rule: a noun and its case particle make a phrase.
constexpr Rule kRules[] = {
    {Sym("rip"), Sym("001"), Sym("010"), 0, 1, -1, 0, 0},
};

constexpr auto kTerminals = [] {
  std::array<Terminal, std::size(kWordClasses)> terminals{};
  // Each word class is a terminal at no extra cost, so TerminalCost gives 0 for them and -1 for a
  // phrase symbol like "rip".
  for (size_t i = 0; i < terminals.size(); ++i) terminals[i] = {Sym(kWordClasses[i].name), 0};
  return terminals;
}();

// The null entry has to be here: Parser::Open wants one action more than the highest number named,
// so it refuses an empty list.
constexpr ConditionalAction kActions[] = {{nullptr, {}, 0}};

struct KanaReading {
  std::string_view bytes;
  std::string_view reading;
};

#include "fe/wordparsers/japanese/kana_table.inc"

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The full-width digits, then the full-width letters, in the order of the ASCII ones.
constexpr std::string_view kFullWidthDigits =
    "\x82\x4f\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58";

// The size must equal the number of entries filled in below. A surplus would leave empty entries,
// which sort to the front.
constexpr auto kCharacters = [] {
  std::array<CharEntry,
             3 + 2 * 10 + std::size(kFullWidthLatinFrom) + 26 * 2 + std::size(kKatakanaReadings)>
      entries{};
  size_t count = 0;
  for (const std::string_view comma : {",", "\x81\x41", "\x81\x43"}) {
    entries[count++] = {comma, "", kComma};
  }
  for (size_t i = 0; i < kDigits.size(); ++i) {
    entries[count++] = {kDigits.substr(i, 1), kDigits.substr(i, 1), kDigit};
    // Each full-width digit takes two bytes, hence 2 * i: for i = 3 the bytes 0x82 0x52 are listed
    // with the reading "3".
    entries[count++] = {kFullWidthDigits.substr(2 * i, 2), kDigits.substr(i, 1), kDigit};
  }
  for (size_t i = 0; i < kLetters.size(); ++i) {
    entries[count++] = {kLetters.substr(i, 1), kLetters.substr(i, 1), kLatin};
  }
  for (size_t i = 0; i < std::size(kFullWidthLatinFrom); ++i) {
    entries[count++] = {kFullWidthLatinFrom[i], kFullWidthLatinTo[i], kLatin};
  }
  for (const KanaReading& kana : kKatakanaReadings) {
    entries[count++] = {kana.bytes, kana.reading, kKatakana};
  }
  // KindOf and Find search by bytes, and Find also needs equal bytes to be neighbours. The kind as
  // second key fixes which entry KindOf meets first.
  std::ranges::sort(entries, [](const CharEntry& a, const CharEntry& b) {
    return a.bytes != b.bytes ? a.bytes < b.bytes : a.kind < b.kind;
  });
  return entries;
}();

constexpr std::string_view kExpensive[] = {"010", "unknown"};

constexpr Tables kBuiltin{
    .settings = {.expensive = kExpensive},
    .symbols = kSymbols,
    .class_codes = kClassCodes,
    .connections = {kSymbolMap, kSymbolMap, kConnectionRows},
    .rules = kRules,
    .terminals = kTerminals,
    .actions = kActions,
    .characters = kCharacters,
    .kind_parts_of_speech = {"NUM", "NUM", "ROMAN", "katakana", "ROMAN"},
    .half_width_marks = {{{kVoicedHalfWidthFrom, kVoicedHalfWidthTo},
                          {kSemiVoicedHalfWidthFrom, kSemiVoicedHalfWidthTo}}},
    .full_width_marks = {{{kVoicedFullWidthFrom, kVoicedFullWidthTo},
                          {kSemiVoicedFullWidthFrom, kSemiVoicedFullWidthTo}}},
    .single = {{{kHalfWidthKanaFrom, kHalfWidthKanaTo}, {kFullWidthLatinFrom, kFullWidthLatinTo}}},
};

}  // namespace

// Parser keeps a reference to its tables, so they must outlive it; these are constants that last
// as long as the program.
const Tables& BuiltinTables() { return kBuiltin; }

}  // namespace kx::jparser
