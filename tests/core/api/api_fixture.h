// A speaker on the tone voices.
#pragma once

#include <gmock/gmock.h>

#include "common/runtime/param_container.h"
#include "tests/support/api/speaker.h"
#include "tests/support/tone/tone_voices.h"

namespace kx::test {

using testing::ElementsAre;

inline constexpr int kAnn = 1000, kBob = 2000, kSmallBob = 2500, kCleo = 3000, kPhonemes = 5000;

// UTF-16 for an ASCII text.
inline std::string Wide(std::string_view text) {
  std::string wide;
  // Two bytes per character, low byte first, without a terminator: "ab" becomes 61 00 62 00.
  for (const char ch : text) wide += {ch, '\0'};
  return wide;
}

class ApiFixture : public testing::Test {
 protected:
  ApiFixture() {
    platform.broker_text += ToneHeaders();
    for (const auto& [id, content] : ToneData()) platform.AddFile(id, content);
  }

  KX_HINSTANCE instance() const { return speaker.instance(); }
  ParamContainer& params() const { return *speaker.rsrc().paramc; }

  // A failed read is reported with the id and does not end the test.
  KX_PARAM Get(u32 id) const {
    KX_PARAM param{id};
    EXPECT_EQ(kx_ttsGetParamList(instance(), &param, 1), KX_OK) << "id " << id;
    return param;
  }

  // Declared ahead of speaker, which is built from it. Members are destroyed in reverse order, so
  // speaker goes first.
  MemoryPlatform platform;
  Speaker speaker{platform};
};

}  // namespace kx::test
