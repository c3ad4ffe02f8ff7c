// Writes a unit voice font, the RIFF form "VFNT": a voice's coded recording, and where its units
// lie in it.
#pragma once

#include <optional>

#include "datakit/riff_writer.h"
#include "datakit/speech/coded_speech.h"

namespace kx::datakit {

// Times are tenths of a millisecond.
struct FontUnit {
  u32 start = 0;
  u32 duration = 0;
  bool join_break = false;
};

struct VoiceFont {
  u32 sample_rate = 22050;
  u32 words_per_minute = 180;
  std::optional<std::string> fingerprint;
  std::vector<FontUnit> units;
  CodedSpeech speech;
  bool wide_durations = false;  // else a unit lasts at most 4095 tenths
};

// The time that the engine turns into the sample nearest to the given one. Use this and not the
// sampling rate: at some rates the engine's clock runs slightly fast.
u32 FontTimeOfSample(u32 sample_rate, u32 sample);

// The unit from sample `begin` up to `end`. Units that meet in samples meet in time.
FontUnit FontUnitBetween(u32 sample_rate, u32 begin, u32 end);

Bytes WriteVoiceFont(const VoiceFont& font, const RiffOptions& options = {});

}  // namespace kx::datakit
