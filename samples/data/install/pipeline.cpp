#include "samples/data/install/pipeline.h"

namespace kx::samples {
namespace {

constexpr char kLanguage[] = "American English";
constexpr int kHertzPerKilohertz = 1000;

constexpr const char* kFrontEnd[] = {
    "xcoder",         "voice_switch",   "pp/text_parser",   "pp/sent_parser",
    "pp/word_parser", "fe/fe_unixlit",  "fe/fe_initlingdb", "fe/tokentn",
    "fe/fe_abbrtn",   "fe/fe_puncsptn", "fe/fe_oneword",    "fe/fe_phrasing",
};
constexpr const char* kBehindBackEnd[] = {"xcoder/mrksync"};

void AddLanguage(datakit::HeaderWriter& header) {
  header.Object("FE_DCTLKP", "fe/fe_dctlkp")
      .Object("FE_DEPES", "fe/fe_depes")
      .Object("PHONMAP", "phonmap")
      .Parameter("language", kLanguage)
      .Parameter("langcode", "ENU")
      .Parameter("langietf", "en-US")
      .Parameter("langid", "1")
      .Parameter("langversion", "1.0.0")
      .Parameter("fecfg", "sample")
      .Parameter("inputmimetype", "text/plain;charset=utf-8")
      .Parameter("tokentnmaxpcreframeblocks", "200");
}

}  // namespace

datakit::HeaderWriter DescribePipeline(const SampleVoice& voice) {
  datakit::HeaderWriter header(std::string("pipeline/") + kLanguage + "/" + voice.name + "/" +
                               std::to_string(voice.hertz / kHertzPerKilohertz) + "/" +
                               voice.model + "/text/pcm");
  for (const char* stage : kFrontEnd) header.Component(stage);
  for (const std::string& stage : voice.back_end) header.Component(stage);
  for (const char* stage : kBehindBackEnd) header.Component(stage);

  AddLanguage(header);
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
