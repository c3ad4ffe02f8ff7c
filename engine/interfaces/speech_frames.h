// What passes from "select/bet3", which generates speech parameters, to "synth/bet3", which renders
// them: the voice's settings as named parameters, and the frames by address, a chunk at a time.
#pragma once

#include "common/base/types.h"

namespace kx {

namespace bet3_param {

inline constexpr std::string_view kSynthType = "synth_type";  // "mlsa" or "rcc"
// Binary: the address of the voice's MRCC_Param.
inline constexpr std::string_view kMrccParam = "mrcc_synthparam_ref_ptr";
inline constexpr std::string_view kAlpha = "bet2voicealpha";
inline constexpr std::string_view kBeta = "bet2voicebeta";
inline constexpr std::string_view kVolumeBoost = "bet2voicevol";            // percent
inline constexpr std::string_view kUnvoicedBoost = "bet2voicevuvrelamp";    // percent
inline constexpr std::string_view kMvfBoost = "bet2voicemvfboost";          // percent
inline constexpr std::string_view kFilterSettings = "bet2voicevsynthinit";  // may be empty
inline constexpr std::string_view kFrameSize = "bet2voiceframesize";        // milliseconds
inline constexpr std::string_view kOrder = "bet2voiceorder";
// Binary: order + 1 values of type i32, Q22, to add to every cepstrum. Most voices have none.
inline constexpr std::string_view kEqualizer = "bet3cepstralequalizer";
inline constexpr std::string_view kMeanPitch = "voicepitchavghz";

}  // namespace bet3_param

// Its elements are of type SpeechFramesRef. The markers beside it count frames from the start of
// the request.
inline constexpr char kSpeechFramesContentType[] =
    "application/x-brevatone-bet3-speech-frames;version=5.0";

enum class TrackKind : u32 {
  kDuration = 0,
  kSpectrum = 1,
  kLogF0 = 2,
  kLogMvf = 3,  // the maximum voiced frequency; for the harmonic vocoder, a code for it
};

// The bit of a frame's flags that says that the track of this kind has a row for the frame.
constexpr u8 FrameFlag(TrackKind kind) { return u32(kind) < 8 ? u8(1u << u32(kind)) : 0; }

// The generated values of one model stream. The spectrum track has a row for each frame of the
// current chunk, the other two a row for each frame of the whole sentence that has their flag.
struct StreamTrack {
  u32 frame_count() const { return dimension == 0 ? 0 : u32(values.size() / dimension); }
  std::span<const i32> Row(u32 index) const {
    return values.subspan(size_t{index} * dimension, dimension);
  }

  // 0 at the start of a sentence, and from then on the reader's: the frames, or rows, that it has
  // used of the sentence.
  u32 read_index = 0;
  TrackKind kind = TrackKind::kDuration;
  u32 dimension = 0;            // static coefficients in a row
  std::span<const i32> values;  // row after row, Q24
};

// The reader's view of the sentence under generation. It is valid until the writer's next Process
// or ProcessEnd.
struct SpeechFrames {
  std::span<StreamTrack> tracks;
  std::span<const u8> frame_flags;  // for each frame of the sentence
};

using SpeechFramesRef = const SpeechFrames*;

}  // namespace kx
