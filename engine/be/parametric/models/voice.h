// A parametric voice, read from a RIFF file of the form "FIX3". Once loaded it is shared by all
// instances that use it.
#pragma once

#include "be/parametric/models/voice_data.h"

namespace kx {

struct Bet3Voice {
  static constexpr u32 kTag = FourCC("FIX3");

  explicit Bet3Voice(const ResourceBundle& rsrc)
      : param(rsrc.heap), data(rsrc.heap), features(rsrc.heap) {}

  // `key` is the broker string. The parameters "bet3voiceoverride.<KEY>" of the bundle replace the
  // file's settings.
  ErrorCode Load(const ResourceBundle& rsrc, std::string_view key);

  // A value for each cepstral coefficient; empty when the voice has no equalizer.
  ByteSpan Equalizer() const;

  VParam param;
  VData data;
  UsextractVoiceConfig features;
};

}  // namespace kx
