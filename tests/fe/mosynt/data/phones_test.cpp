/*
 * Checks how phone lists are read from text and written back in several formats, how single phone
 * names are scanned, and how a sentence's phones are put together from words set at positions. The
 * fixture registers its phone before it loads the symbols. Messages are gathered as lines and
 * taken by the tests, so an empty list shows that nothing was reported.
 */
#include "fe/mosynt/data/sent_term_data.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using Lines = std::vector<std::string>;

struct Phones : testing::Test, test::TestAnalyser {
  Phones() {
    symbols.Phone("{c9}");
    LoadSymbols();
  }
  // Writes the list back in the default format. A failed read is only recorded, and whatever the
  // list then holds is still written.
  std::string Read(PhonNotation notation, std::string_view text, std::string_view accents = "") {
    PhonList list(env.heap());
    EXPECT_OK(tts_kx_mosyntdata_StringToPhonoPhonList(env, symtab, notation, text, accents, list));
    return Text(list.span());
  }
};

TEST_F(Phones, LexicalStringsEndAtAnUnknownPhone) {
  EXPECT_EQ(Lexical("'a b.c").size(), 5u);
  // Reading stops at the unknown phone instead of skipping it: the c behind it is missing from
  // both results.
  EXPECT_EQ(Text(Lexical("abXc").span()), "ab");
  EXPECT_EQ(Text(Lexical("a(c").span()), "a");
  EXPECT_EQ(TakeLines(),
            (Lines{"***** unknown phone 'X'", "***** unknown phone at pos 1 in 'a(c'"}));
}

TEST_F(Phones, ReadsBothNotations) {
  const PhonNotation phonological = PhonNotation::kPhonological;
  EXPECT_EQ(Read(phonological, "'ab.c#d"), " #{0} (P) [1]ab.c #{1} (T) d #{0} ");
  // The accents are laid out under the text: the 1 falls at the last word, whose e comes back as
  // [3], while the d before it has [1].
  EXPECT_EQ(Read(phonological, "'a 'b '2c / (Y)'d 'e", "                  1"),
            " #{0} (P) [2]a [1]b [4]c #{2} (Y) [1]d [3]e #{0} ");
  // This notation gives its own outer boundaries, so the opening #{1} is kept. The hyphen returns
  // as a dot, and (P) and (T) are filled in though the text names no type.
  EXPECT_EQ(Read(PhonNotation::kBracketed, "#{1}[2]{c9}-[3]b #{2}c #{0}"),
            " #{1} (P) [1]{c9}.[3]b #{2} (T) c #{0} ");
  EXPECT_EQ(TakeLines(), Lines{});
}

TEST_F(Phones, WritesEachFormat) {
  const PhonList list = Phonological("'a.b c#'2d\t");
  EXPECT_EQ(Text(list.span(), PhonFormat::kPhonological), "'a.b c # '2d\t");
  EXPECT_EQ(Text(list.span(), PhonFormat::kBars), "a.b|c|d{c9}");
  EXPECT_EQ(Text(list.span(), PhonFormat::kTransducer),
            " #{0} (P) [1]a.b | c #{1} (T) [4]d{c9} #{0} ");
  EXPECT_EQ(Text(list.span(), PhonFormat::kTransducerLevels),
            " #{0} (P) [1]a.[0]b {#WB} [0]c #{1} (T) [4]d{c9} #{0} ");
  EXPECT_EQ(Text(Phonological("aX:ä;").span(), PhonFormat::kPhonological), "aX:ä;");

  // A bar stands only behind something that has been written.
  const PhonEle a = Lexical("a")[0];
  PhonList words(env.heap());
  for (const PhonEle& element :
       {PhonEle::Bound(BoundType::kPhrase, kFinalBound), PhonEle::Bound(BoundType::kWord), a,
        PhonEle::Bound(BoundType::kWord), a}) {
    ASSERT_OK(words.Add(element));
  }
  EXPECT_EQ(Text(words.span(), PhonFormat::kBars), "a|a");
}

TEST_F(Phones, ReadsThePlainAlphabet) {
  for (const auto& [text, expected] : std::map<std::string, std::string>{
           {"^a:b", "^a:"}, {"t_ʃa", "t_ʃ"}, {"{VOC}a", "{VOC}"}, {"{VOC", ""}, {"a_:", ""}}) {
    Scanner in(env, text);
    TextArray<16> name;
    EXPECT_EQ(GetPlainPhoneName(in, name) ? name.view() : "", expected) << text;
  }
}

TEST_F(Phones, BuildsASentenceFromItsWords) {
  SentTermData data(env);
  ASSERT_OK(data.InsertSentTermWord(0, 2, 7, Lexical("'2a.'b")));
  ASSERT_OK(data.InsertSentTermWord(2, 3, 8, Lexical("'2c")));
  // Both wrong insertions return success, report a line and leave the data alone, as the dump
  // below shows.
  ASSERT_OK(data.InsertSentTermWord(2, 4, 9, Lexical("x")));
  ASSERT_OK(data.InsertSentTermWord(3, 5001, 9, Lexical("x")));
  EXPECT_EQ(TakeLines(),
            (Lines{"***** error in word term insertion; position 2 already occupied",
                   "***** error in word term insertion; wrong start/end pos: 3/5001"}));
  ASSERT_OK(data.InsertSentTermPunct(3, tts_kx_mosyntknowl_OrthPunctType('?')));
  data.SentTermWordData(0)->accent = 2;
  data.SentTermBoundData(0)->strength = 1;
  data.SentTermBoundData(0)->phrase_type = MosyntPhraseType::kAlternativeInitial;
  EXPECT_EQ(data.SentTermBoundData(-1), nullptr);

  PhonList list(env.heap());
  // The accent decides whether stress shows: '2a with accent 2 gives [4], while '2c with accent 0
  // gives a bare c.
  ASSERT_OK(data.GenPhonoRepr(symtab, list));
  EXPECT_EQ(Text(list.span()), " #{1} (AI) [4]a.[2]b c ");
  data.WriteSentTermData(symtab);
  EXPECT_EQ(TakeLines(), (Lines{"- bound pos 0 ind 1 ", "   - word from 0 to 2 acc 2: '2a.'b",
                                "- bound pos 2 ind -1 ", "   - word from 2 to 3 acc 0: '2c",
                                "- bound pos 3 ind -1 <PUNCT;10;>", ""}));
}

TEST(Commands, FindsSplitsAndEncodes) {
  const CommandEle list[] = {{CommandKind::kPitch, 1}, {CommandKind::kPunct, 9}, {}};
  const PunctCommand punct = tts_kx_mosyntdata_GetPunctFromCommandList(list);
  EXPECT_EQ(punct.type, MosyntPunctType::kFullStop);
  // The first part includes the command it is split at, hence two elements. Without such a command
  // it is the whole list, with the empty element at its end.
  EXPECT_EQ(tts_kx_mosyntdata_SplitCommandList(list, punct.command).first.size(), 2u);
  EXPECT_EQ(tts_kx_mosyntdata_SplitCommandList(list, nullptr).first.size(), 3u);

  // This code lies 994 above the smallest 32-bit integer; a plain negative number such as -5 must
  // not decode as symbolic.
  EXPECT_EQ(tts_kx_mosyntdata_EncodeSymbolicValue({7, true}), -2147482654);
  EXPECT_EQ(tts_kx_mosyntdata_DecodeSymbolicValue(-2147482654), (SymbolicValue{7, true}));
  EXPECT_FALSE(tts_kx_mosyntdata_DecodeSymbolicValue(-5));
}

}  // namespace
}  // namespace kx::mosynt
