// The sample voices are understood, and speak at a natural pace, level and pitch.
#include <gmock/gmock.h>

#include <fstream>
#include <future>

#include "tests/samples/speech/recogniser.h"
#include "tests/support/api/speaker.h"
#include "tests/support/results.h"
#include "tests/support/samples/sample_install.h"

namespace kx::test {
namespace {

using testing::AllOf;
using testing::Ge;
using testing::Le;

struct Voice {
  const char* name;
  int hertz;
  // Centres the range in which FinalPitchHz looks for a period.
  int usual_pitch_hz;
  // On short everyday sentences, and on long ones of several clauses from legal, technical and
  // literary prose.
  double max_word_error_percent;
  double max_long_word_error_percent;
};

// The order matters: the WSOLA run takes Finch as kVoices[1].
constexpr Voice kVoices[] = {
    {"Lark", 16000, 172, 15, 25},
    {"Finch", 16000, 100, 12, 20},
    {"Wren", 22050, 172, 15, 23},
};

// One sentence a line. A file that cannot be opened gives an empty list, which the tests catch by
// asking for a minimum number of sentences.
std::vector<std::string> Sentences(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> sentences;
  for (std::string line; std::getline(in, line);) sentences.push_back(line);
  return sentences;
}

Speech Speak(Speaker& speaker, std::string_view text) {
  Speech speech = speaker.Speak(text);
  EXPECT_OK(speech.result) << text;
  return speech;
}

// Gives one recording for each sentence, in the same order, since later checks pair the two by
// index. A failed request is reported but still adds its audio, which keeps the indices aligned.
// The speaker's log must hold no events at the end.
std::vector<Pcm> Record(Speaker& speaker, const Voice& voice,
                        const std::vector<std::string>& sentences) {
  EXPECT_OK(speaker.Select(voice.name));
  std::vector<Pcm> recordings;
  for (const std::string& sentence : sentences) recordings.push_back(Speak(speaker, sentence).pcm);
  EXPECT_THAT(speaker.log.EventIds(), testing::IsEmpty());
  return recordings;
}

void ExpectNaturalPaceAndLevel(const Voice& voice, const std::vector<std::string>& sentences,
                               const std::vector<Pcm>& recordings) {
  // Pace is pooled over all the sentences, so a single slow or fast one does not fail by itself.
  // Six words in 38400 samples at 16000 Hz take 0.04 minutes, which makes 150 words a minute.
  double words = 0, minutes = 0;
  for (size_t index = 0; index < sentences.size(); ++index) {
    SCOPED_TRACE(sentences[index]);
    const Pcm& pcm = recordings[index];
    words += WordsOf(sentences[index]).size();
    minutes += pcm.size() / 60.0 / voice.hertz;
    // Peaks must stay clear of the 16-bit limits. Taking each sample as int lets std::abs handle
    // -32768 as well.
    EXPECT_TRUE(std::ranges::all_of(pcm, [](int sample) { return std::abs(sample) < 32000; }));
    EXPECT_GT(Rms(pcm), 800);
  }
  EXPECT_THAT(words / minutes, AllOf(Ge(130), Le(190)));
}

void ExpectUnderstood(const std::string& label, double max_word_error_percent,
                      const std::vector<std::string>& sentences, const std::vector<Words>& heard) {
  // Guards the indexing of heard below: a missing or extra transcript line would pair sentences
  // with the wrong words.
  ASSERT_EQ(heard.size(), sentences.size());
  double words = 0, errors = 0;
  std::string misheard;
  for (size_t index = 0; index < sentences.size(); ++index) {
    const Words said = WordsOf(sentences[index]);
    words += said.size();
    errors += CountWordErrors(said, heard[index]);
    if (said == heard[index]) continue;
    misheard += sentences[index] + " " + testing::PrintToString(heard[index]) + "\n";
  }
  // The errors of all sentences are divided by all the words, so long sentences weigh more. With 9
  // errors in 60 words the result is 15 %, which a limit of 15 still allows.
  const double percent = 100 * errors / words;
  std::printf("%s: %.1f %% word errors\n", label.c_str(), percent);
  EXPECT_LE(percent, max_word_error_percent) << misheard;
}

TEST(WordErrorsTest, EachSubstitutionDeletionAndInsertionCountsOnce) {
  const Words said = WordsOf("The cat sat on the mat.");
  EXPECT_EQ(CountWordErrors(said, WordsOf("the cat sat on the mat (7 -1234)")), 0u);
  // One "the" is deleted, "sat" becomes "sad" and "too" is inserted, hence three.
  EXPECT_EQ(CountWordErrors(said, WordsOf("cat sad on the mat too")), 3u);
  EXPECT_EQ(CountWordErrors(said, {}), 6u);
}

// Finch's joins by WSOLA keep the pitch of its recordings; the voice is set up for PSOLA.
void JoinFinchByWsola(SampleInstall& install) {
  const std::string psola = "<typeofsynthesis>psola<";
  const size_t at = install.broker_text.find(psola);
  ASSERT_NE(at, std::string::npos);
  install.broker_text.replace(at, psola.size(), "<typeofsynthesis>wsola<");
}

// All voices in one go, so that the recogniser, which takes the time, hears them side by side.
class Hearings {
 public:
  explicit Hearings(std::vector<std::string> sentences) : sentences_(std::move(sentences)) {}

  // Speaks in the calling thread and leaves only the transcription to another. std::async copies
  // the recordings and the rate, so the speaker may be gone before the recogniser has finished.
  void Record(Speaker& speaker, const Voice& voice, std::string label, double max_error_percent) {
    SCOPED_TRACE(label);
    const std::vector<Pcm> recordings = test::Record(speaker, voice, sentences_);
    ExpectNaturalPaceAndLevel(voice, sentences_, recordings);
    hearings_.push_back({std::move(label), max_error_percent,
                         std::async(std::launch::async, Transcribe, recordings, voice.hertz)});
  }

  // Call it once, after the last Record: a future gives up its result only once. get() waits for
  // the transcript and rethrows what Transcribe threw.
  void ExpectUnderstood() {
    for (Hearing& hearing : hearings_) {
      SCOPED_TRACE(hearing.label);
      test::ExpectUnderstood(hearing.label, hearing.max_error_percent, sentences_,
                             hearing.transcript.get());
    }
  }

 private:
  struct Hearing {
    std::string label;
    double max_error_percent;
    // Comes from std::async, so destroying it waits for the recogniser even when a test ends
    // early.
    std::future<std::vector<Words>> transcript;
  };
  std::vector<std::string> sentences_;
  std::vector<Hearing> hearings_;
};

TEST(SampleVoicesTest, OrdinarySentencesAreUnderstoodAtANaturalPaceAndLevel) {
  std::vector<std::string> sentences = Sentences(KX_SENTENCES);
  ASSERT_GE(sentences.size(), 40u);
  Hearings hearings(std::move(sentences));
  for (const Voice& voice : kVoices) {
    Speaker speaker(KX_SAMPLE_DATA);
    hearings.Record(speaker, voice, voice.name, voice.max_word_error_percent);
  }
  SampleInstall wsola;
  JoinFinchByWsola(wsola);
  Speaker finch(wsola);
  hearings.Record(finch, kVoices[1], "Finch by WSOLA", kVoices[1].max_word_error_percent);
  // A change of pitch has to be refused here, because joins by WSOLA keep the pitch of the
  // recordings.
  EXPECT_NE(finch.Set({Param(KX_PARAM_PITCH, 120)}), kOk);
  hearings.ExpectUnderstood();
}

// Each has 15 to 25 words in several clauses, with commas.
TEST(SampleVoicesTest, LongSentencesOfProseAreUnderstoodAtANaturalPaceAndLevel) {
  std::vector<std::string> sentences = Sentences(KX_LONG_SENTENCES);
  ASSERT_GE(sentences.size(), 30u);
  Hearings hearings(std::move(sentences));
  for (const Voice& voice : kVoices) {
    Speaker speaker(KX_SAMPLE_DATA);
    hearings.Record(speaker, voice, voice.name, voice.max_long_word_error_percent);
  }
  hearings.ExpectUnderstood();
}

// Each test gets a speaker of its own with the voice already chosen. The helpers measure in
// samples at that voice's rate, so the same limits in milliseconds and hertz serve all voices.
class SampleVoiceTest : public testing::TestWithParam<Voice> {
 protected:
  void SetUp() override { ASSERT_OK(speaker.Select(GetParam().name)); }

  // Multiplies before dividing, then rounds down: 10 ms at 22050 Hz are 220 samples.
  size_t Samples(int milliseconds) const { return GetParam().hertz * milliseconds / 1000; }

  // The longest quiet stretch between the starts of two words, in milliseconds.
  int QuietMs(const Speech& speech, size_t word) const {
    constexpr int kStepMs = 10;
    const std::vector<SpokenMarker> words = speech.MarkersOf(KX_MRK_WORD);
    // Quiet is relative to the whole utterance, so the limit follows the voice's level: an overall
    // RMS of 3000 makes steps below 100 quiet. The marker after the word must exist, as at()
    // throws otherwise; the last word cannot be measured.
    const double quiet = Rms(speech.pcm) / 30;
    int run = 0, longest = 0;
    for (size_t at = words.at(word).sample; at < words.at(word + 1).sample;
         at += Samples(kStepMs)) {
      // A single louder step starts the count again, so separate quiet steps do not add up to a
      // pause.
      run = Rms(std::span(speech.pcm).subspan(at, Samples(kStepMs))) < quiet ? run + kStepMs : 0;
      longest = std::max(longest, run);
    }
    return longest;
  }

  // Near the end of the last loud stretch.
  double FinalPitchHz(std::string_view text) {
    const Pcm pcm = Speak(speaker, text).pcm;
    const size_t length = Samples(40);
    // Starts with the last 40 ms and moves back in 5 ms steps past trailing silence, until a
    // window has at least half the RMS of the whole.
    size_t start = pcm.size() - length;
    const double loud = Rms(pcm) / 2;
    while (Rms(std::span(pcm).subspan(start, length)) < loud) start -= Samples(5);
    // The period is in samples. For Finch, 16000 / 100 gives 160, so the search covers 96 to 208
    // samples, about 167 down to 77 Hz. Half and double the usual period lie outside that range.
    const double hertz = GetParam().hertz, period = hertz / GetParam().usual_pitch_hz;
    return hertz / PeriodOf(std::span(pcm).subspan(start, length), 0.6 * period, 1.3 * period);
  }

  Speaker speaker{KX_SAMPLE_DATA};
};

INSTANTIATE_TEST_SUITE_P(, SampleVoiceTest, testing::ValuesIn(kVoices),
                         [](const auto& test) { return test.param.name; });

TEST_P(SampleVoiceTest, PausesAtCommasAndLongerBetweenSentences) {
  const Speech speech = Speak(speaker, "When you are here, we all know. No one will worry.");
  // Word indices from zero: "here" is 3, "know" is 6 and "worry" is 10. The loop stops before the
  // last word, which has no following word to measure up to.
  constexpr size_t kComma = 3, kPeriod = 6, kLastWord = 10;
  EXPECT_GE(QuietMs(speech, kComma), 100);
  EXPECT_GT(QuietMs(speech, kPeriod), QuietMs(speech, kComma));
  for (size_t word = 0; word < kLastWord; ++word) {
    if (word == kComma || word == kPeriod) continue;
    EXPECT_LT(QuietMs(speech, word), 50) << word;
  }
}

// Limits are relative to the same voice's statement. If that ends at 90 Hz, the yes-no question
// must end above 108 Hz, and the question with "Where" below 103.5 Hz.
TEST_P(SampleVoiceTest, OnlyAYesNoQuestionEndsWithARise) {
  const double statement = FinalPitchHz("You are going now.");
  EXPECT_GT(FinalPitchHz("Are you going now?"), 1.2 * statement);
  EXPECT_LT(FinalPitchHz("Where are you going now?"), 1.15 * statement);
}

}  // namespace
}  // namespace kx::test
