// The word parser's Asian mode, with an implementation that takes every two characters as a word.
// In the tests' texts "~" stands for ESC.
#include <gmock/gmock.h>

#include <random>

#include "common/inet/inet.h"
#include "common/text/utf8.h"
#include "datakit/user_dictionary/user_dictionary_writer.h"
#include "fe/wordparsers/core/implementation.h"
#include "interfaces/fe_udwl.h"
#include "tests/fe/input/parsers/show_sentence.h"
#include "tests/support/asian/asian_stage.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

constexpr char kName[] = "pp/pairs";

// Cuts text into words of two characters, so that expected results can be read off the input. Init
// decides by the transcoder's name whether Normalize reports where each word came from.
struct Pairs : WparserImplementation {
  static constexpr ModuleInfo kModule{"PAIRS", "5.0", kWparserImplModuleId};
  explicit Pairs(const ResourceBundle& rsrc) : WparserImplementation(rsrc, kModule) {}

  // The transcoders "guess" and "none" give no alignment, with the unaligned flag left set or
  // cleared.
  ErrorCode Init(const WparserSetup& setup) {
    KX_LOG(log(), kLogWarning, "init %.*s %.*s parts=%d new=%d", KX_SV(setup.transcoder),
           KX_SV(setup.transliteration), setup.access.dictionary_count, setup.access.new_format);
    aligned = setup.transcoder != "guess" && setup.transcoder != "none";
    unaligned = setup.transcoder == "guess";
    return setup.transcoder == "refused" ? kModule.Error(Reason::kBadArgument) : kOk;
  }

  // A word's string is its text. Only the first word has a part of speech.
  ErrorCode Normalize(const NormalizeRequest& request) {
    TextBlock& output = request.region.scratch();
    for (std::string_view rest = request.text; !rest.empty();) {
      if (aligned) {
        // Both positions are taken before the word leaves rest and enters output. For 你好吗 in word
        // mode the entries are 0, 0 and 6, 8, since the first word is 6 bytes and gets a one-byte
        // mark on either side.
        KX_TRY(
            request.alignment.entries.Add({.input_position = u16(request.text.size() - rest.size()),
                                           .new_position = u16(output.size())}));
      }
      // A single last character makes a word of its own. The w makes an unaligned word one byte
      // longer than its source, which shows in the estimated spans.
      const std::string word =
          (aligned ? "" : "w") + std::string(TakeBytes(rest, tts_kx_Utf8_LengthInBytes(rest, 2)));
      KX_TRY(output.Append(request.word_mode ? kWordBegin + word + kWordEnd : word));
      u32 offset = 0;
      KX_TRY(request.region.strings().AddString(word, offset));
    }
    KX_TRY(request.parts_of_speech.Add(7));
    request.alignment.unaligned = unaligned;
    return request.region.IncrReplaceCurrentRegion(&request.alignment);
  }

  // The signs show in the expected results which kind of spelling was asked for: #12 for digits,
  // *a for a letter.
  ErrorCode Spell(std::string_view text, RegionEditor& region, bool alphanumeric) {
    return region.scratch().Append(kWordBegin + std::string(alphanumeric ? "#" : "*").append(text));
  }

  ErrorCode Latin(std::string_view character, mrblstring& replacement) {
    // é gives two characters, of which the first reaches the text: café comes out as cafe. Other
    // characters of more than one byte give nothing.
    return replacement.Assign(character == "é" ? "ex" : character.size() == 1 ? character : "");
  }

  bool aligned = true;
  bool unaligned = false;
};

ErrorCode PairsInterface(u32 version, const ObjectInterface*& table) {
  static constexpr IWparserImpl kTable = MakeWparserImplInterface<Pairs>();
  return HandOutInterface<Pairs>(kTable, version, table);
}

// WhatIsMissingIsReported shows that the stage refuses to work when these entries are left out.
// The dictionaries word0 and word1 are the two parts that Init logs.
datakit::DictionaryWriter Language(const char* transcoder = "win950") {
  datakit::DictionaryWriter language;
  language.Setting("transcoder", transcoder).Setting("translitdef", "null");
  language["word0"].Add("a", "a");
  language["word1"].Add("b", "b");
  return language;
}

class Asian : public testing::Test {
 protected:
  void Open(std::optional<datakit::WordBreaks> breaks = {}) {
    datakit::DictionaryWriter system;
    // These entries turn ʃiː in an IPA region into Si.
    system["ipa_enuC"].Add("ʃ", "S").Add("iː", "i");
    stage.AddData("sysdct", system.Finish());
    ASSERT_OK(stage.Open(kName, PairsInterface, Language(), breaks));
  }

  // One handle is kept, so after a second Load, Unload takes back the later dictionary and the
  // earlier one stays loaded.
  ErrorCode Load(ByteSpan data) {
    return stage.stage(AsianStage::kWordParser)
        .Call(&ComponentInterface::ResourceLoad,
              ResourceRequest{.content_type = kUserDictionaryType, .data = data}, resource);
  }
  ErrorCode Unload() {
    return stage.stage(AsianStage::kWordParser).Call(&ComponentInterface::ResourceUnload, resource);
  }

  // One sentence, without its words' strings and parts of speech.
  std::string Shown(const std::string& text) {
    ParsedText parsed = stage.Parse(text);
    std::erase_if(parsed.markers, [](const MarkerT& marker) {
      return marker.type == MARKER_SET_HEXA || marker.type == MARKER_SET_PARTOFSPEECH;
    });
    return ShowSentence(parsed.text.c_str(), parsed.markers);
  }
  void ExpectShown(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(Shown(text), expected) << text;
  }

  AsianStage stage;
  SafeHandle resource;
};

std::string RandomText(std::mt19937& random, const Strings& pieces, size_t count) {
  std::string text;
  while (count-- > 0) text += pieces[random() % pieces.size()];
  return text;
}

TEST_F(Asian, RegionsTileMixedText) {
  Open();
  stage.log.SetLevel(kLogDetail);
  std::mt19937 random(1);
  for (int round = 0; round < 30; ++round) {
    // Each round must find its own header line below, not one of an earlier round.
    stage.log.Clear();
    stage.Parse("中" +
                RandomText(random,
                           {"文", "ab", "12", " ", "☃", "😀", "%", "，", "~/+", "~/>",
                            R"(~\tn=spell\)", R"(~\tn=normal\)", R"(~\toi=orth\)"},
                           12) +
                "z");
    auto line = std::find_if(stage.log.lines.begin(), stage.log.lines.end(), [](const auto& text) {
      return Contains(text, "BEFORE utoin_RemoveNativeBlanks");
    });
    ASSERT_NE(line, stage.log.lines.end());
    const u32 length = std::stoul(line->substr(line->find("len=") + 4));
    u32 end = 0;
    // Walks the marker lines behind the header. Each region has to begin where the one before it
    // ended, which rules out gaps and overlaps, and the last has to end at the text's length.
    while (Contains(*++line, "Marker[")) {
      u32 start = 0, size = 0;
      if (!Contains(*line, " UTOI_")) continue;
      ASSERT_EQ(std::sscanf(line->c_str() + line->find("Cur("), "Cur(%u,%u)", &start, &size), 2);
      ASSERT_EQ(start, end) << *line;
      end += size;
    }
    EXPECT_EQ(end, length);
  }
}

TEST_F(Asian, TagsTellTheStretchesApart) {
  Open();
  stage.log.SetLevel(kLogCalls);
  stage.Parse("你好 吗 ab c 12~/+x~/+");
  // The character after \036 tells the stretches apart: P for native text, L for Latin letters and
  // digits, / for phonetic input. In the second literal \02012 is the byte \020 followed by 12, as
  // an octal escape takes three digits at most.
  EXPECT_TRUE(
      stage.log.HasLine("L0:\036P\020你好\021\020吗\021\037\036L\020ab c \021\037"
                        "\036L\02012\021\037\036/+x\037"));
}

TEST_F(Asian, RegionsBecomeWordsAndMarkers) {
  Open();
  // Square brackets enclose words, and angle brackets a marker's type and argument: 36 goes with
  // the language, 21 with the \tn type, 8 with a pause. A blank between native characters is
  // dropped, so 你 and 好 form one word. The long run of % disappears, while a single one is a word.
  // A sentence of one character is spelled, so a gives *a.
  ExpectShown({
      {"你 好吗。", "<36=normal>[你好] [吗] [。]"},
      {"你 café bar,好", "<36=normal>[你]<36=latin> [cafe] [bar,]<36=normal> [好]"},
      {"你😀好", "<36=normal>[你] [好]"},
      {"你" + std::string(33, '%') + "好%", "<36=normal>[你] [好] [%]"},
      {R"(你~\pause=5\好吗)", "<36=normal>[你]<8=5> [好吗]"},
      {"你~/+a_b~/+好", "<36=normal>[你]<34=a_b> [§] [§]<21=normal> [好]"},
      {R"(~\toi=ipa\ʃiː~\toi=orth\好)", "<34=Si> [§]<21=normal><36=normal> [好]"},
      {R"(~\toi=ipa:"she"\ʃiː~\toi=orth\)", "<34=Si> [§]<21=normal>"},
      {"你~/>ni3 hao3~/>", "<36=normal>[你] [<7=16>ni3] [hao3]"},
      {R"(你~\tn=digits\12~\tn=normal\好)", "<36=normal>[你]<21=digits> #12<21=normal> [好]"},
      {"a", "<21=spell>*a <21=normal>"},
      {"a b", "<36=latin>[a] [b]"},
      {R"(abc~\tn=date\def~\tn=normal\ g)", "<36=latin>[abc] [<21=date>def]<21=normal> [g]"},
      {R"(~\lang=deu\ab)", "<36=deu>[ab]"},
  });
  const ParsedText parsed = stage.Parse("你好吗");
  EXPECT_EQ(parsed.text, std::string("你好 吗") + '\0');
  EXPECT_THAT(parsed.Arguments(MARKER_SET_HEXA), ElementsAre("你好", "吗"));
  // The implementation gives a part of speech for the first word alone; the second gets 0.
  EXPECT_THAT(parsed.Arguments(MARKER_SET_PARTOFSPEECH), ElementsAre("7", "0"));
  stage.Parse("你~/+_~/+");
  EXPECT_TRUE(stage.log.HasEvent(1818));
}

// IPA and XTS text has words like written text until its phonemes replace it. A region that says
// nothing keeps none: "ʃiː ʃ" has no transcription, since the blank has none, and XTS has no
// dictionary here. The word behind such a region keeps its own span; a phonetic region's word
// begins with the escape sequence that opens the region.
TEST_F(Asian, PhoneticTextInAnotherAlphabetHasWords) {
  Open();
  const struct {
    const char* text;
    Strings sources;
  } cases[] = {
      {R"(你~\toi=ipa\ʃiː ʃ~\toi=orth\好)", {"你", "好"}},
      {R"(~\toi=ipa\ʃiː ʃ~\toi=orth\好)", {"好"}},
      {R"(你~\toi=xts\ab~\toi=orth\ cd)", {"你", "cd"}},
      {R"(你~\toi=ipa\ʃiː ʃ~\toi=ipa\ʃiː~\toi=orth\好)", {"你", "\033\\toi=ipa\\ʃiː", "好"}},
  };
  for (const auto& [text, sources] : cases) EXPECT_EQ(stage.Parse(text).sources, sources) << text;
}

TEST_F(Asian, OneLanguageStaysAtAPlaceAndSpellingEndsAWord) {
  Open();
  // With digits, def goes to Spell and gives #def, whereas the date type leaves it a word. An
  // unknown language changes nothing: 你 and 好 still form one word. Of two languages at the same
  // place the later one holds.
  ExpectShown({
      {R"(abc~\tn=digits\def~\tn=normal\ g)", "<36=latin>[abc]<21=digits> #def<21=normal> [g]"},
      {R"(你~\lang=ins_unknown\好)", "<36=normal>[你好]"},
      {R"(~\lang=unknown\ab)", "<36=latin>[ab]"},
      {R"(~\lang=deu\~\lang=fra\ab)", "<36=fra>[ab]"},
  });
}

// A request's settings end with it: the next request begins as the first one did.
TEST_F(Asian, SettingsEndWithTheirRequest) {
  Open();
  // The baseline is taken before any setting. The texts below leave their last setting open, so
  // nothing but the end of the request can undo it.
  const std::string fresh = Shown("你好吗 ab");
  for (const char* text : {R"(~\tn=spell\你好)", R"(你~\tn=digits\12)", R"(~\lang=deu\ab)",
                           R"(你~\toi=xts\ab)", R"(你~\spell=20\好)"}) {
    stage.Parse(text);
    EXPECT_EQ(Shown("你好吗 ab"), fresh) << text;
  }
}

TEST_F(Asian, MergeRulesJoinNeighboursAndEmptyMatchesAreNone) {
  datakit::WordBreaks breaks = datakit::AsianWordBreaks(kName);
  // The pattern @* also matches no characters at all, and it stands first in the list. Such an
  // empty match must not count as a region, or the text would not advance.
  breaks.symbols.insert(breaks.symbols.begin(), {UTOI_BLANK, "@*"});
  breaks.merges = {{.anchor = UTOI_ORTH_NATIVE,
                    .result = UTOI_ORTH_NATIVE,
                    .left = {UTOI_ORTH_DIGIT},
                    .next = {UTOI_ORTH_LATIN, UTOI_ORTH_HW_SYMBOL}}};
  Open(breaks);
  // The digit joins the 年 on its right, so 1年 is cut as one word. ab stays apart, since the rule
  // does not list Latin on the left.
  EXPECT_THAT(stage.Parse("ab1年x%").words, ElementsAre("ab", "1年", "x", "%"));
}

TEST_F(Asian, AOnceRuleJoinsTheFirstRegionOnly) {
  datakit::WordBreaks breaks = datakit::AsianWordBreaks(kName);
  // Its anchor type is not in the text: the first region is the anchor all the same.
  breaks.merges = {{.anchor = UTOI_ORTH_DIGIT,
                    .result = UTOI_ORTH_NATIVE,
                    .next = {UTOI_ORTH_NATIVE},
                    .once = true}};
  Open(breaks);
  // abc and the first 年 become one region, cut into ab and c年. The second pair, def and 年, are the
  // same kind of neighbours but stay apart, since the rule has been used.
  EXPECT_THAT(stage.Parse("abc年def年").words, ElementsAre("ab", "c年", "def", "年"));
}

// Without alignment a word's span is estimated: the whole region for a single word, else half its
// output length in bytes, one after the other; nothing when the implementation says so.
TEST(AsianSetup, WordsWithoutAlignmentGetEstimatedSpans) {
  // 你好吗呢 is written as w你好 and w吗呢, 7 bytes each. Half of 7, rounded down, is 3 bytes or one
  // character, so the spans are 你 and then 好.
  const struct {
    const char* transcoder;
    const char* text;
    Strings sources;
  } cases[] = {
      {"guess", "你好", {"你好"}},
      {"guess", "你好吗呢", {"你", "好"}},
      {"none", "你好", {""}},
      {"none", "你好吗呢", {"", ""}},
  };
  for (const auto& [transcoder, text, sources] : cases) {
    AsianStage stage;
    ASSERT_OK(stage.Open(kName, PairsInterface, Language(transcoder)));
    EXPECT_EQ(stage.Parse(text).sources, sources) << transcoder << " " << text;
  }
}

TEST_F(Asian, EachWordsSpanCutsItOutOfTheCallersText) {
  Open();
  const Strings gaps{
      "", "", " ", "  ", R"(~\vol=9\)", R"( ~\mrk=a\ )", R"(~\pause=5\)", R"(~\tn=date\)"};
  std::mt19937 random(2);
  for (int round = 0; round < 100; ++round) {
    std::string text;
    Strings words;
    for (int count = 0; count < 12; ++count) {
      // The Chinese words have two characters, so the implementation's pairs coincide with the
      // words drawn, even where a blank in a gap is removed. Such a word is 6 bytes long, the size
      // tested below, so a full stop is kept only directly behind one.
      words.push_back(RandomText(random, {"你好", "世界", "word", "。"}, 1));
      // A full stop alone would be a sentence of one character, which is spelled.
      if (words.back() == "。" && (count == 0 || words[count - 1].size() != 6))
        words.back() = "中国";
      // The blank behind word keeps two of them in a row from becoming one.
      text += RandomText(random, gaps, 1) + words.back() + (words.back() == "word" ? " " : "");
    }
    const ParsedText parsed = stage.Parse(text);
    ASSERT_EQ(parsed.words, words) << text;
    ASSERT_EQ(parsed.sources, words) << text;
  }
  // A span reaches from a word's first source character to its last, so the blank that was dropped
  // between 你 and 好 lies inside it.
  EXPECT_THAT(stage.Parse("你 好吗").sources, ElementsAre("你 好", "吗"));
  EXPECT_THAT(stage.Parse("你~/+a~/+好").sources, ElementsAre("你", "\033/+a\033/+", "好"));
}

// 北 is also the beginning of 北大, which gives the longest match something to decide.
datakit::Bytes UserDictionary() {
  return datakit::UserDictionaryWriter()
      .Text("北", "南")
      .Text("北大", "北京大学")
      .Text("苹果", "apple", "enu")
      .Text("New York", "纽约")
      .Text("btw", "by the way")
      .Pinyin("行", "hang2")
      .Transcription("110", "j_O")
      .Write();
}

TEST_F(Asian, UserDictionariesReplaceTheLongestMatch) {
  Open();
  ASSERT_OK(Load(UserDictionary()));
  // At 北大 the longer entry wins and gives two words; the next 北 has no 大 behind it, so it becomes
  // 南 and pairs with 方. In Latin text an entry has to match a whole word, so btws stays.
  ExpectShown({
      {"去到北大北方", "<36=normal>[去到] [北京] [大学] [南方]"},
      {"吃苹果吧", "<36=normal>[吃]<36=enu> [apple]<36=normal> [吧]"},
      {"银行行", "<36=normal>[银]<7=16> [hang2] [hang2]"},
      {"ok btw btws", "<36=latin>[ok] [by] [the] [way] [btws]"},
      {"打110", "<36=normal>[打]<34=j_O> [§] [§]<7=15><21=normal>"},
      {R"(~\mw\New York~\mw\好)", "<36=normal><32=1>[纽约]<32=0> [好]"},
  });
  // Both words that replace 北大 carry its whole span, so the same source appears twice.
  EXPECT_THAT(stage.Parse("去到 北大北方").sources, ElementsAre("去到", "北大", "北大", "北方"));
  // By default the lookup passes over a blank between native characters. With the parameter set to
  // 1 the blank counts, and 北 is matched alone.
  EXPECT_THAT(stage.Parse("北 大").words, ElementsAre("北京", "大学"));
  ASSERT_OK(stage.params().ParamSetStr("asianasciispaceudctlookup", "1"));
  EXPECT_THAT(stage.Parse("北 大").words, ElementsAre("南", "大"));

  // The dictionary loaded last takes precedence. Once it is unloaded, the earlier entry for 北
  // applies again, and a second unload of the same handle is an error.
  ASSERT_OK(Load(datakit::UserDictionaryWriter().Text("北", "东").Write()));
  EXPECT_THAT(stage.Parse("北方").words, ElementsAre("东方"));
  ASSERT_OK(Unload());
  EXPECT_EQ(Unload(), 0x8a802008);
  EXPECT_THAT(stage.Parse("北方").words, ElementsAre("南方"));
  // Under this language code the pinyin entry for 行 is not applied.
  ASSERT_OK(stage.params().ParamSetStr("langcode", "JPJ"));
  EXPECT_THAT(stage.Parse("银行").words, ElementsAre("银行"));
}

TEST_F(Asian, UserDictionariesLoadByNameAndBadRequestsAreRefused) {
  Open();
  stage.AddFile("my.dct", UserDictionary());
  ASSERT_OK(stage.AddObject("INET", tts_kx_inetspi_GetInterface));
  ASSERT_OK(stage.stage(AsianStage::kWordParser)
                .Call(&ComponentInterface::ResourceLoad,
                      ResourceRequest{.content_type = kUserDictionaryType, .uri = "my.dct"},
                      resource));
  EXPECT_THAT(stage.Parse("北大").words, ElementsAre("北京", "大学"));
  const datakit::Bytes file = UserDictionary();
  // The first request lacks a content type, the second both data and a name. Clearing the log ties
  // the event to the request at hand.
  for (const ResourceRequest& request :
       {ResourceRequest{.data = file}, ResourceRequest{.content_type = kUserDictionaryType}}) {
    stage.log.Clear();
    SafeHandle refused;
    EXPECT_EQ(stage.stage(AsianStage::kWordParser)
                  .Call(&ComponentInterface::ResourceLoad, request, refused),
              0x8d502007);
    EXPECT_TRUE(stage.log.HasEvent(1923));
  }
}

TEST_F(Asian, ADamagedUserDictionaryIsRefused) {
  Open();
  datakit::Bytes file = UserDictionary();
  EXPECT_EQ(Load(ByteSpan(file).first(file.size() / 2)), 0x8a802004);
  // Flips one bit of each byte in turn and flips it back at the end of the round, so one byte at a
  // time is wrong. A load may succeed, but then the entry for 北大 has to work as before.
  for (u8& byte : file) {
    byte ^= 0x10;
    if (Load(file).ok()) {  // padding
      EXPECT_THAT(stage.Parse("北大").words, ElementsAre("北京", "大学"));
      ASSERT_OK(Unload());
    }
    byte ^= 0x10;
  }
}

TEST_F(Asian, HostileTextAndRefusedMemoryDoNoHarm) {
  Open();
  ASSERT_OK(Load(UserDictionary()));
  const Strings pieces{"北",
                       "大",
                       "行",
                       "苹果",
                       "btw",
                       "110",
                       " ",
                       "%",
                       "。",
                       "😀",
                       "\020",
                       "\021",
                       "\036L",
                       "\037",
                       "~/+",
                       "~/>",
                       "~/^",
                       "a_",
                       "ʃ",
                       R"(~\mw\)",
                       R"(~\tn=spell\)",
                       R"(~\tn=normal\)",
                       R"(~\toi=ipa\)",
                       R"(~\toi=qzp:"w"\)",
                       R"(~\toi=orth\)",
                       R"(~\brk=W\)",
                       R"(~\lang=deu\)",
                       R"(~\rst\)"};
  std::mt19937 random(3);
  for (int round = 0; round < 1500; ++round) {
    ASSERT_OK(stage.params().ParamSetUInt("asianasciispaceudctlookup", round % 2));
    const std::string text = RandomText(random, pieces, 14);
    const ParsedText parsed = stage.Parse(text);
    u32 position = 0;
    for (const MarkerT& marker : parsed.markers) {
      // A sentence marker starts the comparison afresh at its own position. From there on,
      // exchange hands back the previous position while storing the current one, which checks that
      // markers do not go backwards.
      if (marker.type == MARKER_SYNC) position = marker.cur_pos;
      ASSERT_GE(marker.cur_pos, std::exchange(position, marker.cur_pos)) << text;
      ASSERT_LE(marker.cur_pos, parsed.text.size()) << text;
    }
  }
  stage.heap.FailEachAllocation(
      [&] { return stage.stage(AsianStage::kWordParser).Call(&ComponentInterface::ObjReopen); });
  stage.heap.FailEachAllocation([&] {
    KX_TRY(stage.Start());
    // This text is fed to the stage directly, with ESC written out instead of ~. It brings
    // together dictionary matches, a Latin replacement and a phonetic region while memory is
    // refused.
    KX_TRY(stage.FeedText("北 大行 btw 110 é%\033/+a_b\033/+"));
    stage.EndInput();
    return stage.Run();
  });
}

TEST(AsianSetup, SettingsReachTheImplementation) {
  // 5.2.1 counts as the new format and 6.0.1 does not.
  for (const auto& [version, line] : {std::pair("5.2.1", "new=1"), {"6.0.1", "new=0"}}) {
    AsianStage stage;
    ASSERT_OK(stage.Open(kName, PairsInterface, Language().Setting("versioninfo", version)));
    EXPECT_TRUE(stage.log.HasLine(std::string("init win950 null parts=2 ") + line));
  }
}

TEST(AsianSetup, WhatIsMissingIsReported) {
  using datakit::DictionaryWriter;
  // The first three cases lack the transcoder, the transliteration and the word dictionaries in
  // turn. After them come an implementation name that is not registered, an Init that refuses, and
  // word breaks with no symbols or merges given.
  const struct {
    DictionaryWriter language;
    datakit::WordBreaks breaks;
    u32 code, event;
  } cases[] = {
      {DictionaryWriter().Setting("x", "1"), {true, kName}, 0x8d502000, 1801},
      {DictionaryWriter().Setting("transcoder", "a"), {true, kName}, 0x8d502000, 1803},
      {DictionaryWriter().Setting("transcoder", "a").Setting("translitdef", "b"),
       {true, kName},
       0x8d50210a,
       1809},
      {Language(), {true, "pp/unknown"}, 0x8d502000, 1806},
      {Language("refused"), {true, kName}, 0x8c202007, 1807},
      {Language(), {true, kName}, 0x8d502007, 1810},
  };
  for (const auto& [language, breaks, code, event] : cases) {
    AsianStage stage;
    const ErrorCode opened = stage.Open(kName, PairsInterface, language, breaks);
    // The error may come from opening or from starting; starting is tried only if opening went
    // well.
    EXPECT_EQ(opened.ok() ? stage.Start() : opened, code);
    EXPECT_TRUE(stage.log.HasEvent(event)) << event;
  }
}

}  // namespace
}  // namespace kx::test
