// The audio fetch service, the shared object "AUDIOFETCHER". It loads audio whole, keeps it as a
// task under a key, and hands it out as 16-bit samples at the engine's rate. It converts no rates.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

inline constexpr std::string_view kAudioFetcherObjectName = "AUDIOFETCHER";
// Followed by the broker string of a voice font, "#" and a unit number.
inline constexpr std::string_view kSpeechBaseScheme = "x-kalimorix-speechbase://";
// What the key of fetched audio begins with.
inline constexpr std::string_view kFetchedAudioKeyPrefix = "__OSTR_";

struct ITFAudioUri : ObjectInterface {
  static constexpr std::string_view kType = "ITFAudioUri";

  // Drops all tasks, unless a pipeline switch is under way.
  ErrorCode (*Reset)(SafeHandle fetcher) = nullptr;
  // `base_uri` may be empty; `properties` is a map of the URI fetch service, or the null handle.
  // The key has a NUL behind it and lasts as long as the task.
  ErrorCode (*Fetch)(SafeHandle fetcher, std::string_view uri, std::string_view base_uri,
                     SafeHandle properties, std::string_view& key) = nullptr;
  ErrorCode (*Release)(SafeHandle fetcher, std::string_view key) = nullptr;

  // kNotFound for an unknown key. A task must stay while a stream is open on it, and a speech base
  // serves one stream at a time.
  ErrorCode (*FetchStreamOpen)(SafeHandle fetcher, std::string_view key, std::string_view& uri,
                               u32& sample_count, SafeHandle& stream) = nullptr;
  // Fails behind the last sample. A unit that reaches beyond its voice's speech gives no samples
  // from there on.
  ErrorCode (*FetchStreamRead)(SafeHandle stream, std::span<i16> out, u32& samples_read) = nullptr;
  ErrorCode (*FetchStreamClose)(SafeHandle stream, bool remove_task) = nullptr;
};

// A decoder of A-law, mu-law or big-endian samples. The engine has none of its own.
struct ISampleDecoder : ObjectInterface {
  static constexpr std::string_view kType = "ISampleDecoder";

  ErrorCode (*ObjOpen)(u32 coder_id, SafeHandle rsrc, SafeHandle& decoder) = nullptr;
  // Gives one sample for each that it consumes. Neither buffer is larger than 65535 bytes.
  ErrorCode (*Process)(SafeHandle decoder, ByteSpan coded, u16& bytes_consumed, std::span<i16> out,
                       u16& bytes_produced) = nullptr;
};

}  // namespace kx
