#include "core/audio/fetch/audio_format.h"

#include "common/base/numbers.h"
#include "common/base/strings.h"
#include "core/audio/files/audio_files.h"

namespace kx {
namespace {

constexpr std::pair<std::string_view, AudioEncoding> kFileTypes[] = {
    {"audio/wav", AudioEncoding::kWav},       {"audio/x-wav", AudioEncoding::kWav},
    {"audio/x-nist", AudioEncoding::kSphere}, {"audio/x-ostrel-audio", AudioEncoding::kContainer},
    {kMuLawContentType, AudioEncoding::kAu},
};

// A byte order counts only with a ";" behind it.
AudioFormat ParseLinear(std::string_view rest) {
  AudioFormat format{AudioEncoding::kLinearBigEndian, 0, sizeof(i16)};
  u64 channels = 1;
  while (!rest.empty()) {
    if (rest.starts_with("endian=little;")) format.encoding = AudioEncoding::kLinearLittleEndian;
    if (rest.starts_with("endian=big;")) format.encoding = AudioEncoding::kLinearBigEndian;
    std::string_view value = TakeField(rest, ';');
    const std::string_view name = TakeField(value, '=');
    if (name == "rate") format.sample_rate = tts_kx_cstdlib_strtoul(value, nullptr, 10);
    if (name == "channels") channels = tts_kx_cstdlib_strtoul(value, nullptr, 10);
  }
  return channels == 1 ? format : AudioFormat{};
}

}  // namespace

AudioFormat ParseAudioMimeType(std::string_view type, FileFormats files) {
  constexpr std::string_view kLinear = "audio/L16;";
  for (const auto& [name, encoding] : kFileTypes) {
    if (files == FileFormats::kAccept && type == name) return {encoding};
  }
  if (type == kALawContentType) return {AudioEncoding::kALaw, kG711Rate, 1};
  if (type == kMuLawContentType) return {AudioEncoding::kMuLaw, kG711Rate, 1};
  return type.starts_with(kLinear) ? ParseLinear(type.substr(kLinear.size())) : AudioFormat{};
}

}  // namespace kx
