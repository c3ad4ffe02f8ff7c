// The text, sentence and word parsers together, under the engine's own process loop. In the tests'
// texts "~" stands for ESC.
#include <random>

#include "core/voice_switch/voice_switch.h"
#include "datakit/input/sentence_writer.h"
#include "datakit/input/word_writer.h"
#include "fe/input/sentence/sent_parser.h"
#include "fe/input/word/word_parser.h"
#include "tests/core/engine/engine_fixture.h"
#include "tests/fe/input/parsers/show_sentence.h"
#include "tests/fe/input/text/parser_fixture.h"
#include "tests/support/dictionary/test_dictionaries.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;

std::string Repeat(const std::string& text, size_t times) {
  std::string all;
  while (times-- > 0) all += text;
  return all;
}

// The voices "A" and "B" speak different languages. The stage "a" keeps each sentence.
class Parsers : public EngineTest {
 protected:
  // One sentence as it reached the last stage, with the voice set at that moment.
  struct Heard {
    std::string voice;
    std::string text;
    std::vector<MarkerT> markers;
  };

  Parsers() {
    datakit::DictionaryWriter language;
    language.Setting("ppabbrscanback", "40|34");
    // The tests expect "Dr. No" to go on and "etc. Yes" to end a sentence; the second entry "2" is
    // what sets the two abbreviations apart.
    language["neosnbs"].Add("Dr.", "1").Add("etc.", "1").Add("etc.", "2");
    datakit::DictionaryWriter system;
    // Both alphabets lead to the same engine phonemes, which is why "ʃiː" in IPA and "Si" in XTS
    // both appear as "Si" in the expected sentences.
    system["ipa_enuC"].Add("ʃ", "S").Add("iː", "i");
    system["xts_enuC"].Add("S", "S").Add("i", "i");
    AddData("sysdct", system.Finish());
    dictionaries_.emplace(*this, language);
    AddData("pp/text/parser", datakit::StandardEscapes().Write());
    AddData("pp/sent/parser", datakit::StandardSentenceEnds().Write());
    // For the language of voice B a semicolon ends a sentence as well. The tests tell by this
    // which voice's rules were applied.
    AddData("pp/sent/parser/deu", datakit::StandardSentenceEnds().After(";").Write());
    AddData("pp/word/parser", datakit::WordBreaks().Write());
    AddComponent("pp/real_text_parser", tts_kx_pp_text_parser_GetInterface);
    AddComponent("pp/sent_parser", tts_kx_pp_sent_parser_GetInterface);
    AddComponent("pp/word_parser", tts_kx_pp_word_parser_GetInterface);
    const Strings stages{"pp/real_text_parser", "pp/sent_parser", "pp/word_parser", "a"};
    AddHeader(Describe("A", stages).Parameter("langcode", "enu"));
    AddHeader(Describe("B", stages).Parameter("langcode", "deu"));

    scripts["a"].start = OpenTextAndMarkersIn;
    // Waits until there are markers or their stream has ended, and takes text only together with
    // markers, so each call of Keep sees one sentence.
    scripts["a"].process = [this](StageTools& tools, ProcessResult& result) {
      if (!tools.markers_in.empty() || tools.markers_in.ended()) result = RESULTS_FULL;
      return tools.markers_in.empty() ? kOk : Keep(tools);
    };
    EXPECT_OK(Open("A"));
  }
  // Closes the engine while the dictionaries and strings below still exist, since members are
  // destroyed after this body has run.
  ~Parsers() override { EXPECT_OK(Close()); }

  void Set(const char* name, const std::string& value) {
    ASSERT_OK(params().ParamSetStr(name, value));
  }

  // Feeds the text in pieces that may cut through an escape sequence or a character. `piece_size`
  // must not be 0, or the loop would never advance. `spoken` keeps the text with real ESC bytes,
  // because the spans of the markers refer to that form.
  ErrorCode Speak(const std::string& text, size_t piece_size = 1024) {
    spoken = WithEscapes(text);
    input.clear();
    for (size_t at = 0; at < spoken.size(); at += piece_size)
      input.push_back(spoken.substr(at, piece_size));
    heard.clear();
    return Synthesize();
  }

  std::string Sentences(const std::string& text) {
    EXPECT_OK(Speak(text));
    std::string shown;
    for (const Heard& one : heard) shown += ShowSentence(one.text, one.markers, false) + "|";
    return shown;
  }
  void ExpectSentences(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(Sentences(text), expected) << text;
  }
  std::vector<size_t> Lengths(const std::string& text) {
    EXPECT_OK(Speak(text));
    std::vector<size_t> lengths;
    for (const Heard& one : heard) lengths.push_back(one.text.size());
    return lengths;
  }

  // The words, joined, are `letters`, and each one's span cuts it out of the caller's text.
  void ExpectWordsCover(const std::string& letters) {
    std::string joined;
    u32 sentence_end = 0;
    for (const Heard& one : heard) {
      // The first marker of a sentence has to be its sync marker, whose span covers the sentence
      // in the caller's text. These spans must follow one another without overlapping.
      const MarkerT& sync = one.markers.at(0);
      ASSERT_GE(sync.ref_pos, sentence_end);
      sentence_end = sync.ref_pos + sync.ref_len;
      for (const MarkerT& marker : one.markers) {
        if (marker.type != MARKER_WORD) continue;
        // `cur_pos` counts on through the sentences, so the sync marker's position is subtracted
        // to get an index into this sentence's text.
        const std::string word = one.text.substr(marker.cur_pos - sync.cur_pos, marker.cur_len);
        ASSERT_EQ(spoken.substr(marker.ref_pos, marker.ref_len), word) << marker << one.text;
        ASSERT_LE(marker.ref_pos + marker.ref_len, sentence_end);
        joined += word;
      }
    }
    // Compares without printing the strings, which may have tens of thousands of bytes, and
    // reports their sizes instead.
    EXPECT_TRUE(joined == letters) << joined.size() << " of " << letters.size() << " bytes";
  }

  std::string spoken;
  std::vector<Heard> heard;

 private:
  ErrorCode Keep(StageTools& tools) {
    const std::span<const MarkerT> markers = tools.markers_in.Peek();
    heard.push_back({std::string(params().TextOr("voice")),
                     std::string(tools.text_in.Peek()),
                     {markers.begin(), markers.end()}});
    // String arguments are copied before the input is consumed. A deque does not move its elements
    // when it grows, so the pointers stay valid for the life of the fixture; in a vector short
    // strings would move along with their characters.
    for (MarkerT& marker : heard.back().markers) {
      if (IsStringMarkerType(marker.type))
        marker.arg = strings_.emplace_back(marker.text()).c_str();
    }
    KX_TRY(tools.text_in.ConsumeAll());
    return tools.markers_in.ConsumeAll();
  }

  std::optional<TestDictionaries> dictionaries_;
  std::deque<std::string> strings_;
};

TEST_F(Parsers, SentencesEndWhereRulesAndEscapesSay) {
  Set("extraesctn", "address|url");
  ExpectSentences({
      {"", ""},
      {" \n ", ""},
      {"One. Two?  Three\n\nFour", "One.|Two?|Three|Four|"},
      {"Ask Dr. No (Dr. Who) etc. Yes", "Ask Dr. No (Dr. Who) etc.|Yes|"},
      {R"(One.~\eos=0\ Two. ~\eos=0\Three. Four)", "One. Two. Three.|Four|"},
      {R"(One~\eos\two. ~\eos\Three~\para\four)", "One|two.|Three<4=1>|four|"},
      {R"(In ~\mw\St. Paul~\mw\. Yes)", "In <32=1>St. Paul<32=0>.|Yes|"},
      {"Say ~/+a. b~/+ now. Yes", "Say <7=43>a. b<7=43> now.|Yes|"},
      {R"(Say ~\toi=qzp:"hi"\h@. lo~\toi=orth\ now)", "Say <34=h@. lo>hi<21=normal><7=15> now|"},
      {R"(One ~\domain=news\two)", "One |<12=news>two|"},
      {R"(~\tn=url\a. b~\eos\c. d~\tn=normal\. e)", "<21=url>a. b|<21=url>c. d<21=normal>.|e|"},
      {R"(One. ~\pause=5\ ~\eos\ Two)", "One.|<8=5>|Two|"},
      {R"(One. ~\mrk=end\)", "One.|<29=end>|"},
      {R"(One. ~\tn=normal\ )", "One.|"},
  });
}

TEST_F(Parsers, SettingsReappearAtTheStartOfTheNextSentence) {
  // A setting is repeated at the start of each later sentence until it is taken back. In the first
  // case "C." and "D." still begin with <36=deu>, "D." then adds <36=normal>, and "E" carries
  // neither. In the second, the input type and the spelling pause are back at their defaults by
  // "D", so just <21=spell> is left. The last case shows that nothing passes into the next
  // request.
  ExpectSentences({
      {R"(A ~\lang=deu\b. C. ~\lang=normal\D. E)",
       "A <36=deu>b.|<36=deu>C.|<36=deu><36=normal>D.|E|"},
      {R"(~\tn=spell\~\spell=9\~\toi=pyt\A. B ~\toi=orth\~\spell=300\c. D)",
       "<21=spell><31=9><7=16>A.|<7=16><31=9><21=spell>B <7=15><31=300>c.|<21=spell>D|"},
      {"The next request starts afresh", "The next request starts afresh|"},
  });
}

TEST_F(Parsers, ReadModesCutOtherElements) {
  ExpectSentences({
      {R"(~\readmode=char\a é.)", "<20=2>a|é|.|"},
      {R"(A b ~\readmode=word\c. d ~\readmode=sent\e f. G)", "A b |<20=3>c.|d|<20=1>e f.|G|"},
      {R"(~\readmode=word\a~\readmode=sent\b c d)", "<20=3>a<20=1>b|c d|"},
      {R"(~\readmode=word\a~/+b c~/+d)", "<20=3>a|<7=43>b c<7=43>|d|"},
      {"~\\readmode=line\\~/+a~/+\nb", "<20=4><7=43>a<7=43>|b|"},
      {"~\\readmode=line\\A. b\n\nc ~\\domain=x\\d\ne", "<20=4>A. b|c |<12=x>d|e|"},
  });
  Set("maxinputlength", "5");
  Set("readmode", "3");
  // The limit counts characters: "abcdé" has five of them in six bytes and is kept whole.
  EXPECT_EQ(Sentences("abcdéfg h"), "abcdé|fg|h|");
  EXPECT_TRUE(log.HasEvent(1814));
  Set("readmode", "4");
  // The phonetic region "k l mn" is longer than the limit and still is not cut.
  EXPECT_EQ(Sentences("ab cdéfghi\nj~/+k l mn~/+"), "ab|cdéf|ghi|j|<7=43>k l mn<7=43>|");
  EXPECT_TRUE(log.HasEvent(1815));
}

// The region is closed at the cut and opened again behind it, unless it closes there.
TEST_F(Parsers, APhoneticRegionThatIsCutGoesOnBehindTheCut) {
  // In the first case the cut leaves no closing marker after "b "; the next sentence simply begins
  // with <7=43> again. In the fifth the region would close right behind the cut, so it is not
  // opened again and "d" stands alone.
  ExpectSentences({
      {R"(a ~/+b ~\eos\c~/+ d)", "a <7=43>b |<7=43>c<7=43> d|"},
      {R"(a ~/+b ~\voice=B\c~/+ d)", "a <7=43>b |<7=43>c<7=43> d|"},
      {R"(a ~/+b ~\domain=x\c~/+ d)", "a <7=43>b |<7=43><12=x>c<7=43> d|"},
      {R"(~\readmode=char\~/+ab~/+ cd)", "<20=2><7=43>a|<7=43>b<7=43>|c|d|"},
      {R"(a ~/+b ~\eos\ ~/+ d)", "a <7=43>b |d|"},
      // Of the written text, only the first part gets it; the next is read in its alphabet.
      {R"(a ~\toi=qzp:w\b ~\eos\c~\toi=orth\ d)", "a <34=b>w<21=normal>|<7=43>c<7=15> d|"},
      {R"(a ~\toi=xts:w\b ~\eos\c~\toi=orth\ d)", "a w|<7=15> d|"},
      {R"(a ~\toi=xts\b ~\eos\c~\toi=orth\ d)", "a <7=43>|<7=15> d|"},
      // A region in another alphabet is rewritten on both sides of the cut.
      {R"(a ~\toi=ipa\ʃiː ~\readmode=sent\~\toi=orth\~\toi=ipa\ʃiː ~\toi=orth\ d)",
       "a <7=43>Si|<20=1><7=43>Si<7=15> d|"},
      {R"(a ~\toi=ipa\ʃiː ~\readmode=word\~\toi=orth\~\toi=ipa\ʃiː ~\toi=orth\ d)",
       "a <7=43>Si|<20=3><7=43>Si|<7=15>d|"},
      {R"(a ~\toi=ipa\ʃiː ~\domain=normal\~\toi=xts\Si ~\toi=orth\ d)",
       "a <7=43>Si|<12=normal><7=43>Si<7=15> d|"},
      {R"(a ~\toi=ipa\ʃiː ~\eos\ʃiː ~\toi=orth\ d)", "a <7=43>Si|<7=43>Si<7=15> d|"},
      // The engine's phonemes behind a region of another alphabet open a region of their own.
      {R"(a ~\toi=ipa:w\ʃiː ~\toi=qzp\hi ~\toi=orth\ d)",
       "a <34=Si>w<21=normal> <7=15><7=43>hi <7=15> d|"},
      {R"(a ~/+hi ~\toi=xts:w\Si ~\eos\Si ~\toi=orth\ d)",
       "a <7=43>hi <7=15><34=Si>w<21=normal>|<7=43>Si<7=15> d|"},
      {R"(a ~\toi=ipa:w\ʃiː ~/+hi ~\eos\hi~/+ d)",
       "a <34=Si>w<21=normal> <7=15><7=43>hi |<7=43>hi<7=43> d|"},
      {R"(a ~\toi=xts\Si ~/+hi ~/+ d)", "a <7=43>Si<7=15><7=43>hi <7=43> d|"},
      // One that is never closed ends with its request.
      {"a ~/+b", "a <7=43>b|"},
      {"c d", "c d|"},
  });
  ASSERT_OK(Speak(R"(~\readmode=char\~/+ab~/+ cd)"));
  // The marker that opens the region again is added by the parsers, and it must not shift the
  // spans of the words behind it.
  ExpectWordsCover("abcd");

  // The window of markers is full inside the region.
  const std::string shown = Sentences("a ~/+b " + Repeat(R"(~\mrk=m\)", 4100) + "c~/+ d");
  // There are more bookmarks than the window holds, so one cut falls between two of them. The
  // first part ends with a bookmark, and the second begins with the region opened again and then
  // the next bookmark.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '|'), 2);
  EXPECT_THAT(shown, testing::HasSubstr("<29=m>|<7=43><29=m>"));
  EXPECT_THAT(shown, testing::EndsWith("<29=m>c<7=43> d|"));
}

// The default limit is 750 characters. 200 words of ten characters give 75 + 75 + 50 words, which
// means two cuts and two events. With a comma after 104 characters the cut comes there, although
// more words would fit, and the 1000 characters behind it divide into 750 and 250. For "é" the
// lengths are in bytes, so 1500 stands for 750 characters.
TEST_F(Parsers, OverlongSentencesAreCutAtPhraseOrWordBoundaries) {
  const std::string words = Repeat("abcdefghi ", 200);
  EXPECT_THAT(Lengths(words), ElementsAre(750, 750, 500));
  const std::vector<u32> events = log.EventIds();
  EXPECT_EQ(std::count(events.begin(), events.end(), 1816), 2);
  // Blanks before a sentence, like the one behind the comma, do not count towards its length, so
  // a token that nothing breaks is cut at the same characters wherever it stands.
  EXPECT_THAT(Lengths(Repeat("abcdefghi ", 10) + "abc, " + words.substr(0, 1000)),
              ElementsAre(104, 750, 250));
  const std::string commas = Repeat("x,", 1500);
  EXPECT_EQ(Lengths(std::string(42, ' ') + commas), Lengths(commas));
  EXPECT_THAT(Lengths(Repeat("é", 2000)), ElementsAre(1500, 1500, 1000));

  Set("maxinputlength", "8");
  // A region is not cut inside, though "cd ef gh ij" alone has 11 characters. The one that is
  // never closed is moved whole into a sentence of its own.
  ExpectSentences({
      {"ab ~/+cd ef gh ij~/+ kl", "ab <7=43>cd ef gh ij<7=43>|kl|"},
      {R"(ab ~\toi=qzp\cd ef gh ij)", "ab |<7=43>cd ef gh ij|"},
  });
  // A negative limit works like the smallest one, a character for each sentence.
  Set("maxinputlength", "-1");
  EXPECT_EQ(Sentences("abc"), "a|b|c|");
}

TEST_F(Parsers, AVoiceSwitchInMidSentenceLosesNothing) {
  // Voice A reads "a; b" as one sentence, and B ends one at the semicolon of "c;". The voice
  // "none" leaves B in place, and the spelling setting follows through each switch. Every letter
  // must come out once, with a span into the original text.
  ASSERT_OK(Speak(R"(a; ~\tn=spell\b ~\voice=B\c; d. ~\voice=none\e ~\voice=A\ f; g)"));
  Strings shown;
  for (const Heard& one : heard) shown.push_back(one.voice + ShowSentence(one.text, one.markers));
  EXPECT_THAT(shown, ElementsAre("A[a;] <21=spell>[b] ", "B<21=spell>[c;]", "B<21=spell>[d.]",
                                 "B<21=spell>[e] ", "A<21=spell>[f;] [g]"));
  ExpectWordsCover("a;bc;d.ef;g");
  // The switches of the last request must not upset the positions of the next one.
  ASSERT_OK(Speak("Again"));
  ExpectWordsCover("Again");
}

struct RandomText {
  RandomText(u32 seed, size_t size, const Strings& escapes) {
    static const Strings kWords{"a", "word", "Dr.", "end.", "so,", "what?", "é€", "𝄞x", "好。"};
    static const Strings kBlanks{" ", " ", " ", "  ", "\n", "\n\n", "\u00a0", "\t "};
    std::mt19937 random(seed);
    const auto any = [&](const Strings& choice) { return choice[random() % choice.size()]; };
    const auto add_escapes = [&] {
      while (random() % 5 == 0) text += "~\\" + any(escapes) + "\\";
    };
    while (text.size() < size) {
      // Escapes come before words or between them and their blanks, not inside a word, so each
      // word should come back as one piece. `letters` collects the words alone, which is what
      // ExpectWordsCover compares with.
      add_escapes();
      const std::string word = any(kWords);
      text += word;
      letters += word;
      // At least one blank follows each word, which keeps two neighbours from merging into one.
      do {
        add_escapes();
        text += any(kBlanks);
      } while (random() % 4 == 0);
    }
  }

  std::string text;
  std::string letters;
};

const Strings kEscapes{"pause=10",  "rate=70", "mrk=here", "lang=deu", "lang=normal", "tn=spell",
                       "tn=normal", "eos",     "eos=0",    "para",     "domain=news", "unknown",
                       "spell=5",   "toi=pyt", "toi=orth", "mw",       "begin=X",     "end=X"};

TEST_F(Parsers, EveryWordsSpanCutsItOutOfTheCallersText) {
  const RandomText longest(0, 70000, kEscapes);
  ASSERT_OK(Speak(longest.text));
  ExpectWordsCover(longest.letters);

  Strings escapes = kEscapes;
  // These escapes replace the voice or cut sentences in other ways, so they join in from seed 9
  // on, after eight seeds with the plain set.
  escapes.insert(escapes.end(), {"voice=A", "voice=B", "readmode=sent", "readmode=char",
                                 "readmode=word", "readmode=line", "rst"});
  for (u32 seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    // The seed selects the settings: read modes 1 to 4 in turn, a short limit for multiples of 3,
    // and a single marker allowed in empty text for multiples of 5.
    Set("readmode", std::to_string(1 + seed % 4));
    Set("maxinputlength", seed % 3 == 0 ? "20" : "750");
    Set("ppmaxmarkersinemptytext", seed % 5 == 0 ? "1" : "200");
    const RandomText random(seed, 1500, seed <= 8 ? kEscapes : escapes);
    // The remainder is taken before 1 is added, so piece sizes lie between 1 and 1024 and are
    // never 0. Seed 1 gives 8, and seed 24 gives 961.
    ASSERT_OK(Speak(random.text, 1 + seed * seed * 7 % 1024));
    ExpectWordsCover(random.letters);
  }
}

TEST_F(Parsers, SpansContinueAfterASwitchAheadOfTheParsers) {
  AddComponent("real_voice_switch", tts_kx_voice_switch_GetInterface);
  for (const char* voice : {"C", "D"}) {
    AddHeader(Describe(voice, {"real_voice_switch", "pp/real_text_parser", "pp/sent_parser",
                               "pp/word_parser", "a"})
                  .Parameter("langcode", "enu"));
  }
  // The fixture has already opened voice A, whose stages lack the real switch, so the engine is
  // closed and opened again with C.
  ASSERT_OK(Close());
  ASSERT_OK(Open("C"));
  // With pieces of one byte, each word and each escape sequence arrives in fragments.
  for (const size_t piece_size : {1, 7, 1024}) {
    ASSERT_OK(
        Speak(R"(One ~\voice=D\two. Three~\voice=C\ ~\rate=70\four ~\voice=none\x)", piece_size));
    ExpectWordsCover("Onetwo.Threefourx");
    std::string voices;
    for (const Heard& one : heard) voices += one.voice;
    // "One" is spoken by C, "two." and "Three" by D, and "four x" by C again. The voice "none"
    // changes nothing and does not even end the sentence.
    EXPECT_EQ(voices, "CDDC");
  }
}

TEST_F(Parsers, TextThatNeverEndsASentenceStillGetsThrough) {
  Set("eosdetection", "0");
  // 72000 bytes in which no sentence ever ends, so the text has to be passed on without waiting
  // for one.
  ASSERT_OK(Speak(Repeat("abcdefg ", 9000)));
  ExpectWordsCover(Repeat("abcdefg", 9000));

  Set("eosdetection", "1");
  // Each sentence takes 64 bytes, so 16 of them fill a piece of 1024 exactly.
  ASSERT_OK(Speak(Repeat(Repeat("x", 62) + ". ", 1100)));  // every piece ends in ". "
  EXPECT_EQ(heard.size(), 1100u);
  ASSERT_OK(Speak("a" + Repeat(" ", 70000) + "b"));
  ExpectWordsCover("ab");
  // Each escape takes 407 bytes, which puts 81400 bytes without a single letter between the two
  // words.
  ASSERT_OK(Speak("a " + Repeat("~\\mrk=" + Repeat("m", 400) + "\\", 200) + "b"));
  ExpectWordsCover("ab");
}

TEST_F(Parsers, AnyAllocationMayFail) {
  heap.FailEachAllocation([&] {
    return Speak(R"(Dr. ~\lang=deu\A. ~\begin=X\ ~\toi=qzp:"b"\b#c~\toi=orth\ ~\toi=xts\d)");
  });
  // The same engine has to work on after the refusals, with nothing left over from the requests
  // that failed.
  ASSERT_OK(Speak("Still there"));
  ExpectWordsCover("Stillthere");
}

}  // namespace
}  // namespace kx::test
