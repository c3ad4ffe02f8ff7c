// A recording inserted into the speech of the sample voices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "common/runtime/param_container.h"
#include "datakit/byte_writer.h"
#include "datakit/speech/audio_file_writer.h"
#include "tests/support/api/speaker.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace kx::test {
namespace {

class InsertedAudio : public testing::Test {
 protected:
  // Has sox write the clip as a WAV file, and gives the escape sequence that inserts it.
  std::string Record(int hertz) {
    const std::string path = folder / (std::to_string(hertz) + ".wav");
    datakit::WriteFile(folder / "clip.raw", clip_bytes);
    const std::string format = "sox -e signed -b 16 -c 1 -r " + std::to_string(hertz);
    EXPECT_EQ(RunCommand(format + " " + folder / "clip.raw " + path).status, 0);
    return "\x1b\\audio=\"" + path + "\"\\";
  }

  // Where the clip starts in `pcm`, each time.
  std::vector<size_t> ClipsIn(const Pcm& pcm) const {
    std::vector<size_t> starts;
    for (auto at = pcm.begin();; ++at) {
      at = std::search(at, pcm.end(), clip.begin(), clip.end());
      if (at == pcm.end()) return starts;
      starts.push_back(at - pcm.begin());
    }
  }

  TempDir folder;
  const Pcm clip = Voiced(5000, 16000, 300, 100);
  const datakit::Bytes clip_bytes = datakit::ByteWriter().Array<i16>(clip).Take();
};

TEST_F(InsertedAudio, TextspeakWritesTheFileBetweenTheWords) {
  datakit::WriteFile(folder / "text", "Hello " + Record(16000) + " world.");
  const CommandResult run =
      RunCommand("cd " + folder.path() +
                 " && " TEXTSPEAK " -I " KX_SAMPLE_DATA " -v Lark -T 2 -i text -o out");
  ASSERT_EQ(run.status, 0) << run.output;
  const datakit::Bytes out = datakit::ReadFile(folder / "out");
  const auto found = std::search(out.begin(), out.end(), clip_bytes.begin(), clip_bytes.end());
  ASSERT_NE(found, out.end());
  EXPECT_GT(found - out.begin(), 6000);
  EXPECT_GT(out.end() - found - std::ssize(clip_bytes), 6000);
}

TEST_F(InsertedAudio, EveryVoiceInsertsAtTheStartInTheMiddleAndAtTheEnd) {
  Speaker speaker(KX_SAMPLE_DATA);
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    SCOPED_TRACE(voice);
    ASSERT_OK(speaker.Select(voice));
    const std::string audio = Record(hertz);
    const Speech speech = speaker.Speak(audio + "One " + audio + " two." + audio);
    ASSERT_OK(speech.result);
    const std::vector<size_t> starts = ClipsIn(speech.pcm);
    const std::vector<SpokenMarker> words = speech.MarkersOf(KX_MRK_WORD);
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_LT(words[0].sample, starts[1]);
    EXPECT_GE(words[1].sample, starts[1] + clip.size());
    EXPECT_LT(words[1].sample, starts[2]);
  }
}

// Where the first pause starts.
size_t PauseStart(const Speech& speech) {
  const std::vector<SpokenMarker> pauses = speech.MarkersOf(KX_MRK_PAUSE);
  EXPECT_FALSE(pauses.empty());
  return pauses.empty() ? 0 : pauses[0].sample;
}

// Where the speech goes on behind the first pause: its first phoneme that is not silence, or the
// end when none follows.
size_t SpeechAfterPause(const Speech& speech) {
  const size_t start = PauseStart(speech);
  for (const SpokenMarker& phoneme : speech.MarkersOf(KX_MRK_PHONEME)) {
    if (phoneme.sample >= start && phoneme.value != '#') return phoneme.sample;
  }
  return speech.pcm.size();
}

// A word's marker is its first phoneme's, behind the audio that precedes the word in the text, and
// the audio does not cut into the speech. Audio behind a pause follows all of its silence, which
// the speaking rate stretches or not as the voice does.
TEST_F(InsertedAudio, WordMarkersStayWithTheirWords) {
  Speaker speaker(KX_SAMPLE_DATA);
  const std::string pause = "\x1b\\pause=300\\";
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    ASSERT_OK(speaker.Select(voice));
    // The clip keeps its samples, to be found in the speech.
    ASSERT_OK(speaker.rsrc().paramc->ParamSetUInt("audioinserterrateadjust", 0));
    const std::string audio = Record(hertz);
    const std::vector<std::string> texts = {"Hi. " + audio + " End.",
                                            audio + "Hi now.",
                                            "Hi " + audio + " there now.",
                                            "Hi. " + pause + audio + " End.",
                                            "Hi " + pause + audio + " there.",
                                            "Hi " + audio + pause + " there.",
                                            "Hi. " + audio + pause + " End.",
                                            "Hi. " + pause + " End.",
                                            "Hi. " + pause + audio,
                                            "Hi " + pause + " there.",
                                            pause + audio + "Hi now.",
                                            pause + "Hi now."};
    for (const int rate : {50, 100, 200}) {
      ASSERT_OK(speaker.Set({Param(KX_PARAM_SPEECHRATE, u16(rate))}));
      for (const std::string& text : texts) {
        SCOPED_TRACE(std::string(voice) + " at " + std::to_string(rate) + ": " + text);
        const Speech speech = speaker.Speak(text);
        ASSERT_OK(speech.result);
        const bool inserts = text.find(audio) != std::string::npos;
        const auto clip_at =
            std::search(speech.pcm.begin(), speech.pcm.end(), clip.begin(), clip.end());
        ASSERT_EQ(clip_at != speech.pcm.end(), inserts);
        const size_t start = size_t(clip_at - speech.pcm.begin()), end = start + clip.size();
        const std::vector<SpokenMarker> phonemes = speech.MarkersOf(KX_MRK_PHONEME);
        for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD)) {
          const auto first = std::find_if(phonemes.begin(), phonemes.end(), [&](auto& phoneme) {
            return phoneme.sample >= word.sample;
          });
          ASSERT_NE(first, phonemes.end());
          EXPECT_EQ(first->sample, word.sample) << word.source_position;
          if (inserts && word.source_position > text.find(audio)) {
            EXPECT_GE(word.sample, end);
          }
        }
        if (!inserts || text.find(pause + audio) == std::string::npos) continue;
        // Behind a pause the audio follows its silence: the last 10 ms before it are quiet.
        const auto before = clip_at - std::min<i64>(clip_at - speech.pcm.begin(), hertz / 100);
        for (auto at = before; at != clip_at; ++at) {
          ASSERT_LT(std::abs(*at), 500) << "speech right before the audio";
        }
        // And it goes where the speech without it goes on, and adds nothing else.
        std::string without = text;
        without.erase(without.find(audio), audio.size());
        const Speech plain = speaker.Speak(without);
        EXPECT_EQ(start, SpeechAfterPause(plain));
        EXPECT_EQ(speech.pcm.size(), plain.pcm.size() + clip.size());
      }
    }
    ASSERT_OK(speaker.Set({Param(KX_PARAM_SPEECHRATE, 100)}));
  }
}

// Pauses at one place share the silence that the voice made for them by their milliseconds, and
// each clip goes in behind the pauses before it: the speech is that of the text without the audio,
// with the clips cut into its silence. At the end of the text the silence lasts to the end.
TEST_F(InsertedAudio, PausesAtOnePlaceShareTheirSilence) {
  Speaker speaker(KX_SAMPLE_DATA);
  const auto pause = [](int ms) { return "\x1b\\pause=" + std::to_string(ms) + "\\"; };
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    ASSERT_OK(speaker.Select(voice));
    ASSERT_OK(speaker.rsrc().paramc->ParamSetUInt("audioinserterrateadjust", 0));
    const std::string audio = Record(hertz);
    for (const int rate : {50, 100, 200}) {
      ASSERT_OK(speaker.Set({Param(KX_PARAM_SPEECHRATE, u16(rate))}));
      // Inside a sentence, at the end of the text, and at the start of a text unit, whose silence
      // begins with it.
      for (const auto& [before, tail] : {std::pair<std::string, std::string>{"Hi", " there."},
                                         {"Hi.", ""},
                                         {"Hi. ", " there."}}) {
        const std::string text = before + pause(200) + audio + pause(400) + audio + tail;
        SCOPED_TRACE(std::string(voice) + " at " + std::to_string(rate) + ": " + text);
        const Speech plain = speaker.Speak(before + pause(200) + pause(400) + tail);
        const Speech speech = speaker.Speak(text);
        ASSERT_OK(speech.result);
        const std::vector<SpokenMarker> units = plain.MarkersOf(KX_MRK_TEXTUNIT);
        ASSERT_FALSE(units.empty());
        const size_t end = SpeechAfterPause(plain);
        const size_t start = before.ends_with(' ') ? units.back().sample : PauseStart(plain);
        ASSERT_LT(start, end);
        const size_t first = start + (end - start) * 200 / 600;
        Pcm expected(plain.pcm.begin(), plain.pcm.begin() + i64(first));
        expected.insert(expected.end(), clip.begin(), clip.end());
        expected.insert(expected.end(), plain.pcm.begin() + i64(first),
                        plain.pcm.begin() + i64(end));
        expected.insert(expected.end(), clip.begin(), clip.end());
        expected.insert(expected.end(), plain.pcm.begin() + i64(end), plain.pcm.end());
        EXPECT_THAT(ClipsIn(speech.pcm), testing::ElementsAre(first, end + clip.size()));
        EXPECT_TRUE(speech.pcm == expected);
        for (const SpokenMarker& word : speech.MarkersOf(KX_MRK_WORD)) {
          if (word.source_position > before.size()) {
            EXPECT_GE(word.sample, end + 2 * clip.size());
          }
        }
      }
    }
    ASSERT_OK(speaker.Set({Param(KX_PARAM_SPEECHRATE, 100)}));
  }
}

// The markers of `plain` with clips cut in at `places` (samples of `plain`), each moved by the
// clips before it. At a clip's place a phoneme is speech behind it; another marker goes behind it
// when the text has it behind the escape sequence at `escapes`.
std::vector<SpokenMarker> MovedByClips(const Speech& plain, const std::vector<size_t>& places,
                                       const std::vector<size_t>& escapes, size_t length) {
  std::vector<SpokenMarker> moved = plain.markers;
  for (SpokenMarker& marker : moved) {
    const size_t sample = marker.sample;
    for (size_t k = 0; k < places.size(); ++k) {
      const bool behind = sample > places[k] ||
                          (sample == places[k] &&
                           (marker.type == KX_MRK_PHONEME || marker.source_position > escapes[k]));
      if (behind) marker.sample += u32(length);
    }
  }
  return moved;
}

// Every marker comes where what it marks is heard: the silence phoneme of pauses where their
// silence begins, before the clips that go into it. Inside a sentence the markers are those of the
// text with blanks in place of the audio, moved by the clips before them. (At the start of a text
// unit a parametric voice lets the pauses of the text without audio wait for the end of their
// silence, so there only the silence phoneme is checked. The back end's own pause marker, which
// stands for nothing in the text, may come on either side of a clip at its place.)
TEST_F(InsertedAudio, MarkersComeWhereWhatTheyMarkIsHeard) {
  Speaker speaker(KX_SAMPLE_DATA);
  const std::string pause = "\x1b\\pause=300\\";
  const auto stands_for_nothing = [](const SpokenMarker& marker) {
    return marker.type != KX_MRK_PHONEME && marker.source_length == 0;
  };
  struct Row {
    std::string before, tail;
    bool in_sentence = true;
  };
  const std::vector<Row> rows = {{"Hi ", " there."},  {"Hi, ", " there."},
                                 {"Hi ", ""},         {"Hi ", " there. Now."},
                                 {"", " Hi.", false}, {"Hi. ", " there.", false}};
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    ASSERT_OK(speaker.Select(voice));
    ASSERT_OK(speaker.rsrc().paramc->ParamSetUInt("audioinserterrateadjust", 0));
    const std::string audio = Record(hertz), blanks(audio.size(), ' ');
    for (const Row& row : rows) {
      const std::string text = row.before + pause + audio + pause + audio + row.tail;
      SCOPED_TRACE(std::string(voice) + ": " + text);
      Speech speech = speaker.Speak(text);
      ASSERT_OK(speech.result);
      std::vector<size_t> places = ClipsIn(speech.pcm);
      ASSERT_EQ(places.size(), 2u);
      const auto pause_at = std::find_if(speech.markers.begin(), speech.markers.end(),
                                         [](auto& marker) { return marker.type == KX_MRK_PAUSE; });
      ASSERT_NE(pause_at, speech.markers.end());
      const auto silence = std::find_if(pause_at, speech.markers.end(),
                                        [](auto& marker) { return marker.type == KX_MRK_PHONEME; });
      ASSERT_NE(silence, speech.markers.end());
      EXPECT_EQ(silence->value, u32('#'));
      EXPECT_EQ(silence->sample, pause_at->sample);
      EXPECT_LT(silence->sample, places[0]);
      if (!row.in_sentence) continue;

      const Speech plain = speaker.Speak(row.before + pause + blanks + pause + blanks + row.tail);
      places[1] -= clip.size();
      const size_t first = row.before.size() + pause.size();
      const std::vector<size_t> escapes = {first, first + audio.size() + pause.size()};
      std::vector<SpokenMarker> expected = MovedByClips(plain, places, escapes, clip.size());
      std::erase_if(expected, stands_for_nothing);
      std::erase_if(speech.markers, stands_for_nothing);
      EXPECT_EQ(speech.markers, expected);
    }
  }
}

// At the start of a text unit, a marker behind a pause comes where the pause's silence ends, and
// one between a clip and a pause where the clip ends and the silence begins.
TEST_F(InsertedAudio, MarkersAroundAPauseAtTheStartOfAUnitKeepTheirOrder) {
  Speaker speaker(KX_SAMPLE_DATA);
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    SCOPED_TRACE(voice);
    ASSERT_OK(speaker.Select(voice));
    ASSERT_OK(speaker.rsrc().paramc->ParamSetUInt("audioinserterrateadjust", 0));
    const Speech paused = speaker.Speak("\x1b\\pause=1000\\the cat.");
    ASSERT_OK(paused.result);
    const std::vector<SpokenMarker> words = paused.MarkersOf(KX_MRK_WORD);
    ASSERT_FALSE(words.empty());
    EXPECT_GE(words[0].sample, size_t(hertz) * 99 / 100);  // the second, as frames round it

    // In a unit of escapes alone, each bookmark comes where the pauses before it end.
    const Speech escapes =
        speaker.Speak("\x1b\\pause=100\\ \x1b\\mrk=95\\ \x1b\\pause=400\\ \x1b\\mrk=96\\");
    ASSERT_OK(escapes.result);
    const std::vector<SpokenMarker> marked = escapes.MarkersOf(KX_MRK_BOOKMARK);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_NEAR(double(marked[0].sample), hertz / 10.0, hertz / 100.0);
    EXPECT_NEAR(double(marked[1].sample), hertz / 2.0, hertz / 100.0);

    const Speech speech = speaker.Speak(Record(hertz) + "\x1b\\mrk=5\\\x1b\\pause=300\\ Hi.");
    ASSERT_OK(speech.result);
    const std::vector<size_t> clips = ClipsIn(speech.pcm);
    const std::vector<SpokenMarker> bookmarks = speech.MarkersOf(KX_MRK_BOOKMARK);
    const std::vector<SpokenMarker> pauses = speech.MarkersOf(KX_MRK_PAUSE);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(bookmarks.size(), 1u);
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(bookmarks[0].sample, clips[0] + clip.size());
    EXPECT_LE(bookmarks[0].sample, pauses[0].sample);
  }
}

// Audio that cannot be had is left out with its event, and the rest is spoken as if it were not
// there: the same samples and markers as the text with blanks in place of its escape sequence,
// which keep the places of the words. Inside a sentence it makes no phrase break, at the start of a
// text unit it moves no marker, and by itself it makes no silence. Only the text units are those of
// the text as written.
TEST_F(InsertedAudio, AudioThatCannotBeHadIsLeftOut) {
  datakit::WriteFile(folder / "text.wav", "This is not audio.");
  const auto escape = [](const std::string& name) { return "\x1b\\audio=\"" + name + "\"\\"; };
  const std::vector<std::string> bad = {escape("missing.wav"), escape(""),
                                        escape(folder / "text.wav"), "not at the voice's rate"};
  enum class Unit { kAsBlanks, kEndedByIt, kOfItsOwn };
  struct Place {
    std::string before, after;
    Unit unit = Unit::kAsBlanks;
  };
  const std::vector<Place> places = {{"Hello ", " there, my friend."},
                                     {"Hi. ", " End."},
                                     {"", "Hi now."},
                                     {"Hi. ", "", Unit::kEndedByIt},
                                     {"Hi. ", " \x1b\\eos\\ End.", Unit::kOfItsOwn}};
  Speaker speaker(KX_SAMPLE_DATA);
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    ASSERT_OK(speaker.Select(voice));
    for (std::string audio : bad) {
      if (!audio.starts_with('\x1b')) audio = Record(hertz == 16000 ? 22050 : 16000);
      for (const Place& place : places) {
        const std::string text = place.before + audio + place.after;
        SCOPED_TRACE(std::string(voice) + ": " + text);
        const Speech plain =
            speaker.Speak(place.before + std::string(audio.size(), ' ') + place.after);
        ASSERT_OK(plain.result);
        speaker.log.Clear();
        const Speech speech = speaker.Speak(text);
        EXPECT_OK(speech.result);
        EXPECT_TRUE(speaker.log.HasEvent(2561));
        EXPECT_EQ(speech.pcm.size(), plain.pcm.size());
        EXPECT_TRUE(speech.pcm == plain.pcm);
        // A text unit that the escape sequence ends spans it; one that it makes of its own between
        // two sentence ends speaks nothing, and the next begins behind it.
        std::vector<SpokenMarker> expected = plain.markers;
        const auto unit = std::find_if(expected.rbegin(), expected.rend(),
                                       [](auto& marker) { return marker.type == KX_MRK_TEXTUNIT; });
        ASSERT_NE(unit, expected.rend());
        if (place.unit == Unit::kOfItsOwn) unit->source_position = u32(text.find(" \x1b\\eos") + 1);
        if (place.unit != Unit::kAsBlanks) {
          unit->source_length = u32(text.size()) - unit->source_position;
        }
        EXPECT_EQ(speech.markers, expected);
      }
    }
  }
}

// Audio named inside a word splits it as a blank would: the clip goes between the two parts, and
// audio that cannot be had leaves the speech of the text with blanks in its place.
TEST_F(InsertedAudio, AudioInsideAWordSplitsIt) {
  Speaker speaker(KX_SAMPLE_DATA);
  const std::string missing = "\x1b\\audio=\"missing.wav\"\\";
  const auto without_clip = [&](Pcm pcm) {
    const auto at = std::search(pcm.begin(), pcm.end(), clip.begin(), clip.end());
    EXPECT_NE(at, pcm.end());
    if (at != pcm.end()) pcm.erase(at, at + std::ssize(clip));
    return pcm;
  };
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    SCOPED_TRACE(voice);
    ASSERT_OK(speaker.Select(voice));
    ASSERT_OK(speaker.rsrc().paramc->ParamSetUInt("audioinserterrateadjust", 0));
    const std::string audio = Record(hertz);
    for (const auto& [before, after] : {std::pair{"Say apple", "green now."}, {"Call 12", "34."}}) {
      SCOPED_TRACE(before);
      const Speech glued = speaker.Speak(before + audio + after);
      const Speech apart = speaker.Speak(before + (" " + audio) + after);
      ASSERT_OK(glued.result);
      EXPECT_TRUE(without_clip(glued.pcm) == without_clip(apart.pcm));
      const Speech left_out = speaker.Speak(before + missing + after);
      const Speech blanks = speaker.Speak(before + std::string(missing.size(), ' ') + after);
      EXPECT_TRUE(left_out.pcm == blanks.pcm);
    }
  }
}

// A phonetic region is one word with one place, which its markers share. Audio that the text puts
// behind the start of the region's first word plays behind the region's word, as audio behind the
// region does; audio at its start plays before it.
TEST_F(InsertedAudio, AudioInAPhoneticRegionPlaysBehindTheWordBeforeIt) {
  Speaker speaker(KX_SAMPLE_DATA);
  const std::string opens = "\x1b\\toi=qzp\\", closes = "\x1b\\toi=orth\\";
  const auto samples_of = [](const Speech& speech) {
    std::vector<std::pair<u32, u32>> samples;
    for (const SpokenMarker& marker : speech.markers)
      samples.emplace_back(marker.type, marker.sample);
    return samples;
  };
  for (const auto& [voice, hertz] : {std::pair{"Lark", 16000}, {"Wren", 22050}, {"Finch", 16000}}) {
    ASSERT_OK(speaker.Select(voice));
    ASSERT_OK(speaker.rsrc().paramc->ParamSetUInt("audioinserterrateadjust", 0));
    const std::string audio = Record(hertz);
    const std::string behind = opens + "t$.'me&I.to&U " + closes + " " + audio;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"say " + opens + "t$.'me&I.to&U " + audio + " " + closes + " now.",
         "say " + behind + " now."},
        {"say " + opens + "t$.'me&I" + audio + ".to&U " + closes + " now.",
         "say " + behind + " now."},
        {opens + "t$.'me&I.to&U " + audio + " " + closes + " now.", behind + " now."},
        {"say " + opens + "t$.'me&I.to&U " + audio + " 'ha&Us " + closes + " now.",
         "say " + opens + "t$.'me&I.to&U 'ha&Us " + closes + " " + audio + " now."},
        {"say " + opens + "t$.'me&I.to&U " + audio + " " + closes + ".", "say " + behind + "."},
        {"say " + opens + audio + "t$.'me&I.to&U " + closes + " now.",
         "say " + audio + opens + "t$.'me&I.to&U " + closes + " now."},
    };
    for (const auto& [text, reference] : rows) {
      SCOPED_TRACE(std::string(voice) + ": " + text);
      const Speech speech = speaker.Speak(text), expected = speaker.Speak(reference);
      ASSERT_OK(speech.result);
      EXPECT_EQ(ClipsIn(speech.pcm).size(), 1u);
      EXPECT_TRUE(speech.pcm == expected.pcm);
      EXPECT_EQ(samples_of(speech), samples_of(expected));
    }
  }
}

TEST_F(InsertedAudio, GoesOnAcrossAChangeOfVoice) {
  Speaker speaker(KX_SAMPLE_DATA);
  ASSERT_OK(speaker.Select("Lark"));
  const Speech speech = speaker.Speak("One. \x1b\\voice=Finch\\Two " + Record(16000) + " three.");
  ASSERT_OK(speech.result);
  EXPECT_NE(std::search(speech.pcm.begin(), speech.pcm.end(), clip.begin(), clip.end()),
            speech.pcm.end());
}

}  // namespace
}  // namespace kx::test
