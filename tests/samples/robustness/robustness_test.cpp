// The whole engine, with each sample voice, when memory runs out, data are damaged or requests go
// on for long.
#include <cstring>
#include <functional>
#include <random>

#include "tests/support/api/speaker.h"
#include "tests/support/run_command.h"
#include "tests/support/samples/sample_install.h"
#include "tests/support/temp_dir.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using datakit::Bytes;

constexpr std::string_view kDamagedText = "Dr. Li paid $12, didn't she?";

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

// Each lock entry of a request is refused in turn: a value that the request reads then is no
// missing value, so the request fails or speaks as ever.
TEST_P(Robustness, ARefusedLockGivesAnErrorOrTheSameSpeech) {
  Speaker speaker(install);
  ASSERT_OK(speaker.Select(GetParam()));
  const std::string_view text = "\x1b\\mrk=1\\A 2.";
  const Speech expected = speaker.Speak(text);
  ASSERT_OK(expected.result);
  for (int n = 1;; ++n) {
    install.fail_lock_entry = n;
    const Speech speech = speaker.Speak(text);
    const bool refused = install.fail_lock_entry == 0;
    install.fail_lock_entry = 0;
    EXPECT_TRUE(speech.result.failed() ||
                (speech.pcm == expected.pcm && speech.markers == expected.markers))
        << "lock entry " << n << " changed the speech";
    if (!refused) break;
  }
}

// Each lock leave of choosing the voice reports a failure in turn, though the lock is left. What
// the call did stands: choosing the voice again and speaking meet no stage that is gone, and
// closing leaves nothing behind.
TEST_P(Robustness, ALeaveThatReportsAFailureLeavesNothingHalfDone) {
  const std::string_view text = "\x1b\\rate=120\\Hello.";
  Speaker first(install);
  ASSERT_OK(first.Select(GetParam()));
  const Speech expected = first.Speak(text);
  ASSERT_OK(expected.result);
  first.Close();
  for (int n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "leave " << n);
    Speaker speaker(install);
    ASSERT_OK(speaker.Open());
    install.fail_lock_leave = n;
    speaker.Select(GetParam()).Ignore();
    const bool refused = install.fail_lock_leave == 0;
    install.fail_lock_leave = 0;
    ASSERT_OK(speaker.Select(GetParam()));
    ASSERT_EQ(speaker.Speak(text).pcm, expected.pcm);
    speaker.Close();
    ASSERT_EQ(install.heap.live_blocks(), 0u);
    if (!refused) break;
  }
}

TEST_P(Robustness, ADamagedFileGivesAnErrorOrSpeech) {
  std::mt19937 random(1);
  const auto speak = [&](const std::string& what) {
    const Speech speech = SpeakOnce(kDamagedText);
    EXPECT_TRUE(speech.result.failed() || !speech.pcm.empty()) << what << " gave no speech";
    EXPECT_EQ(install.heap.live_blocks(), 0u) << what;
    EXPECT_EQ(install.open_files(), 0) << what << " left files open";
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

// The result codes that the public header gives for data that cannot be used.
TEST(DataCodes, EachKindOfUnusableFileGivesItsCode) {
  SampleInstall install;
  const auto named = [&](std::string_view part) {
    for (const std::string& name : install.FileNames()) {
      if (name.find(part) != std::string::npos) return name;
    }
    ADD_FAILURE() << "no file " << part;
    return std::string();
  };
  const std::string dictionary = named("dct/enu");
  const std::string voice = named("select/lark");
  const struct {
    const std::string& name;
    std::function<std::string(std::string)> damage;
    u32 code;
  } cases[] = {
      {dictionary, nullptr, KX_E_NOT_FOUND},
      // A parametric voice whose model file is missing is reported as unusable data.
      {voice, nullptr, KX_E_BAD_DATA},
      {voice, [](std::string riff) { return riff.replace(8, 4, "ZZZZ"); }, KX_E_BAD_DATA},
      {voice, [](std::string riff) { return riff.substr(0, riff.size() / 2); }, KX_E_BAD_DATA},
      {dictionary, [](std::string file) { return file.replace(4, 8, "XXXXXXXX"); },
       KX_E_INCOMPATIBLE},
  };
  for (const auto& [name, damage, code] : cases) {
    SCOPED_TRACE(name);
    const std::string whole = install.FileText(name);
    if (damage) {
      install.AddFile(name, damage(whole));
    } else {
      install.RemoveFile(name);
    }
    {
      Speaker speaker(install);
      EXPECT_EQ(speaker.Select("Lark").value(), code);
    }
    install.AddFile(name, whole);
  }
}

// A file cut short at any length is damaged data, whether it is read whole when the voice is
// chosen or a part at a time later. Large files are cut at a few lengths.
TEST(DataCodes, AFileCutShortIsBadData) {
  SampleInstall install;
  KX_INSTALL platform = install.Install();
  KX_HCLASS engine{};
  ASSERT_EQ(kx_ttsInitialize(&platform, &engine), KX_OK);
  for (const std::string& name : install.FileNames()) {
    const std::string whole = install.FileText(name);
    // Larger files each take a voice of their own, and more time for each cut.
    if (whole.size() > 100'000) continue;
    // A large file is cut at sixteen lengths inside it, never just behind its last chunk: a
    // reader may do without the pad byte that ends an odd chunk.
    const bool every_length = whole.size() <= 1100;
    const size_t cuts = every_length ? whole.size() - 1 : 16;
    std::vector<size_t> refused;
    for (size_t cut = 1; cut <= cuts; ++cut) {
      const size_t size = every_length ? cut : whole.size() * cut / (cuts + 1);
      install.AddFile(name, whole.substr(0, size));
      Speaker speaker(engine, platform.heap_context);
      if (speaker.Select("Lark").value() != KX_E_BAD_DATA) refused.push_back(size);
    }
    EXPECT_EQ(refused, std::vector<size_t>{}) << name << " of " << whole.size() << " bytes";
    install.AddFile(name, whole);
  }
  Speaker speaker(engine, platform.heap_context);
  EXPECT_OK(speaker.Select("Lark"));
  speaker.Close();
  EXPECT_EQ(kx_ttsUnInitialize(engine), KX_OK);
}

// The stages write their audio at the voice's rate, and the application is handed the audio of
// the type that the voice's header names: a header that names linear PCM at another rate, such as
// one with a flipped bit, is damaged, and must not give a request that succeeds without speech.
TEST(DataCodes, AVoiceWhoseAudioTypeNamesAnotherRateIsBadData) {
  const struct {
    std::string voice, rate, damaged;
  } cases[] = {
      {"Lark", "L16;rate=16000", "L16;rate=8000"},
      {"Wren", "L16;rate=22050", "L16;rate=8000"},
      {"Finch", "L16;rate=16000", "L16;rate=8000"},
      {"Finch", "L16;rate=16000", "L16;rate=36000"},
      {"Wren", "L16;rate=22050", "L16;rate=22050;channels=1"},
      {"Lark", "L16;rate=16000", "L1g;rate=16000"},
      {"Finch", "L16;rate=16000", "basic;rate=16000"},
  };
  const std::string type = "<audiooutputmimetype>audio/";
  SampleInstall install;
  const std::string whole = install.broker_text;
  for (const auto& [voice, rate, damaged] : cases) {
    SCOPED_TRACE(voice + " at " + damaged);
    const size_t at = whole.find(type + rate + "<", whole.find("/" + voice + "/"));
    ASSERT_NE(at, std::string::npos);
    install.broker_text = std::string(whole).replace(at + type.size(), rate.size(), damaged);
    Speaker speaker(install);
    EXPECT_EQ(speaker.Select(voice).value(), KX_E_BAD_DATA);
    const Speech speech = speaker.Speak("Hello.");
    EXPECT_TRUE(speech.result.failed() || !speech.pcm.empty()) << "no speech, and no error";
  }
}

// A unit voice's font and pitch marks are read a part at a time as requests need them, so a cut
// near their end is found only when the voice is chosen.
TEST(DataCodes, AUnitVoiceCutShortIsRefusedWhenChosen) {
  SampleInstall install;
  for (const std::string& name : install.FileNames()) {
    if (name.find("synth/finch") == std::string::npos) continue;
    const std::string whole = install.FileText(name);
    for (const size_t cut : {size_t{1}, size_t{2}, size_t{300}, whole.size() / 100}) {
      install.AddFile(name, whole.substr(0, whole.size() - cut));
      Speaker speaker(install);
      EXPECT_EQ(speaker.Select("Finch").value(), KX_E_BAD_DATA) << name << " less " << cut;
    }
    install.AddFile(name, whole);
  }
}

// A dictionary's directory entry or the size word of its part may be damaged to point beyond
// 2 GB, where the platform cannot seek: that too is damaged data.
TEST(DataCodes, ADictionaryThatPointsFarBeyondItsEndIsBadData) {
  constexpr size_t kDirectory = 40;  // behind the header, which says where the directory ends
  const auto word = [](const std::string& file, size_t at) {
    u32 value = 0;
    std::memcpy(&value, file.data() + at, sizeof value);
    return value;
  };
  SampleInstall install;
  for (const std::string& name : install.FileNames()) {
    if (name.find("dct") == std::string::npos) continue;
    const std::string whole = install.FileText(name);
    // The last byte of each entry's offset, and of the size word where it points.
    std::vector<size_t> highest;
    for (size_t at = kDirectory; at < word(whole, 20);) {
      at = (whole.find('\0', at) + 4) & ~size_t{3};
      highest.push_back(at + 3);
      highest.push_back(word(whole, at) + 3);
      at += 4;
    }
    ASSERT_GE(highest.size(), 4u) << name;
    for (const size_t at : highest) {
      std::string damaged = whole;
      damaged[at] = char(damaged[at] ^ 0x80);
      install.AddFile(name, damaged);
      Speaker speaker(install);
      EXPECT_EQ(speaker.Select("Lark").value(), KX_E_BAD_DATA) << name << " at " << at;
    }
    install.AddFile(name, whole);
  }
}

// What went wrong in a run of textspeak, or nothing when it gave speech or an error line.
std::string FaultOf(const ProgramResult& run, const fs::path& speech) {
  if (run.timed_out) return "it hung";
  if (run.signal != 0) return "signal " + std::to_string(run.signal) + " ended it";
  if (run.status == 0) {
    return fs::exists(speech) && fs::file_size(speech) > 0 ? "" : "status 0 without speech";
  }
  if (run.status == 1) {
    return run.output.find("Error (") != std::string::npos ? "" : "status 1 without an error line";
  }
  return "status " + std::to_string(run.status);
}

// Every file of the sample install on disk, damaged in turn, under the program as users run it.
TEST_P(Robustness, TextspeakOnADamagedInstallSpeaksOrPrintsAnError) {
  const TempDir folder;
  const fs::path data = folder / "data", text = folder / "text.txt", speech = folder / "speech.pcm";
  fs::copy(KX_SAMPLE_DATA, data, fs::copy_options::recursive);
  datakit::WriteFile(text, kDamagedText);
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
    // Names that start with a dot are the build's stamps.
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.')) {
      files.push_back(entry.path());
    }
  }

  std::mt19937 random(1);
  const auto flipped_within = [&](size_t reach) {
    return [&random, reach](Bytes bytes) {
      const size_t within = std::min(reach, bytes.size());
      for (size_t flips = 2 + within / 100000; flips > 0 && within > 0; --flips) {
        bytes[random() % within] ^= u8(1 << random() % 8);
      }
      return std::optional(bytes);
    };
  };
  // What each damage leaves of a file; nothing when it is missing.
  const std::vector<std::pair<std::string, std::function<std::optional<Bytes>(Bytes)>>> damages{
      {"missing", [](Bytes) { return std::optional<Bytes>(); }},
      {"empty", [](Bytes) { return std::optional(Bytes()); }},
      {"cut in half",
       [](Bytes bytes) {
         bytes.resize(bytes.size() / 2);
         return std::optional(bytes);
       }},
      {"cut by a byte",
       [](Bytes bytes) {
         if (!bytes.empty()) bytes.pop_back();
         return std::optional(bytes);
       }},
      // Headers and directories come first.
      {"with bits flipped in the first 64 bytes", flipped_within(64)},
      {"with bits flipped in the first 4 KB", flipped_within(4096)},
      {"with bits flipped throughout", flipped_within(SIZE_MAX)},
  };
  // The sanitizers' own exit code would pass for textspeak's failure.
  std::vector<std::string> environment;
  for (const std::string name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* options = std::getenv(name.c_str());
    environment.push_back(name + "=" + (options ? options + std::string(":") : "") + "exitcode=86");
  }
  for (const fs::path& file : files) {
    const Bytes whole = datakit::ReadFile(file);
    for (const auto& [damage, damaged] : damages) {
      fs::remove(file);
      if (const std::optional<Bytes> left = damaged(whole)) datakit::WriteFile(file, *left);
      fs::remove(speech);
      // A damaged duration may stretch the short text a long way; should a change of the data make
      // one of these damages speak past the limit, it shows as a hang, to be looked into.
      const ProgramResult run =
          RunProgram({TEXTSPEAK, "-I", data, "-v", GetParam(), "-i", text, "-o", speech},
                     environment, std::chrono::seconds(60));
      EXPECT_EQ(FaultOf(run, speech), "")
          << fs::relative(file, data).string() << " " << damage << ":\n"
          << run.output << run.errors;
    }
    datakit::WriteFile(file, whole);
  }
}

TEST_P(Robustness, AThousandRequestsLeaveTheHeapWhereItWas) {
  Speaker speaker(install);
  ASSERT_OK(speaker.Select(GetParam()));
  // Two sentences with a bookmark between them, through every stage.
  const std::string_view text = "\x1b\\rate=400\\Dr. Li paid $12.\x1b\\mrk=7\\ Didn't she?";
  const Speech first = speaker.Speak(text);
  ASSERT_OK(first.result);
  ASSERT_EQ(first.MarkersOf(KX_MRK_BOOKMARK).size(), 1u);
  ASSERT_EQ(first.MarkersOf(KX_MRK_TEXTUNIT).size(), 2u);
  const auto after_first = std::pair(install.heap.live_blocks(), install.heap.live_bytes());
  for (int request = 1; request < 1000; ++request) {
    const Speech speech = speaker.Speak(text);
    ASSERT_TRUE(speech.pcm == first.pcm && speech.markers == first.markers) << request;
  }
  EXPECT_EQ(std::pair(install.heap.live_blocks(), install.heap.live_bytes()), after_first);
}

// A cooperative request in mid-speech, whose next call, with a buffer or without one (which asks
// for a break), has each of its lock entries refused in turn. The request ends whole, and the
// instance speaks and closes as before.
TEST_P(Robustness, ARefusedLockEndsACooperativeRequestWhole) {
  Speaker speaker(install);
  ASSERT_OK(speaker.Select(GetParam()));
  const std::vector<i16> expected = speaker.Speak("Hello.").pcm;
  const KX_INTEXT input = InText("Hello there.");
  std::vector<i16> pcm(512);
  const KX_OUTDATA buffer{0, u32(pcm.size() * sizeof(i16)), pcm.data()};
  for (const bool with_buffer : {true, false}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "buffer " << with_buffer << ", lock entry " << n);
      u32 id = 0;
      KX_OUTDATA output{};
      ASSERT_EQ(kx_ttsProcessText2SpeechCooperatively(speaker.instance(), &input, &id, &output),
                KX_OK);
      while (id != KX_MSG_OUTBUFDONE) {
        output = buffer;
        ASSERT_EQ(kx_ttsProcessText2SpeechCooperatively(speaker.instance(), nullptr, &id, &output),
                  KX_OK);
      }
      output = with_buffer ? buffer : KX_OUTDATA{};
      install.fail_lock_entry = n;
      kx_ttsProcessText2SpeechCooperatively(speaker.instance(), nullptr, &id, &output);
      const bool refused = install.fail_lock_entry == 0;
      install.fail_lock_entry = 0;
      for (int calls = 0; id != KX_MSG_ENDPROCESS && calls < 100000; ++calls) {
        output = buffer;
        kx_ttsProcessText2SpeechCooperatively(speaker.instance(), nullptr, &id, &output);
      }
      ASSERT_EQ(id, u32(KX_MSG_ENDPROCESS));
      ASSERT_EQ(speaker.Speak("Hello.").pcm, expected);
      if (!refused) break;
    }
  }
}

// After a request, each lock that closing the instance and releasing the engine close refuses in
// turn. Whatever the result, the lock is closed by the time the engine is released.
TEST_P(Robustness, ALockThatRefusesToCloseIsClosedAtLast) {
  KX_INSTALL platform = install.Install();
  std::vector<i16> pcm(1024);
  const KX_OUTDEVINFO device{&pcm, [](KX_HINSTANCE, void* buffer, KX_CALLBACKMSG* message, void*) {
                               auto& samples = *static_cast<std::vector<i16>*>(buffer);
                               if (message->id == KX_MSG_OUTBUFREQ) {
                                 *static_cast<KX_OUTDATA*>(message->data) = {
                                     0, u32(samples.size() * sizeof(i16)), samples.data()};
                               }
                               return KX_OK;
                             }};
  const KX_PARAM voice = Param(KX_PARAM_VOICE, GetParam());
  const KX_INTEXT text = InText("Hello.");
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    KX_HCLASS engine;
    KX_HINSTANCE channel;
    ASSERT_EQ(kx_ttsInitialize(&platform, &engine), KX_OK);
    ASSERT_EQ(kx_ttsOpen(engine, platform.heap_context, nullptr, &channel, nullptr), KX_OK);
    ASSERT_EQ(kx_ttsSetOutDevice(channel, &device), KX_OK);
    ASSERT_EQ(kx_ttsSetParamList(channel, &voice, 1), KX_OK);
    ASSERT_EQ(kx_ttsProcessText2Speech(channel, &text), KX_OK);
    install.fail_lock_close = n;
    kx_ttsClose(channel);
    if (kx_ttsUnInitialize(engine) != KX_OK) {
      ASSERT_EQ(kx_ttsUnInitialize(engine), KX_OK);
    }
    const bool refused = install.fail_lock_close == 0;
    install.fail_lock_close = 0;
    ASSERT_EQ(install.open_locks(), 0);
    ASSERT_EQ(install.heap.live_blocks(), 0u);
    if (!refused) break;
  }
}

INSTANTIATE_TEST_SUITE_P(, Robustness, testing::ValuesIn(kSampleVoices),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kx::test
