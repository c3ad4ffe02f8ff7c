// The converters from an audio file, held whole in memory, to its bare samples. Only a container is
// decoded; the others give their sample bytes as they are, and the content type names the coding.
#pragma once

#include <array>

#include "common/base/vector.h"
#include "common/runtime/resource_bundle.h"

namespace kx {

inline constexpr ModuleInfo kAudioFetchModule{"AUDIOFETCH", "5.0", 116};

inline constexpr std::string_view kMuLawContentType = "audio/basic";
inline constexpr std::string_view kALawContentType = "audio/x-alaw-basic";
inline constexpr u32 kG711Rate = 8000;
inline constexpr size_t kMaxAudioContentType = 64;

// Empty after a failure.
struct RawAudio {
  explicit RawAudio(Heap heap) : bytes(heap) {}

  std::string_view content_type() const { return type.data(); }

  std::array<char, kMaxAudioContentType + 1> type{};
  Vector<u8> bytes;
};

// The URI is for messages. An empty URI or file is kBadArgument.
using AudioConverter = ErrorCode(const ResourceBundle& rsrc, std::string_view uri, ByteSpan file,
                                 RawAudio& audio);

AudioConverter tts_kx_Wav2PCM;
AudioConverter tts_kx_Au2PCM;  // a file without the AU magic is taken as mu-law
AudioConverter tts_kx_NistSphere2PCM;
AudioConverter tts_kx_OstrelAudio2PCM;

}  // namespace kx
