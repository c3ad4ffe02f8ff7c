// The feature layers as the parametric models want them, and the sentence's markers with a phoneme
// marker for each slot.
#pragma once

#include "be/layers/usextract.h"
#include "be/parametric/models/voice.h"
#include "common/runtime/param_container.h"
#include "core/streams/stream.h"

namespace kx {

inline constexpr std::string_view kWaitFactorParam = "waitfactor";

// A prompt's phonetics and unit ids. Models have no use for them, but they have to be consumed.
struct PromptStreams {
  TextReader phonetics;
  StreamReader<u32> segment_ids;
};

class FeatureExtract {
 public:
  FeatureExtract(const ResourceBundle& rsrc, const Log& log)
      : params_(*rsrc.paramc), log_(log), extractor_(rsrc, log), markers_(rsrc.heap) {}

  ErrorCode ProcessStart(const Bet3Voice& voice, const Sentence& sentence, bool& end_of_input) {
    return extractor_.ProcessStart(sentence, voice.features, end_of_input);
  }
  bool HasSpeech() const { return extractor_.HasSpeech(); }
  // Obeys the sentence's wait-factor markers. The database is cleared whatever the result.
  ErrorCode Process(const VParam& param, const Sentence& sentence, PromptStreams& prompts,
                    u32& wait_factor);
  void ProcessEnd() {
    markers_.Clear();
    extractor_.ProcessEnd();
  }

  const UsextractLayers& layers() const { return extractor_.layers(); }
  // Their strings last until ProcessEnd.
  std::span<MarkerT> merged_markers() { return markers_; }

 private:
  ErrorCode Extract(const VParam& param, const Sentence& sentence, u32& wait_factor);
  void RouteGenericFeatures();
  ErrorCode ApplyWaitFactorMarkers(u32& wait_factor);
  ErrorCode MergeMarkers();
  ErrorCode AddMarkers(std::span<const MarkerT> markers, std::optional<u8> phoneme);
  void AdjustLayers(const VParam& param, u32 wait_factor);

  ParamContainer& params_;
  Log log_;
  Usextract extractor_;
  Vector<MarkerT> markers_;
};

}  // namespace kx
