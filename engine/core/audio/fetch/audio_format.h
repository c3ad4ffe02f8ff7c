// What a content type says about audio.
#pragma once

#include "common/base/types.h"

namespace kx {

enum class AudioEncoding : u32 {
  kNone = 0,
  kALaw = 1,
  kMuLaw = 2,
  kLinearLittleEndian = 3,
  kLinearBigEndian = 4,
  // File formats, which are converted to one of the above.
  kWav = 5,
  kAu = 6,
  kSphere = 7,
  kContainer = 8,
};

struct AudioFormat {
  bool is_file() const { return encoding >= AudioEncoding::kWav; }

  AudioEncoding encoding = AudioEncoding::kNone;
  u64 sample_rate = 0;  // these two are 0 for a file format
  u32 bytes_per_sample = 0;
};

enum class FileFormats { kRefuse, kAccept };

// The encoding is kNone for a type that is not supported, or not mono.
AudioFormat ParseAudioMimeType(std::string_view type, FileFormats files);

}  // namespace kx
