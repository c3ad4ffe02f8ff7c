// The whole engine on the sample install when one call of a platform service is refused: the
// call that met the refusal fails, nothing else changes, and the instance speaks on as before.
#include "tests/support/api/speaker.h"
#include "tests/support/samples/sample_install.h"

namespace kx::test {
namespace {

using Service = MemoryPlatform::Service;

constexpr std::string_view kSwitchText = "Dr. Li paid $12. \x1b\\voice=Finch\\Didn't she?";
constexpr std::string_view kHello = "Hello.";
constexpr KX_ERROR kLockCode = 0x80000062;

bool SameSpeech(const Speech& a, const Speech& b) {
  return a.result == b.result && a.pcm == b.pcm && a.markers == b.markers;
}

// A voice switch inside a text that fails for a file that cannot be opened, read or mapped
// leaves the instance speaking its own voice, and choosing it again is no help it needs.
TEST(FailedSwitch, LeavesAnInstanceThatSpeaks) {
  for (const std::string file : {"depes/enu", "tokentn/enu", "pp/word/parser/enu"}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "open " << n << " of " << file);
      SampleInstall install;
      Speaker speaker(install);
      ASSERT_OK(speaker.Select("Lark"));
      const Speech hello = speaker.Speak(kHello);
      const Speech switched = speaker.Speak(kSwitchText);
      ASSERT_OK(switched.result);
      install.RefuseCall(Service::kOpen, n, file);
      const Speech refused = speaker.Speak(kSwitchText);
      if (!install.has_refused()) break;
      EXPECT_TRUE(refused.result.failed() || SameSpeech(refused, switched));
      EXPECT_TRUE(SameSpeech(speaker.Speak(kHello), hello));
      EXPECT_TRUE(SameSpeech(speaker.Speak(kSwitchText), switched));
      ASSERT_OK(speaker.Select("Lark"));
      EXPECT_TRUE(SameSpeech(speaker.Speak(kHello), hello));
    }
  }
}

// A dictionary that cannot be opened in a request is no word that it lacks.
TEST(RefusedDictionary, FailsTheRequest) {
  SampleInstall install;
  Speaker speaker(install);
  ASSERT_OK(speaker.Select("Lark"));
  const std::string_view text = "Dr. Li paid $12.";
  const Speech expected = speaker.Speak(text);
  ASSERT_OK(expected.result);
  for (int n = 1;; ++n) {
    install.RefuseCall(Service::kOpen, n, "dct/enu");
    const Speech speech = speaker.Speak(text);
    if (!install.has_refused()) break;
    EXPECT_TRUE(speech.result.failed() || SameSpeech(speech, expected)) << "open " << n;
    EXPECT_TRUE(SameSpeech(speaker.Speak(text), expected)) << "after open " << n;
  }
}

}  // namespace
}  // namespace kx::test
