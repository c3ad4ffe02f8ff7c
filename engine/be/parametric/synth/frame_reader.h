// Reads one frame after the other from the tracks of a chunk of generated speech.
#pragma once

#include <optional>

#include "common/base/result.h"
#include "interfaces/speech_frames.h"

namespace kx::bet3 {

// All values are Q24.
struct SpeechFrame {
  // Both 0 in a frame that has no such value.
  i32 F0(int fraction_bits) const;
  i32 Mvf() const;

  bool is_voiced() const { return log_f0 && log_mvf; }
  // The number of frames that are voiced without a break, from this one on.
  u32 CountVoicedRun() const;

  std::span<const i32> spectrum;
  std::optional<i32> log_f0;
  std::optional<i32> log_mvf;
  std::span<const u8> flags_ahead;  // from this frame to the end of the sentence
};

class FrameReader {
 public:
  // kNullArgument unless there is a track of each of the three kinds.
  ErrorCode Open(SpeechFramesRef frames);

  u32 frame_count() const { return spectrum_->frame_count(); }
  // The frame at `index` of the chunk, which must be the next. It moves the tracks' read indexes.
  SpeechFrame Take(u32 index);

 private:
  std::span<const u8> flags_;
  StreamTrack* spectrum_ = nullptr;
  StreamTrack* log_f0_ = nullptr;
  StreamTrack* log_mvf_ = nullptr;
};

}  // namespace kx::bet3
