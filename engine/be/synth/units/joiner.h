// The two ways of joining the units of a block into speech.
#pragma once

#include "be/synth/output/client_buffer.h"
#include "be/synth/units/voice_parts.h"

namespace kx::synth {

class Joiner {
 public:
  virtual ~Joiner() = default;

  // Forgets what one block leaves for the next.
  virtual void Reset() {}
  // Fetches what it needs to know of the units. The block has at least two phonemes.
  virtual ErrorCode Prepare(PhonemeBlock& block, const VoiceParts& voice) = 0;
  // Writes the prepared block, and behind a sentence the wait period.
  virtual ErrorCode Process(const PhonemeBlock& block, ClientBuffer& out) = 0;
};

// The sampling rate is 8000, 11025, 16000 or 22050 Hz.
ErrorCode CreateWsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, Owned<Joiner>& joiner);
ErrorCode CreatePsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, Owned<Joiner>& joiner);

}  // namespace kx::synth
