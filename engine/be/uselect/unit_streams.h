// The streams of "uselect/bet1": a sentence's feature vectors and the optional inputs come in, and
// the six layers of interfaces/unit_layers.h go out.
#pragma once

#include "be/uselect/search/search_input.h"
#include "core/streams/stream.h"
#include "interfaces/unit_layers.h"

namespace kx::uselect {

struct BlockOutput {
  u8 state;  // BlockState
  std::span<const FeatVectorRecord> phonemes;
  std::span<const u32> ids;
  std::span<const PitchRatios> ratios;
  bool repeats_first_phoneme;  // whose markers have gone with the block before
  u8 prompt_silence;           // the symbol for a silence that a prompt has recorded
};

class UnitStreams {
 public:
  explicit UnitStreams(const Log& log) : log_(log) {}

  ErrorCode ObjOpen(const ResourceBundle& rsrc) {
    return service_.Open(rsrc, kSynthStreamObjectName);
  }
  // After a failure none is open.
  ErrorCode Open(SafeHandle streams);
  ErrorCode Close();

  bool has_input() const { return !readers_[Input::kFeatures].empty(); }
  bool input_has_ended() const { return readers_[Input::kFeatures].ended(); }

  // Takes all that the inputs hold, as one sentence.
  ErrorCode Read(SentenceInput& sentence);
  ErrorCode Write(const BlockOutput& block);

 private:
  enum class Input { kFeatures, kFrozen, kProsodyBias, kNoReuseBias };
  enum class Output { kMarkers, kPhonemes, kDurations, kIds, kPitch, kPlosives };
  static constexpr EnumArray<Input, const char*, 4> kInputTypes{
      {kFeatVectorContentType, kUsFrozenContentType, kUsProsodyBiasContentType,
       kUsNoReuseBiasContentType}};
  static constexpr EnumArray<Output, const char*, 6> kOutputTypes{
      {kUsMarkersContentType, kUsPhonemesContentType, kUsDursContentType, kUsIdsContentType,
       kTargF0ContentType, kUsPlosivesContentType}};

  ErrorCode OpenAll(const StreamSite& site);
  template <class T>
  ErrorCode Take(Input input, Vector<T>& elements);
  template <class T>
  ErrorCode TakeByPosition(Input input, size_t positions, Vector<T>& elements);
  template <class At>
  ErrorCode Put(Output output, size_t count, At at);

  Log log_;
  SharedObject<ISynthStream> service_;
  EnumArray<Input, StreamReader<u8>, kInputTypes.size()> readers_;
  EnumArray<Output, StreamWriter<u8>, kOutputTypes.size()> writers_;
};

}  // namespace kx::uselect
