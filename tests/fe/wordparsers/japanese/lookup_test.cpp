// The words that the look-up files for a text: dictionary words with their length lists and
// domains, runs of one character kind, normalised keys, tags and unknown stretches.
#include <gmock/gmock.h>

#include <random>

#include "tests/fe/wordparsers/japanese/parser_fixture.h"
#include "tests/fe/wordparsers/japanese/test_words.h"

namespace kx::test {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;

// {start, length key, surface in UTF-8, part of speech, reading}
using Box = std::tuple<int, int, std::string, std::string, std::string>;

// The parser's surfaces are Shift-JIS bytes; as UTF-8 they can be compared with the literals of
// the tests.
std::string FromShiftJis(std::string_view text) {
  return TryIconv("UTF-8", "CP932", std::string(text));
}

class JapaneseLookUp : public testing::Test {
 protected:
  // Parses on a new fixture each time, so one test can try several dictionaries. The strings are
  // copied out of the parser's views and outlive the fixture that the next call replaces. A failed
  // parse is reported with EXPECT_OK, as the ASSERT macros cannot be used in a function that
  // returns a value.
  std::vector<Box> Boxes(const std::string& text, const datakit::JapaneseWords& words,
                         std::span<const jparser::DomainSegment> domains = {}) {
    fixture_.emplace();
    fixture_->Open(jparser::BuiltinTables(), words);
    jparser::ParseResult result;
    EXPECT_OK(fixture_->parser().Parse(datakit::ToShiftJis(text), domains, result));
    std::vector<Box> boxes;
    const jparser::Parser& parser = fixture_->parser();
    for (const jparser::BoxWord& word : parser.words()) {
      // The list can also hold words whose start is u16(-1), which is no position of the lattice;
      // they are left out.
      if (word.start == u16(-1)) continue;
      boxes.emplace_back(word.start, word.key, FromShiftJis(parser.View(word.word)),
                         std::string(parser.View(word.pos)), std::string(parser.View(word.pron)));
    }
    return boxes;
  }

  std::optional<ParserFixture> fixture_;
};

TEST_F(JapaneseLookUp, RunsOfOneKindAreWords) {
  const datakit::JapaneseWords none;
  // Starts count from 1, since _begin holds position 0, and the key is the number of cells less
  // one: 1,234 has five cells and key 4. In 1,23456 the comma is cell 2, so the second number
  // starts at 3.
  const std::pair<std::string, std::vector<Box>> cases[] = {
      {"1,234", {{1, 4, "1,234", "NUM", "1234"}}},
      // Five digits after the comma: no group of three.
      {"1,23456", {{1, 0, "1", "NUM", "1"}, {3, 4, "23456", "NUM", "23456"}}},
      {"カメラ", {{1, 2, "カメラ", "katakana", "ka'mera"}}},
      {"カメ", {{1, 1, "カメ", "katakana", "kame"}}},
      {"ＡＢc", {{1, 2, "ＡＢc", "ROMAN", "ABc"}}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_THAT(Boxes(text, none), IsSupersetOf(expected)) << text;
  }
  // The comma of 1,23456 is left to an unknown word; so is what no table knows.
  EXPECT_THAT(Boxes("1,23456", none), Contains(Box{2, 0, ",", "unknown", " "}));
  // ElementsAre allows no further words: both cells go into one unknown word with key 1, and
  // neither cell gets a word of its own.
  EXPECT_THAT(Boxes("猫猫", none), testing::ElementsAre(Box{0, 0, "", "_begin", " "},
                                                        Box{1, 1, "猫猫", "unknown", " "}));
}

TEST_F(JapaneseLookUp, AStartEndsAtItsFirstWordUnlessThatListsLongerOnes) {
  datakit::JapaneseWords words;
  // The last argument lists the lengths, in cells, of the longer words to try from here: "35"
  // leads to the words of three and five cells, filed with keys 2 and 4.
  words.Add("猫", {{"001", "neko", 300}}, "", "35")
      .Add("猫犬", {{"001", "nekoinu", 300}})
      .Add("猫犬猫", {{"001", "a", 300}})
      .Add("猫犬猫犬", {{"001", "b", 300}})
      .Add("猫犬猫犬猫", {{"001", "c", 300}});
  const std::vector<Box> boxes = Boxes("猫犬猫犬猫", words);
  EXPECT_THAT(boxes, IsSupersetOf({Box{1, 0, "猫", "001", "neko"}, Box{1, 2, "猫犬猫", "001", "a"},
                                   Box{1, 4, "猫犬猫犬猫", "001", "c"}}));
  // The words of two and four cells are in the dictionary too, but the list of 猫 does not name
  // their lengths.
  EXPECT_THAT(boxes, Not(Contains(Box{1, 1, "猫犬", "001", "nekoinu"})));
  EXPECT_THAT(boxes, Not(Contains(Box{1, 3, "猫犬猫犬", "001", "b"})));
}

TEST_F(JapaneseLookUp, KeysAreNormalisedAndSurfacesKept) {
  datakit::JapaneseWords words;
  words.Add("ガス", {{"001", "gasu", 300}}).Add("パン", {{"001", "pan", 300}});
  // Half-width ｶﾞｽ is the key ガス; the voiced mark's cell goes into the word.
  EXPECT_THAT(Boxes("ｶﾞｽ", words), Contains(Box{1, 2, "ｶﾞｽ", "001", "gasu"}));
  // The key パン has two characters, but the half-width text has three cells, because the mark takes
  // one of its own; hence the key 2 and not 1.
  EXPECT_THAT(Boxes("ﾊﾟﾝ", words), Contains(Box{1, 2, "ﾊﾟﾝ", "001", "pan"}));
}

TEST_F(JapaneseLookUp, EntriesAreChosenByDomain) {
  datakit::JapaneseWords words;
  // The first entry serves the two domains it lists; the second has an empty list and serves the
  // others, such as sport.
  words.Add("猫", {{"001", "news", 300}}, "normal,news").Add("猫", {{"001", "other", 300}});
  const auto reading = [&](std::string_view domain) {
    const jparser::DomainSegment segments[] = {{domain, 0, 2}};
    // Passes over _begin, which is no word of class 001, and gives an empty string when no such
    // word was filed.
    for (const Box& box : Boxes("猫", words, segments)) {
      if (std::get<3>(box) == "001") return std::get<4>(box);
    }
    return std::string();
  };
  EXPECT_EQ(reading("news"), "news");
  EXPECT_EQ(reading("normal"), "news");
  EXPECT_EQ(reading("sport"), "other");
  // Each stretch in the domain of its own segment; one across two in that of the stretch before.
  datakit::JapaneseWords birds;
  // The length list "2" makes the look-up go on from 鳥 to 鳥鳥; without it the start would end at
  // the shorter word.
  birds.Add("鳥", {{"001", "tori", 300}}, "", "2")
      .Add("鳥", {{"001", "chou", 300}}, "news", "2")
      .Add("鳥鳥", {{"001", "toritori", 300}})
      .Add("鳥鳥", {{"001", "chouchou", 300}}, "news");
  // Segments are given by their first byte and the byte after their last, and 鳥 takes two bytes.
  // The word 鳥鳥 starts in the news segment and so reads chouchou, while the second 鳥 lies in the
  // normal one and reads tori.
  const jparser::DomainSegment segments[] = {{"news", 0, 2}, {"normal", 2, 4}};
  EXPECT_THAT(Boxes("鳥鳥", birds, segments),
              IsSupersetOf({Box{1, 0, "鳥", "001", "chou"}, Box{1, 1, "鳥鳥", "001", "chouchou"},
                            Box{2, 0, "鳥", "001", "tori"}}));
  // Without an empty list the first entry serves.
  datakit::JapaneseWords only;
  only.Add("犬", {{"001", "inu", 300}}, "news").Add("犬", {{"001", "ken", 300}}, "sport");
  const jparser::DomainSegment other[] = {{"math", 0, 2}};
  EXPECT_THAT(Boxes("犬", only, other), Contains(Box{1, 0, "犬", "001", "inu"}));
}

TEST_F(JapaneseLookUp, TagsFormNoWords) {
  datakit::JapaneseWords words;
  words.Add("猫", {{"001", "neko", 300}});
  // Each tag byte is a cell of its own: the tags are cells 1 and 3, the enclosed 猫 is cell 2 and
  // the free one cell 4. The unknown word takes cells 1 to 3, so its key is 2.
  const std::vector<Box> boxes = Boxes("\x1e猫\x1f猫", words);
  EXPECT_THAT(boxes, Contains(Box{4, 0, "猫", "001", "neko"}));
  EXPECT_THAT(boxes, Not(Contains(Box{2, 0, "猫", "001", "neko"})));
  EXPECT_THAT(boxes, Contains(Box{1, 2, "\x1e猫\x1f", "unknown", " "}));
}

TEST_F(JapaneseLookUp, AnEmptyFieldFailsTheLookUp) {
  datakit::DictionaryWriter language;
  fixture_.emplace();
  datakit::JapaneseWords words;
  // The reading is the empty field. It fails the whole parse with an error code and a logged
  // event, instead of leaving just this word out.
  words.Add("猫", {{"001", "", 300}});
  fixture_->Open(jparser::BuiltinTables(), words);
  jparser::ParseResult result;
  EXPECT_EQ(fixture_->parser().Parse(datakit::ToShiftJis("猫"), {}, result), 0x8c202000u);
  EXPECT_TRUE(fixture_->install.log.HasEvent(52003));
}

TEST_F(JapaneseLookUp, TheLatticeHoldsAtMost2048Positions) {
  const datakit::JapaneseWords none;
  // _begin takes one position, so 2047 cells fill the 2048 and one cell more is too many. The
  // parse then still returns success; the status and event 52000 tell that nothing was found.
  for (const auto& [cells, found] : {std::pair(2047, true), std::pair(2048, false)}) {
    std::string text;
    for (int i = 0; i < cells; ++i) text += "猫";
    fixture_.emplace();
    fixture_->Open(jparser::BuiltinTables(), none);
    jparser::ParseResult result;
    ASSERT_OK(fixture_->parser().Parse(datakit::ToShiftJis(text), {}, result));
    EXPECT_EQ(result.status == jparser::ParseResult::kFound, found) << cells;
    EXPECT_EQ(fixture_->install.log.HasEvent(52000), !found);
  }
}

TEST_F(JapaneseLookUp, OldEntriesAreWholeSolutions) {
  datakit::DictionaryWriter language;
  language["word"].AddFields(datakit::ToShiftJis("猫"), {"001", "neko", "300"});
  // Two entries for one key count as none.
  language["word"].AddFields(datakit::ToShiftJis("犬"), {"001", "inu", "300"});
  language["word"].AddFields(datakit::ToShiftJis("犬"), {"001", "ken", "300"});
  fixture_.emplace();
  fixture_->Open(jparser::BuiltinTables(), language, false);
  jparser::ParseResult result;
  ASSERT_OK(fixture_->parser().Parse(datakit::ToShiftJis("猫犬"), {}, result));
  std::vector<std::string> readings;
  for (const jparser::BoxWord& word : fixture_->parser().words()) {
    readings.emplace_back(fixture_->parser().View(word.pron));
  }
  // The words are _begin, neko and an unknown one for 犬, whose two entries cancel each other. The
  // blanks are the readings of _begin and the unknown word.
  EXPECT_THAT(readings, testing::ElementsAre(" ", "neko", " "));
}

// Without parts of "word" nothing is found there, in either format; "char" still serves.
TEST_F(JapaneseLookUp, NoPartsOfWordFindNothing) {
  datakit::DictionaryWriter language;
  language["word"].AddFields(datakit::ToShiftJis("猫"), {"001", "neko", "300"});
  // A "char" entry has four fields before the class, reading and cost that an old "word" entry
  // starts with.
  language["char"].AddFields(datakit::ToShiftJis("犬"), {"", "", "", "", "001", "inu", "300"});
  for (const bool new_format : {true, false}) {
    fixture_.emplace();
    fixture_->Open(jparser::BuiltinTables(), language, new_format, 0);
    jparser::ParseResult result;
    ASSERT_OK(fixture_->parser().Parse(datakit::ToShiftJis("猫犬"), {}, result));
    std::vector<std::string> readings;
    for (const jparser::BoxWord& word : fixture_->parser().words()) {
      readings.emplace_back(fixture_->parser().View(word.pron));
    }
    // In the new format "char" gives 犬 its reading and 猫 is left unknown, three words with _begin.
    // In the old one both cells fall into a single unknown word, which makes two.
    const std::vector<std::string> expected =
        new_format ? std::vector<std::string>{" ", "inu", " "} : std::vector<std::string>{" ", " "};
    EXPECT_EQ(readings, expected) << new_format;
  }
}

TEST_F(JapaneseLookUp, MergedReadingsShareOneWord) {
  jparser::Tables tables = jparser::BuiltinTables();
  tables.settings.merge_readings = true;
  datakit::JapaneseWords words;
  words.Add("猫", {{"001", "neko", 300}, {"001", "byou", 900}, {"002", "Neko", 500}});
  // Boxes opens the built-in tables, so this test has to parse by itself to get its changed
  // settings in. The surface stays empty, as the merging is judged by class and reading.
  const std::vector<Box> boxes = [&] {
    fixture_.emplace();
    fixture_->Open(tables, words);
    jparser::ParseResult result;
    EXPECT_OK(fixture_->parser().Parse(datakit::ToShiftJis("猫"), {}, result));
    std::vector<Box> found;
    for (const jparser::BoxWord& word : fixture_->parser().words()) {
      if (word.start == u16(-1)) continue;
      found.emplace_back(word.start, word.key, "", std::string(fixture_->parser().View(word.pos)),
                         std::string(fixture_->parser().View(word.pron)));
    }
    return found;
  }();
  // neko and byou are both of class 001 and share one word, which shows neko; Neko is of class 002
  // and keeps its own.
  EXPECT_THAT(boxes,
              testing::ElementsAre(Box{0, 0, "", "_begin", " "}, Box{1, 0, "", "001", "neko"},
                                   Box{1, 0, "", "002", "Neko"}));
}

// Characters for spelling: {key, fields of its "char" entry, spelling mode, reading or none}.
TEST_F(JapaneseLookUp, CharactersAreReadForSpelling) {
  datakit::DictionaryWriter language;
  const auto add = [&](const std::string& key, const std::vector<std::string>& fields) {
    language["char"].AddFields(datakit::ToShiftJis(key), fields);
  };
  add("Ａ", {"", "", "", "", "026", "ei", "1000"});
  // The filled third field wins over the usual reading: bee is expected, not bii.
  add("Ｂ", {"2", "", "bee", "", "026", "bii", "1000"});
  // The 0 in the second field shuts this entry out in spelling mode 1, while mode 0 still reads
  // it.
  add("Ｃ", {"", "0", "", "", "026", "shii", "1000"});
  // A # with a decimal number reads as the character of that code, 65 being A; the lone # of the
  // next entry stands for itself.
  add("Ｄ", {"", "", "", "", "026", "#65", "1000"});
  add("Ｅ", {"", "", "", "", "026", "#", "1000"});
  add("ｱ", {"", "", "", "", "026", "a", "1000"});
  fixture_.emplace();
  fixture_->Open(jparser::BuiltinTables(), language);
  const std::tuple<std::string, u32, std::optional<std::string>> cases[] = {
      {"Ａ", 0, "ei"},
      {"Ｂ", 0, "bee"},
      {"Ｃ", 0, "shii"},
      {"Ｃ", 1, std::nullopt},
      {"Ｄ", 0, "A"},
      {"Ｅ", 0, "#"},
      {"Ｆ", 0, std::nullopt},
      // A half-width katakana is a key of one byte, whatever follows it.
      {"ｱＡ", 0, "a"},
  };
  // One result serves all cases, so each look-up must set the kind and key length anew, also when
  // it finds nothing.
  jparser::Parser::CharLookup found{.reading = mrblstring(fixture_->install.heap)};
  for (const auto& [text, mode, reading] : cases) {
    const std::string key = datakit::ToShiftJis(text);
    ASSERT_OK(fixture_->parser().LookUpCharacter(key, mode, found));
    EXPECT_EQ(found.kind != jparser::Parser::CharLookup::kNone, reading.has_value()) << text;
    if (reading) {
      EXPECT_EQ(found.reading.view(), *reading) << text;
    }
    // The length is checked without a hit as well: Ｆ has no entry and still gives 2. ASCII and the
    // half-width katakana, 0xa1 to 0xdf, are one byte.
    EXPECT_EQ(found.key_length,
              u8(key[0]) < 0x80 || (u8(key[0]) >= 0xa1 && u8(key[0]) <= 0xdf) ? 1 : 2);
  }
}

// Any bytes are a text: stray lead bytes, tags that do not close, marks without kana.
TEST_F(JapaneseLookUp, AnyBytesParse) {
  datakit::DictionaryWriter language;
  AddTestWords(language);
  fixture_.emplace();
  fixture_->Open(jparser::BuiltinTables(), language);
  std::mt19937 random(11);
  const std::string pieces[] = {"\x1e",     "\x1f",     "\x1epr\\", "\\pr\x1f", "\xde", "\xb6",
                                "\x81\x4a", "\x82\xa9", "\x82",     "\x81",     "1",    ",",
                                "A",        "\x83\x4a", "\x94\x4c", "\xff",     "\x80"};
  // The fixed seed repeats the same texts on every run. About one piece in four is a random byte,
  // which can also be zero.
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (size_t count = 1 + random() % 30; count > 0; --count) {
      text +=
          random() % 4 == 0 ? std::string(1, char(random())) : pieces[random() % std::size(pieces)];
    }
    jparser::ParseResult result;
    ASSERT_OK(fixture_->parser().Parse(text, {}, result));
    EXPECT_EQ(result.status, jparser::ParseResult::kFound);
    Vector<i32> leaves(fixture_->install.heap);
    ASSERT_OK(fixture_->parser().Leaves(result, leaves));
    // The words cover the text.
    std::string covered;
    for (const i32 leaf : leaves)
      covered += fixture_->parser().View(fixture_->parser().word(leaf).word);
    // The surfaces of the leaves, joined in order, must give back the text byte for byte, so no
    // stray byte or tag may be lost, doubled or moved.
    EXPECT_EQ(covered, text);
  }
}

TEST_F(JapaneseLookUp, RefusedMemoryFailsTheParse) {
  datakit::DictionaryWriter language;
  AddTestWords(language);
  fixture_.emplace();
  fixture_->Open(jparser::BuiltinTables(), language);
  const std::string text = datakit::ToShiftJis("私は東京の大学で日本語を勉強しています。");
  // The parser is opened outside the lambda, so only the parse is put to the test, and each call
  // has a result of its own.
  fixture_->install.heap.FailEachAllocation([&] {
    jparser::ParseResult result;
    return fixture_->parser().Parse(text, {}, result);
  });
}

}  // namespace
}  // namespace kx::test
