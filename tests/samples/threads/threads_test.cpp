// Instances of one engine on threads of their own. The preset "tsan" runs this under
// ThreadSanitizer.
#include <atomic>
#include <future>
#include <mutex>
#include <set>

#include "kx_tts.h"
#include "tests/support/api/speaker.h"
#include "tests/support/samples/sample_install.h"
#include "vplatform.h"

namespace kx::test {
namespace {

using Pcm = std::vector<i16>;
using Mutex = std::recursive_mutex;

constexpr ICritSec kLocks = {
    [](void*, void*, void** lock) { return *lock = new Mutex, KX_ERROR{KX_OK}; },
    [](void* lock) { return delete static_cast<Mutex*>(lock), KX_ERROR{KX_OK}; },
    [](void* lock) { return static_cast<Mutex*>(lock)->lock(), KX_ERROR{KX_OK}; },
    [](void* lock) { return static_cast<Mutex*>(lock)->unlock(), KX_ERROR{KX_OK}; },
};

class Threads : public testing::Test {
 protected:
  Threads() {
    const char* path = KX_SAMPLE_DATA;
    const PlatformConfig config{VPLATFORM_CONFIG_VERSION, 1, &path};
    EXPECT_EQ(vplatform_GetInterfaces(&install_, &config), KX_OK);
    install_.critsec = &kLocks;
    EXPECT_EQ(kx_ttsInitialize(&install_, &engine), KX_OK);
  }
  ~Threads() override {
    EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);
    vplatform_ReleaseInterfaces(&install_);
  }

  KX_HCLASS engine{};

 private:
  KX_INSTALL install_{.version = KX_INSTALL_VERSION};
};

// A voice's PCM for the text, from an instance of its own.
Pcm Speak(KX_HCLASS engine, const std::string& voice, std::string_view text) {
  Speaker speaker(engine);
  EXPECT_OK(speaker.Set({Param(KX_PARAM_VOICE, voice)}));
  const Speech speech = speaker.Speak(text);
  EXPECT_OK(speech.result);
  return speech.pcm;
}

TEST_F(Threads, EightInstancesSpeakAsEachDoesAlone) {
  const auto speak = [&](size_t number) {
    return Speak(engine, kSampleVoices[number % kSampleVoices.size()],
                 "This is thread " + std::to_string(number) + ". Can you hear me?");
  };
  // The threads come first, so that they also race to open the component classes.
  std::vector<std::future<Pcm>> threads;
  for (size_t number = 0; number < 8; ++number)
    threads.push_back(std::async(std::launch::async, speak, number));
  for (auto& thread : threads) thread.wait();
  for (size_t number = 0; number < threads.size(); ++number) {
    const Pcm alone = speak(number);
    EXPECT_TRUE(!alone.empty() && threads[number].get() == alone) << number;
  }
}

TEST_F(Threads, AnotherThreadStopsARequest) {
  std::string endless;
  for (int i = 0; i < 5000; ++i) endless += "This would go on for hours. ";
  for (const std::string& voice : kSampleVoices) {
    Speaker speaker(engine);
    ASSERT_OK(speaker.Set({Param(KX_PARAM_VOICE, voice)}));
    std::future<KX_ERROR> stopper;
    u32 last_value = 0;
    speaker.on_message = [&](KX_CALLBACKMSG& message) {
      if (message.id != KX_MSG_OUTBUFDONE) return KX_OK;
      last_value = message.value;
      if (!stopper.valid()) {
        stopper = std::async(std::launch::async, kx_ttsStop, speaker.instance());
      }
      return KX_OK;
    };
    EXPECT_EQ(speaker.Speak(endless).result, KX_E_STOPPED);
    EXPECT_EQ(stopper.get(), KX_OK);
    EXPECT_EQ(last_value, KX_LAST_BUFFER) << "the application learns that the speech has ended";
    speaker.on_message = nullptr;
    EXPECT_OK(speaker.Speak("Again.").result);
  }
}

// Escape sequences change the volume and the rate while another thread reads the parameters, as it
// may at any time. It reads back only values that were set.
TEST_F(Threads, ParametersAreReadWhileARequestChangesThem) {
  std::string text;
  std::set<u16> volumes{80}, rates{100};
  for (u16 i = 0; i < 20; ++i) {
    text += "\x1b\\vol=" + std::to_string(40 + i) + "\\ \x1b\\rate=" + std::to_string(90 + 3 * i) +
            "\\ Words at another speed. ";
    volumes.insert(40 + i);
    rates.insert(90 + 3 * i);
  }
  for (const std::string& voice : kSampleVoices) {
    Speaker speaker(engine);
    ASSERT_OK(speaker.Select(voice));
    std::atomic<bool> done = false;
    std::future<std::set<std::pair<u16, u16>>> reader = std::async(std::launch::async, [&] {
      std::set<std::pair<u16, u16>> seen;
      while (!done) {
        KX_PARAM params[] = {Param(KX_PARAM_VOLUME, 0), Param(KX_PARAM_SPEECHRATE, 0)};
        if (kx_ttsGetParamList(speaker.instance(), params, 2) == KX_OK) {
          seen.emplace(params[0].value.number, params[1].value.number);
        }
      }
      return seen;
    });
    const ErrorCode result = speaker.Speak(text).result;
    done = true;
    EXPECT_OK(result) << voice;
    for (const auto& [volume, rate] : reader.get()) {
      EXPECT_TRUE(volumes.contains(volume) && rates.contains(rate)) << volume << " " << rate;
    }
  }
}

// The prosody may be set from another thread while a request runs; the request goes on.
TEST_F(Threads, ProsodyIsSetWhileARequestRuns) {
  for (const std::string& voice : kSampleVoices) {
    Speaker speaker(engine);
    ASSERT_OK(speaker.Select(voice));
    std::atomic<bool> done = false;
    std::future<void> setter = std::async(std::launch::async, [&] {
      for (u16 i = 0; !done; ++i) {
        const KX_PARAM params[] = {Param(KX_PARAM_VOLUME, 40 + i % 50),
                                   Param(KX_PARAM_SPEECHRATE, 90 + i % 100)};
        EXPECT_EQ(kx_ttsSetParamList(speaker.instance(), params, 2), KX_OK);
      }
    });
    const ErrorCode result = speaker
                                 .Speak("Words at many speeds, and at many volumes. " +
                                        std::string("And a second sentence, to be sure."))
                                 .result;
    done = true;
    setter.get();
    EXPECT_OK(result) << voice;
  }
}

// Requests end, and put back what their escape sequences changed, while another thread sets the
// volume for good: the value that it set last stays.
TEST_F(Threads, AValueSetWhileRequestsEndStays) {
  for (const std::string& voice : kSampleVoices) {
    Speaker speaker(engine);
    ASSERT_OK(speaker.Select(voice));
    std::atomic<bool> done = false;
    std::atomic<u16> last = 0;
    std::future<void> setter = std::async(std::launch::async, [&] {
      for (u16 i = 0; !done; ++i) {
        const KX_PARAM volume = Param(KX_PARAM_VOLUME, 40 + i % 50);
        EXPECT_EQ(kx_ttsSetParamList(speaker.instance(), &volume, 1), KX_OK);
        last = volume.value.number;
      }
    });
    for (int request = 0; request < 8; ++request) {
      EXPECT_OK(speaker.Speak("\x1b\\vol=20\\ Yes.").result) << voice;
    }
    done = true;
    setter.get();
    KX_PARAM volume = Param(KX_PARAM_VOLUME, 0);
    ASSERT_EQ(kx_ttsGetParamList(speaker.instance(), &volume, 1), KX_OK);
    EXPECT_EQ(volume.value.number, last) << voice;
  }
}

// Instances are opened and closed on many threads at once, and each thread calls with handles that
// the others have closed, whose records the heap may have given to instances opened since: every
// thread gets handles of its own, and the closed ones are refused.
TEST_F(Threads, HandlesAreGivenAndRefusedOnManyThreads) {
  std::mutex mutex;
  std::vector<KX_HINSTANCE> closed;
  const auto open_and_close = [&](int rounds) {
    for (int round = 0; round < rounds; ++round) {
      KX_HINSTANCE instance{};
      ASSERT_EQ(kx_ttsOpen(engine, nullptr, nullptr, &instance, nullptr), KX_OK);
      KX_HINSTANCE stale{};
      {
        const std::lock_guard lock(mutex);
        if (!closed.empty()) stale = closed[size_t(round) % closed.size()];
      }
      EXPECT_EQ(kx_ttsStop(stale), KX_E_BAD_HANDLE);
      EXPECT_EQ(kx_ttsClose(stale), KX_E_BAD_HANDLE);
      EXPECT_EQ(kx_ttsStop(instance), KX_E_WRONG_STATE) << "it is open, and idle";
      EXPECT_EQ(kx_ttsClose(instance), KX_OK);
      const std::lock_guard lock(mutex);
      closed.push_back(instance);
    }
  };
  std::vector<std::future<void>> threads;
  for (int number = 0; number < 8; ++number) {
    threads.push_back(std::async(std::launch::async, open_and_close, 50));
  }
  for (auto& thread : threads) thread.get();
  EXPECT_EQ(closed.size(), 400u);
}

}  // namespace
}  // namespace kx::test
