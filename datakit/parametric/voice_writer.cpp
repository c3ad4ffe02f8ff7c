/*
 * Turns a ParametricVoice into one RIFF form: settings, optional equaliser, feature tables, a
 * chunk for each stream, then the optional synthesis type. WriteModels brings durations, spectrum
 * and MSD streams into the common shape of Stream, and WriteStream lays them all out alike. One
 * RiffWriter passes through every step, so the order of the calls is the order of the chunks.
 */
#include "datakit/parametric/voice_writer.h"

#include <cmath>
#include <stdexcept>

namespace kx::datakit {
namespace {

constexpr int kThresholdQ = 22;
constexpr int kEqualizerQ = 22;
constexpr int kWindowQ = 24;
constexpr double kDynamicWindows[][3] = {{-0.5, 0, 0.5}, {1, -2, 1}};

// Rounds value times 2^q to the nearest integer, halves away from zero: a window coefficient of
// -0.5 at q = 24 becomes -8388608.
std::int64_t ToFixed(double value, int q) { return std::llround(std::ldexp(value, q)); }

// Dimension 0 stands for durations, which get neither coefficient flags nor windows. Empty
// codebooks leave out their chunk.
struct Stream {
  std::string name;
  TrackKind kind;
  std::vector<DecisionTree> trees;
  Bytes pdfs;
  std::size_t dimension = 0;
  std::set<std::size_t> coefficients_off = {};
  Bytes codebooks = {};
  bool is_msd = false;
  double voicing_threshold = 0;
};

// Keeps the order of the states: the densities are written from the same vector, and the two must
// agree on which state comes when.
template <class Pdf>
std::vector<DecisionTree> TreesOf(const std::vector<Clusters<Pdf>>& states) {
  std::vector<DecisionTree> trees;
  for (const Clusters<Pdf>& state : states) trees.push_back(state.tree);
  return trees;
}

void WriteStream(RiffWriter& riff, const Stream& stream) {
  riff.BeginChunk("STM3");
  riff.Chunk("STC3", [&] {
    riff.U32(u32(stream.kind)).U32(stream.dimension).U8(stream.is_msd);
    riff.I32(ToFixed(stream.voicing_threshold, kThresholdQ)).StringZ(stream.name);
    for (std::size_t index = 0; index < stream.dimension; ++index) {
      riff.StringZ(stream.coefficients_off.contains(index) ? "OFF" : "ON").StringZ("MLPG2");
    }
  });
  riff.Chunk("TRE3", WriteDecisionTrees(stream.trees));
  // The padding follows the name's terminator: "pitch" takes 6 bytes with it, so the densities
  // begin at byte 8.
  riff.Chunk("PDF3", riff.NewPayload().StringZ(stream.name).AlignTo(4).Append(stream.pdfs).bytes());
  if (!stream.codebooks.empty()) riff.Chunk("CBK3", stream.codebooks);
  for (const auto& window : kDynamicWindows) {
    if (stream.dimension == 0) break;
    riff.Chunk("WIN3", [&] {
      for (const double coefficient : window) riff.I32(ToFixed(coefficient, kWindowQ));
    });
  }
  riff.EndChunk();
}

void WriteModels(RiffWriter& riff, const ParametricVoice& voice) {
  WriteStream(riff, {.name = "duration",
                     .kind = TrackKind::kDuration,
                     .trees = {voice.durations.tree},
                     .pdfs = WriteDurationPdfs(voice.durations.pdfs, voice.code_bytes)});
  const SpectrumData spectrum = WriteSpectrumPdfs(voice.spectrum, voice.spectrum_coding);
  // The dimension is read below with unchecked indices. WriteParametricVoice has already gone
  // through at() for "ORDER", which throws if the first state or its first density is absent.
  WriteStream(riff, {.name = "spectrum",
                     .kind = TrackKind::kSpectrum,
                     .trees = TreesOf(voice.spectrum),
                     .pdfs = spectrum.pdfs,
                     .dimension = voice.spectrum[0].pdfs[0].size(),
                     .coefficients_off = voice.coefficients_off,
                     .codebooks = spectrum.codebooks});
  for (const MsdModels& models : voice.msd_streams) {
    WriteStream(riff, {.name = models.kind == TrackKind::kLogF0 ? "pitch" : "bandwidth",
                       .kind = models.kind,
                       .trees = TreesOf(models.states),
                       .pdfs = WriteMsdPdfs(models.states, models.kind, voice.code_bytes),
                       .dimension = 1,
                       .is_msd = true,
                       .voicing_threshold = models.voicing_threshold});
  }
}

void WriteFeatureData(RiffWriter& riff, const ParametricVoice& voice) {
  riff.Chunk("VCAT", [&] {
    riff.Chunk("ALPH", [&] { riff.StringZ(voice.alphabet); });
    for (const auto& table : voice.phoneme_classes) {
      riff.Chunk(table.first, [&] { riff.StringZ(table.second); });
    }
    riff.Chunk("DIFF", [&] { riff.StringZ(voice.structure_characters); });
    riff.Chunk("GENF", [&] { WriteGenericFeatures(riff, voice.generic_features); });
    riff.Chunk("TAGA", [&] {
      riff.U16(voice.sentence_types.size());
      for (const std::string& name : voice.sentence_types) riff.StringW(name);
    });
  });
  riff.Chunk("VBOP", [&] { riff.Array<u32>(voice.backend_params); });
  riff.Chunk("PRE3", [&] { riff.Array<u16>(voice.preselection_features); });
  riff.Chunk("TRA3", [&] { riff.Array<u16>(voice.transition_features); });
  // Indexed by the symbol's byte value; the cast to u8 keeps a negative char from indexing before
  // the array. Bytes outside the alphabet stay 0.
  std::array<int, 256> codes{};
  for (const char symbol : voice.alphabet) codes[u8(symbol)] = voice.PhonemeCode(symbol);
  riff.Chunk("PHM3", [&] { riff.Array<u8>(codes); });
}

}  // namespace

int ParametricVoice::PhonemeCode(char symbol) const {
  // A given map is the only source: a symbol it lacks throws std::out_of_range, with no fallback
  // to the position.
  if (!phoneme_codes.empty()) return phoneme_codes.at(symbol);
  const std::size_t position = alphabet.find(symbol);
  if (position == std::string::npos) throw std::out_of_range("a symbol is not in the alphabet");
  // Code 1 is kept for silence wherever "#" stands: in "ab#", 'a' is 2, 'b' is 3 and '#' is 1.
  return symbol == '#' ? 1 : int(position) + 2;
}

void WriteGenericFeatures(ByteWriter& out, const std::vector<GenericFeatureDefinition>& features) {
  out.U16(features.size());
  for (const GenericFeatureDefinition& feature : features) {
    out.StringZ(feature.name).U16(feature.codes.size());
    // The values all come before the codes, in the same order, so the n-th code belongs to the
    // n-th value.
    for (const auto& [value, code] : feature.codes) out.StringZ(value);
    for (const auto& [value, code] : feature.codes) out.U8(code);
  }
}

Bytes WriteParametricVoice(const ParametricVoice& voice, const RiffOptions& options) {
  auto settings = voice.settings;
  // The energy does not count towards the order, so 25 coefficients give "24". A caller's own
  // "ORDER" is kept, but the argument is evaluated regardless, so an empty spectrum throws here in
  // either case.
  settings.emplace("ORDER", std::to_string(voice.spectrum.at(0).pdfs.at(0).size() - 1));

  RiffWriter riff("FIX3", options);
  riff.Chunk("VCFG", [&] {
    for (const auto& [key, value] : settings) riff.StringZ(key).StringZ(value);
  });
  if (!voice.equalizer.empty()) {
    riff.Chunk("EQUA", [&] {
      for (const double value : voice.equalizer) riff.I32(ToFixed(value, kEqualizerQ));
    });
  }
  riff.Chunk("FEEX", [&] { WriteFeatureData(riff, voice); });
  WriteModels(riff, voice);
  if (!voice.synth_type.empty()) {
    riff.Chunk("SYNT", [&] {
      riff.Chunk("SYNC", [&] { riff.StringZ("SYNTH_TYPE").StringZ(voice.synth_type); });
    });
  }
  return riff.Finish();
}

}  // namespace kx::datakit
