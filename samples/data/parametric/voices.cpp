/*
 * Makes two installable voices from the same source model. Each public function describes its
 * vocoder's spectrum and bandwidths, and ConvertModels reads the model and converts durations,
 * spectrum, pitch and bandwidth to suit. The caller then adds the settings peculiar to its
 * vocoder, and AddVoice writes the voice with its pipeline header and notice. Settings must
 * therefore be complete before AddVoice is called.
 */
#include "samples/data/parametric/voices.h"

#include <cmath>
#include <numbers>

#include "datakit/excitation/excitation_writer.h"
#include "samples/data/install/pipeline.h"
#include "samples/data/parametric/prosody.h"
#include "samples/data/parametric/spectrum.h"

namespace kx::samples {
namespace {

using datakit::ParametricVoice;
using std::numbers::pi;

constexpr char kModelName[] = "bet3";

ParametricVoice ConvertModels(const SpectrumForm& form, VoicedBandwidths bandwidths) {
  const SourceModel model = ReadSourceModel(KX_VOICE_MODEL);
  const TreeTranslator translator;
  ParametricVoice voice;
  DeclareFeatures(voice);
  voice.durations = ConvertDurations(model, translator);
  auto spectra = ConvertSpectra(model, form);
  for (std::size_t state = 0; state < spectra.size(); ++state) {
    // ConvertSpectra returns one density for each of the source's, in the same order, so a leaf's
    // number still finds its density.
    voice.spectrum.push_back({translator.Translate(model.spectrum[state]), spectra[state]});
  }
  voice.msd_streams = {ConvertPitch(model, translator),
                       ModelBandwidth(model, translator, bandwidths)};
  voice.settings = {
      {"FRAME_SIZE", std::to_string(model.frame_ms)},
      {"SPEECH_F0_MEAN", std::to_string(kMeanPitchHz)},
      {"VOL", "100"},
      {"MVF_BOOST", "100"},
      {"VUV_REL_AMP", "100"},
      // Short chunks bring the first samples early; their context hides the seams.
      {"BREAKER", "PHRASE_TIME"},
      {"BRK_LENGTH", "200"},
      {"BRK_TC", "15"},
  };
  return voice;
}

void AddVoice(const Install& install, const std::string& name, int hertz,
              const ParametricVoice& voice) {
  std::string id = name;
  id[0] = char(std::tolower(id[0]));
  // The rate is cut to whole kilohertz: Lark goes to "select/lark/bet3f16", and Wren at 22050 Hz
  // to "select/wren/bet3f22".
  install.AddData("select/" + id + "/" + kModelName + "f" + std::to_string(hertz / 1000),
                  WriteParametricVoice(voice));
  install.AddHeader(
      id, DescribePipeline({name, "female", kModelName, hertz, {"select/bet3", "synth/bet3"}}));
  install.AddNotice("festvox-us-slt-hts",
                    "The models were converted to another sample rate, frequency axis and set of "
                    "contexts, and quantised.");
}

}  // namespace

void AddLark(const Install& install) {
  constexpr int kHertz = 16000;
  constexpr double kWarping = 0.42;
  constexpr int kExcitationBands = 16, kExcitationTaps = 41;
  // The cepstrum's axis is already warped, and the opposite sign undoes that to give hertz: an
  // angle of 0 gives 0 Hz, pi / 2 about 1975 Hz and pi 8000 Hz.
  const SpectrumForm form{
      .kind = SpectrumForm::Kind::kFilter,
      .order = 24,
      .hertz = kHertz,
      .hertz_at = [](double angle) { return Warp(angle, -kWarping) / pi * kHertz / 2; },
      .log_gain = 0.45,
  };
  ParametricVoice voice = ConvertModels(form, {.sonorant = 6000, .obstruent = 3000});
  // For each quality level. The vocoder's own third-order main stage is unstable on some
  // fricatives.
  voice.settings["VSYNTH"] =
      "X:{3,4,1,4,6,1};L:{3,4,1,4,6,1};M:{3,4,1,5,6,1};H:{4,5,1,5,6,1};U:{4,5,1,7,6,1};";
  AddVoice(install, "Lark", kHertz, voice);
  install.AddData(datakit::ExcitationName(kHertz),
                  WriteExcitation(datakit::DesignExcitation(kExcitationBands, kExcitationTaps)));
}

// By the codes' scale below, the bandwidths are 800 + 33 * 96 = 3968 Hz for sonorants and 800 + 18
// * 96 = 2528 Hz for obstruents.
void AddWren(const Install& install) {
  constexpr int kHertz = 22050;
  constexpr double kCornerHertz = 700;
  const SpectrumForm form{
      .kind = SpectrumForm::Kind::kHarmonics,
      .order = 32,
      .hertz = kHertz,
      .hertz_at =
          [](double angle) {
            // Nearly linear well below the corner and logarithmic above it. The ends are exact, 0
            // Hz and 11025 Hz, while pi / 2 gives about 2165 Hz.
            return kCornerHertz * (std::pow(1 + kHertz / 2 / kCornerHertz, angle / pi) - 1);
          },
      .log_gain = -0.55,
  };
  // These are codes: 217 stands for 800 Hz, and each step for 96 Hz more.
  ParametricVoice voice = ConvertModels(form, {.sonorant = 250, .obstruent = 235});
  voice.synth_type = "rcc";
  voice.settings["SAMPLE_RATE"] = std::to_string(kHertz);
  // The coefficients run from c(0) to c(order), so there are 33.
  voice.settings["AMPPAR_SIZE"] = std::to_string(form.order + 1);
  AddVoice(install, "Wren", kHertz, voice);
}

}  // namespace kx::samples
