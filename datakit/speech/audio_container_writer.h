// Writes the engine's own audio container, the RIFF form "OSAU", which a text can insert as a file
// with the extension ".osa".
#pragma once

#include "datakit/riff_writer.h"
#include "datakit/speech/coded_speech.h"

namespace kx::datakit {

struct ChunkedAudioContainer {
  u32 sample_rate = 22050;
  u32 bits_per_sample = 16;
  u32 sample_count = 0;
  CodedSpeech speech;
};

Bytes WriteAudioContainer(const ChunkedAudioContainer& audio, const RiffOptions& options = {});

}  // namespace kx::datakit
