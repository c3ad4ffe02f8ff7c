#include "samples/data/parametric/prosody.h"

#include <algorithm>
#include <cmath>

#include "be/layers/layer_kinds.h"

namespace kx::samples {
namespace {

using datakit::DecisionTree;
using datakit::MsdPdf;
using datakit::Question;

constexpr double kSlowing = 1.17;

constexpr double kVoicingThreshold = 0.5;
// Averaging has flattened the melody too.
constexpr double kPitchWidening = 1.2;
// These two keep the precisions within the range of the engine's solver.
constexpr double kPitchPrecisionScale = 1.0 / 128;
constexpr double kMaxStaticPrecision = 20;
constexpr double kMaxDynamicRatio = 100;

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
  if (!IsVoiced(source)) return {{{centre, 0, 0}, {1, 1, 1}}, 0};
  MsdPdf pdf;
  auto& [means, precisions] = pdf.value;
  for (std::size_t window = 0; window < means.size(); ++window) {
    const double origin = window == 0 ? centre : 0;
    means[window] = origin + kPitchWidening * (source.means[window] - origin);
    precisions[window] =
        std::min(kPitchPrecisionScale / source.variances[window],
                 window == 0 ? kMaxStaticPrecision : kMaxDynamicRatio * precisions[0]);
  }
  return pdf;
}

Branch UnvoicedLeaf(const SourceTree& source) {
  return DecisionTree::Leaf(
      int(std::ranges::find_if_not(source.pdfs, IsVoiced) - source.pdfs.begin()));
}

// What is left of a pitch tree when it only has to tell whether a state is voiced.
Branch TranslateVoicing(const SourceTree& source, const TreeTranslator& translator,
                        TreeBuilder& builder, Branch unvoiced, Branch voiced) {
  return translator.Translate(source, builder, [&](int index) {
    return IsVoiced(source.pdfs.at(index)) ? voiced : unvoiced;
  });
}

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

// `progress` goes from 0 to 1 over the states of a phoneme.
MsdPdf RisePdf(int part, double progress) {
  constexpr double kLowHz = 180, kHighHz = 265, kSlope = 0.008;
  constexpr std::array<double, 3> kPrecisions{2, 50, 200};
  const double share = part == kOnset ? 0 : part == kCoda ? 1 : progress;
  const double mean = std::lerp(std::log(kLowHz), std::log(kHighHz), share);
  return {{{mean, part == kNucleus ? kSlope : 0, 0}, kPrecisions}};
}

datakit::Clusters<MsdPdf> ConvertPitchState(const SourceTree& source, double progress,
                                            const TreeTranslator& translator) {
  std::vector<MsdPdf> pdfs;
  std::ranges::transform(source.pdfs, std::back_inserter(pdfs), PitchPdf);
  TreeBuilder builder;
  std::array<Branch, kRiseParts> parts{translator.Translate(source, builder, DecisionTree::Leaf)};
  for (int part = kOnset; part < kRiseParts; ++part) {
    const Branch rise = DecisionTree::Leaf(int(pdfs.size()));
    pdfs.push_back(RisePdf(part, progress));
    parts[part] = TranslateVoicing(source, translator, builder, UnvoicedLeaf(source), rise);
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
  for (const SourceTree& source : model.log_f0) {
    const double progress = double(pitch.states.size()) / double(model.log_f0.size() - 1);
    pitch.states.push_back(ConvertPitchState(source, progress, translator));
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
  for (const SourceTree& source : model.log_f0) {
    TreeBuilder builder;
    const Branch voiced =
        builder.Add(is_obstruent, DecisionTree::Leaf(kSonorant), DecisionTree::Leaf(kObstruent));
    const Branch root =
        TranslateVoicing(source, translator, builder, DecisionTree::Leaf(kUnvoiced), voiced);
    models.states.push_back({builder.Finish(root),
                             {pdf(bandwidths.obstruent, 0), pdf(bandwidths.sonorant, 1),
                              pdf(bandwidths.obstruent, 1)}});
  }
  return models;
}

}  // namespace kx::samples
