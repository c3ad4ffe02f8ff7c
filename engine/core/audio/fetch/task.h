// Fetched audio as the service keeps it, and the service's public events.
#pragma once

#include "common/base/mrblmap.h"
#include "core/audio/fetch/audio_format.h"
#include "core/audio/files/audio_files.h"
#include "interfaces/unit_lookup.h"

namespace kx {

enum class AudioFetchEvent {
  kOutOfMemory = 100,  // also any failure of a property map
  kNoUriService = 128,
  kWrongUriService = 129,
  kTooLarge = 131,
  kNoContentType = 132,
  kUnsupportedContentType = 133,
  kWrongRate = 134,
  kUnsupportedFileCoding = 136,
  kWrongFileRate = 137,
  kNoSamples = 138,
  kNoUnitInUri = 154,
  kCannotOpenSpeechBase = 155,
  kNoSuchUnit = 156,
  kCannotPrepareUnit = 157,
  kCannotDecodeUnit = 158,
  kCannotReleaseUnit = 159,
  kDecoderMissing = 160,
  kCannotOpenDecoder = 161,
  kNoDecoderForEncoding = 162,
  kDecoderFailed = 163,
  kCannotCloseDecoder = 164,
};

// Either sample bytes, or a unit of a speech base.
struct AudioVarLenBuf {
  explicit AudioVarLenBuf(Heap heap) : uri(heap), data(heap) {}

  mrblstring uri;
  u32 sample_count = 0;

  AudioFormat format;
  Vector<u8> data;

  ObjectRef<ILookup> lookup;  // the speech base's
  u32 unit_offset = 0;        // in samples
};

using AudioTasks = mrblmap<mrblstring, AudioVarLenBuf>;

}  // namespace kx
