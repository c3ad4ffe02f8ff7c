// The sample install as a platform in memory, whose files a test can damage and whose heap it can
// watch.
#pragma once

#include "tests/support/memory_platform.h"

namespace kx::test {

inline const std::vector<std::string> kSampleVoices = {"Lark", "Wren", "Finch"};

class SampleInstall : public MemoryPlatform {
 public:
  SampleInstall();
};

}  // namespace kx::test
