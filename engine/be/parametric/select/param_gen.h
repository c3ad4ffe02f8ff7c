// Generates a sentence's speech parameters from the voice's models. Pitch and the other MSD streams
// are made for the whole sentence at once, the spectrum a chunk at a time, so that speech can begin
// early. Only leaves are kept for each state; densities are decoded when they are needed.
#pragma once

#include "be/parametric/select/durations.h"
#include "be/parametric/select/mlpg.h"

namespace kx {

class VStream {
 public:
  explicit VStream(Heap heap)
      : phones_(heap), leaves_(heap), frame_flags_(heap), values_(heap), solver_(heap) {}
  VStream(const VStream&) = delete;
  VStream& operator=(const VStream&) = delete;

  // Sets up the tracks for a sentence. The voice must stay until DeInitVStream.
  ErrorCode LoadVStream(const Bet3Voice& voice);
  // Everything but the spectrum. The layers are not needed afterwards.
  ErrorCode ParamGenStart(const UsextractLayers& layers);
  // Replaces the spectrum track's rows by those of the next chunk.
  ErrorCode ParamGenFrames();
  // Keeps the memory for the next sentence.
  void DeInitVStream();

  bool has_more_chunks() const { return generated_ < phones_.size(); }
  // The phonemes up to the end of the last chunk.
  std::span<const PhoneModel> generated_phones() const { return phones_.span().first(generated_); }
  const SpeechFrames& frames() const { return frames_; }

 private:
  // A stretch of the sentence's phonemes.
  struct Stretch {
    size_t begin = 0;
    size_t end = 0;
    size_t frames = 0;
  };

  std::span<const ModelStream> streams() const { return voice_->data.streams(); }
  u16& Leaf(size_t stream, size_t phoneme, size_t state) {
    return leaves_[(stream * phones_.size() + phoneme) * voice_->data.state_count() + state];
  }
  // Calls `visit(phoneme, state, frames)` for each state of the phonemes from `begin` to `end`.
  void ForEachState(size_t begin, size_t end, auto visit) const;

  ErrorCode FindLeaves(const UsextractLayers& layers);
  ErrorCode FlagVoicedFrames();
  u8 VoicingFlags(size_t phoneme, size_t state);
  ErrorCode GenerateMsd(size_t stream);
  Stretch NextChunk() const;
  Stretch ContextBefore(size_t phoneme) const;
  Stretch ContextFrom(size_t phoneme) const;
  ErrorCode GenerateSpectrum(size_t stream, const Stretch& chunk);

  const Bet3Voice* voice_ = nullptr;
  Vector<PhoneModel> phones_;
  size_t generated_ = 0;
  Vector<u16> leaves_;
  Vector<u8> frame_flags_;
  Vector<Vector<i32>> values_;  // by stream
  PStream solver_;
  std::array<StreamTrack, kMaxModelStreams> tracks_;
  SpeechFrames frames_;
};

}  // namespace kx
