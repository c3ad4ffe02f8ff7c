// The pipeline descriptions and the data of the tone voices.
#include "tests/support/tone/tone_voices.h"

#include "datakit/header_writer.h"
#include "datakit/phoneme_map_writer.h"

namespace kx::test {
namespace {

struct Language {
  std::string name, code, id;
};
const Language kEnglish{"English", "ENU", "1033"};
const Language kFrench{"French", "FRF", "1036"};

struct Voice {
  // A reference, so the language must outlive the voice; the constants above do.
  const Language& language;
  std::string name, gender, model;
  int hertz;
  int level;
  bool reads_phonemes = false;
};

// The model is part of the pipeline name unless it is "full": Bob's two voices become
// "pipeline/English/Bob/22/tone/text/pcm" and "pipeline/English/Bob/8/text/pcm". The division by
// 1000 cuts 22050 to 22.
std::string Describe(const Voice& voice) {
  const std::string hertz = std::to_string(voice.hertz);
  datakit::HeaderWriter header("pipeline/" + voice.language.name + "/" + voice.name + "/" +
                               std::to_string(voice.hertz / 1000) +
                               (voice.model == "full" ? "" : "/" + voice.model) +
                               (voice.reads_phonemes ? "/phon2speech/pcm" : "/text/pcm"));
  if (voice.reads_phonemes) {
    header.Component("test/tone").Parameter("tone.input", "text/x-brevatone-phonemes;charset=tts");
  } else {
    // The cutter stands ahead of voice_switch, so that stage already meets the text in pieces.
    for (const char* stage : {"xcoder", "test/cutter", "voice_switch", "ttt/re", "pp/text_parser",
                              "pp/sent_parser", "pp/word_parser", "test/tone", "xcoder/mrksync"}) {
      header.Component(stage);
    }
    header.Parameter("tone.input", "text/plain;charset=utf-8");
  }
  return header.Object("PHONMAP", "phonmap")
      .Parameter("language", voice.language.name)
      .Parameter("langcode", voice.language.code)
      .Parameter("langid", voice.language.id)
      .Parameter("langversion", "1.0")
      .Parameter("voice", voice.name)
      .Parameter("voiceversion", "2.0")
      .Parameter("gender", voice.gender)
      .Parameter("age", "adult")
      .Parameter("voicemodel", voice.model)
      .Parameter("frequencyhz", hertz)
      .Parameter("audiooutputmimetype", "audio/L16;rate=" + hertz)
      .Parameter("tone.level", std::to_string(voice.level))
      .Tag("PRIORITY", voice.model == "full" ? "0" : "1")
      .Text();
}

}  // namespace

// Ann's two pipelines differ in their input and in the level, so the sample values tell which of
// them spoke.
std::string ToneHeaders() {
  return Describe({kEnglish, "Ann", "female", "tone", 22050, 1000}) +
         Describe({kEnglish, "Ann", "female", "tone", 22050, 5000, true}) +
         Describe({kEnglish, "Bob", "male", "tone", 22050, 2000}) +
         Describe({kEnglish, "Bob", "male", "full", 8000, 2500}) +
         Describe({kFrench, "Cleo", "female", "other", 22050, 3000});
}

// Both languages share the same pairs. "b" is left out on purpose of no mapping: tests use it as
// the phoneme that the map does not know.
std::map<std::string, datakit::Bytes> ToneData() {
  const datakit::StringMap::Pairs pairs{{"a", "a"}, {"t", "t&S"}, {"#", "#"}, {"x", "1"}};
  return {{"phonmap/enu", datakit::WritePhonemeMaps({{"enu", pairs}})},
          {"phonmap/frf", datakit::WritePhonemeMaps({{"frf", pairs}})}};
}

// Two samples for each byte are what ToneStage makes at rate 100, since 200 / 100 = 2. Tone(1000,
// "a b") is 1097, 1097, 1098, 1098: the blank adds nothing.
std::vector<i16> Tone(int level, std::string_view text) {
  std::vector<i16> samples;
  for (const u8 byte : text) {
    if (byte != ' ') samples.insert(samples.end(), 2, i16(level + byte));
  }
  return samples;
}

}  // namespace kx::test
