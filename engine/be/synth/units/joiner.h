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
  // Writes a block of at least two phonemes, and behind a sentence the wait period.
  virtual ErrorCode Process(PhonemeBlock& block, const VoiceParts& voice, ClientBuffer& out) = 0;
};

// The sampling rate is 8000, 11025, 16000 or 22050 Hz.
ErrorCode CreateWsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, Owned<Joiner>& joiner);
ErrorCode CreatePsolaJoiner(const ResourceBundle& rsrc, u32 sample_rate, Owned<Joiner>& joiner);

// Sets the parameters "rate" and "pitch" as a marker asks, within their ranges.
ErrorCode CheckPsolaMarker(ParamContainer& params, const MarkerT& marker);

}  // namespace kx::synth
