// The module and the public events of the punctuation stage.
#pragma once

#include "common/base/result.h"

namespace kx::punctuation {

inline constexpr ModuleInfo kPuncsptnModule{"FE_PUNCSPTN", "5.0", 156};

enum class Event {
  kOutOfMemory = 33000,
  kInconsistentLayers = 33002,
  kUnclosedAnnotation = 33003,
  kNoMemoryForSettings = 34000,
  kNoMemoryForClassifier = 35000,
};

}  // namespace kx::punctuation
