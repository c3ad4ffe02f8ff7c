// Audio files made by hand, and an install with the fetch service open on it.
#pragma once

#include <gmock/gmock.h>

#include "be/synth/decoders/decoders.h"
#include "be/synth/font/lookups.h"
#include "common/inet/inet.h"
#include "core/audio/fetch/audiofetch.h"
#include "datakit/speech/audio_file_writer.h"
#include "tests/support/signals.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

using datakit::Bytes;

inline constexpr u32 kBadAudio = 0x87402004;

inline Bytes BytesOf(const Pcm& pcm) { return datakit::ByteWriter().Array<i16>(pcm).Take(); }

using datakit::WavFormat;

inline Bytes WavOf(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  return datakit::WriteWav(chunks);
}

inline Bytes Wav(const Pcm& pcm, const WavFormat& format = {}) {
  return datakit::WriteWav(pcm, format);
}

// The engine runs at 8000 Hz.
class AudioFixture : public testing::Test {
 protected:
  AudioFixture() {
    harness.AddComponent("decoder/vssq5", tts_kx_qsmc_vssq5_GetInterface);
    harness.AddComponent("decoder/155mrf22", tts_kx_qsmc_155mrf22_GetInterface);
    harness.AddComponent("synth_lkp", tts_kx_lookup_GetInterface);
    Set("frequencyhz", 8000);
  }

  void Set(std::string_view name, u32 value) {
    EXPECT_OK(harness.params().ParamSetUInt(name, value));
  }
  // In the order of a pipeline.
  void AddObjects() {
    EXPECT_OK(harness.AddObject("AUDIOFETCHER", tts_kx_audiofetch_GetInterface));
    EXPECT_OK(harness.AddObject("INET", tts_kx_inetspi_GetInterface));
  }
  // The last event since this was last asked, or 0.
  u32 TakeEvent() {
    const u32 id = harness.log.events.empty() ? 0 : harness.log.events.back().id;
    harness.log.Clear();
    return id;
  }

  StageHarness harness;
};

}  // namespace kx::test
