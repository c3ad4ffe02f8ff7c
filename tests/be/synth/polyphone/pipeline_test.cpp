// The polyphone stage in the real engine, behind a stage that selects units by the text's bytes.
#include <gmock/gmock.h>

#include "be/synth/polyphone/components.h"
#include "common/broker/builtin_components.h"
#include "common/runtime/component.h"
#include "core/compquery/compquery.h"
#include "core/engine/ttseg.h"
#include "core/streams/stream_opener.h"
#include "core/streams/synthstream.h"
#include "fe/core/lingdb/lingdb.h"
#include "interfaces/unit_layers.h"
#include "tests/be/synth/polyphone/test_polyphones.h"
#include "tests/support/api/speaker.h"

namespace kx {
namespace {

using test::TestPolyphones;

// Each byte is a phoneme, and each letter a word whose units are the next two of the font.
class Speller : public Component {
 public:
  static constexpr ModuleInfo kModule{"SPELLER", "5.0", 0x1f0};
  static constexpr u32 kTag = FourCC("SPEL");

  explicit Speller(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    streams_.RegisterInStream(text_);
    streams_.RegisterOutStream(symbols_, kUsPhonemesContentType);
    streams_.RegisterOutStream(ids_, kUsIdsContentType);
    streams_.RegisterOutStream(counts_, kUsMarkersContentType);
    streams_.RegisterOutStream(classes_, kUsPlosivesContentType);
    streams_.RegisterOutStream(pauses_, kUsDursContentType);
    streams_.RegisterOutStream(markers_);
    return streams_.ObjOpen(rsrc());
  }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

  // Asks for more input while there is no text, and closes the output streams once the text has
  // ended, which tells the next stage to finish. Otherwise all waiting text is handled in one call
  // as a single sentence.
  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = text_.empty() && !text_.ended() ? RESULTS_NONE_NEED_MORE_INPUT : RESULTS_FULL;
    if (text_.empty()) return text_.ended() ? streams_.CloseOutStreamsOnly() : kOk;
    // The symbols are framed by the sentence's state in front and a zero behind.
    KX_TRY(symbols_.WriteOne(BlockState::kStartsSentence | BlockState::kEndsSentence));
    for (const char symbol : text_.Peek()) KX_TRY(Select(symbol));
    KX_TRY(symbols_.WriteOne('\0'));
    // The text is consumed last, as the loop reads it in place.
    return text_.ConsumeAll();
  }

 private:
  // Writes what one symbol needs to the streams side by side: two unit ids, but one entry in each
  // of the counts, classes and pauses. Leaving one out would shift the entries of later symbols.
  ErrorCode Select(char symbol) {
    const bool is_word = symbol != '#';
    // 'a' gives units 0 and 1, 'b' gives 2 and 3. There is no range check, which the test uses:
    // 'z' asks for unit 50.
    const u32 unit = is_word ? 2 * (symbol - 'a') : TestPolyphones::kSilence;
    if (is_word) KX_TRY(markers_.WriteOne({.type = MARKER_WORD, .ref_pos = unit, .ref_len = 1}));
    KX_TRY(symbols_.WriteOne(symbol));
    KX_TRY(ids_.Write(std::array{unit, unit + 1}));
    // This is the number of markers just written for the symbol, 1 for a letter and 0 for a
    // silence, and must stay in step with them.
    KX_TRY(counts_.WriteOne(is_word));
    KX_TRY(classes_.WriteOne(' '));
    return pauses_.WriteOne(0);
  }

  StreamOpener streams_{log()};
  TextReader text_;
  TextWriter symbols_, classes_;
  StreamWriter<u32> ids_;
  StreamWriter<u8> counts_;
  StreamWriter<u16> pauses_;
  MarkerWriter markers_;
};

ErrorCode GetSpeller(u32 version, const ObjectInterface*& table) {
  // The table is static, so the pointer handed out stays valid for the engine's life.
  static constexpr ComponentInterface kTable = MakeStageInterface<Speller>();
  return HandOutInterface<Speller>(kTable, version, table);
}

TEST(PolyphonePipeline, SpeaksThroughThePublicInterface) {
  const TestPolyphones voice;
  test::MemoryPlatform platform;
  platform.AddFile(test::kPolyphoneFontName, voice.File());
  // The header names the two stages in the order they run, under the names by which the table at
  // the end of the file lists them. The parameters tell the second stage which font to open.
  platform.broker_text += datakit::HeaderWriter("pipeline/English/Poly/22/text/pcm")
                              .Component("test/speller")
                              .Component("synth/bet1b")
                              .Parameter("language", "English")
                              .Parameter("langcode", "ENU")
                              .Parameter("voice", "Poly")
                              .Parameter("voicemodel", "full")
                              .Parameter("reduction", "full")
                              .Parameter("coder", "1175mrf22")
                              .Parameter("frequencyhz", "22050")
                              .Parameter("audiooutputmimetype", "audio/L16;rate=22050")
                              .Text();
  test::Speaker speaker(platform);
  ASSERT_OK(speaker.Select("Poly"));

  ASSERT_OK(speaker.rsrc().paramc->ParamSetUInt("waitfactor", 2));
  const test::Speech speech = speaker.Speak("#abcd#");
  ASSERT_OK(speech.result);
  // The samples looked for begin two units of 700 into the first polyphone, where 'b' starts. They
  // stop 400 before the end of 'd', away from the join with the silence.
  const auto recorded = std::span(voice.decoded[0]).subspan(TestPolyphones::kLeadIn + 1400, 3800);
  const auto words = speech.MarkersOf(KX_MRK_WORD);
  ASSERT_EQ(words.size(), 4);
  // words[1] is the 'b'. Its marker must stand on the very sample where its recording begins in
  // the output.
  EXPECT_EQ(words[1].sample, test::Find(speech.pcm, recorded));
  // Four letters of two units are 5600 samples. The wait factor of 2 adds two steps of 4410
  // samples, or 200 ms each.
  EXPECT_NEAR(speech.pcm.size(), 8 * TestPolyphones::kUnit + 2 * 4410, 900);

  // A unit that the font lacks must fail the call, yet leave the speaker fit for the calls that
  // follow.
  EXPECT_TRUE(speaker.Speak("#az#").result.failed());
  // The client stops at the first finished buffer, so exactly one buffer of samples arrives.
  speaker.on_message = [](const KX_CALLBACKMSG& message) {
    return message.id == KX_MSG_OUTBUFDONE ? KX_E_STOPPED : KX_OK;
  };
  const test::Speech stopped = speaker.Speak("#abcd#");
  EXPECT_TRUE(stopped.result.Is(Reason::kStopped)) << stopped.result;
  EXPECT_EQ(stopped.pcm.size(), speaker.buffer_samples);

  speaker.on_message = nullptr;
  speaker.buffer_samples = 100;
  // Small buffers must give the same samples as the first call, which also shows that the failed
  // and the stopped call left nothing behind.
  EXPECT_EQ(speaker.Speak("#abcd#").pcm, speech.pcm);
}

}  // namespace

// The components the engine can find by name. The empty entry at the end closes the table and has
// to stay last.
constinit const BuiltinComponent psBrkInterfaceTable[] = {
    {"compquery", tts_kx_compquery_GetInterface},
    {"lingdb", tts_kx_lingdb_GetInterface},
    {"synthstream", tts_kx_synthstream_GetInterface},
    {"tts/eng", tts_kx_ttseg_GetInterface},
    {"synth/bet1b", tts_kx_synth_bet1b_GetInterface},
    {"test/speller", GetSpeller},
    {},
};

}  // namespace kx
