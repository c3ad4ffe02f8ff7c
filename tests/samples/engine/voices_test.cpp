// The sample voices through the public API: their markers, and what options and escapes do.
#include <gmock/gmock.h>

#include "samples/data/english/phonemes.h"
#include "tests/support/api/speaker.h"
#include "tests/support/iconv_reference.h"
#include "tests/support/results.h"
#include "tests/support/signals.h"

namespace kx::test {
namespace {

// Escape("vol=70") gives the ESC byte followed by \vol=70\.
std::string Escape(const std::string& setting) { return "\x1b\\" + setting + "\\"; }

// Naming the byte order keeps iconv from writing a byte-order mark, which would shift every source
// position by two bytes.
std::string AsUtf16(const std::string& text) { return Iconv<char>("UTF-16LE", "UTF-8", text); }

// The passage is the words joined by what stands before each, escapes included. A first phoneme
// that differs from the end of the previous word exposes a marker that is one phoneme early.
struct WrittenWord {
  std::string before;
  std::string word;
  std::string_view first_phoneme;  // unlike the last one of the word before
  bool begins_sentence = false;
};

// Phonemes follow the spoken form: "$1,234.50" begins with the "w" of "one", "50%" with the "f" of
// "fifty". Letters and quotes outside ASCII make byte offsets differ from character counts.
const WrittenWord kPassage[] = {
    {"", "Dr.", "d", true},   {" ", "Müller", "m"},
    {" ", "paid", "p"},       {" ", "$1,234.50", "w"},
    {" ", "for", "f"},        {" " + Escape("vol=70"), "3", "th"},
    {"  ", "“naïve”", "n"},   {" " + Escape("mrk=7"), "cafés", "k"},
    {"\n", "in", "ih"},       {" ", "1999.", "n"},
    {" ", "She", "sh", true}, {" " + Escape("pause=400") + " ", "left—", "l"},
    {" ", "50%", "f"},        {" ", "sure!", "sh"},
};
// Index of "left—" in kPassage, the word behind pause=400. It must move along when words are added
// before it.
constexpr size_t kWordBehindPause = 11;

class Voice : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_OK(speaker_.Select(GetParam())); }

  // The parameter is a char pointer, so it is compared as a string_view; == on two pointers would
  // compare addresses.
  size_t hertz() const { return GetParam() == std::string_view("Wren") ? 22050 : 16000; }

  Speech Speak(const std::string& text) {
    Speech speech = speaker_.Speak(text);
    EXPECT_OK(speech.result) << text;
    return speech;
  }

  // Of the loud stretches; the lower quartile of periods leaves out the doubled ones.
  double PitchOf(std::span<const i16> pcm) const {
    // A window is 50 ms, 800 samples at 16000 Hz. Periods are sought between 400 Hz and 65 Hz,
    // which is 40 to 246 samples at that rate.
    const size_t window = hertz() / 20;
    std::vector<size_t> periods;
    const double loud = Rms(pcm);
    for (size_t at = 0; at + window < pcm.size(); at += window) {
      const auto stretch = pcm.subspan(at, window);
      if (Rms(stretch) > loud) periods.push_back(PeriodOf(stretch, hertz() / 400, hertz() / 65));
    }
    std::ranges::sort(periods);
    // With eight periods this takes the third smallest. If no window was louder than the whole
    // signal, at() throws instead of reading past the end.
    return double(hertz()) / periods.at(periods.size() / 4);
  }

  void ExpectTrueMarkers(bool utf16, size_t repeats) {
    const auto encode = [&](const std::string& text) { return utf16 ? AsUtf16(text) : text; };
    std::string text;
    std::vector<size_t> starts;
    // The blank behind each round parts "sure!" from the next "Dr.", which has nothing before it.
    for (size_t i = 0; i < repeats; ++i, text += encode(" ")) {
      for (const WrittenWord& written : kPassage) {
        // The size after adding what comes before a word is the word's offset in bytes. "Müller"
        // starts at 4 in UTF-8 and at 8 in UTF-16, behind "Dr." and a blank.
        starts.push_back((text += encode(written.before)).size());
        text += encode(written.word);
      }
    }

    const Speech speech = Speak(text);
    const auto words = speech.MarkersOf(KX_MRK_WORD);
    const auto phonemes = speech.MarkersOf(KX_MRK_PHONEME);
    // The counts must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(words.size(), starts.size());
    for (size_t i = 0; i < words.size(); ++i) {
      const WrittenWord& written = kPassage[i % std::size(kPassage)];
      SCOPED_TRACE(testing::Message() << "word " << i << ": " << written.word);
      ASSERT_EQ(words[i].source_position, starts[i]);
      ASSERT_EQ(text.substr(starts[i], words[i].source_length), encode(written.word));
      // The word's first phoneme must start on exactly the same sample as the word itself.
      auto first = std::ranges::find(phonemes, words[i].sample, &SpokenMarker::sample);
      // A sentence begins with a short silence, which carries the markers of its first word.
      if (first != phonemes.end() && (written.begins_sentence)) ++first;
      ASSERT_NE(first, phonemes.end());
      // Stepping over the silence moves to a later phoneme, so up to 100 ms of distance is
      // allowed. The check for the end comes first because this line dereferences the iterator.
      ASSERT_LE(first->sample, words[i].sample + hertz() / 10);
      ASSERT_EQ(char(first->value), samples::FindPhoneme(written.first_phoneme)->code);
    }
    // Picks the word in the last round, where errors in position would have added up: with 24
    // rounds of 14 words it is word 336 - 14 + 11 = 333.
    ExpectSoundToBeginAt(speech,
                         words[words.size() - std::size(kPassage) + kWordBehindPause].sample);
  }

  // That the positions are those of the signal shows where it sets in behind a pause.
  void ExpectSoundToBeginAt(const Speech& speech, size_t sample) const {
    // Compares the 100 ms from the marker on with 50 ms of the pause, which end 50 ms before the
    // marker so that a slightly early onset does no harm. The sample must be at least two
    // stretches in, as the subtraction is unsigned. The added 100 keeps faint noise after pure
    // silence from passing as sound.
    const size_t stretch = hertz() / 20;
    ASSERT_LT(sample + 2 * stretch, speech.pcm.size());
    const std::span<const i16> pcm = speech.pcm;
    EXPECT_GT(Rms(pcm.subspan(sample, 2 * stretch)),
              10 * Rms(pcm.subspan(sample - 2 * stretch, stretch)) + 100);
  }

  Speaker speaker_{KX_SAMPLE_DATA};
};

TEST_P(Voice, MarkersAreTrueInBothEncodingsAtEachRate) {
  for (const u16 rate : {50, 100, 200}) {
    for (const u16 encoding : {KX_CHAR_UTF8, KX_CHAR_UTF16}) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << ", encoding " << encoding);
      // Settings stay with the speaker, so each round sets both. The encoding must match the one
      // in which ExpectTrueMarkers builds its text.
      ASSERT_OK(
          speaker_.Set({Param(KX_PARAM_SPEECHRATE, rate), Param(KX_PARAM_TYPE_OF_CHAR, encoding)}));
      // The long text goes beyond every buffer of text.
      const bool is_long = rate == 200 && encoding == KX_CHAR_UTF16;
      ExpectTrueMarkers(encoding == KX_CHAR_UTF16, is_long ? 24 : 1);
    }
  }
}

TEST_P(Voice, OptionsAndEscapesChangeTheSignalAsAsked) {
  const std::string text = "We were all along the narrow lane on Monday morning.";
  const Pcm plain = Speak(text).pcm;
  // Returns two signals, one changed by an escape in the text and one by the option, so that each
  // check covers both ways. The option goes back to its usual value, or later signals would differ
  // from the plain one.
  const auto both_ways = [&](u32 option, const std::string& key, u16 value, u16 usual) {
    std::vector<Pcm> signals{Speak(Escape(key + "=" + std::to_string(value)) + text).pcm};
    EXPECT_OK(speaker_.Set({Param(option, value)}));
    signals.push_back(Speak(text).pcm);
    EXPECT_OK(speaker_.Set({Param(option, usual)}));
    return signals;
  };
  // Without the wait behind the sentence, which is not a matter of rate.
  const auto spoken = [](const Pcm& pcm) {
    // Counts the samples up to the last one that isn't zero: 0 5 3 0 0 gives 3.
    return pcm.rend() - std::find_if(pcm.rbegin(), pcm.rend(), [](i16 x) { return x != 0; });
  };
  const auto length = [&](const Pcm& pcm) { return double(spoken(pcm)) / spoken(plain); };

  // Twice the rate halves the length but must leave the pitch alone.
  for (const Pcm& fast : both_ways(KX_PARAM_SPEECHRATE, "rate", 200, 100)) {
    EXPECT_NEAR(length(fast), 0.5, 0.07);
    EXPECT_NEAR(PitchOf(fast) / PitchOf(plain), 1, 0.12);
  }
  for (const Pcm& high : both_ways(KX_PARAM_PITCH, "pitch", 140, 100)) {
    EXPECT_NEAR(length(high), 1, 0.05);
    EXPECT_NEAR(PitchOf(high) / PitchOf(plain), 1.4, 0.12);
  }
  // Ten points of volume are 3 dB.
  for (const Pcm& soft : both_ways(KX_PARAM_VOLUME, "vol", 60, 80)) {
    // From 80 down to 60 is twenty points, so -6 dB, about half the amplitude.
    EXPECT_NEAR(Db(Rms(soft) / Rms(plain)), -6, 1);
  }
  // The reset must undo both escapes before it, down to the last sample.
  EXPECT_TRUE(Speak(Escape("rate=200") + Escape("pitch=140") + Escape("rst") + text).pcm == plain);
}

TEST_P(Voice, TheSpellEscapeSetsThePauseBetweenSpelledWords) {
  const auto spell = [&](int milliseconds) {
    const std::string pause = Escape("spell=" + std::to_string(milliseconds));
    return double(Speak(pause + Escape("tn=spell") + "ab cd").pcm.size()) / hertz();
  };
  // The letters take equally long in both texts, so the difference leaves only the pauses. One
  // second for 1000 ms more means that the setting applies once, between the words, and not
  // between the letters as well.
  EXPECT_NEAR(spell(1100) - spell(100), 1, 0.03);
}

TEST_P(Voice, ABookmarkArrivesBetweenItsWords) {
  const Speech speech = Speak("One " + Escape("mrk=42") + "two.");
  const auto bookmarks = speech.MarkersOf(KX_MRK_BOOKMARK);
  ASSERT_EQ(bookmarks.size(), 1u);
  EXPECT_EQ(bookmarks[0].value, 42u);
  // A bookmark has no length of its own; it shares the sample on which the word behind it starts.
  EXPECT_EQ(bookmarks[0].sample, speech.MarkersOf(KX_MRK_WORD).at(1).sample);
}

TEST_P(Voice, SpeaksNumbersAndAbbreviationsAsTheirWords) {
  const Speech written = Speak("Dr. Smith paid $1,234.50 on the 3rd of May 1999.");
  // Neither the dot of "Dr." nor the one in the amount may end the sentence.
  EXPECT_EQ(written.MarkersOf(KX_MRK_TEXTUNIT).size(), 1u);
  EXPECT_TRUE(written.pcm == Speak("Doctor Smith paid one thousand two hundred thirty four dollars "
                                   "and fifty cents on the third of May nineteen ninety nine.")
                                 .pcm);
}

TEST_P(Voice, TheTextBehindPhoneticInputIsReadAsText) {
  // The region is opened and closed once by the toi escapes and once by the short form, which
  // serves for both ends. The signals can agree only if "dog." is treated alike after either.
  const Pcm by_key = Speak("Say " + Escape("toi=qzp") + "'ha&I" + Escape("toi=orth") + " dog.").pcm;
  EXPECT_TRUE(Speak("Say \x1b/+'ha&I\x1b/+ dog.").pcm == by_key);
}

TEST_P(Voice, LipSyncKnowsEachPhoneme) {
  for (const samples::Phoneme& phoneme : samples::kPhonemes) {
    // Cleared for each phoneme, so that a result left from the one before can't pass.
    KX_LIPSYNC lip_sync{};
    EXPECT_EQ(kx_ttsGetLipSyncInfo(speaker_.instance(), u8(phoneme.code), &lip_sync), KX_OK);
    EXPECT_EQ(lip_sync.phoneme, phoneme.symbol);
  }
}

// The voice name becomes part of the test name, which must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Sample, Voice, testing::Values("Lark", "Finch", "Wren"),
                         [](const auto& voice) { return voice.param; });

TEST(VoiceEscape, SwitchesVoicesInMidText) {
  Speaker speaker(KX_SAMPLE_DATA);
  const std::string parts[] = {"Good morning.", "Hello there.", "Goodbye now."};
  // Both voices run at 16000 Hz, so their samples can be joined. The last voice must equal the
  // first: the loop leaves it selected, and the joined text has no escape before its first part.
  const char* voices[] = {"Lark", "Finch", "Lark"};
  std::string text;
  Pcm apart;
  for (size_t i = 0; i < std::size(parts); ++i) {
    text += (i > 0 ? " " + Escape(std::string("voice=") + voices[i]) : "") + parts[i];
    ASSERT_OK(speaker.Select(voices[i]));
    const Pcm pcm = speaker.Speak(parts[i]).pcm;
    apart.insert(apart.end(), pcm.begin(), pcm.end());
  }

  const Speech speech = speaker.Speak(text);
  ASSERT_OK(speech.result);
  EXPECT_EQ(speech.pcm.size(), apart.size());
  EXPECT_TRUE(speech.pcm == apart);
  std::vector<std::string> words;
  i64 last_sample = -1;
  for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD)) {
    words.push_back(text.substr(word.source_position, word.source_length));
    // The exchange yields the previous word's sample while storing this one. Positions must keep
    // rising across a change of voice instead of starting again at zero; -1 lets the first word
    // sit at sample 0.
    EXPECT_GT(i64{word.sample}, std::exchange(last_sample, word.sample));
  }
  EXPECT_THAT(words,
              testing::ElementsAre("Good", "morning.", "Hello", "there.", "Goodbye", "now."));
}

// Input that a stage cannot take whole is spoken all the same, and each word marker still cuts its
// word out of the text.
TEST(VoiceInput, TextThatAStageCannotTakeWholeIsSpokenWhole) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  const std::string sevens(240, '7');
  const std::string hi = "'ha&I";
  const std::string phonetic = "\x1b/+";
  // Each case pairs a text with the exact pieces that its word markers must cut out. Punctuation
  // stays with its word, escapes belong to none, and reading by characters makes each letter a
  // word.
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"The account number is " + sevens + ". The end.",
       {"The", "account", "number", "is", sevens + ".", "The", "end."}},
      {"Say " + phonetic + hi + " " + Escape("eos") + hi + phonetic + " dog.",
       {"Say", hi, hi, "dog."}},
      {"Say " + phonetic + hi + " " + Escape("voice=Finch") + hi + phonetic + " dog.",
       {"Say", hi, hi, "dog."}},
      {Escape("readmode=char") + phonetic + "ha" + phonetic + " do", {"h", "a", "d", "o"}},
      {"Say " + Escape("toi=xts:hello") + "abc " + Escape("toi=orth") + "dog.",
       {"Say", "abc", "dog."}},
  };
  for (const auto& [text, words] : cases) {
    const Speech speech = speaker.Speak(text);
    ASSERT_OK(speech.result) << text;
    EXPECT_FALSE(speech.pcm.empty());
    std::vector<std::string> cut;
    for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD))
      cut.push_back(text.substr(word.source_position, word.source_length));
    EXPECT_EQ(cut, words) << text;
    // One case switches to Finch in mid-text; selecting Lark again gives the next case the same
    // start.
    ASSERT_OK(speaker.Select("Lark"));
  }
  // The region is closed at the sentence end and opened again behind it.
  const std::string cut = "Say " + phonetic + hi + " " + Escape("eos") + hi + phonetic + " dog.";
  const std::string closed =
      "Say " + phonetic + hi + phonetic + " " + Escape("eos") + phonetic + hi + phonetic + " dog.";
  EXPECT_TRUE(speaker.Speak(cut).pcm == speaker.Speak(closed).pcm);
}

// The code that the header gives for UTF-8 input that is not well-formed. The next request speaks.
TEST(VoiceInput, MalformedUtf8IsRefusedWithItsListedCode) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  // A byte that UTF-8 never uses, a lead byte without its continuation, and an encoded surrogate,
  // U+D800.
  for (const std::string text :
       {"Hello \xff\xfe there.", "Hello \xc3 there.", "Hi \xed\xa0\x80."}) {
    EXPECT_EQ(speaker.Speak(text).result, KX_E_FAILURE) << testing::PrintToString(text);
    // Asked after each refusal, to show that the same speaker still works.
    EXPECT_FALSE(speaker.Speak("Hello there.").pcm.empty());
  }
}

}  // namespace
}  // namespace kx::test
