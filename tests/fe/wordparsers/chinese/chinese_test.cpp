// The Chinese word parsers, by longest match and by heaviest path, inside the real word parser, and
// the dictionary look-ups that they share with the Thai one.
#include <gmock/gmock.h>

#include <random>

#include "datakit/phoneme_map_writer.h"
#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "fe/pronunciation/clm.h"
#include "fe/pronunciation/phonmap.h"
#include "fe/pronunciation/words/fe_oneword.h"
#include "fe/wordparsers/chinese/chinese_parser.h"
#include "tests/support/asian/asian_stage.h"
#include "tests/support/rules/test_rules.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// The entries overlap on purpose: 中国人 can also be cut as 中国 and 人, or into single characters with
// "char" readings, so a result shows which match was taken. 们 is known only inside 我们. Each call
// returns a fresh writer, which a test may extend without touching the others.
datakit::DictionaryWriter Mandarin() {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win936").Setting("translitdef", "null");
  language["word"]
      .Add("我们", "wo3men5")
      .Add("是", "shi4")
      .Add("中国", "zhong1guo2")
      .Add("中国人", "zhong1guo2ren2")
      .Add("人", "ren2");
  language["char"].Add("我", "wo3").Add("中", "zhong1").Add("国", "guo2").Add("人", "ren2");
  return language;
}

TEST(MaxWords, SegmentsASentenceByTheLongestWords) {
  AsianStage stage;
  ASSERT_OK(
      stage.Open("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface, Mandarin()));
  // 好 is known to no dictionary: it is left out, and its text goes with the word before.
  const ParsedText parsed = stage.Parse("我们好是中国人");
  EXPECT_THAT(parsed.words, ElementsAre("wo3men5", "shi4", "zhong1guo2ren2"));
  EXPECT_THAT(parsed.sources, ElementsAre("我们好", "是", "中国人"));
  // U+6211 U+4EEC, U+662F, U+4E2D U+56FD U+4EBA, each unit low byte first.
  EXPECT_THAT(parsed.Arguments(MARKER_SET_HEXA), ElementsAre("1162ec4e", "2f66", "2d4efd56ba4e"));
}

TEST(MaxWords, RandomTextIsCutIntoWordsThatCoverIt) {
  AsianStage stage;
  ASSERT_OK(
      stage.Open("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface, Mandarin()));
  const Strings pieces = {"我", "们", "是", "中", "国", "人", "好", "們"};
  std::mt19937 random(6);
  for (int round = 0; round < 100; ++round) {
    // Text that no dictionary knows goes with the word before it, so the text opens with 我 to give
    // an unknown character such as 好 a word to join. With that, the sources put end to end must
    // give back the whole text.
    std::string text = "我";
    // Adds 0 to 19 pieces. The generator has a fixed seed, so a failing text comes up again on the
    // next run.
    for (size_t count = random() % 20; count > 0; --count) text += pieces[random() % pieces.size()];
    std::string joined;
    for (const std::string& source : stage.Parse(text).sources) joined += source;
    ASSERT_EQ(joined, text);
  }
}

TEST(ChineseParsers, SurviveRefusedMemory) {
  const std::vector<std::pair<const char*, GetInterfaceFunction>> parsers = {
      {"pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface},
      {"pp/wparser_dag", tts_kx_wparserDag_GetInterface}};
  for (const auto& [name, implementation] : parsers) {
    datakit::DictionaryWriter language = Mandarin();
    // Domains and the "t2s" dictionary are switched on so that their code paths also meet refused
    // allocations; the text below uses both, with 國 and the bank domain.
    language.Setting("useppdomains", "1");
    language["t2s"].Add("國", "国");
    AsianStage stage;
    ASSERT_OK(stage.Open(name, implementation, language));
    // Opening stays outside the lambda, so the refusals fall on starting, feeding and running.
    // KX_TRY hands the first error back at once, and the same open stage is used for every
    // attempt.
    stage.heap.FailEachAllocation([&] {
      KX_TRY(stage.Start());
      KX_TRY(stage.FeedText("我们好是中國人\033\\tn=spell\\中\033\\tn=bank\\人"));
      stage.EndInput();
      return stage.Run();
    });
  }
}

// Entries of any shape, with separators, numbers, backslashes and marks, never break a parser.
TEST(ChineseParsers, HostileEntriesAreHarmless) {
  const Strings keys = {"中", "国", "中国", "人", "国人"};
  const Strings bits = {"\t", ",", "\\", "#", "#9", "!", "(", "normal", "a", "99999999", "\x10"};
  std::mt19937 random(8);
  for (int round = 0; round < 40; ++round) {
    datakit::DictionaryWriter language;
    language.Setting("transcoder", "win936").Setting("translitdef", "null");
    // Odd rounds turn on back transcription and "nrpart_g2p", so the same kind of entries is also
    // read in those modes; even rounds read them without.
    if (round % 2 == 1) language.Setting("backtrans", "1").Setting("nrpart_g2p", "1");
    for (const char* dictionary : {"word", "char", "g2p", "t2s"}) {
      for (const std::string& key : keys) {
        std::string entry;
        // Joins 0 to 11 bits, so an entry may also be empty. The same five keys go into all four
        // dictionaries, which makes a damaged entry likely at every look-up of the text below.
        for (size_t count = random() % 12; count > 0; --count)
          entry += bits[random() % bits.size()];
        language[dictionary].Add(key, entry);
      }
    }
    for (const auto& [name, implementation] :
         std::vector<std::pair<const char*, GetInterfaceFunction>>{
             {"pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface},
             {"pp/wparser_dag", tts_kx_wparserDag_GetInterface}}) {
      AsianStage stage;
      ASSERT_OK(stage.Open(name, implementation, language));
      // The words are not compared, since random entries have no expected reading; what counts is
      // that the parser gets through the text.
      stage.Parse("中国人国中\033\\tn=spell\\中国");
    }
  }
}

TEST(MaxWords, AShortMaximumStillTakesWholeCharacters) {
  AsianStage stage;
  // Set before Open because the parser checks the value while it opens, as the next test shows by
  // the error that Open returns.
  ASSERT_OK(stage.params().ParamSetStr("maxdctwordlen", "1"));
  ASSERT_OK(
      stage.Open("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface, Mandarin()));
  // The maximum rules out 中国 and 中国人, so the text falls apart into characters: 中 and 国 get their
  // "char" readings, for neither is an entry of "word".
  EXPECT_THAT(stage.Parse("中国人").words, ElementsAre("zhong1", "guo2", "ren2"));
  EXPECT_THAT(stage.Parse(R"(~\tn=spell\中国)").text, ::testing::StartsWith("zhong1 guo2 "));
}

TEST(MaxWords, AMaximumOutOfRangeIsRefused) {
  // 0 and 256 lie just outside the accepted range, and x is not a number. The test above shows
  // that 1 is accepted.
  for (const char* value : {"0", "256", "x"}) {
    AsianStage stage;
    ASSERT_OK(stage.params().ParamSetStr("maxdctwordlen", value));
    EXPECT_EQ(
        stage.Open("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface, Mandarin()),
        ErrorCode(0x8c202007))
        << value;
  }
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dag", tts_kx_wparserDag_GetInterface, Mandarin()));
  // Opening went well without the parameter, so the refusal below must come from the reopening,
  // which reads the value again.
  ASSERT_OK(stage.params().ParamSetStr("maxdctwordlen", "0"));
  EXPECT_EQ(stage.stage(AsianStage::kWordParser).Call(&ComponentInterface::ObjReopen),
            ErrorCode(0x8c202007));
}

TEST(MaxWords, TraditionalCharactersAreLookedUpSimplified) {
  datakit::DictionaryWriter language = Mandarin();
  language["t2s"].Add("國", "国").Add("們", "们");
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface, language));
  const ParsedText parsed = stage.Parse("我們是中國人");
  // The keys are found by their simplified form, 中國人 by way of 中国人, but the spans count in the
  // text that was fed, so the sources keep the traditional characters.
  EXPECT_THAT(parsed.words, ElementsAre("wo3men5", "shi4", "zhong1guo2ren2"));
  EXPECT_THAT(parsed.sources, ElementsAre("我們", "是", "中國人"));
}

TEST(MaxWords, ADomainOfItsOwnChoosesItsEntries) {
  datakit::DictionaryWriter language = Mandarin();
  language.Setting("useppdomains", "1");
  // The tab parts the reading from its list of domains. An empty list serves any domain that no
  // other entry names: "normal" and "other" get xing2, while "bank", the second name in its list,
  // gets hang2 although that entry comes later.
  language["word"].Add("行", "xing2\t").Add("行", "hang2\taddress,bank");
  language["word"].Add("行人", "hang2ren2\tbank");
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface, language));
  EXPECT_THAT(stage.Parse("行").words, ElementsAre("xing2"));
  EXPECT_THAT(stage.Parse(R"(~\tn=bank\行~\tn=normal\)").words, ElementsAre("hang2"));
  EXPECT_THAT(stage.Parse(R"(~\tn=other\行~\tn=normal\)").words, ElementsAre("xing2"));
  // A word that only another domain knows is not found, and its shorter keys are tried.
  EXPECT_THAT(stage.Parse("行人").words, ElementsAre("xing2", "ren2"));
  // In its own domain the longer key is found again and beats the pair 行 and 人.
  EXPECT_THAT(stage.Parse(R"(~\tn=bank\行人~\tn=normal\)").words, ElementsAre("hang2ren2"));
}

// A test's own look-ups, through the real dictionary service.
class Lookups : public testing::Test {
 protected:
  // The dictionaries are built first because Init takes the address of their view; they must stay
  // in place as long as `words` is used. The 1 is the number of dictionary parts to search.
  void Open(const datakit::DictionaryWriter& language, bool back_transcription = false) {
    dictionaries.emplace(install, language);
    words.Init({&dictionaries->view(), 1, false, back_transcription});
  }
  // Returns "(none)" when nothing was found, which keeps that case apart from an entry whose text
  // is empty.
  std::string Word(std::string_view key, std::string_view domain) {
    bool found = false;
    mrblstring out(install.rsrc().heap);
    EXPECT_OK(words.LookUpWord(key, domain, found, out));
    return found ? std::string(out.view()) : "(none)";
  }

  // The order of the members matters: `words` is built from the heap of `install`, so `install`
  // comes first. Members are destroyed in reverse, so `words` goes before the dictionaries that it
  // points to.
  TestInstall install;
  std::optional<TestDictionaries> dictionaries;
  DictionaryWords words{install.rsrc().heap, Log(install.rsrc(), kWparserImplModule)};
};

TEST_F(Lookups, WordEntriesAreChosenByDomain) {
  datakit::DictionaryWriter language;
  // "k" has an entry with domains and one with an empty list to fall back on, "other" has no
  // fallback, and "plain" has no tab at all, which lets it serve every domain asked for here.
  language["word"].Add("k", "a\tx,y").Add("k", "b\t").Add("other", "c\tx").Add("plain", "p");
  Open(language);
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"k", "y", "a"},
      {"k", "normal", "b"},
      {"k", "z", "b"},
      {"other", "x", "c"},
      {"other", "normal", "(none)"},
      {"plain", "any", "p"},
      {"missing", "normal", "(none)"},
  };
  for (const auto& [key, domain, expected] : cases)
    EXPECT_EQ(Word(key, domain), expected) << key << " " << domain;
}

TEST_F(Lookups, BackTranscriptionsSumTheFrequencies) {
  datakit::DictionaryWriter language;
  // This setting gives the letter N for the part of speech n, which the entries below carry behind
  // the "!" of their fifth field.
  language.Setting("backtrans", "1").Setting("backtrans_n", "N");
  for (const char* key : {"中国", "中"}) {
    // Three entries under one key, which differ only in their ninth field, the frequency. The two
    // keys get the same three, so the results below differ just by the length of the key.
    for (const char* frequency : {"10", "20", "30"})
      language["g2p"].AddFields(key, {"", "", "", "", "base!n(x)", "", "", "", frequency});
  }
  language["g2p"].AddFields("国", {"", "", "", "", "guo", ""});
  Open(language, true);
  // Each matched entry adds its parts of speech.
  EXPECT_EQ(Word("中国", ""), "中国\\NNN\\60");
  EXPECT_EQ(Word("中", ""), "中\\NNN\\30");  // 5 + 10 + 15
  // This entry ends before the ninth field and names no part of speech, so the middle field is
  // empty and the text of the fifth field takes the last place.
  EXPECT_EQ(Word("国", ""), "国\\\\guo");
}

TEST_F(Lookups, WithoutPartsNothingIsFound) {
  datakit::DictionaryWriter language;
  language["g2p"].AddFields("k", {"", "", "", "", "base", "", "", "", "5"});
  dictionaries.emplace(install, language);
  // Init is called directly because Open passes one part. With 0 parts the entry for "k" is there
  // but is never reached, and that counts as not found, not as an error.
  words.Init({&dictionaries->view(), 0, false, true});
  EXPECT_EQ(Word("k", ""), "(none)");
}

TEST_F(Lookups, ANumberedReadingStandsForOneByte) {
  datakit::DictionaryWriter language;
  language["word"].Add("x", "x");
  // Only a "#" with a number behind it is turned into a byte: #32 becomes a space. A lone "#" and
  // "#x" stay as they are written.
  language["char"].Add("a", "#32").Add("b", "#").Add("c", "#x");
  Open(language);
  // One entry serves all the look-ups, so each of them must replace the transcription that the one
  // before left there.
  WordmEntry entry(install.rsrc().heap);
  for (const auto& [text, expected] :
       std::vector<std::pair<const char*, const char*>>{{"a", " "}, {"b", "#"}, {"c", "#x"}}) {
    ASSERT_OK(words.CharLookupChinese(text, 0, kNormalDomain, entry));
    EXPECT_EQ(entry.transcription.view(), expected) << text;
    // None of the three is a key of "word", so this look-up falls back on the "char" reading and
    // must treat the number in the same way.
    ASSERT_OK(words.LookupChinese(text, 7, kNormalDomain, entry));
    EXPECT_EQ(entry.transcription.view(), expected) << text;
  }
}

// The heaviest path against every way of cutting the text. A word's weight is
// floor(log2(frequency + 1)) - 23; a character from which no word starts weighs -23.
struct Toy {
  // The same words and frequencies as in the language under test; the two must agree or the totals
  // cannot be compared.
  std::map<std::string, int> frequencies;

  int Weight(const std::string& word) const {
    const auto found = frequencies.find(word);
    if (found == frequencies.end()) return -23;
    // bit_width(n) is floor(log2(n)) + 1, hence the - 1. A frequency of 1000 gives bit_width(1001)
    // = 10 and a weight of 9 - 23 = -14; a frequency of 0 gives -23, the same as an unknown
    // character.
    return int(std::bit_width(unsigned(found->second + 1))) - 1 - 23;
  }
  // The best total over all cuttings; `characters` are three bytes each.
  int Best(const std::string& text, size_t from = 0) const {
    if (from == text.size()) return 0;
    int best = std::numeric_limits<int>::min();
    bool any = false;
    // Tries words of one to seven characters, 21 bytes at most, which is more than the three
    // characters that the test's longest words have.
    for (size_t end = from + 3; end <= text.size() && end - from <= 7 * 3; end += 3) {
      const std::string word = text.substr(from, end - from);
      if (frequencies.count(word) == 0) continue;
      any = true;
      best = std::max(best, Weight(word) + Best(text, end));
    }
    // The single step of -23 is open only where no word starts. Where one does, a word must be
    // taken, even if skipping a character would lead to a better total.
    return any ? best : -23 + Best(text, from + 3);
  }
};

TEST(HeaviestPath, EqualsBruteForce) {
  const Strings characters = {"一", "二", "三", "四", "五"};
  std::mt19937 random(7);
  for (int round = 0; round < 15; ++round) {
    Toy toy;
    datakit::DictionaryWriter language;
    language.Setting("transcoder", "win936").Setting("translitdef", "null");
    for (int count = 0; count < 12; ++count) {
      std::string word;
      for (size_t length = 1 + random() % 3; length > 0; --length)
        word += characters[random() % characters.size()];
      // A word drawn twice is skipped; otherwise the dictionary would hold two entries for it
      // while the map kept one frequency.
      if (toy.frequencies.count(word) != 0) continue;
      toy.frequencies[word] = int(random() % 5000);
      // The entry is the transcription, an empty field and the frequency, parted by backslashes,
      // such as 一二\\1000.
      language["word"].Add(word, word + "\\\\" + std::to_string(toy.frequencies[word]));
    }
    // Each character needs a reading, or one that starts no word would become an empty word
    // without a source, and the joined sources would lack it.
    for (const std::string& character : characters) language["char"].Add(character, "c");
    AsianStage stage;
    ASSERT_OK(stage.Open("pp/wparser_dag", tts_kx_wparserDag_GetInterface, language));
    for (int text_round = 0; text_round < 10; ++text_round) {
      std::string text;
      for (size_t length = 1 + random() % 10; length > 0; --length)
        text += characters[random() % characters.size()];
      const ParsedText parsed = stage.Parse(text);
      int total = 0;
      std::string joined;
      for (const std::string& source : parsed.sources) {
        total += toy.Weight(source);
        joined += source;
      }
      ASSERT_EQ(joined, text);
      // Only the totals are compared, because several cuttings may weigh the same and any of them
      // is a heaviest path.
      ASSERT_EQ(total, toy.Best(text)) << text;
    }
  }
}

// 甲乙 丙 and 甲 乙丙 weigh the same; of two equal paths the one whose last word is longer wins.
TEST(HeaviestPath, OfEqualPathsTheLongerLastWordWins) {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win936").Setting("translitdef", "null");
  for (const char* word : {"甲", "甲乙", "乙丙", "丙"})
    language["word"].Add(word, std::string(word) + "\\\\1000");
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dag", tts_kx_wparserDag_GetInterface, language));
  // Each word weighs 9 - 23 = -14, so both paths total -28 and only the rule for equal paths
  // decides.
  EXPECT_THAT(stage.Parse("甲乙丙").words, ElementsAre("甲", "乙丙"));
}

TEST(HeaviestPath, SegmentsASentence) {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win936").Setting("translitdef", "null");
  // 研究生 is the commoner word, but 研究 生命 weighs more than 研究生 命.
  language["word"]
      .Add("研究", "研究\\\\1000")
      .Add("研究生", "研究生\\\\2000")
      .Add("生命", "生命\\\\1000")
      .Add("起源", "起源\\\\500")
      .Add("的", "的\\\\50000");
  language["char"].Add("命", "ming4");
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dag", tts_kx_wparserDag_GetInterface, language));
  const ParsedText parsed = stage.Parse("研究生命的起源");
  // 研究 and 生命 weigh -14 each, -28 together. 研究生 weighs 10 - 23 = -13, but 命 starts no word and
  // adds -23, which makes -36.
  EXPECT_THAT(parsed.words, ElementsAre("研究", "生命", "的", "起源"));
  EXPECT_THAT(parsed.sources, ElementsAre("研究", "生命", "的", "起源"));
  // An unknown character becomes a word of its "char" reading.
  EXPECT_THAT(stage.Parse("研究生命").words, ElementsAre("研究", "生命"));
  EXPECT_THAT(stage.Parse("命的").words, ElementsAre("ming4", "的"));

  // A failed reading of a character fails the text, wherever the character stands.
  const ErrorCode damaged = kDctLkpModule.Error(Reason::kIncompatibleData);
  // From here on, reading 命 from "char" fails. The three texts put it first, in the middle and
  // last, and the look-up's own error must come out unchanged.
  stage.dictionaries().FailLookup("char", "命", damaged);
  for (const char* text : {"命的", "的命的", "的命"})
    EXPECT_EQ(stage.RunText(text), damaged) << text;
  // The failure is still set, but this text has no 命. It also shows that the stage can be used
  // again after a text that failed.
  EXPECT_THAT(stage.Parse("研究生的").words, ElementsAre("研究生", "的"));
}

// 丁 has no "char" reading, so it is an empty word; the words behind it keep their own originals
// and spans.
TEST(HeaviestPath, AnEmptyWordUsesUpItsOriginalAndItsSpan) {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", "win936").Setting("translitdef", "null");
  language["word"].Add("中", "中\\\\10").Add("国", "国\\\\10").Add("人", "人\\\\10");
  // The three words need no readings here, because they are found in "word"; 丁 is in neither
  // dictionary.
  language["char"].Add("中", "zhong1");
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dag", tts_kx_wparserDag_GetInterface, language));
  const ParsedText parsed = stage.Parse("中丁国人");
  EXPECT_THAT(parsed.words, ElementsAre("中", "国", "人"));
  // 丁 belongs to no source, unlike in the longest-match parser, where unknown text goes with the
  // word before.
  EXPECT_THAT(parsed.sources, ElementsAre("中", "国", "人"));
  // U+4E2D, U+56FD, U+4EBA; U+4E01 belongs to the empty word.
  EXPECT_THAT(parsed.Arguments(MARKER_SET_HEXA), ElementsAre("2d4e", "fd56", "ba4e"));
}

// The words go on through the stages after the word parser: into the sentence database, where the
// pronunciation reads each transcription, and out again with its span and original.
TEST(MaxWords, WordsReachThePronunciationWithTheirSpansAndOriginals) {
  datakit::DictionaryWriter language = Mandarin();
  // The keys are the transcriptions that the word parser gives out, not the Chinese words, since
  // the pronunciation looks up what it finds in the sentence database.
  language["g2p"]
      .AddFields("wo3men5", {"wO-m@n", "N"})
      .AddFields("shi4", {"S@", "V"})
      .AddFields("zhong1guo2ren2", {"ZUN-gwO-r@n", "N"});
  AsianStage stage;
  ASSERT_OK(stage.Open("pp/wparser_dctmaxwords", tts_kx_wparserDctMaxWords_GetInterface, language));
  TestRules rules(stage);
  stage.AddData("phonmap/enu", datakit::WritePhonemeMaps({{"enu", {{"-", "."}}}}));
  ASSERT_OK(stage.AddObject("PHONMAP", tts_kx_phonmap_GetInterface));
  stage.AddComponent("fe_clm", tts_kx_CLM_GetInterface);
  // The order of these stages matters: the words must be in the sentence database before they are
  // pronounced, and are written out again only afterwards.
  ASSERT_OK(stage.AddStage(tts_kx_fe_initlingdb_GetInterface));
  ASSERT_OK(stage.AddStage(tts_kx_fe_oneword_GetInterface));
  ASSERT_OK(stage.AddStage(tts_kx_fe_deinitlingdb_GetInterface));
  const std::string text = "我们是中国人";
  ASSERT_OK(stage.RunText(text));
  Strings sources, originals;
  // ref_pos still counts in the text that was fed at the start, so the spans can be cut straight
  // out of `text`, even after all the stages in between.
  for (const MarkerT& marker : stage.TakeMarkers()) {
    if (marker.type == MARKER_WORD) sources.push_back(text.substr(marker.ref_pos, marker.ref_len));
    if (marker.type == MARKER_SET_HEXA) originals.push_back(marker.CStr());
  }
  EXPECT_THAT(sources, ElementsAre("我们", "是", "中国人"));
  EXPECT_THAT(originals, ElementsAre("1162ec4e", "2f66", "2d4efd56ba4e"));
  EXPECT_THAT(stage.TakeText(kPhonemeContentType),
              ::testing::ContainsRegex("wO.m@n.*S@.*ZUN.gwO.r@n"));
}

}  // namespace
}  // namespace kx::test
