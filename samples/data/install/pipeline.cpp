/*
 * Builds the header that lists one voice's stages in the order that text passes through them: the
 * shared front end, the voice's own back end, then the stages behind it. The language's objects
 * and parameters follow, and last the parameters taken from the voice.
 */
#include "samples/data/install/pipeline.h"

namespace kx::samples {
namespace {

constexpr int kHertzPerKilohertz = 1000;

constexpr const char* kBehindBackEnd[] = {"audioinserter", "xcoder/mrksync"};

}  // namespace

datakit::HeaderWriter DescribePipeline(const SampleVoice& voice) {
  // The rate in the name is in whole kilohertz: 16000 gives "16", and 22050 would give "22", while
  // frequencyhz keeps the full number.
  datakit::HeaderWriter header(std::string("pipeline/") + kLanguage + "/" + voice.name + "/" +
                               std::to_string(voice.hertz / kHertzPerKilohertz) + "/" +
                               voice.model + "/text/pcm");
  for (const char* stage : kFrontEnd) header.Component(stage);
  for (const std::string& stage : voice.back_end) header.Component(stage);
  for (const char* stage : kBehindBackEnd) header.Component(stage);

  for (const auto& [name, component] : kLanguageObjects) header.Object(name, component);
  header.Object("AUDIOFETCHER", "audiofetch").Object("INET", "inetspi");
  for (const auto& [name, value] : kLanguageParameters) header.Parameter(name, value);
  const std::string hertz = std::to_string(voice.hertz);
  return header.Parameter("voice", voice.name)
      .Parameter("voiceversion", "1.0.0")
      .Parameter("gender", voice.gender)
      .Parameter("age", "adult")
      .Parameter("voicemodel", voice.model)
      .Parameter("frequencyhz", hertz)
      .Parameter("audiooutputmimetype", "audio/L16;rate=" + hertz);
}

}  // namespace kx::samples
