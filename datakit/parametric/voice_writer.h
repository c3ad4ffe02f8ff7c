// Writes a parametric voice, the RIFF form "FIX3". The engine looks for it under the broker string
// "select/<voice>/<voice model>f<kHz>".
#pragma once

#include <map>

#include "datakit/parametric/model_writer.h"
#include "datakit/riff_writer.h"

namespace kx::datakit {

// A feature that words carry as "name:value" in their annotation. The trees can ask for one named
// "INNO_0" to "INNO_15" as layer 79 to 94, and for any other as the layer that is the code of its
// value "FEATIDX".
struct GenericFeatureDefinition {
  std::string name;
  std::vector<std::pair<std::string, int>> codes;  // by value
};

// The payload of "GENF".
void WriteGenericFeatures(ByteWriter& out, const std::vector<GenericFeatureDefinition>& features);

struct MsdModels {
  TrackKind kind = TrackKind::kLogF0;
  std::vector<Clusters<MsdPdf>> states;
  double voicing_threshold = 0.5;
};

struct ParametricVoice {
  // Such as {"FRAME_SIZE", "5"}. "ORDER" is added from the spectrum when it is missing.
  std::map<std::string, std::string> settings;
  std::string synth_type;         // "mlsa" when empty, or "rcc"
  std::vector<double> equalizer;  // added to every cepstrum

  // One byte a phoneme, with "#" for silence.
  std::string alphabet;
  // What the trees know each symbol as. "#" must be 1. When empty: PhonemeCode.
  std::map<char, int> phoneme_codes;
  // A letter for each symbol, by the chunk's id: "VOIC", "COVO", "PLOS" or "SAFE".
  std::map<std::string, std::string> phoneme_classes;
  std::string structure_characters = "-\"'";
  std::vector<std::string> sentence_types;
  std::vector<GenericFeatureDefinition> generic_features;
  // The PreselKind and TransKind numbers whose optional layers the trees ask for.
  std::vector<int> preselection_features;
  std::vector<int> transition_features;
  std::vector<std::uint32_t> backend_params;

  Clusters<DurationPdf> durations;
  std::vector<Clusters<SpectrumPdf>> spectrum;  // by state
  std::set<std::size_t> coefficients_off;       // these stay 0
  // The vocoders need log F0 (natural log of Hz) and the maximum voiced frequency.
  std::vector<MsdModels> msd_streams;

  int code_bytes = 2;  // of durations and MSD streams
  SpectrumCoding spectrum_coding;

  // Of a symbol of the alphabet. Without `phoneme_codes`: 1 for "#", else its position plus 2.
  int PhonemeCode(char symbol) const;
};

Bytes WriteParametricVoice(const ParametricVoice& voice, const RiffOptions& options = {});

}  // namespace kx::datakit
