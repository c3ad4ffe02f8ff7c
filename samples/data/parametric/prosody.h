// Converts the source's durations and pitch, and adds the voiced bandwidth that it lacks.
#pragma once

#include "samples/data/parametric/contexts.h"

namespace kx::samples {

inline constexpr int kMeanPitchHz = 172;

// The maximum voiced frequency, in the vocoder's unit.
struct VoicedBandwidths {
  double sonorant;
  double obstruent;
};

datakit::Clusters<datakit::DurationPdf> ConvertDurations(const SourceModel& model,
                                                         const TreeTranslator& translator);
datakit::MsdModels ConvertPitch(const SourceModel& model, const TreeTranslator& translator);
datakit::MsdModels ModelBandwidth(const SourceModel& model, const TreeTranslator& translator,
                                  VoicedBandwidths bandwidths);

}  // namespace kx::samples
