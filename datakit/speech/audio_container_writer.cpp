#include "datakit/speech/audio_container_writer.h"

namespace kx::datakit {

Bytes WriteAudioContainer(const ChunkedAudioContainer& audio, const RiffOptions& options) {
  const CodedSpeech& speech = audio.speech;
  // A container names the CELP coders as a family, and the sample rate picks the member.
  const std::string coder = speech.coder == "155mrf22" ? "rhelp" : speech.coder;
  RiffWriter riff("OSAU", options);
  riff.Chunk("OSAH", [&] {
    riff.Chunk("OSAF", [&] { riff.U32(audio.sample_rate).U16(audio.bits_per_sample); });
    riff.Chunk("OSAX", [&] { riff.U32(audio.sample_count); });
    riff.Chunk("OSAC", [&] { riff.Text(coder).U8(0); });
    riff.Chunk("OSAI", [&] { riff.U32(speech.coder_data.size()).Append(speech.coder_data); });
  });
  return riff.Chunk("OSAD", speech.frames).Finish();
}

}  // namespace kx::datakit
