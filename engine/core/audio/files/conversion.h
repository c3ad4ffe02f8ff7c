// What the converters of audio files share.
#pragma once

#include <bit>
#include <cstdio>

#include "common/runtime/log.h"
#include "core/audio/files/audio_files.h"

namespace kx {

inline constexpr u32 kLinearBits = 16;

// "audio/L16;endian=little;rate=22050". kNoRoom unless it fits with its terminator.
inline ErrorCode WriteLinearContentType(i32 bits, std::endian order, i64 rate,
                                        std::span<char> text) {
  const int length = std::snprintf(text.data(), text.size(), "audio/L%d;endian=%s;rate=%ld", bits,
                                   order == std::endian::little ? "little" : "big", rate);
  return size_t(length) < text.size() ? kOk : kAudioFetchModule.Error(Reason::kNoRoom);
}

// The conversion of one file. A format derives from this and adds `ErrorCode Convert()`.
class Conversion {
 public:
  Conversion(const ResourceBundle& rsrc, std::string_view uri, ByteSpan file)
      : rsrc_(rsrc), log_(rsrc, kAudioFetchModule), uri_(uri), file_(file), audio_(rsrc.heap) {}

  template <class Format>
  static ErrorCode Run(const ResourceBundle& rsrc, std::string_view uri, ByteSpan file,
                       RawAudio& audio) {
    if (uri.empty() || file.empty()) return kAudioFetchModule.Error(Reason::kBadArgument);
    audio = RawAudio(rsrc.heap);
    Format format(rsrc, uri, file);
    KX_TRY(format.Convert());
    audio = std::move(format.audio_);
    return kOk;
  }

 protected:
  // Reports the event with the URI and the given keys and values.
  template <class... Pairs>
  ErrorCode Refuse(LogId event, const Pairs&... pairs) const {
    return log_.Fail(event, Reason::kBadData, {"url", uri_, pairs...});
  }

  ErrorCode SetType(std::string_view type) {
    CopyCut(type, audio_.type);
    return kOk;
  }

  const ResourceBundle& rsrc_;
  const Log log_;
  const std::string_view uri_;
  const ByteSpan file_;
  RawAudio audio_;
};

}  // namespace kx
