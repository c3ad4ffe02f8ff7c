// The settings of a parametric voice, and where its model data lie, as its file gives them.
#pragma once

#include <optional>

#include "common/base/mrblstring.h"
#include "common/datafiles/detached_data.h"
#include "interfaces/mrcc_param.h"
#include "interfaces/speech_frames.h"

namespace kx {

inline constexpr size_t kMaxModelStreams = 10;

// Where a sentence is cut into the chunks that are generated and rendered one by one.
enum class Breaker { kNone, kPhrase, kWord, kSyllable, kPhraseTime, kTime };

// One "STM3" chunk. The first of a voice holds the durations.
struct StreamParam {
  static constexpr size_t kMaxChunksOfAKind = 5;

  enum class Generation : u8 { kOn, kOff, kUnknown };

  explicit StreamParam(Heap heap) : coefficients(heap), windows(heap) {}

  TrackKind kind = TrackKind::kDuration;
  bool is_msd = false;
  i32 voicing_threshold = 0;  // Q10.22
  Vector<Generation> coefficients;

  DetachedData chunk;  // which the views point into
  ByteSpan trees;
  ByteSpan pdfs;  // of the first set
  size_t pdf_sets = 0;
  ByteSpan codebooks;
  Vector<ByteSpan> windows;  // all but the static one
};

struct VParam {
  static constexpr size_t kMaxSynthTypeLength = 15;

  explicit VParam(Heap heap) : filter_settings(heap), streams(heap) {}

  // One line of the configuration. An unknown key is ignored.
  ErrorCode Set(std::string_view key, std::string_view value);

  // For the vocoder.
  i32 alpha = 0;
  i32 beta = 0;
  i32 sample_rate = 0;
  i32 unvoiced_boost = 0;
  i32 order = 0;
  i32 frame_size = 0;  // milliseconds
  i32 volume_boost = 0;
  i32 mvf_boost = 0;
  i32 mean_pitch = 0;
  mrblstring filter_settings;
  std::optional<DetachedData> equalizer;
  std::array<char, kMaxSynthTypeLength + 1> synth_type{"mlsa"};
  MRCC_Param mrcc;

  // For parameter generation; lengths are in frames.
  i32 pdf_variance_type = 0;
  Breaker breaker = Breaker::kPhrase;
  u32 chunk_length = 1000;
  u32 chunk_context = 0;
  u32 chunk_padding = 0;
  bool align_states = false;
  bool align_phonemes = false;
  i16 duration_scale = 0;  // Q1.15: how much of its variance is added to a state's length

  std::array<u8, 256> phoneme_codes{};  // what the trees know each symbol as
  Vector<StreamParam> streams;
};

}  // namespace kx
