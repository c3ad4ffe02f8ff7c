// The converters of audio files.
#include "core/audio/files/audio_files.h"
#include "core/audio/files/osaread.h"
#include "datakit/speech/audio_container_writer.h"
#include "datakit/speech/audio_file_writer.h"
#include "datakit/speech/vssq5_encoder.h"
#include "tests/be/synth/decoders/celp_reference.h"
#include "tests/core/audio/audio_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace kx::test {
namespace {

using datakit::ToBytes;

// Runs each converter on files built in memory or written by sox, and checks the content type, the
// samples, the error code and the logged event. Convert puts its result into the shared `audio`
// member, which Samples and the refusal checks then read, so they speak of the latest conversion
// only. Expected samples come from sox, from the bytes that went into the file, or from a decoder
// driven directly. The member `clip` is the coded speech from which the container tests start, and
// some tests replace it.
class AudioFiles : public AudioFixture {
 protected:
  ErrorCode Convert(AudioConverter& converter, const Bytes& file) {
    return converter(harness.rsrc(), "clip", file, audio);
  }
  Bytes Samples() const { return {audio.bytes.begin(), audio.bytes.end()}; }

  // A refusal must also leave `audio` empty, so no samples of a half-converted file may remain.
  // Events are taken after each case, which keeps one case from being judged by the event of
  // another.
  void ExpectRefusals(AudioConverter& converter, const std::vector<std::pair<u32, Bytes>>& cases) {
    for (const auto& [event, file] : cases) {
      EXPECT_EQ(Convert(converter, file), kBadAudio) << event;
      EXPECT_EQ(TakeEvent(), event);
      EXPECT_TRUE(audio.bytes.empty());
    }
  }

  // Decodes the clip with a single request for all its samples. As that request starts at sample
  // 0, the coded bytes are passed whole and the returned range is not consulted.
  Bytes DecodeStraight(const datakit::ChunkedAudioContainer& clip, const char* coder) {
    genidec decoder(harness.rsrc());
    EXPECT_OK(decoder.Open(coder, clip.sample_rate, clip.speech.coder_data));
    CodedRange range;
    Pcm pcm(clip.sample_count);
    u32 consumed = 0, produced = 0;
    EXPECT_OK(decoder.RequestSamples(0, clip.sample_count, range));
    EXPECT_OK(decoder.Decode(clip.speech.frames, consumed, pcm, produced));
    EXPECT_EQ(produced, clip.sample_count);
    return BytesOf(pcm);
  }

  // Uses the heap of the harness, which the base class owns and which therefore outlives it.
  RawAudio audio{harness.heap};
  datakit::ChunkedAudioContainer clip{.sample_rate = 16000,
                                      .sample_count = 3333,
                                      .speech = datakit::EncodeVssq5(Voiced(3333, 16000, 150, 90))};
};

Bytes Au(u32 offset, u32 size, u32 encoding, u32 rate, u32 channels, size_t length = 200) {
  datakit::ByteWriter out;
  out.Text(".snd");
  // AU headers are big endian, so each field is swapped before it is written. With the magic they
  // take 24 bytes, which leaves 176 zero bytes of data at the default length.
  for (const u32 field : {offset, size, encoding, rate, channels})
    out.U32(__builtin_bswap32(field));
  return out.Zeros(length - out.size()).Take();
}

// Later fields override those of a valid header. Twenty bytes follow it.
Bytes Sphere(const std::string& fields) {
  // Tabs, carriage returns and an empty line must not disturb the parsing, and sample_rates must
  // not be taken for sample_rate. The header claims 256 bytes, and 10 samples of 2 bytes fill the
  // 20 that follow.
  std::string text =
      "NIST_1A\n  256\nchannel_count -i 1\nsample_n_bytes -i 2\nsample_count -i 10\r\n\n"
      "sample_rate\t-i 8000\nsample_rates x\n" +
      fields + "\nend_head\n";
  // Pads with spaces up to 256 + 20 bytes. Longer text would be cut here, so the added fields must
  // stay short enough for end_head to fit into the 256.
  text.resize(276, ' ');
  return ToBytes(text);
}

TEST_F(AudioFiles, AgreeWithSox) {
  const struct {
    AudioConverter& converter;
    std::string extension, options, type;
  } cases[] = {
      {tts_kx_Wav2PCM, "wav", "-r 22050 -b 16 -L", "audio/L16;endian=little;rate=22050"},
      {tts_kx_Wav2PCM, "wav", "-r 8000 -e mu-law", "audio/basic"},
      {tts_kx_Wav2PCM, "wav", "-r 8000 -e a-law", "audio/x-alaw-basic"},
      {tts_kx_Au2PCM, "au", "-r 16000 -b 16 -B", "audio/L16;endian=big;rate=16000"},
      {tts_kx_Au2PCM, "au", "-r 8000 -e mu-law", "audio/basic"},
      {tts_kx_Au2PCM, "au", "-r 8000 -e a-law", "audio/x-alaw-basic"},
      {tts_kx_Au2PCM, "ul", "-r 8000 -e mu-law", "audio/basic"},
      {tts_kx_NistSphere2PCM, "sph", "-r 11025 -b 16 -L", "audio/L16;endian=little;rate=11025"},
      {tts_kx_NistSphere2PCM, "sph", "-r 16000 -b 16 -B", "audio/L16;endian=big;rate=16000"},
      {tts_kx_NistSphere2PCM, "sph", "-r 8000 -e mu-law", "audio/basic"},
  };
  const TempDir folder;
  for (const auto& one : cases) {
    const auto& [converter, extension, options, type] = one;
    SCOPED_TRACE(extension + " " + options);
    const std::string path = folder / ("clip." + extension);
    // The same tone is written twice, once with a header and once raw, so the raw file holds
    // exactly the samples the converter should hand out. The -D option turns dithering off.
    for (const std::string& name : {path, folder / "clip.raw"}) {
      const std::string command = "sox -D -n -c 1 " + options + " " + name;
      ASSERT_EQ(RunCommand(command + " synth 0.0501 sine 440 vol 0.5").status, 0);
    }
    const Bytes file = datakit::ReadFile(path);
    harness.heap.FailEachAllocation([&] { return Convert(one.converter, file); });
    EXPECT_EQ(audio.content_type(), type);
    EXPECT_EQ(Samples(), datakit::ReadFile(folder / "clip.raw"));
    // A file cut short must be refused, whether the cut falls in the header or in the samples.
    // Cuts of a single byte are not tried, and raw mu-law is left out because it has no header
    // that states a length.
    for (size_t length = 4; extension != "ul" && length + 1 < file.size(); length += 7) {
      EXPECT_TRUE(Convert(converter, {file.begin(), file.begin() + length}).failed()) << length;
    }
  }
}

TEST_F(AudioFiles, AuRefusals) {
  // In the first 107 case the data would end at byte 24 + 177 = 201 of 200. In the second,
  // 0xfffffff0 + 32 wraps to 16 in 32 bits, so a plain 32-bit sum would let it pass.
  ExpectRefusals(tts_kx_Au2PCM, {{101, Au(24, 10, 3, 8000, 1, 191)},
                                 {102, Au(24, 10, 3, 8000, 2)},
                                 {103, Au(24, 10, 27, 16000, 1)},
                                 {104, Au(24, 10, 1, 73536, 1)},
                                 {105, Au(24, 10, 2, 8000, 1)},
                                 {106, Au(24, 0, 3, 8000, 1)},
                                 {107, Au(24, 177, 3, 8000, 1)},
                                 {107, Au(0xfffffff0, 32, 3, 8000, 1)}});
  // The smallest file that is accepted: 24 bytes of header and 168 of data make 192, one byte more
  // than the first refusal above.
  EXPECT_OK(Convert(tts_kx_Au2PCM, Au(24, 168, 3, 8000, 1, 192)));
  EXPECT_EQ(Convert(tts_kx_Au2PCM, {}), 0x87402007u);
}

TEST_F(AudioFiles, WavRefusals) {
  // Tag 7 is mu-law, which is refused here at 16000 Hz although it converts at 8000. The last two
  // cases lack one chunk each: data without a format, then a format without data.
  ExpectRefusals(tts_kx_Wav2PCM, {{143, WavOf({{"fmt ", Bytes(15)}})},
                                  {144, Wav({1}, {.channels = 2})},
                                  {145, Wav({1}, {.bits = 8})},
                                  {146, Wav({1}, {.tag = 6})},
                                  {147, Wav({1}, {.tag = 7, .rate = 16000, .bits = 8})},
                                  {148, Wav({1}, {.tag = 3})},
                                  {149, WavOf({{"data", {1, 2}}})},
                                  {150, WavOf({{"fmt ", datakit::WriteWavFormat({})}})}});
}

TEST_F(AudioFiles, WavJoinsUpToAHundredDataChunks) {
  std::vector<std::pair<std::string, Bytes>> chunks{{"LIST", {9}}};
  Bytes all;
  for (u8 i = 0; i < 100; ++i) {
    // Each data chunk holds one byte with its own value, so a lost, repeated or misplaced chunk
    // shows in the result, as would a byte of the LIST chunk.
    chunks.push_back({"data", {i}});
    all.push_back(i);
  }
  // The format comes after all the data, so the converter cannot rely on having seen it when it
  // meets the first data chunk.
  chunks.push_back({"fmt ", datakit::WriteWavFormat({})});
  ASSERT_OK(Convert(tts_kx_Wav2PCM, WavOf(chunks)));
  EXPECT_EQ(Samples(), all);
  chunks.push_back({"data", {1}});
  EXPECT_EQ(Convert(tts_kx_Wav2PCM, WavOf(chunks)), kBadAudio);
}

// What the kit writes, sox reads as meant, and so does the engine.
TEST_F(AudioFiles, TheKitWritesAuAndSphereFiles) {
  // The engine takes no AU file shorter than 192 bytes.
  Bytes big_endian;
  // The two bytes of each sample differ, so a wrong byte order is noticed: sample 1 is 0x0181 and
  // would turn into 0x8101.
  for (int i = 0; i < 100; ++i) big_endian.insert(big_endian.end(), {u8(i), u8(0x80 + i)});
  const datakit::SphereFile sphere{.fields = {{"channel_count", 1},
                                              {"sample_n_bytes", 2},
                                              {"sample_count", 100},
                                              {"sample_rate", 16000},
                                              {"sample_byte_format", "10"},
                                              {"sample_coding", "pcm"}},
                                   .data = big_endian};
  const struct {
    AudioConverter& converter;
    std::string extension;
    Bytes file;
  } cases[] = {
      {tts_kx_Au2PCM, "au",
       datakit::WriteAu({.sample_rate = 16000, .annotation = "a clip", .data = big_endian})},
      {tts_kx_NistSphere2PCM, "sph", datakit::WriteSphere(sphere)}};
  const TempDir folder;
  for (const auto& [converter, extension, file] : cases) {
    SCOPED_TRACE(extension);
    const std::string path = folder / ("clip." + extension);
    const std::string raw = folder / "clip.raw";
    datakit::WriteFile(path, file);
    // Asks sox for big endian output without a header, so its result can be compared byte for byte
    // with what went into the file.
    ASSERT_EQ(RunCommand("sox " + path + " -t raw -e signed -b 16 -B " + raw).status, 0);
    EXPECT_EQ(datakit::ReadFile(raw), big_endian);
    EXPECT_EQ(RunCommand("sox --i -r " + path).output, "16000\n");
    ASSERT_OK(Convert(converter, file));
    EXPECT_EQ(audio.content_type(), "audio/L16;endian=big;rate=16000");
    EXPECT_EQ(Samples(), big_endian);
  }
}

TEST_F(AudioFiles, SphereRefusalsAndDefaults) {
  // The channel count 4294967297 would be a valid 1 if it were cut to 32 bits. Eleven samples need
  // 22 bytes where 20 follow. In the last case -s4 promises four characters, but pcm has three.
  ExpectRefusals(tts_kx_NistSphere2PCM, {{109, ToBytes("NIST_1A")},
                                         {109, ToBytes("NIST_1A\n16\nend_head\n....")},
                                         {110, ToBytes("NIST_1A \n16\n")},
                                         {111, ToBytes("NIST_1A\n11\n")},
                                         {112, Sphere("channel_count -i 4294967297")},
                                         {113, Sphere("sample_coding -s4 alaw")},
                                         {114, Sphere("sample_coding -s4 ulaw")},
                                         {115, Sphere("sample_coding -s7 shorten")},
                                         {115, Sphere("sample_byte_format -s2 11")},
                                         {115, Sphere("sample_rate -i 0")},
                                         {116, Sphere("sample_count -i 0")},
                                         {117, Sphere("sample_count -i 11")},
                                         {119, Sphere("sample_count -i -1")},
                                         {120, Sphere("sample_n_bytes -i 0")},
                                         {121, Sphere("sample_rate")},
                                         {122, Sphere("sample_rate -r 8000")},
                                         {123, Sphere("sample_rate -i ")},
                                         {124, Sphere("sample_coding ")},
                                         {125, Sphere("sample_coding -s pcm")},
                                         {126, Sphere("sample_coding -s4 pcm")}});
  // Without a byte format or a coding the samples are taken as linear and little endian.
  ASSERT_OK(Convert(tts_kx_NistSphere2PCM, Sphere("")));
  EXPECT_EQ(audio.content_type(), "audio/L16;endian=little;rate=8000");
  // The byte format alone can name A-law; the unknown coding x does no harm then. A rate of 0,
  // refused for linear samples above, is accepted here.
  ASSERT_OK(Convert(tts_kx_NistSphere2PCM,
                    Sphere("sample_rate -i 0\nsample_n_bytes -i 1\nsample_coding -s1 x\n"
                           "sample_byte_format -s5 a-law")));
  EXPECT_EQ(audio.content_type(), "audio/x-alaw-basic");
}

TEST_F(AudioFiles, AContainerEqualsOneStraightDecode) {
  // Decoded once for both versions, since the version text must not change the samples.
  const Bytes expected = DecodeStraight(clip, "vssq5");
  for (const char* version : {"", "5.0.0"}) {
    const Bytes file = WriteAudioContainer(clip, {.version = version});
    harness.heap.FailEachAllocation([&] { return Convert(tts_kx_OstrelAudio2PCM, file); });
    EXPECT_EQ(audio.content_type(), "audio/L16;endian=little;rate=16000");
    EXPECT_EQ(Samples(), expected);
  }
}

// This decoder starts afresh a few frames before each thousand samples, so the ranges overlap.
TEST_F(AudioFiles, ACelpContainerIsDecodedThroughOverlappingRanges) {
  RandomCelp random;
  std::vector<datakit::CelpFrame> frames;
  while (frames.size() < 20) frames.push_back(random.Frame(1, 1));
  clip = {.sample_count = 2500,
          .speech = datakit::Pack155mrf22(random.Codebooks(), frames, {.overhead_frames = 2})};
  ASSERT_OK(Convert(tts_kx_OstrelAudio2PCM, WriteAudioContainer(clip)));

  genidec decoder(harness.rsrc());
  ASSERT_OK(decoder.Open("rhelp", 22050, clip.speech.coder_data));
  Pcm expected(clip.sample_count);
  // Follows the ranges the decoder asks for: each step covers 1000 samples, and range.offset says
  // where in the coded bytes to start again. The last step begins at 2000, where the output span
  // has room for only 500.
  for (u32 done = 0, consumed = 0, produced = 0; done < expected.size(); done += 1000) {
    CodedRange range;
    ASSERT_OK(decoder.RequestSamples(done, 1000, range));
    ASSERT_OK(decoder.Decode(std::span(clip.speech.frames).subspan(range.offset), consumed,
                             std::span(expected).subspan(done), produced));
  }
  EXPECT_EQ(Samples(), BytesOf(expected));
}

TEST_F(AudioFiles, ADamagedContainerHandsOutNothing) {
  // Changes a copy, so each kind of damage is tried alone on an otherwise valid clip.
  const auto with = [&](auto change) {
    auto changed = clip;
    change(changed);
    return Convert(tts_kx_OstrelAudio2PCM, WriteAudioContainer(changed));
  };
  EXPECT_EQ(with([](auto& c) { c.speech.frames.pop_back(); }), kBadAudio);
  EXPECT_TRUE(audio.bytes.empty());
  // As 16-bit samples this count would take 4 billion bytes, far more than the coded speech can
  // yield.
  EXPECT_EQ(with([](auto& c) { c.sample_count = 2000000000; }), kBadAudio);
  EXPECT_EQ(with([](auto& c) { c.speech.coder.resize(31, 'x'); }), kBadAudio);
  EXPECT_EQ(with([](auto& c) { c.sample_rate = 44100; }), 0x87402014u);

  // A clip of 16 samples keeps the file small, because the loop below converts it once for each of
  // its bytes.
  clip = {.sample_count = 16, .speech = datakit::EncodeVssq5(Voiced(16, 8000, 200), 8)};
  const Bytes file = WriteAudioContainer(clip);
  for (size_t at = 0; at < file.size(); ++at) {
    Bytes damaged = file;
    damaged[at] ^= 0x18;
    // Damage to a coded sample need not be detectable, so success is allowed. What must not happen
    // is a failure that still leaves samples behind.
    EXPECT_TRUE(Convert(tts_kx_OstrelAudio2PCM, damaged).ok() || audio.bytes.empty());
  }
}

TEST_F(AudioFiles, TheContainerReaderOpensFilesAndMemory) {
  const Bytes file = WriteAudioContainer(clip);
  harness.AddFile("a.osa", file);
  harness.AddData("clip", file);
  osaread reader(harness.rsrc());
  EXPECT_EQ(reader.ExtOpen("broker", "clip"), 0x8a202004u);
  for (const bool is_file : {true, false}) {
    // 0x87402011 marks a call in the wrong state: reading the header before a file is open, and
    // below, opening a second file while one is open.
    EXPECT_EQ(reader.ReadHeader(), 0x87402011u);
    ASSERT_OK(is_file ? reader.Open("a.osa") : reader.ExtOpen("memory", "clip", file));
    EXPECT_EQ(reader.Open("a.osa"), 0x87402011u);
    ASSERT_OK(reader.BeginReadData());
    // Five bytes more than the coded speech, so the count must come from the reader and not from
    // the size of the buffer.
    Bytes coded(clip.speech.frames.size() + 5);
    size_t count = 0;
    EXPECT_OK(reader.ReadData(coded, count));
    coded.resize(count);
    EXPECT_EQ(coded, clip.speech.frames);
    // The first read took everything, so this one reports the end of the data with the value 6.
    EXPECT_EQ(reader.ReadData(coded, count), 6u);
    EXPECT_OK(reader.EndReadData());
    // The header can still be read after the data has been read and ended.
    ASSERT_OK(reader.ReadHeader());
    EXPECT_EQ(reader.GetInfo().sample_count, 3333u);
    char small[10];
    EXPECT_EQ(reader.GetContentType(small), 0x87402009u);
    // The reader must be closed before the next pass, which reuses it for memory and first expects
    // the error of a closed one.
    EXPECT_OK(reader.Close());
  }
}

}  // namespace
}  // namespace kx::test
