// The audio fetch service.
#include "core/audio/fetch/audio_format.h"
#include "datakit/speech/audio_container_writer.h"
#include "datakit/speech/voice_font_writer.h"
#include "datakit/speech/vssq5_encoder.h"
#include "tests/core/audio/audio_fixture.h"

namespace kx::test {
namespace {

// Swaps the bytes of at most 300 samples a call, and stalls at a sample of 0.
ErrorCode ByteSwapper(u32, const ObjectInterface*& table) {
  static constexpr ISampleDecoder kTable = [] {
    auto swapper = EmptyInterface<ISampleDecoder>();
    swapper.ObjOpen = [](u32 coder_id, SafeHandle, SafeHandle&) {
      // A test that registers this table under a second decoder name sees the open fail there,
      // because the coder id differs.
      return coder_id == 0x11102 ? kOk : ErrorCode(0x80000001);
    };
    swapper.Process = [](SafeHandle, ByteSpan in, u16& consumed, std::span<i16> out, u16& made) {
      size_t i = 0;
      // The cap of 300 samples makes the caller come back for the rest of a longer clip. A zero
      // sample in front ends the loop at once, so that call succeeds without any progress.
      for (; i < std::min<size_t>(out.size(), 300) && (in[2 * i] | in[2 * i + 1]) != 0; ++i) {
        out[i] = i16(in[2 * i] << 8 | in[2 * i + 1]);
      }
      // Both counts are in bytes and agree because two bytes go in and one 16-bit sample comes
      // out: 300 samples give 600 for each.
      consumed = made = u16(2 * i);
      return kOk;
    };
    return swapper;
  }();
  table = &kTable;
  return kOk;
}

// Takes each byte for a sample, and fails to close.
ErrorCode UnclosableDecoder(u32, const ObjectInterface*& table) {
  static constexpr ISampleDecoder kTable = [] {
    auto decoder = EmptyInterface<ISampleDecoder>();
    decoder.ObjOpen = [](u32, SafeHandle, SafeHandle&) { return kOk; };
    decoder.ObjClose = [](SafeHandle) { return ErrorCode(0x80000005); };
    decoder.Process = [](SafeHandle, ByteSpan in, u16& consumed, std::span<i16> out, u16& made) {
      const size_t count = std::min(in.size(), out.size());
      std::copy_n(in.begin(), count, out.begin());
      consumed = u16(count);
      // The input count is in bytes of one sample each, but the output count is in bytes of 16-bit
      // samples: three bytes in give consumed 3 and made 6.
      made = u16(count * sizeof(i16));
      return kOk;
    };
    return decoder;
  }();
  table = &kTable;
  return kOk;
}

// Opens the fetcher on a URI service whose table belongs to the test. Fetch leaves the name of the
// new task in `key`, and Play() reads the task of that name into `pcm`, so a test can play an
// older task by putting its name back into `key`.
class AudioFetch : public AudioFixture {
 protected:
  AudioFetch() {
    EXPECT_OK(harness.AddObject("AUDIOFETCHER", tts_kx_audiofetch_GetInterface));
    EXPECT_OK(fetcher.Open(harness.rsrc(), "AUDIOFETCHER"));
    EXPECT_OK(inet.Open(&inet_table, kNullHandle, harness.rsrc()));
    // The service is registered by hand, not with AddObject, so that the entry leads to this
    // fixture's own table.
    EXPECT_OK(registration.Open(harness.rsrc(), "INET", {1, &inet_table, inet.handle()}));
  }

  ErrorCode Fetch(std::string_view uri, std::string_view base = "", SafeHandle properties = {}) {
    return fetcher.Call(&ITFAudioUri::Fetch, uri, base, properties, key);
  }

  // Reads the last task into `pcm`, and removes it.
  ErrorCode Play() {
    std::string_view uri;
    u32 count = 0;
    SafeHandle stream;
    KX_TRY(fetcher.Call(&ITFAudioUri::FetchStreamOpen, key, uri, count, stream));
    pcm.clear();
    ErrorCode result;
    // Reads pieces of up to 700 samples until a call returns something other than success. What
    // that last call delivered is still appended, so `pcm` shows how far a failing stream came.
    for (Pcm piece(700); result.ok();) {
      u32 read = 0;
      result = fetcher.table()->FetchStreamRead(stream, piece, read);
      pcm.insert(pcm.end(), piece.begin(), piece.begin() + read);
    }
    KX_TRY(fetcher.table()->FetchStreamClose(stream, true));
    // 0x87402003 is the normal end of a stream. It counts as success only if as many samples
    // arrived as the open announced; with a wrong count the end code itself is returned, which a
    // caller sees as a failure.
    return result == 0x87402003u && pcm.size() == count ? kOk : result;
  }

  ErrorCode Play(std::string_view uri) {
    KX_TRY(Fetch(uri));
    return Play();
  }

  // Replaced operations delegate through this table. Going through inet_table instead would lead
  // them back to themselves.
  static const IInetspi& RealInet() { return TableOf<IInetspi>(tts_kx_inetspi_GetInterface); }

  IInetspi inet_table = RealInet();  // a test may replace its operations
  // Members are destroyed in reverse order: the fetcher first, then the registration, then this
  // object, and last the table whose address they were given. Keep the declarations in this order.
  OwnedObject<IInetspi> inet;
  ObjectRegistration registration;
  SharedObject<ITFAudioUri> fetcher;
  // Only a view of the name, so a test that needs it after further calls copies it into a string
  // first.
  std::string_view key;
  Pcm pcm;
};

TEST(AudioContentTypes, NameEncodingAndRate) {
  using enum AudioEncoding;
  // The order of parameters matters: endian=little counts before the rate but is ignored after it,
  // which leaves big endian. A second channel makes the whole type unknown.
  const std::tuple<const char*, AudioEncoding, u64> cases[] = {
      {"audio/L16;rate=22050", kLinearBigEndian, 22050},
      {"audio/L16;endian=little;rate=73536", kLinearLittleEndian, 73536},
      {"audio/L16;rate=8000;endian=little", kLinearBigEndian, 8000},
      {"audio/L16;rate=8000;channels=2", kNone, 0},
      {"audio/x-alaw-basic", kALaw, 8000},
      {"audio/basic", kAu, 0},
      {"audio/x-nist", kSphere, 0}};
  for (const auto& [type, encoding, rate] : cases) {
    const AudioFormat format = ParseAudioMimeType(type, FileFormats::kAccept);
    EXPECT_EQ(std::pair(format.encoding, format.sample_rate), std::pair(encoding, rate)) << type;
  }
}

TEST_F(AudioFetch, TasksAreNumberedAndLastUntilReleasedOrReset) {
  const std::string name = std::string(96, 'x') + ".wav";
  const Pcm clip = Voiced(1500, 8000, 120);
  harness.AddFile(name, Wav(clip));
  ASSERT_OK(Fetch(name));
  const std::string first(key);
  // The URI has 100 characters, of which the key keeps the last 80 behind its numbered prefix.
  EXPECT_EQ(first, "__OSTR_1_" + name.substr(20));
  // While this parameter is 1, a reset keeps the tasks and their numbering: the next task gets
  // number 2, and the first can still be released.
  Set("pipelineswitchexecuting", 1);
  EXPECT_OK(fetcher.Call(&ITFAudioUri::Reset));
  ASSERT_OK(Fetch(name));
  const std::string second(key);
  EXPECT_THAT(second, testing::StartsWith("__OSTR_2_"));
  EXPECT_OK(fetcher.Call(&ITFAudioUri::Release, first));
  EXPECT_TRUE(fetcher.Call(&ITFAudioUri::Release, first).Is(Reason::kNotFound));

  // With the parameter back at 0 the reset drops the tasks and numbering starts again at 1, so the
  // same URI yields the first key once more.
  Set("pipelineswitchexecuting", 0);
  EXPECT_OK(fetcher.Call(&ITFAudioUri::Reset));
  key = second;
  EXPECT_TRUE(Play().Is(Reason::kNotFound));
  ASSERT_OK(Fetch(name));
  EXPECT_EQ(key, first);
  harness.heap.FailEachAllocation([&] { return Play(name); });
  EXPECT_EQ(pcm, clip);
}

TEST_F(AudioFetch, RefusesWhatItCannotPlay) {
  const Bytes eight_bits = datakit::WriteAudioContainer({8000, 8, 8, datakit::EncodeVssq5(Pcm(8))});
  const std::tuple<const char*, Bytes, u32> cases[] = {{"a.txt", {1}, 133},
                                                       {"a.osa", eight_bits, 136},
                                                       {"a.wav", Wav({1}, {.rate = 73536}), 137},
                                                       {"a.wav", {}, 0}};
  for (const auto& [name, content, event] : cases) {
    harness.AddFile(name, content);
    EXPECT_EQ(Fetch(name), kBadAudio);
    EXPECT_EQ(TakeEvent(), event);
  }
  // An empty A-law file is fetched with just an event; the failure comes when it is played.
  harness.AddFile("a.alaw", "");
  EXPECT_OK(Fetch("a.alaw"));
  EXPECT_EQ(TakeEvent(), 138u);
  EXPECT_TRUE(Play().failed());
  EXPECT_EQ(TakeEvent(), 160u);
  // A-law is taken as 8000 Hz audio, which no longer fits the rate of the engine.
  Set("frequencyhz", 73536);
  EXPECT_EQ(Fetch("a.alaw"), kBadAudio);
  EXPECT_EQ(TakeEvent(), 134u);
  EXPECT_EQ(Fetch(""), 0x87402007u);

  // Success without a stream must be treated as a failure, since the stream reference is left as
  // it was.
  inet_table.InetFetchOpen = [](auto, auto, auto, InetStream*&, auto, auto) { return kOk; };
  EXPECT_EQ(Fetch("a.wav"), kBadAudio);
}

TEST_F(AudioFetch, ReportsAMissingUriServiceOnce) {
  ASSERT_OK(registration.Close());
  // The error comes back on each fetch, but the event is logged for the first one only, so the
  // second pass expects 0.
  for (const u32 event : {128, 0}) {
    EXPECT_EQ(Fetch("a.wav"), 0x87402001u);
    EXPECT_EQ(TakeEvent(), event);
  }
}

TEST_F(AudioFetch, ReportsAUriServiceOfAnotherKindOnce) {
  // Table and handle are those of the fixture. Only the leading number differs, 2 in place of 1,
  // and that alone makes the fetcher refuse the service.
  ASSERT_OK(registration.Open(harness.rsrc(), "INET", {2, &inet_table, inet.handle()}));
  for (const u32 event : {129, 0}) {
    EXPECT_EQ(Fetch("a.wav"), 0x87402001u);
    EXPECT_EQ(TakeEvent(), event);
  }
}

TEST_F(AudioFetch, RefusesWhatTheUriServiceAnnouncesBadly) {
  // What the service says of the file, in place of its own information.
  static std::map<std::string_view, InetProperty> announced;
  // The table holds plain function pointers, so this lambda cannot capture and finds its data in a
  // static map. Names that are not in the map go to the real service.
  inet_table.MapGetProperty = [](SafeHandle map, std::string_view name, InetProperty& value) {
    const auto it = announced.find(name);
    if (it == announced.end()) return RealInet().MapGetProperty(map, name, value);
    value = it->second;
    // For a property to be missing, the real service is asked for a name it does not have, so the
    // fetcher sees its genuine error.
    return it->second.text == "absent" ? RealInet().MapGetProperty(map, "none", value) : kOk;
  };
  harness.AddFile("a.wav", Wav({1}));
  // The text before the padding has 20 characters, so 45 spaces make 65, one more than is
  // accepted.
  const std::string long_type = "audio/L16;rate=8000;" + std::string(45, ' ');
  const std::tuple<std::string_view, InetProperty, u32> cases[] = {
      {kInetSizeBytes, InetProperty::Number(4294967210), 131},
      {kInetMimeType, InetProperty::String("absent"), 132},
      {kInetMimeType, InetProperty::Number(1), 132},
      {kInetMimeType, InetProperty::String(long_type), 132}};
  for (const auto& [name, value, event] : cases) {
    announced = {{name, value}};
    EXPECT_EQ(Fetch("a.wav"), kBadAudio) << event;
    ASSERT_EQ(TakeEvent(), event) << name;
  }
  announced = {{kInetSizeBytes, InetProperty::Number(4294967210)}};
  ASSERT_EQ(Fetch("a.wav"), kBadAudio);
  // The largest audio that may follow a URI of 5 bytes, its terminator and a byte that makes them
  // even, less one step of growth.
  EXPECT_EQ(harness.log.FindEvent(131)->Value("maxBytes"), "4294903209");
  // 64 bytes are still a type.
  const std::string longest_type = long_type.substr(0, 64);
  announced = {{kInetMimeType, InetProperty::String(longest_type)}};
  EXPECT_OK(Fetch("a.wav"));
  // The map is static and outlives this test, so it must not keep these values.
  announced.clear();
}

TEST_F(AudioFetch, ReadsAudioOfUnknownSizeThroughASampleDecoder) {
  // Asking for a name that does not exist hides the size, so the fetcher has to read without
  // knowing the length beforehand.
  inet_table.MapGetProperty = [](SafeHandle map, std::string_view name, InetProperty& value) {
    return RealInet().MapGetProperty(map, name == kInetSizeBytes ? "none" : name, value);
  };
  harness.AddComponent("decoder/l16be", ByteSwapper);
  harness.AddComponent("decoder/g711ulaw", ByteSwapper);
  // At 300 samples a call the decoder needs at least 234 calls for this clip, whose 140002 bytes
  // are also more than a 16-bit count can hold.
  Pcm expected(70001);
  Bytes big_endian;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The values run from 1 to 30011 and are never 0, since a zero sample would stall the decoder.
    expected[i] = i16(i % 30011 + 1);
    big_endian.insert(big_endian.end(), {u8(expected[i] >> 8), u8(expected[i])});
  }
  harness.AddFile("a.pcm", big_endian);
  ASSERT_OK(Play("a.pcm"));
  EXPECT_EQ(pcm, expected);

  // One sample of 0x0101 is followed by a zero, at which the decoder makes no progress. The
  // fetcher must give up there and not loop forever.
  harness.AddFile("a.pcm", Bytes{1, 1, 0, 0});
  EXPECT_EQ(Play("a.pcm"), kBadAudio);
  EXPECT_EQ(TakeEvent(), 163u);
  harness.AddFile("a.ulaw", "abc");
  EXPECT_EQ(Play("a.ulaw"), 0x80000001u);
  EXPECT_EQ(TakeEvent(), 161u);

  // The samples are read; the failure to close is the stream's result.
  harness.AddComponent("decoder/g711alaw", UnclosableDecoder);
  harness.AddFile("a.alaw", "abc");
  EXPECT_EQ(Play("a.alaw"), 0x80000005u);
  EXPECT_EQ(pcm, (Pcm{'a', 'b', 'c'}));
  EXPECT_EQ(TakeEvent(), 164u);
}

TEST_F(AudioFetch, TheCallersPropertiesOverrideThoseOfTheInstance) {
  static std::string seen;
  // Writes down the values of a, b and the base in that order, with a dash for a missing one. It
  // returns no stream, so the fetch fails, and the caller ignores the result.
  inet_table.InetFetchOpen = [](auto, auto, auto, InetStream*&, SafeHandle properties, auto) {
    seen.clear();
    for (const std::string_view name : {std::string_view("a"), {"b"}, kInetUrlBase}) {
      InetProperty value;
      seen += RealInet().MapGetProperty(properties, name, value).ok() ? value.text : "-";
    }
    return kOk;
  };
  const auto properties_for = [&](std::string_view base, SafeHandle properties) {
    Fetch("x", base, properties).Ignore();
    return seen;
  };
  InetPropertyMap caller(inet_table), instance(inet_table);
  ASSERT_OK(caller.Create(harness.rsrc().handle()));
  ASSERT_OK(caller.Set("b", InetProperty::String("C")));
  EXPECT_EQ(properties_for("B", {}), "--B");
  EXPECT_EQ(properties_for("B", caller.handle()), "-CB");

  ASSERT_OK(instance.Create(harness.rsrc().handle()));
  for (const std::string_view name : {std::string_view("a"), {"b"}, kInetUrlBase}) {
    ASSERT_OK(instance.Set(name, InetProperty::String("I")));
  }
  ObjectRegistration shared;
  ASSERT_OK(shared.Open(harness.rsrc(), "INETPROPERTIES", {1, &inet_table, instance.handle()}));
  // All three sources meet here: a comes from the instance, b from the caller, and the base from
  // the argument of the fetch. An empty base, as in the next line, leaves that of the instance in
  // place.
  EXPECT_EQ(properties_for("B", caller.handle()), "ICB");
  EXPECT_EQ(properties_for("", {}), "III");
}

TEST_F(AudioFetch, PlaysAUnitOfASpeechBase) {
  const Pcm speech = Voiced(3200, 8000, 110, 200);
  harness.AddData("font", datakit::WriteVoiceFont({.sample_rate = 8000,
                                                   .units = {{0, 1000}, {1000, 2500}},
                                                   .speech = datakit::EncodeVssq5(speech)}));
  const std::string font = "x-kalimorix-speechbase://font";
  // Unit 1 starts at 100 ms, nominally sample 800, and lasts 250 ms, nominally 2000 samples. Times
  // 441/440 these are 801.8 and 2004.5, hence the 802 and 2005 below.
  ASSERT_OK(Play(font + "#1"));
  // 100 and 250 ms, by a font's clock, which at this rate runs fast by 441/440.
  EXPECT_GT(SnrDb(std::span(speech).subspan(802, 2005), pcm), 15);

  // The font has units 0 and 1, so 2 is the first number past the end. 4294967296 is 2 to the
  // power of 32 and would become unit 0 if it were cut to 32 bits.
  for (const auto& [suffix, event] : {std::pair{"", 154u}, {"#2", 156}, {"#4294967296", 156}}) {
    EXPECT_EQ(Fetch(font + suffix), 0x87402007u);
    EXPECT_EQ(TakeEvent(), event);
  }

  ASSERT_OK(Fetch(font + "#1"));
  // Reads start to fail only after the fetch has succeeded, so the error must surface while the
  // task is played.
  harness.fail_reads = true;
  EXPECT_TRUE(Play().failed());
  harness.fail_reads = false;
  EXPECT_EQ(TakeEvent(), 157u);

  ASSERT_OK(Fetch(font + "#0"));
  const std::string stale(key);
  Set("frequencyhz", 16000);
  // Reopening takes up the new rate and drops the tasks, so the old key is no longer found. The
  // font still holds 8000 Hz speech and is now refused.
  ASSERT_OK(fetcher.Call(&ITFAudioUri::ObjReopen));
  key = stale;
  EXPECT_TRUE(Play().Is(Reason::kNotFound));
  EXPECT_EQ(Fetch(font + "#0"), 0x87402019u);
  EXPECT_TRUE(harness.log.HasEvent(134));
  EXPECT_EQ(TakeEvent(), 155u);
}

}  // namespace
}  // namespace kx::test
