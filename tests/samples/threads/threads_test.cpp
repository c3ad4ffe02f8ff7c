// Instances of one engine on threads of their own. The preset "tsan" runs this under
// ThreadSanitizer.
#include <future>
#include <mutex>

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

class Instance {
 public:
  Instance(KX_HCLASS engine, const std::string& voice) {
    const KX_PARAM param = Param(KX_PARAM_VOICE, voice);
    const KX_OUTDEVINFO device{this, Receive};
    EXPECT_EQ(kx_ttsOpen(engine, nullptr, nullptr, &handle, nullptr), KX_OK);
    EXPECT_EQ(kx_ttsSetParamList(handle, &param, 1), KX_OK);
    EXPECT_EQ(kx_ttsSetOutDevice(handle, &device), KX_OK);
  }
  ~Instance() { EXPECT_EQ(kx_ttsClose(handle), KX_OK); }

  KX_ERROR Speak(std::string_view text) {
    const KX_INTEXT input = InText(text);
    pcm.clear();
    return kx_ttsProcessText2Speech(handle, &input);
  }

  KX_HINSTANCE handle{};
  Pcm pcm;
  std::function<void()> on_buffer = [] {};

 private:
  static KX_ERROR Receive(KX_HINSTANCE, void* user_data, KX_CALLBACKMSG* message, void*) {
    auto& self = *static_cast<Instance*>(user_data);
    auto* output = static_cast<KX_OUTDATA*>(message->data);
    if (message->id == KX_MSG_OUTBUFREQ) *output = {0, sizeof self.buffer_, self.buffer_};
    if (message->id == KX_MSG_OUTBUFDONE) {
      self.pcm.insert(self.pcm.end(), self.buffer_, self.buffer_ + output->pcm_size / sizeof(i16));
      self.on_buffer();
    }
    return KX_OK;
  }

  i16 buffer_[1024];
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

TEST_F(Threads, EightInstancesSpeakAsEachDoesAlone) {
  const auto speak = [&](size_t number) {
    Instance instance(engine, kSampleVoices[number % kSampleVoices.size()]);
    EXPECT_EQ(instance.Speak("This is thread " + std::to_string(number) + ". Can you hear me?"),
              KX_OK);
    return instance.pcm;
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
    Instance instance(engine, voice);
    std::future<KX_ERROR> stopper;
    instance.on_buffer = [&] {
      if (!stopper.valid()) stopper = std::async(std::launch::async, kx_ttsStop, instance.handle);
    };
    EXPECT_EQ(instance.Speak(endless), KX_E_STOPPED);
    EXPECT_EQ(stopper.get(), KX_OK);
    instance.on_buffer = [] {};
    EXPECT_EQ(instance.Speak("Again."), KX_OK);
  }
}

}  // namespace
}  // namespace kx::test
