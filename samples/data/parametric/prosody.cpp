#include "samples/data/parametric/prosody.h"

#include <algorithm>
#include <cmath>

#include "be/layers/layer_kinds.h"

namespace kx::samples {
namespace {

using datakit::DecisionTree;
using datakit::MsdPdf;
using datakit::Question;

// The speaker reads over 200 words a minute.
constexpr double kSlowing = 1.17;

constexpr double kVoicingThreshold = 0.5;
// Averaging has flattened the melody too.
constexpr double kPitchWidening = 1.35;
// The precisions stay in the range where the engine's solver is exact, and the slope and curvature
// are held firmly enough that the pitch never jumps from one state to the next.
constexpr double kPitchPrecisionScale = 1.0 / 128;
constexpr double kMinStaticPrecision = 0.5;
constexpr double kMaxStaticPrecision = 10;
constexpr double kMinDynamicPrecision = 100;
constexpr double kMaxDynamicRatio = 200;
constexpr double kMaxSlope = 0.015;  // of log F0, per frame

bool IsVoiced(const SourcePdf& pdf) { return pdf.voiced_weight > kVoicingThreshold; }

// The engine rounds each state by itself, which would add up over a phoneme.
datakit::DurationPdf WholeFrames(const SourcePdf& source) {
  datakit::DurationPdf pdf;
  double owed = 0;
  for (const double mean : source.means) {
    owed += mean * kSlowing;
    pdf.means.push_back(std::max(std::round(owed), 1.0));
    owed -= pdf.means.back();
  }
  return pdf;
}

MsdPdf PitchPdf(const SourcePdf& source) {
  const double centre = std::log(kMeanPitchHz);
  const auto precision = [&](std::size_t window, double low, double high) {
    return std::clamp(kPitchPrecisionScale / source.variances[window], low, high);
  };
  const double own = precision(0, kMinStaticPrecision, kMaxStaticPrecision);
  return {{.means = {centre + kPitchWidening * (source.means[0] - centre),
                     std::clamp(source.means[1], -kMaxSlope, kMaxSlope), 0},
           .precisions = {own, precision(1, kMinDynamicPrecision, kMaxDynamicRatio * own),
                          precision(2, kMinDynamicPrecision, kMaxDynamicRatio * own)}}};
}

// One state's pitch tree. Where the speaker's voice creaked, the source has unvoiced states amid
// voiced sounds, which would come out as bursts of noise. Those are voiced here.
class PitchTree {
 public:
  PitchTree(const SourceModel& model, std::size_t state, const TreeTranslator& translator)
      : source_(model.log_f0[state]),
        translator_(translator),
        progress_(double(state) / double(model.log_f0.size() - 1)),
        amid_voice_([this](Probe& slot) { return IsAmidVoice(slot); }) {}

  // From 0 to 1 over the states of a phoneme.
  double progress() const { return progress_; }

  // `voiced` gives the branch for a voiced density, and `mended` is for the states voiced here.
  Branch Add(TreeBuilder& builder, Branch unvoiced, Branch mended,
             const std::function<Branch(int)>& voiced) const {
    const Branch doubtful =
        builder.Add(amid_voice_, [&](int amid_voice) { return amid_voice ? mended : unvoiced; });
    return translator_.Translate(source_, builder, [&](int index) {
      return IsVoiced(source_.pdfs.at(index)) ? voiced(index) : doubtful;
    });
  }
  Branch Add(TreeBuilder& builder, Branch unvoiced, Branch voiced) const {
    return Add(builder, unvoiced, voiced, [&](int) { return voiced; });
  }

 private:
  bool IsAmidVoice(Probe& slot) const {
    constexpr double kMiddle = 0.5;
    const std::set<int> sonorants =
        CodesOf({Manner::kVowel, Manner::kNasal, Manner::kLiquid, Manner::kGlide});
    const bool is_inner = progress_ > 0 && progress_ < 1;
    if (is_inner && slot.Is(Layer::kPhoneme, CodesOf({Manner::kVowel}))) return true;
    return slot.Is(Layer::kPhoneme, sonorants) &&
           slot.Is(progress_ <= kMiddle ? Question::kBefore : Question::kAfter, VoicedCodes());
  }

  const SourceTree& source_;
  const TreeTranslator& translator_;
  double progress_;
  Rule amid_voice_;
};

// The source has read only statements. The last syllable of a yes-no question gets a rise instead.
enum RisePart { kNoRise, kOnset, kNucleus, kCoda, kRiseParts };

int FindRisePart(Probe& slot) {
  if (!slot.Is(Layer::kSyllableInSentence, {Third::kLast})) return kNoRise;
  if (!slot.Is(Layer::kPhraseType, {PhraseType::kY})) return kNoRise;
  const std::set<int> vowels = CodesOf({Manner::kVowel});
  if (slot.Is(Layer::kPhoneme, vowels)) return kNucleus;
  const bool vowel_follows =
      slot.Is(Question::kAfter, vowels) || slot.Is(Question::kSecondAfter, vowels);
  return vowel_follows ? kOnset : kCoda;
}

MsdPdf RisePdf(int part, double progress) {
  constexpr std::pair<double, double> kHertzFromTo[kRiseParts] = {
      {}, {180, 180}, {180, 240}, {245, 270}};
  constexpr double kSlope = 0.005;
  constexpr std::array<double, 3> kPrecisions{1, 100, 400};
  const auto [from, to] = kHertzFromTo[part];
  return {{{std::log(std::lerp(from, to, progress)), to > from ? kSlope : 0, 0}, kPrecisions}};
}

datakit::Clusters<MsdPdf> ConvertPitchState(const SourceTree& source, const PitchTree& tree) {
  std::vector<MsdPdf> pdfs;
  const auto add_leaf = [&](const MsdPdf& pdf) {
    pdfs.push_back(pdf);
    return DecisionTree::Leaf(int(pdfs.size()) - 1);
  };
  // A state that is voiced here has next to no pitch of its own, and joins its neighbours.
  const datakit::WindowDensities glide{
      {std::log(kMeanPitchHz), 0, 0},
      {kMinStaticPrecision, kMinDynamicPrecision, kMinDynamicPrecision}};
  const Branch unvoiced = add_leaf({glide, 0}), mended = add_leaf({glide, 1});

  TreeBuilder builder;
  std::array<Branch, kRiseParts> parts{tree.Add(builder, unvoiced, mended, [&](int index) {
    return add_leaf(PitchPdf(source.pdfs[index]));
  })};
  for (int part = kOnset; part < kRiseParts; ++part) {
    parts[part] = tree.Add(builder, unvoiced, add_leaf(RisePdf(part, tree.progress())));
  }
  const Branch root = builder.Add(Rule(FindRisePart), [&](int part) { return parts[part]; });
  return {builder.Finish(root), pdfs};
}

}  // namespace

datakit::Clusters<datakit::DurationPdf> ConvertDurations(const SourceModel& model,
                                                         const TreeTranslator& translator) {
  datakit::Clusters<datakit::DurationPdf> durations{translator.Translate(model.durations), {}};
  std::ranges::transform(model.durations.pdfs, std::back_inserter(durations.pdfs), WholeFrames);
  return durations;
}

datakit::MsdModels ConvertPitch(const SourceModel& model, const TreeTranslator& translator) {
  datakit::MsdModels pitch{.kind = TrackKind::kLogF0, .states = {}};
  for (std::size_t state = 0; state < model.log_f0.size(); ++state) {
    pitch.states.push_back(ConvertPitchState(model.log_f0[state], {model, state, translator}));
  }
  return pitch;
}

// A frame has a bandwidth exactly when it has a pitch.
datakit::MsdModels ModelBandwidth(const SourceModel& model, const TreeTranslator& translator,
                                  VoicedBandwidths bandwidths) {
  enum Leaf { kUnvoiced, kSonorant, kObstruent };
  const auto pdf = [](double bandwidth, double weight) {
    return MsdPdf{{{std::log(bandwidth), 0, 0}, {1, 4, 4}}, weight};
  };
  const Question is_obstruent = Question::In(
      Layer::kPhoneme, CodesOf({Manner::kPlosive, Manner::kAffricate, Manner::kFricative}));

  datakit::MsdModels models{.kind = TrackKind::kLogMvf, .states = {}};
  for (std::size_t state = 0; state < model.log_f0.size(); ++state) {
    TreeBuilder builder;
    const Branch voiced =
        builder.Add(is_obstruent, DecisionTree::Leaf(kSonorant), DecisionTree::Leaf(kObstruent));
    const Branch root =
        PitchTree(model, state, translator).Add(builder, DecisionTree::Leaf(kUnvoiced), voiced);
    models.states.push_back({builder.Finish(root),
                             {pdf(bandwidths.obstruent, 0), pdf(bandwidths.sonorant, 1),
                              pdf(bandwidths.obstruent, 1)}});
  }
  return models;
}

}  // namespace kx::samples
