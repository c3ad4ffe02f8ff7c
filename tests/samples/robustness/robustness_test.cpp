// The whole engine, with each sample voice, when memory runs out, data are damaged or requests go
// on for long.
#include <random>

#include "tests/support/api/speaker.h"
#include "tests/support/samples/sample_install.h"

namespace kx::test {
namespace {

class Robustness : public testing::TestWithParam<std::string> {
 protected:
  // From kx_ttsInitialize to kx_ttsUnInitialize.
  Speech SpeakOnce(std::string_view text) {
    Speaker speaker(install);
    // Damaged durations may ask for hours of speech.
    speaker.on_message = [buffers = 0](KX_CALLBACKMSG& message) mutable {
      return message.id == KX_MSG_OUTBUFREQ && ++buffers > 200 ? KX_E_STOPPED : KX_OK;
    };
    const ErrorCode selected = speaker.Select(GetParam());
    return selected.ok() ? speaker.Speak(text) : Speech{selected};
  }

  SampleInstall install;
};

TEST_P(Robustness, ARefusedAllocationGivesAnErrorOrTheSameSpeech) {
  const std::string_view text = "\x1b\\mrk=1\\A 2.";
  const Speech expected = SpeakOnce(text);
  ASSERT_OK(expected.result);
  size_t n = 0;
  do {
    install.heap.FailAllocation(++n);
    const Speech speech = SpeakOnce(text);
    EXPECT_TRUE(speech.result.failed() ||
                (speech.pcm == expected.pcm && speech.markers == expected.markers))
        << "allocation " << n << " changed the speech";
    ASSERT_EQ(install.heap.live_blocks(), 0u) << "allocation " << n;
  } while (install.heap.has_failed());
}

TEST_P(Robustness, ADamagedFileGivesAnErrorOrSpeech) {
  std::mt19937 random(1);
  const auto speak = [&](const std::string& what) {
    SpeakOnce("Dr. Li paid $12, didn't she?");
    EXPECT_EQ(install.heap.live_blocks(), 0u) << what;
  };
  for (const std::string& name : install.FileNames()) {
    const std::string whole = install.FileText(name);
    install.RemoveFile(name);
    speak(name + " is missing");
    for (size_t size : {size_t{0}, size_t{20}, whole.size() / 2, whole.size() - 1}) {
      install.AddFile(name, whole.substr(0, size));
      speak(name + " is cut");
    }
    // Headers and directories come first, so each round reaches further into the file.
    for (size_t reach = 16; reach < 2 * whole.size(); reach *= 2) {
      std::string damaged = whole;
      for (size_t flips = 1 + reach / 2000; flips > 0; --flips) {
        damaged[random() % std::min(reach, whole.size())] ^= char(1 << random() % 8);
      }
      install.AddFile(name, damaged);
      speak(name + " has flipped bits");
    }
    install.AddFile(name, whole);
  }
}

TEST_P(Robustness, AThousandRequestsLeaveTheHeapWhereItWas) {
  Speaker speaker(install);
  ASSERT_OK(speaker.Select(GetParam()));
  const std::string_view text = "\x1b\\rate=400\\\x1b\\wait=0\\8";
  const Speech first = speaker.Speak(text);
  ASSERT_OK(first.result);
  const auto after_first = std::pair(install.heap.live_blocks(), install.heap.live_bytes());
  for (int request = 1; request < 1000; ++request)
    ASSERT_TRUE(speaker.Speak(text).pcm == first.pcm) << request;
  EXPECT_EQ(std::pair(install.heap.live_blocks(), install.heap.live_bytes()), after_first);
}

INSTANTIATE_TEST_SUITE_P(, Robustness, testing::ValuesIn(kSampleVoices),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kx::test
