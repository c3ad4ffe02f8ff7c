// The voice fonts whose units have been asked for by a speech-base URI. Each stays open until the
// engine's sample rate changes.
#pragma once

#include "common/runtime/log.h"
#include "common/runtime/shared_object.h"
#include "core/audio/fetch/task.h"

namespace kx {

class SpeechBases {
 public:
  explicit SpeechBases(const ResourceBundle& rsrc)
      : rsrc_(rsrc), log_(rsrc, kAudioFetchModule), lookups_(rsrc.heap) {}

  // Fonts are shared among all who open them for the same class bundle.
  void SetOwner(const ResourceBundle* class_rsrc) { owner_ = class_rsrc; }

  // Fills a task whose URI begins with kSpeechBaseScheme.
  ErrorCode Load(u32 engine_rate, AudioVarLenBuf& task);
  // Closes the speech bases of another rate, and drops the tasks that would read from them.
  void KeepOnlyRate(u32 engine_rate, AudioTasks& tasks);

 private:
  ErrorCode Open(std::string_view name, u32 engine_rate);

  const ResourceBundle& rsrc_;
  Log log_;
  const ResourceBundle* owner_ = nullptr;
  mrblmap<mrblstring, OwnedObject<ILookup>> lookups_;
};

}  // namespace kx
