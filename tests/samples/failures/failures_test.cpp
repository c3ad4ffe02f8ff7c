// The whole engine on the sample install when one call of a platform service is refused: the
// call that met the refusal fails, nothing else changes, and the instance speaks on as before.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>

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

// A script of the public API: two instances, three voices, a switch inside a text. In a run with
// one call of a platform service refused, each step gives what it gives without the refusal, or
// fails; a step that failed is made again and must then give that, and so must every later step.
class Script {
 public:
  struct Outcome {
    KX_ERROR result = KX_OK;
    std::vector<i16> pcm;
    bool operator==(const Outcome&) const = default;
  };
  // Whether a failed step is made again: a failed Close has released its instance all the same.
  enum class Retry { kYes, kNo };
  struct Step {
    const char* name;
    std::function<Outcome()> run;
    Retry retry = Retry::kYes;
  };

  explicit Script(SampleInstall& install) : platform_(install.Install()) {
    const auto speak = [](Channel& channel, std::string_view text) {
      channel.pcm.clear();
      const KX_INTEXT input = InText(text);
      return Outcome{kx_ttsProcessText2Speech(channel.handle, &input), channel.pcm};
    };
    const auto select = [](Channel& channel, std::string_view voice) {
      const KX_PARAM params[] = {Param(KX_PARAM_VOICE, voice),
                                 Param(KX_PARAM_TYPE_OF_CHAR, KX_CHAR_UTF8)};
      return Outcome{kx_ttsSetParamList(channel.handle, params, 2)};
    };
    const auto open = [this](Channel& channel) {
      KX_ERROR result =
          kx_ttsOpen(engine_, platform_.heap_context, nullptr, &channel.handle, nullptr);
      if (result != KX_OK) return Outcome{result};
      const KX_OUTDEVINFO device{&channel, &Channel::Receive};
      result = kx_ttsSetOutDevice(channel.handle, &device);
      // An instance without its device is of no use to the script.
      if (result != KX_OK) kx_ttsClose(channel.handle);
      return Outcome{result};
    };
    steps_ = {
        {"Initialize", [this] { return Outcome{kx_ttsInitialize(&platform_, &engine_)}; }},
        {"Open", [=, this] { return open(a_); }},
        {"Lark", [=, this] { return select(a_, "Lark"); }},
        {"Switch", [=, this] { return speak(a_, kSwitchText); }},
        {"Open second", [=, this] { return open(b_); }},
        {"Wren", [=, this] { return select(b_, "Wren"); }},
        {"Speak second", [=, this] { return speak(b_, kHello); }},
        {"Close second", [this] { return Outcome{kx_ttsClose(b_.handle)}; }, Retry::kNo},
        {"Speak", [=, this] { return speak(a_, kHello); }},
        {"Close", [this] { return Outcome{kx_ttsClose(a_.handle)}; }, Retry::kNo},
        {"UnInitialize", [this] { return Outcome{kx_ttsUnInitialize(engine_)}; }},
    };
  }

  // Without refusals.
  std::vector<Outcome> RunAll() {
    std::vector<Outcome> outcomes;
    for (const Step& step : steps_) outcomes.push_back(step.run());
    return outcomes;
  }

  // With the refusal armed; `refused` tells whether it was reached.
  void Check(const std::vector<Outcome>& expected, const std::function<bool()>& refused,
             const std::string& what) {
    int failures = 0;
    for (size_t i = 0; i < steps_.size(); ++i) {
      const Step& step = steps_[i];
      const bool before = refused();
      const Outcome outcome = step.run();
      if (outcome == expected[i]) continue;
      SCOPED_TRACE(testing::Message()
                   << what << ", step " << step.name << " gave 0x" << std::hex << outcome.result);
      ASSERT_FALSE(before) << "a step after the refusal differs";
      ASSERT_TRUE(refused()) << "a step differs without a refusal";
      ASSERT_NE(outcome.result, KX_OK) << "success with other speech";
      ++failures;
      if (step.retry == Retry::kYes) ASSERT_EQ(step.run(), expected[i]) << "made again";
    }
    EXPECT_LE(failures, 1) << what;
  }

 private:
  struct Channel {
    static KX_ERROR Receive(KX_HINSTANCE, void* user, KX_CALLBACKMSG* message, void*) {
      Channel& channel = *static_cast<Channel*>(user);
      auto* output = static_cast<KX_OUTDATA*>(message->data);
      if (message->id == KX_MSG_OUTBUFREQ) {
        *output = {0, u32(channel.buffer.size() * sizeof(i16)), channel.buffer.data()};
      } else if (message->id == KX_MSG_OUTBUFDONE) {
        channel.pcm.insert(channel.pcm.end(), channel.buffer.begin(),
                           channel.buffer.begin() + output->pcm_size / sizeof(i16));
      }
      return KX_OK;
    }

    KX_HINSTANCE handle{};
    std::vector<i16> buffer = std::vector<i16>(1024);
    std::vector<i16> pcm;
  };

  KX_INSTALL platform_;
  KX_HCLASS engine_{};
  Channel a_, b_;
  std::vector<Step> steps_;
};

// The positions to refuse out of `count` calls: all of them when KX_FULL_SWEEP is set, the one in
// KX_SWEEP_AT, else every one of the first tenth (most objects are made there) and some fifty
// spread over the rest, the last included.
std::vector<int> Positions(int count) {
  constexpr int kSample = 50;
  constexpr int kMostFirst = 400;
  if (const char* at = std::getenv("KX_SWEEP_AT")) return {std::atoi(at)};
  const bool full = std::getenv("KX_FULL_SWEEP") != nullptr;
  const int first = std::max(kSample, std::min(kMostFirst, count / 10));
  std::vector<int> positions;
  for (int n = 1; n <= count; ++n) {
    if (full || n <= first || (n - 1) % (count / kSample) == 0 || n == count) {
      positions.push_back(n);
    }
  }
  return positions;
}

// A lock that the platform refuses in a request or a voice choice gives the platform's code, and
// the instance goes on as before.
TEST(RefusedLock, GivesItsOwnCode) {
  SampleInstall install;
  install.lock_refusal = kLockCode;
  Speaker speaker(install);
  ASSERT_OK(speaker.Select("Lark"));
  const int before = install.calls(Service::kLockEnter);
  const Speech expected = speaker.Speak(kSwitchText);
  ASSERT_OK(expected.result);
  for (const int n : Positions(install.calls(Service::kLockEnter) - before)) {
    install.RefuseCall(Service::kLockEnter, n);
    const Speech speech = speaker.Speak(kSwitchText);
    const bool refused = install.has_refused();
    install.RefuseCall(Service::kLockEnter, 0);
    if (!refused) continue;
    if (speech.result.failed()) {
      EXPECT_EQ(speech.result.value(), kLockCode) << "lock entry " << n << ": " << speech.result;
    } else {
      EXPECT_TRUE(SameSpeech(speech, expected)) << "lock entry " << n;
    }
    EXPECT_TRUE(SameSpeech(speaker.Speak(kSwitchText), expected)) << "after lock entry " << n;
  }
  for (const std::string_view voice : {"Finch", "Lark"}) {
    for (int n = 1;; ++n) {
      install.RefuseCall(Service::kLockEnter, n);
      const ErrorCode selected = speaker.Select(voice);
      const bool refused = install.has_refused();
      install.RefuseCall(Service::kLockEnter, 0);
      if (!refused) break;
      if (selected.failed()) {
        EXPECT_EQ(selected.value(), kLockCode) << voice << ", lock entry " << n;
        ASSERT_OK(speaker.Select(voice));
      }
      ASSERT_OK(speaker.Select("Lark"));
      EXPECT_TRUE(SameSpeech(speaker.Speak(kSwitchText), expected))
          << voice << ", lock entry " << n;
    }
  }
}

struct Kind {
  const char* name;
  Service service;
  bool mapping = false;  // whether the platform offers mappings
};

class EachRefusal : public testing::TestWithParam<Kind> {};

// Refuses the call at each position in turn. A position that leaves something behind has the
// next one start on an install of its own.
template <class Arm, class Reached>
void Sweep(const Kind& kind, int count, const std::vector<Script::Outcome>& expected, Arm arm,
           Reached reached) {
  const std::vector<int> positions = Positions(count);
  std::optional<SampleInstall> install;
  for (const int n : positions) {
    if (!install || install->heap.live_blocks() != 0) install.emplace();
    install->offers_mapping = kind.mapping;
    arm(*install, n);
    const auto refused = [&] { return reached(*install); };
    Script(*install).Check(expected, refused, testing::PrintToString(n));
    EXPECT_EQ(install->heap.live_blocks(), 0u) << n;
  }
  std::cout << kind.name << ": " << positions.size() << " of " << count << " calls\n";
}

TEST_P(EachRefusal, FailsItsCallAndChangesNothingElse) {
  const Service service = GetParam().service;
  SampleInstall reference;
  reference.offers_mapping = GetParam().mapping;
  const std::vector<Script::Outcome> expected = Script(reference).RunAll();
  ASSERT_EQ(expected.back().result, KX_OK);
  ASSERT_FALSE(expected[3].pcm.empty());
  Sweep(
      GetParam(), reference.calls(service), expected,
      [&](SampleInstall& install, int n) { install.RefuseCall(service, n); },
      [](const SampleInstall& install) { return install.has_refused(); });
}

INSTANTIATE_TEST_SUITE_P(
    , EachRefusal,
    testing::Values(Kind{"Open", Service::kOpen}, Kind{"Read", Service::kRead},
                    Kind{"Seek", Service::kSeek}, Kind{"Map", Service::kMap, true},
                    Kind{"MappedOpen", Service::kOpen, true}, Kind{"LockOpen", Service::kLockOpen},
                    Kind{"LockEnter", Service::kLockEnter}, Kind{"LockLeave", Service::kLockLeave},
                    Kind{"LockClose", Service::kLockClose}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EachAllocation, FailsItsCallAndChangesNothingElse) {
  SampleInstall reference;
  const std::vector<Script::Outcome> expected = Script(reference).RunAll();
  Sweep(
      {"Allocation", {}}, int(reference.heap.allocations()), expected,
      [](SampleInstall& install, int n) { install.heap.FailAllocation(n); },
      [](const SampleInstall& install) { return install.heap.has_failed(); });
}

}  // namespace
}  // namespace kx::test
