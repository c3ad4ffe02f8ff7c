// Which markers the escape sequences of a vocabulary give.
#include "tests/fe/input/text/parser_fixture.h"

namespace kx::test {
namespace {

using datakit::EscapeVocabulary;
using EscapeTest = ParserFixture;

// Three outcomes recur: a marker such as <18=70>, a bare <999> where the sequence leaves the text
// without a setting, and the unchanged source where the value lacks the form its key asks for, as
// with vol=25a.
TEST_F(EscapeTest, KeysAndNumbers) {
  Open();
  // Numbers are clamped to the range of their key: rate=4294967296, one more than 32 bits hold,
  // gives 400, where a wrapped 0 would give 50 as rate=0 does.
  ExpectParses({
      {R"(a~\rate=70\~\vol=70\b)", "a<18=70><24=70>b"},
      {R"(~\ RaTe = 70 \)", "<18=70>"},
      {R"(~\rat=70\x)", "<999>x"},
      {R"(~\vol=0250\)", "<24=100>"},
      {R"(~\rate=4294967296\~\rate=0\)", "<18=400><18=50>"},
      {R"(~\vol=25a\)", R"(~\vol=25a\)"},
      {R"(~\vol=00000000001\)", R"(~\vol=00000000001\)"},
      {R"(~\pause\~\vol=\)", "<8=200><24=80>"},
      {R"(~\eos=7\~\eos=0\~\eos\)", "<3=1><3=0><3=1>"},
      {R"(a~\para\b~\para=2\)", "a<4=1><2=1>b<999>"},
      {R"(~\mw\a b~\mw\~\mw=1\)", "<32=1>a b<32=0><999>"},
      {R"(~\readmode=line\~\readmode=lines\)", "<20=4><20=1>"},
      {R"(a~\rst\b)",
       "a<13=0><7=15><16=100><18=100><20=1><24=80><25=1><31=300>"
       "<12=normal><21=normal><36=normal>b"},
      {"~x and ~", "~x and ~"},
  });
}

TEST_F(EscapeTest, Strings) {
  Open();
  // 400 letters still fit the default length limit, 600 do not. The overlong sequence loses its
  // ESC and first backslash, and the rest stays text.
  const std::string long_name(400, 'm');
  const std::string too_long(600, 'm');
  // Outside quotes a doubled backslash stands for one; inside quotes a lone one is plain text. An
  // ESC cannot be part of a value, so the first tn=a stays text.
  ExpectParses({
      {R"(~\lang=fr \~\lang\~\voice=\)", "<36=fr><36=normal><999>"},
      {R"(~\mrk=a\\b\"c\d)", R"(<29=a\b"c>d)"},
      {R"(~\mrk=\\a\)", R"(<29=\a>)"},
      {R"(~\audio="c:\x\"y.wav"\z)", R"(<26=c:\x"y.wav>z)"},
      {R"(~\audio="a""b"\)", R"(~\audio="a""b"\)"},
      {R"(~\tn=a~\tn=b\)", R"(~\tn=a<21=b>)"},
      {R"(~\mrk=)" + long_name + R"(\x)", "<29=" + long_name + ">x"},
      {R"(~\mrk=)" + too_long + R"(\x)", "<999>mrk=" + too_long + R"(\x)"},
      {R"(a~\mrk=open)", R"(a~\mrk=open)"},
  });
}

// The type in force outlives its sequence: a second toi=xts in a row gives <999>, while qzp after
// rst gives its marker anew, as rst has put back 15.
TEST_F(EscapeTest, TypesOfInput) {
  Open();
  ExpectParses({
      {"~/+a~/+b~/+c~/+", "<7=43>a<7=43>b<7=43>c<7=43>"},
      {"~/>a~/>b~/^c~/^", "<7=16>a<7=15>b<7=60>c<7=15>"},
      {R"(~\toi=xts\a~\toi=xts\b~\toi=orth\)", "<7=70>a<999>b<7=15>"},
      {R"(~\toi=qzp\a~\rst\~\toi=qzp\)",
       "<7=43>a<13=0><7=15><16=100><18=100><20=1><24=80><25=1><31=300>"
       "<12=normal><21=normal><36=normal><7=43>"},
      {R"(~\toi=qzp: "New \"York\""\a~\toi=xts:b\c~\toi=ipa:"d\e"\f)",
       R"(<7=43/1:New "York">a<7=43/2:b>c<7=43/3:d\e>f)"},
      {R"(~\toi=pyt:a\)", R"(~\toi=pyt:a\)"},
      {R"(~\toi=qzp:""\)", "<999>"},
      {"~/!", "~/!"},
  });
}

TEST_F(EscapeTest, VocabularyWithoutValueWordsOrDefaultStrings) {
  Open(EscapeVocabulary()
           .Number("pitch", MARKER_SET_PITCH_100, {0, 1000})
           .Text("tn", MARKER_SET_TN)
           .Key("pos", MARKER_SET_PARTOFSPEECH)
           .Validate(MARKER_SET_PARTOFSPEECH, "[NV]", EscapeValueKind::kFirstByte)
           .Number("wpm", MARKER_SET_RATE_WPM, {10, 500})
           .Validate(MARKER_SET_RATE_WPM, R"(\d\d0)", EscapeValueKind::kUnchanged)
           .Key("doc", MARKER_SET_TYPE_OF_DOCUMENT, 5)
           .Validate(MARKER_SET_TYPE_OF_DOCUMENT, "mail", EscapeValueKind::kString)
           .Write({.scrambled = true}));
  // The vocabulary admits pitch up to 1000, but the marker has limits of its own: 1 becomes 50 and
  // 999 becomes 200. The 0 for a missing value is not clamped.
  ExpectParses({
      {R"(~\pitch=1\~\pitch=999\~\pitch\)", "<16=50><16=200><16=0>"},
      {R"(~\tn\)", "<21=normal>"},
      {"~/>a~/>", "<7=16>a<7=15>"},
      {R"(~\pos=V\~\pos=X\)", R"(<14=86>~\pos=X\)"},
      {R"(~\wpm=120\~\wpm=121\)", R"(<19=120>~\wpm=121\)"},
      // An invalid string gets the default number, which is no string: the sequence is deleted.
      {R"(~\doc=mail\~\doc=web\x)", "<6=mail><999>x"},
  });
}

TEST_F(EscapeTest, DefaultWordsAndOwnPatterns) {
  Open(EscapeVocabulary()
           .Pattern(kEscapeStartPattern, R"(\e *)")
           .Pattern(kEscapeKeyFormPattern, R"(\\(\w+)(?:= ?([^\\]+))?\\)")
           .Key("reset", MARKER_SET_DEFAULT)
           .Number("vol", MARKER_SET_VOLUME_100, {0, 100})
           .Key("mode", MARKER_SET_READ_MODE)
           .Validate(MARKER_SET_READ_MODE, R"(\w+)", EscapeValueKind::kString)
           .MapWords(MARKER_SET_READ_MODE, {{"word", 3}})
           .DefaultText(MARKER_SET_READ_MODE, "word")
           .Write());
  // In the last case "= ?" takes one blank and the capture the other, so there is a value but no
  // number in it. Mapped words are compared with their case: Word passes \w+ but is not word.
  ExpectParses({{R"(~ \reset=any\)", "<13=0><20=3>"},
                {R"(~\mode=word\~\mode=Word\~\mode\)", "<20=3><999><999>"},
                {R"(~\vol=  \)", "<999>"}});
}

TEST_F(EscapeTest, LengthLimitNeverCutsACharacter) {
  ASSERT_OK(harness.params().ParamSetUInt("ppescseqmaxlength", 10));
  Open();
  std::string accents;
  for (int i = 0; i < 30; ++i) accents += "é";
  EXPECT_EQ(Parse(R"(~\vol=1\a)" + accents), "<24=1>a" + accents);
  // The sequence starts with 5 bytes and é takes 2, so a cut after 10 bytes would fall inside the
  // third é.
  EXPECT_EQ(Parse(R"(~\tn=)" + accents + "\\"), "<999>tn=" + accents + "\\");
}

TEST_F(EscapeTest, WithoutDefinitionsEveryEscapeStaysText) {
  Open(datakit::RiffWriter("PPTE").Finish());
  EXPECT_EQ(Parse(R"(a~\eos\)"), R"(a~\eos\)");
  EXPECT_TRUE(harness.log.HasEvent(1805));
}

TEST_F(EscapeTest, FailingPatternEndsTheRequest) {
  // The nested repeat soon exceeds the match limit set in the pattern, and PCRE then reports an
  // error, not a mismatch. A mismatch would leave the sequence as text; the error ends the
  // request.
  Open(datakit::StandardEscapes()
           .Pattern(kEscapeKeyFormPattern, "(*LIMIT_MATCH=5)(.+)+\\d")
           .Write());
  EXPECT_EQ(harness.RunText(WithEscapes(R"(1~\eos\ text)") + "a1"), 0x8a503e60);
  EXPECT_TRUE(harness.log.HasEvent(11027));
}

TEST_F(EscapeTest, DamagedFilesAreRefusedOrHarmless) {
  const datakit::Bytes file = datakit::StandardEscapes().Write();
  const std::string text = WithEscapes(R"(~\rst\~\toi=ipa:"a"\b~/>~\mrk=c\~\vol=5\~\mw\)");
  size_t refused = 0;
  for (size_t at = 0; at < file.size(); at += 3) {
    datakit::Bytes damaged = file;
    // Steps of 3 take the flipped bit through all eight positions: 0, 3, 6, 1, 4, 7, 2, 5. A file
    // that still opens may give wrong markers or an error, so the result of the run is ignored.
    damaged[at] ^= u8(1 << at % 8);
    StageHarness own;
    ASSERT_OK(own.params().ParamSetStr("langcode", "enu"));
    own.AddData("pp/text/parser/enu", damaged);
    if (own.AddStage(tts_kx_pp_text_parser_GetInterface).failed()) {
      ++refused;
    } else {
      own.RunText(text).Ignore();
    }
  }
  EXPECT_GT(refused, 20u);
}

}  // namespace
}  // namespace kx::test
