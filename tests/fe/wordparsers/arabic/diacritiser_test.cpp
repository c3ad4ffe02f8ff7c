/*
 * Tests the Arabic word parser stage, which spaces out punctuation and adds vowel signs to words,
 * taken from dictionaries, n-gram counts, or decision trees that choose among candidates. A test
 * first fills the dictionary writer and may set rules, then opens the stage, and then runs texts.
 * Run wraps Send, which builds the sentence and word markers, and keeps the output markers in the
 * fixture for closer checks. Two tests draw random texts from a fixed seed, one against a plain
 * recomputation and one for rules that must hold whatever the input.
 */
#include <gmock/gmock.h>

#include <random>

#include "datakit/classifiers/igtree_writer.h"
#include "datakit/objects/block_stream.h"
#include "fe/wordparsers/arabic/fe_ara_parser.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx {
namespace {

// Current positions start at this offset while source positions start at 0, so a mix-up of the two
// shows in the markers.
constexpr u32 kBase = 100;

class Diacritiser : public testing::Test {
 protected:
  Diacritiser() {
    for (const char* key :
         {"araparsernumparts", "nrpart_tn", "araparsermapXBI2A", "araparseroldPuncClass"})
      language.Setting(key, "1");
    language.Setting("araparserspacedout", ",.(").Setting("araparsersmspunc", ":");
    EXPECT_OK(harness.params().ParamSetStr("langcode", "ARW"));
    EXPECT_OK(harness.params().ParamSetStr("fecfg", "std"));
  }
  // Stages must close while the dictionaries and rules still exist. Those are declared after the
  // harness and so are destroyed before it.
  ~Diacritiser() override { harness.CloseStages(); }

  void SetRules(std::vector<std::string> corrections,
                std::vector<std::string> standardizations = {},
                std::vector<std::string> embedded = {}) {
    // Writes the count, then one numbered setting for each rule: three standardizations give a
    // count of 3 and the keys araparserstandardize0 to araparserstandardize2. An empty list still
    // writes its count of 0.
    const auto add = [&](const char* count_key, const std::string& prefix, const auto& list) {
      language.Setting(count_key, std::to_string(list.size()));
      for (size_t i = 0; i < list.size(); ++i)
        language.Setting(prefix + std::to_string(i), list[i]);
    };
    add("araparsernumpostcorrrules", "araparserpostcorr", corrections);
    add("araparsernumstandardize", "araparserstandardize", standardizations);
    add("araparsernumecharrewrite", "araparserecharrewrite", embedded);
  }

  // Names and levels pair up by place: tri holds windows of three characters and bi windows of
  // two. The count has to equal the number of names.
  void UseNgrams() {
    language.Setting("araparsernumdicts", "2")
        .Setting("araparserdicname", "tri+bi")
        .Setting("araparserngramlevel", "3+2");
  }

  ErrorCode Open(std::string_view grammar = "") {
    dictionaries.emplace(harness, language);
    rules.emplace(harness, grammar);
    return harness.AddStage(tts_kx_fe_ara_parser_GetInterface);
  }

  // Sends the text as the word parser would, with a marker for each word, and `others`.
  ErrorCode Send(std::string_view text, std::vector<MarkerT> others = {}) {
    std::vector<MarkerT> input = {{MARKER_SYNC, 0, u32(text.size()), kBase, u32(text.size())}};
    for (const std::string_view word : Tokens(text, " ")) {
      const u32 at = word.data() - text.data();
      input.push_back({MARKER_WORD, at, u32(word.size()), kBase + at, u32(word.size())});
    }
    for (MarkerT& other : others) other.cur_pos += kBase;
    // The extra markers go behind the sentence marker but ahead of the words, whatever their
    // positions, so the stage can get markers that are not sorted by position.
    input.insert(input.begin() + 1, others.begin(), others.end());
    return harness.RunText(text, input);
  }

  std::string Run(std::string_view text, std::vector<MarkerT> others = {}) {
    EXPECT_OK(Send(text, std::move(others)));
    markers = harness.TakeMarkers();
    // The stage's text ends in a NUL, which is cut off here.
    return std::string(UpToNul(harness.TakeText()));
  }

  test::StageHarness harness;
  datakit::DictionaryWriter language;
  std::optional<test::TestDictionaries> dictionaries;
  std::optional<test::TestRules> rules;
  std::vector<MarkerT> markers;
};

MarkerT Type(u32 at, const char* name) {
  return {.type = MARKER_SET_TN, .cur_pos = at, .arg = name};
}

TEST_F(Diacritiser, CleansSpacingOutsideSpecialRegions) {
  ASSERT_OK(Open());
  const MarkerT phonetic{.type = MARKER_SET_PHON, .arg = "x"};
  // Configured punctuation is set apart at the edge of a word, not inside 1.5 or b.t, and it stays
  // attached in sms, spell and phonetic regions. In the second case the marker at 2 stands between
  // two blanks, so these are not merged into one.
  const std::tuple<const char*, std::vector<MarkerT>, const char*> cases[] = {
      {"(ktb,   1.5 b.t.", {}, "( ktb , 1.5 b.t . "},
      {"b  t  ", {Type(2, "normal")}, "b  t "},
      {"b:, t:,", {Type(0, "SMS"), Type(4, "normal")}, "b:, t: , "},
      {"b,  t,", {Type(0, "spell"), Type(4, "")}, "b,  t , "},
      {"b, t,", {phonetic, Type(2, "normal")}, "b, t , "},
      {"b §.", {}, "b §."}};
  for (const auto& [text, others, expected] : cases) EXPECT_EQ(Run(text, others), expected);

  Run("ktb, x");
  // The output is "ktb , x ", 8 bytes from 6. The comma becomes a word of its own, at 3 in the
  // source and at 4 behind the base in the output.
  EXPECT_THAT(markers, testing::ElementsAre(MarkerT{MARKER_SYNC, 0, 6, kBase, 8},
                                            MarkerT{MARKER_WORD, 0, 3, kBase},
                                            MarkerT{MARKER_WORD, 3, 1, kBase + 4},
                                            MarkerT{MARKER_WORD, 5, 1, kBase + 6}));
}

TEST_F(Diacritiser, APhoneticWordKeepsItsRegion) {
  ASSERT_OK(Open());
  const MarkerT phonetic{.type = MARKER_SET_PHON, .cur_pos = 3, .arg = "x"};
  for (const std::string text : {"ba ku t ", "ba au t "}) {
    EXPECT_EQ(Run(text, {phonetic, Type(5, "normal")}), text);
    std::vector<u32> region;
    for (const MarkerT& marker : markers) {
      if (marker.type == MARKER_SET_PHON || marker.type == MARKER_SET_TN) {
        region.push_back(marker.cur_pos - kBase);
      }
    }
    EXPECT_THAT(region, testing::ElementsAre(3, 5)) << text;
  }
}

TEST_F(Diacritiser, TakesTheLongestGroupAndTheHighestPriority) {
  auto& tn = language["tn"];
  tn.AddFields("fy byt", {"fiy bayot"})
      .AddFields("fy", {"fay"})
      .AddFields("ktb", {"kutub", "", "", "", "", "3"});
  // Of the entries for ktb, those with 7 beat the one with 3, and the earlier of the two equal
  // ones wins: katab.
  tn.AddFields("ktb", {"katab", "", "", "", "", "7"})
      .AddFields("ktb", {"kutib", "", "", "", "", "7"})
      .AddFields("bbbbbbbbbb", {"ba"});
  language["isolatedword"].AddFields("ktb", {"kitAb"});
  ASSERT_OK(Open());
  EXPECT_EQ(Run("fy byt ktb bbbbbbbbbb", {{.type = MARKER_INSERT_PAUSE, .cur_pos = 3}}),
            "fiy bayot katab bbbbbbbbbb ");
  // The pause at 3 fell inside the group fy byt, so it moves to the group's start. The group keeps
  // one word marker, with the source span of fy, and ktb follows at 10, the length of "fiy bayot
  // ".
  EXPECT_THAT(markers, testing::ElementsAre(testing::_, MarkerT{MARKER_INSERT_PAUSE, 0, 0, kBase},
                                            MarkerT{MARKER_WORD, 0, 2, kBase},
                                            MarkerT{MARKER_WORD, 7, 3, kBase + 10}, testing::_));
  EXPECT_EQ(Run("ktb."), "kitAb . ");
  // A language change inside the group, unlike a pause, splits it, so fy is looked up alone.
  EXPECT_EQ(Run("fy byt", {{.type = MARKER_SET_LANG, .cur_pos = 3, .arg = "Latin"}}), "fay byt ");
}

TEST_F(Diacritiser, ReconcilesWithTheInputAndCorrectsTheResult) {
  auto& words = language["isolatedword"];
  words.AddFields("ktb", {"kataba"})
      .AddFields("Akl", {"Bakala"})
      .AddFields("bt", {"ba^t^a"})
      .AddFields("sAl", {"sAal"})
      .AddFields("zz", {"yaz"});
  ASSERT_OK(Open());
  // An entry is found by the letters without vowels, and the vowels that the input does write win:
  // kutb finds kataba, keeps its u and takes the remaining vowels, giving kutaba. X is looked up
  // as A but stays X.
  const std::pair<const char*, const char*> cases[] = {
      {"kutb", "kutaba "}, {"Xkl", "Xakala "}, {"Akli", "Bakali "}, {"bata", "ba^ta "},
      {"saAl", "saBal "},  {"zuz", "zuz "},  // other letters: the word stays as it came
      {"XaqR", "XaqR "}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(Run(text), expected);
  ASSERT_OK(harness.params().ParamSetStr("langcode", "FAI"));
  EXPECT_EQ(Run("saAl"), "saAal ");
}

TEST_F(Diacritiser, AppliesTheConfiguredRules) {
  SetRules({"a_aN_ENDWORD", "ta_ti_IFNOTFOLLOWEDBY_b"}, {"q_k", "b_b", "zz_s"}, {"t_p"});
  language["isolatedword"]
      .AddFields("kt", {"kata"})
      .AddFields("tbt", {"tabatu"})
      .AddFields("tl", {"talu"})
      .AddFields("btb", {"bitab"});
  ASSERT_OK(Open());
  // qut is standardized to kut, finds kata, keeps its u as kuta, and the end-of-word rule makes
  // that kutaN. In tbut the ta stands before b and stays; in tlu it becomes ti. zztaz has no entry
  // and comes back untouched by either kind of rule.
  const std::pair<const char*, const char*> cases[] = {{"qut", "kutaN "},
                                                       {"tbut", "tabutu "},
                                                       {"tlu", "tilu "},
                                                       {"btb", "bitab "},
                                                       {"zztaz", "zztaz "}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(Run(text), expected);
}

TEST_F(Diacritiser, RefusesACountThatTheNamesDoNotMatch) {
  language.Setting("araparsernumdicts", "2").Setting("araparserdicname", "a+b+c");
  // Opening succeeds; the mismatch comes to light with the first sentence.
  ASSERT_OK(Open());
  EXPECT_EQ(Send("b"), 0x8c702000);
  EXPECT_TRUE(harness.log.HasEvent(54003));
}

TEST_F(Diacritiser, PassesTextWithoutMarkersAndRefusesWhatOffsetsCannotHold) {
  ASSERT_OK(Open());
  ASSERT_OK(harness.RunText("ka,  b"));
  EXPECT_EQ(harness.TakeText(), "ka,  b");
  EXPECT_EQ(Send(std::string(65536, 'b')), 0x8c702007);
}

// The reference sums, for each letter, the counts of the windows of the first dictionary that has
// any.
TEST_F(Diacritiser, NgramChoiceAgreesWithADirectReference) {
  std::mt19937 random(1);
  const std::string slots[] = {"b", "t", "k", " ", "@"};
  std::map<std::string, std::pair<int, std::string>> windows;  // count, and a vowel for each slot
  // A blank at either edge of a window is written as Φ in the key, while an inner blank stays a
  // blank.
  const auto key_of = [](std::string window) {
    if (window.back() == ' ') window.replace(window.size() - 1, 1, "Φ");
    return window[0] == ' ' ? window.replace(0, 1, "Φ") : window;
  };
  for (int i = 0; i < 70; ++i) {
    std::string window, vowels, variant;
    for (int slot = i % 4 == 0 ? 2 : 3; slot > 0; --slot) {
      window += slots[random() % 5];
      vowels += "aui"[random() % 3];
      variant += std::string(1, vowels.back()) + ";";
    }
    const int count = 1 + random() % 9999;
    // A window drawn twice keeps its first count, and the dictionary gets no second entry that the
    // reference would not know.
    if (windows.insert({window, {count, vowels}}).second) {
      language[window.size() == 3 ? "tri" : "bi"].AddFields(key_of(window),
                                                            {std::to_string(count), variant});
    }
  }
  UseNgrams();
  SetRules({"never_used"});
  ASSERT_OK(Open());

  // Long sentences overrun the cache; short ones never hit it.
  for (int words : {1, 2, 5, 60}) {
    std::string text, expected;
    for (int i = 0; i < words; ++i) {
      for (int letters = 1 + random() % 4; letters > 0; --letters) text += slots[random() % 3];
      text += " ";
    }
    const std::string padded = "@@" + text + "@@";
    for (size_t at = 0; at < text.size(); ++at) {
      // Scores are doubled counts, which leaves room for 1 to break a tie without outweighing a
      // real difference: counts 5 and 5 give 11 and 10, but 5 and 6 give 11 and 12.
      std::map<char, int> scores;
      // Pairs are asked only when no triple gave a score. Windows with the letter in their last
      // slot are not asked: level 3 tries two places, level 2 one.
      for (size_t level = 3; level >= 2 && scores.empty() && text[at] != ' '; --level) {
        for (size_t place = 1; place < level; ++place) {
          const auto found = windows.find(padded.substr(at + 3 - place, level));
          if (found == windows.end()) continue;
          // A tie goes to the window that is asked last, the one that starts with the letter.
          scores[found->second.second[place - 1]] += 2 * found->second.first + (place == 1);
        }
      }
      expected += text[at];
      const auto best = std::max_element(scores.begin(), scores.end(),
                                         [](auto a, auto b) { return a.second < b.second; });
      if (best != scores.end()) expected += best->first;
    }
    EXPECT_EQ(Run(text), expected);
  }
}

TEST_F(Diacritiser, TheInputBindsTheNgramChoice) {
  UseNgrams();
  language["bi"]
      .AddFields("bt", {"30000", "u;", "a^;"})
      .AddFields("Ak", {"5", "√Xa;", "√Ii;"})
      .AddFields("Al", {"5", "o;"});
  language["tri"].AddFields("k Θ", {"1", "N;;"});
  ASSERT_OK(Open());
  // A written vowel limits the choice: bat agrees with a^ and becomes ba^t, while bit fits neither
  // variant and stays. A variant can also settle the letter: with √Xa, Xk becomes Xak. In "k," the
  // comma is set apart first, so the window for k is k, blank, comma, which matches the key with
  // Θ.
  const std::pair<const char*, const char*> cases[] = {
      {"bt", "ba^t "}, {"bat", "ba^t "}, {"bit", "bit "}, {"Xk", "Xak "},
      {"Iuk", "Iuk "}, {"Xl", "Aol "},   {"Xm", "Xm "},   {"k,", "kN , "}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(Run(text), expected);
  ASSERT_OK(harness.params().ParamSetStr("araparsermode", "DICT_ONLY"));
  EXPECT_EQ(Run("bt"), "bt ");
}

TEST_F(Diacritiser, TheTreeChoosesAmongDictionaryAndGrammarCandidates) {
  language["arwpos"].AddFields("ktb", {"VERB kataba NOUN kutub"}).AddFields("fy", {"PREP fiy"});
  language.Setting("araposmap", "FBAD|INVALID|").Setting("araposmap", "PCONJ+||");
  const datakit::IgTree known{{"ARAPARSER_PREVPOS", "class"},
                              {"VERB", {{"PREP", {"NOUN"}}, {"GUESS", {"NOUN"}}}}};
  // This feature holds a word's last letter, as the dump in the next test shows for ktb. So mz is
  // taken for GUESS, which makes the following ktb a NOUN, and zm for OTHER, which leaves it a
  // VERB.
  const datakit::IgTree unknown{{"ARAPARSER_PREFIX1_CHAR", "class"}, {"OTHER", {{"z", {"GUESS"}}}}};
  harness.AddData("clc/arw/std",
                  datakit::WriteArchive({{"diacritizerknownpos_igtree", WriteIgTree(known)},
                                         {"diacritizeroovpos_igtree", WriteIgTree(unknown)}}));
  ASSERT_OK(Open(R"(
    module diac_decomp_1
      "wdrs" -> "[wa:CONJ,wi:BAD/daros:NOUN,daras:VERB]" / ^ _ $
  )"));
  const std::pair<const char*, const char*> cases[] = {
      {"ktb", "kataba "},         {"fy ktb", "fiy kutub "}, {"kutb", "kutaba "},
      {"mz ktb", "mz kutub "},    {"zm ktb", "zm kataba "}, {"wdrs", "wadaras "},
      {"fy wdrs", "fiy wadaros "}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(Run(text), expected);

  harness.heap.FailEachAllocation([&] { return Send("fy wdrs, kutb mz"); });
}

TEST_F(Diacritiser, WithoutModelsItFailsOrDumpsFeatures) {
  language["arwpos"].AddFields("fy", {"PREP fiy"});
  // With arwpos present and no trees, opening fails. Setting araparsergetfv lets the stage open
  // and log features instead.
  EXPECT_EQ(Open(), 0x8c702000);
  EXPECT_TRUE(harness.log.HasEvent(54005));
  harness.CloseStages();
  ASSERT_OK(harness.params().ParamSetInt("araparsergetfv", 1));
  ASSERT_OK(harness.AddStage(tts_kx_fe_ara_parser_GetInterface));
  harness.log.SetLevel(kLogDetail);
  Run("ktb");
  EXPECT_TRUE(
      harness.log.HasLine("0 0 FEATUREVECTOR:OOV:17:ktb ARAPARSER_WORD ktb ARAPARSER_PREVPOS SB "
                          "ARAPARSER_PREVPOSPOS = "));
  // The value = stands for an absent feature. For ktb the two-letter affix is kt, but three
  // letters would be the whole word, so there is none.
  EXPECT_TRUE(
      harness.log.HasLine("ARAPARSER_SUFFIX2_CHAR kt ARAPARSER_SUFFIX3_CHAR = "
                          "ARAPARSER_SUFFIX4_CHAR = ARAPARSER_PREFIX1_CHAR b "));
}

TEST_F(Diacritiser, OnRandomTextLettersAndVowelsSurviveAndMarkersStayInOrder) {
  UseNgrams();
  SetRules({"never_used"});
  language["tn"].AddFields("bt", {"bato"}).AddFields("b t", {"bi tu"});
  language["bi"].AddFields("bk", {"25000", "u;"}).AddFields("tΦ", {"3", "N;"});
  ASSERT_OK(Open());
  const auto without = [](std::string text, std::string_view set) {
    std::erase_if(text, [&](char ch) { return Contains(set, ch); });
    return text;
  };
  std::mt19937 random(2);
  u32 expected_growth = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int pieces = 1 + random() % 14; pieces > 0; --pieces) {
      text += std::array{
          "b", "t", "k", "ba", "ti", "ka^", " ", "  ", ",", "(", "7", "é"}[random() % 12];
    }
    const u32 at = random() % text.size();
    const std::string output = Run(text, {{.type = MARKER_INSERT_PAUSE, .cur_pos = at},
                                          Type(at, round % 5 ? "sms" : "spell")});
    SCOPED_TRACE(text + " gave " + output);
    ASSERT_EQ(without(output, " ^FNKauioR"), without(text, " ^FNKauioR"));
    size_t found = 0;
    // find returns npos on failure, and npos + 1 is 0. Otherwise found moves just past the match,
    // so the input's characters, vowels included, must turn up in their order.
    for (char ch : without(text, " ")) ASSERT_NE(found = output.find(ch, found) + 1, 0u);
    ASSERT_TRUE(std::is_sorted(markers.begin(), markers.end(),
                               [](auto& a, auto& b) { return a.cur_pos < b.cur_pos; }));
    ASSERT_LE(markers.back().cur_pos, kBase + output.size());

    u32 growth = 0;
    ASSERT_OK(rules->view().GetInsertedBytes(InsertedBytes::kRunning, growth));
    // The count runs over the sentences so far. The 1 is for the NUL that Run cuts off, so b,
    // given back as "b ", adds 2. Where merged blanks make the text shorter, the unsigned sum
    // wraps and still agrees.
    ASSERT_EQ(growth, expected_growth += output.size() + 1 - text.size());
  }
}

}  // namespace
}  // namespace kx
