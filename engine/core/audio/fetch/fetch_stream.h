// Reads a task as 16-bit samples: by a plain copy, through a sample decoder, or from a speech base.
#pragma once

#include "common/runtime/component.h"
#include "core/audio/fetch/task.h"
#include "interfaces/audio_fetch.h"

namespace kx {

class AudioFetchStream : public Component {
 public:
  static constexpr ModuleInfo kModule = kAudioFetchModule;
  static constexpr u32 kTag = 703;

  AudioFetchStream(const ResourceBundle& rsrc, AudioTasks& tasks, AudioTasks::Iterator entry)
      : Component(rsrc, kModule), tasks_(tasks), entry_(entry), task_(entry->value) {}

  ErrorCode Open();
  ErrorCode Read(std::span<i16> out, u32& samples_read);
  ErrorCode Close(bool remove_task);

 private:
  ErrorCode OpenDecoder();
  ErrorCode ReadDecoded(std::span<i16> out, u32& samples_read);
  ByteSpan BytesOf(u32 first_sample, size_t sample_count) const;
  ErrorCode Report(ErrorCode code, AudioFetchEvent event) const;

  AudioTasks& tasks_;
  AudioTasks::Iterator entry_;
  const AudioVarLenBuf& task_;
  OwnedObject<ISampleDecoder> decoder_;
  u32 position_ = 0;  // in samples
};

}  // namespace kx
