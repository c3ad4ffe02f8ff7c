// Requests of every kind, their output, and stopping them.
#include "core/api/start_settings.h"
#include "tests/core/api/api_fixture.h"

namespace kx::test {
namespace {

class Requests : public ApiFixture {
 protected:
  void SetUp() override { ASSERT_OK(speaker.Select("Ann")); }

  Speech SpeakPhonemes(std::string_view text) {
    const KX_INTEXT input = InText(text);
    return speaker.Collect([&] { return kx_ttsProcessPhon2Speech(instance(), &input); });
  }

  Speech SpeakFrom(std::string_view text, const KX_TAINFO& record) {
    const KX_INTEXT input = InText(text);
    const KX_TAINFO records[] = {{}, record};
    return speaker.Collect(
        [&] { return kx_ttsProcessText2SpeechStartingAt(instance(), &input, records, 1); });
  }
};

TEST_F(Requests, DeliversSamplesAndMarkersBetweenBeginAndEnd) {
  speaker.buffer_samples = 10;
  std::vector<u32> values;
  speaker.on_message = [&](KX_CALLBACKMSG& message) {
    if (message.id == KX_MSG_OUTBUFDONE) values.push_back(message.value);
    return KX_OK;
  };
  const Speech speech = speaker.Speak("Ab 7,!^.");
  ASSERT_OK(speech.result);
  EXPECT_EQ(speech.pcm, Tone(kAnn, "Ab7,!^."));
  EXPECT_THAT(speech.messages, ElementsAre(1, 8, 16, 8, 16, 8, 16, 2));
  EXPECT_THAT(values, ElementsAre(0, 2, 0xffff));
  using M = SpokenMarker;
  EXPECT_THAT(speech.markers, ElementsAre(M{2, 0, 1, 0, 2}, M{4, 1, 1, 2, 2, 'b'},
                                          M{8, 3, 1, 4, 2, 7}, M{16, 4, 1, 6, 2, 250},
                                          M{1024, 5, 1, 8, 2, 0, "bang"}, M{1, 0, 8, 12, 2}));

  ASSERT_OK(speaker.Set({Param(KX_PARAM_MARKER_MODE, 10007)}));
  EXPECT_THAT(speaker.Speak("^").markers, ElementsAre(M{0x1000, 0, 1, 0, 2, 0, "abcdefgh"}));
  ASSERT_OK(speaker.Set({Param(KX_PARAM_MARKER_MODE, 0)}));
  EXPECT_THAT(speaker.Speak("Ab.").markers, testing::IsEmpty());
}

TEST_F(Requests, CooperativeAndSynchronousRequestsAgree) {
  ASSERT_OK(speaker.Set({Param(KX_PARAM_MARKER_MODE, 10007)}));
  const std::string text = "Ab 7,!^. \x1b\\voice=Bob\\Cd!! 12. \x1b\\voice=Cleo\\^e!";
  const Speech expected = speaker.Speak(text);
  ASSERT_EQ(expected.markers.size(), 17u);
  for (const size_t samples : {1, 3, 8, 100}) {
    for (const size_t markers : {1, 2, 50}) {
      speaker.buffer_samples = samples;
      speaker.buffer_markers = markers;
      for (const auto request : {&Speaker::Speak, &Speaker::SpeakCooperatively}) {
        const Speech speech = (speaker.*request)(text);
        ASSERT_OK(speech.result);
        EXPECT_EQ(speech.pcm, expected.pcm);
        EXPECT_EQ(speech.markers, expected.markers);
        EXPECT_EQ(speech.messages.front(), 1u);
        EXPECT_EQ(speech.messages.back(), 2u);
      }
    }
  }
}

TEST_F(Requests, AStopAtAnyMessageEndsTheRequestAndTheNextOneWorks) {
  const std::string text = "Ab. \x1b\\voice=Bob\\ cd.";
  speaker.buffer_samples = 3;
  const std::vector<i16> whole = speaker.Speak(text).pcm;
  for (const auto request : {&Speaker::Speak, &Speaker::SpeakCooperatively, &Speaker::Analyze}) {
    const size_t count = (speaker.*request)(text).messages.size();
    // The end message of a cooperative request comes when that is over.
    const size_t last = request == &Speaker::SpeakCooperatively ? count - 1 : count;
    for (size_t stop_at = 1; stop_at <= last; ++stop_at) {
      for (const bool by_answer : {false, true}) {
        SCOPED_TRACE(testing::Message() << stop_at << " of " << count << ", answer " << by_answer);
        size_t seen = 0;
        std::vector<u32> done_values;
        speaker.on_message = [&](KX_CALLBACKMSG& message) {
          if (message.id == KX_MSG_OUTBUFDONE) done_values.push_back(message.value);
          if (++seen != stop_at) return KX_OK;
          if (by_answer) return KX_E_STOPPED;
          EXPECT_EQ(kx_ttsStop(instance()), KX_OK);
          EXPECT_EQ(kx_ttsStop(instance()), 0x80000011);
          return KX_OK;
        };
        const Speech speech = (speaker.*request)(text);
        speaker.on_message = nullptr;
        EXPECT_EQ(speech.result, 0x80000807);
        const auto later = std::span(speech.messages).subspan(stop_at);
        EXPECT_EQ(std::count(later.begin(), later.end(), KX_MSG_OUTBUFREQ), 0);
        if (request == &Speaker::Speak) {
          // An application that waits for the last buffer is not left waiting.
          std::vector<u32> ends = speech.messages;
          std::erase(ends, KX_MSG_STOP);
          EXPECT_THAT(std::vector(ends.end() - 2, ends.end()),
                      ElementsAre(KX_MSG_OUTBUFDONE, KX_MSG_ENDPROCESS));
          EXPECT_EQ(std::count(done_values.begin(), done_values.end(), KX_LAST_BUFFER), 1);
          ASSERT_FALSE(done_values.empty());
          EXPECT_EQ(done_values.back(), KX_LAST_BUFFER);
        }
        ASSERT_LE(speech.pcm.size(), whole.size());
        EXPECT_TRUE(std::equal(speech.pcm.begin(), speech.pcm.end(), whole.begin()));
        ASSERT_EQ(speaker.Speak(text).pcm, whole);
      }
    }
  }
}

TEST_F(Requests, AFailureEndsTheRequestWithItsReason) {
  speaker.buffer_samples = 2;
  for (const u32 failing : {KX_MSG_BEGINPROCESS, KX_MSG_OUTBUFREQ, KX_MSG_OUTBUFDONE}) {
    speaker.on_message = [&](KX_CALLBACKMSG& it) { return it.id == failing ? 0x12340005 : KX_OK; };
    const Speech speech = speaker.Speak("abc");
    EXPECT_EQ(speech.result, 0x80000005);
    EXPECT_THAT(std::vector(speech.messages.end() - 3, speech.messages.end()),
                ElementsAre(failing, KX_MSG_OUTBUFDONE, KX_MSG_ENDPROCESS));
    EXPECT_LE(speech.pcm.size(), 2u);
  }
  speaker.on_message = [](KX_CALLBACKMSG& it) {
    if (it.id == KX_MSG_OUTBUFREQ) static_cast<KX_OUTDATA*>(it.data)->pcm_size = 1;
    return KX_OK;
  };
  EXPECT_EQ(speaker.Speak("abc").result, 0x80000807) << "one byte is no buffer";

  speaker.on_message = nullptr;
  EXPECT_EQ(speaker.Speak("a?").result, 0x80000004);
  EXPECT_EQ(speaker.SpeakCooperatively("a?").result, 0x80000004);
  EXPECT_EQ(speaker.SpeakCooperatively("").result, 0x80000007);
  const KX_INTEXT ssml = InText("<speak/>", 3);
  const Speech refused =
      speaker.Collect([&] { return kx_ttsProcessText2Speech(instance(), &ssml); });
  EXPECT_EQ(refused.result, 0x80000300);
  EXPECT_THAT(refused.messages, testing::IsEmpty());
  EXPECT_EQ(speaker.Speak("abc").pcm, Tone(kAnn, "abc"));
}

// UTF-16 input that the engine refuses, with the code that the header gives for it.
TEST_F(Requests, UnreadableUtf16HasItsListedCode) {
  using namespace std::string_literals;
  const std::pair<std::string, u32> cases[] = {
      {Wide("ab.") + 'c', KX_E_MALFORMED_TEXT},
      {Wide("a") + "\x00\xdc"s + Wide("b."), KX_E_MALFORMED_TEXT},
      {Wide("a") + "\x00\xd8"s + Wide("b."), KX_E_MALFORMED_TEXT},
      {Wide("ab") + "\x00\xd8"s, KX_E_MALFORMED_TEXT},
      {"\xfe\xff"s + Wide("ab."), KX_E_NOT_SUPPORTED}};
  ASSERT_OK(speaker.Set({Param(KX_PARAM_TYPE_OF_CHAR, KX_CHAR_UTF16)}));
  for (const auto& [text, result] : cases) {
    EXPECT_EQ(speaker.Speak(text).result, result) << testing::PrintToString(text);
    EXPECT_EQ(speaker.Speak(Wide("ab.")).pcm, Tone(kAnn, "ab."));
  }
  const KX_INTEXT empty = InText("");
  EXPECT_EQ(kx_ttsProcessText2Speech(instance(), nullptr), KX_E_BAD_ARGUMENT);
  EXPECT_EQ(kx_ttsProcessText2Speech(instance(), &empty), KX_E_BAD_ARGUMENT);
}

// Each lock entry of the call that asks for a break is refused in turn, until the engine's own.
TEST_F(Requests, AFailedBreakFinishesTheCooperativeRequest) {
  const KX_INTEXT input = InText("abc");
  ASSERT_OK(speaker.Open());
  for (int n = 1;; ++n) {
    u32 id = 0;
    KX_OUTDATA output{};
    ASSERT_EQ(kx_ttsProcessText2SpeechCooperatively(instance(), &input, &id, &output), KX_OK);
    speaker.log.Clear();
    platform.fail_lock_entry = n;
    const KX_ERROR result =
        kx_ttsProcessText2SpeechCooperatively(instance(), nullptr, &id, &output);
    ASSERT_EQ(platform.fail_lock_entry, 0) << "the break was never refused";
    const LoggedEvent* refused = speaker.log.FindEvent(16004);
    if (refused != nullptr && refused->Value("function") == "ttseg_Break") {
      EXPECT_NE(result, KX_OK);
      EXPECT_EQ(id, u32(KX_MSG_ENDPROCESS));
      break;
    }
    for (int calls = 0; id != KX_MSG_ENDPROCESS && calls < 100; ++calls) {
      output = {};
      kx_ttsProcessText2SpeechCooperatively(instance(), nullptr, &id, &output);
    }
  }
  // An application that stops at the error has an instance that is free again.
  EXPECT_EQ(speaker.Speak("abc").pcm, Tone(kAnn, "abc"));
}

// Once the engine has begun, each lock entry of a further call, with a buffer or without one (which
// asks for a break), is refused in turn. The engine's request ends with the application's.
TEST_F(Requests, ARefusedLockLeavesNoCooperativeRequestOpen) {
  const KX_INTEXT input = InText("abc");
  std::vector<i16> pcm(2);
  const KX_OUTDATA buffer{0, u32(pcm.size() * sizeof(i16)), pcm.data()};
  for (const bool with_buffer : {true, false}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "buffer " << with_buffer << ", lock entry " << n);
      u32 id = 0;
      KX_OUTDATA output{};
      ASSERT_EQ(kx_ttsProcessText2SpeechCooperatively(instance(), &input, &id, &output), KX_OK);
      output = buffer;
      ASSERT_EQ(kx_ttsProcessText2SpeechCooperatively(instance(), nullptr, &id, &output), KX_OK);
      output = with_buffer ? buffer : KX_OUTDATA{};
      platform.fail_lock_entry = n;
      const KX_ERROR result =
          kx_ttsProcessText2SpeechCooperatively(instance(), nullptr, &id, &output);
      const bool refused = platform.fail_lock_entry == 0;
      platform.fail_lock_entry = 0;
      if (refused && id == KX_MSG_ENDPROCESS) {
        EXPECT_EQ(result, 0x80000001);
      }
      for (int calls = 0; id != KX_MSG_ENDPROCESS && calls < 100; ++calls) {
        output = buffer;
        kx_ttsProcessText2SpeechCooperatively(instance(), nullptr, &id, &output);
      }
      ASSERT_EQ(id, u32(KX_MSG_ENDPROCESS));
      ASSERT_EQ(speaker.Speak("abc").pcm, Tone(kAnn, "abc"));
      ASSERT_OK(speaker.Select("Bob")) << "the engine takes a new pipeline";
      ASSERT_OK(speaker.Select("Ann"));
      if (!refused) break;
    }
  }
}

// The first lock of a cooperative call, which begins a request or continues one, is refused. The
// call answers that the request has ended, with nothing delivered, and the instance is free.
TEST_F(Requests, ACooperativeCallWhoseLockIsRefusedEndsTheRequest) {
  const KX_INTEXT input = InText("abc");
  std::vector<i16> pcm(2);
  const KX_OUTDATA buffer{0, u32(pcm.size() * sizeof(i16)), pcm.data()};
  for (const bool begun : {false, true}) {
    SCOPED_TRACE(begun);
    u32 id = 0;
    KX_OUTDATA output{};
    if (begun) {
      ASSERT_EQ(kx_ttsProcessText2SpeechCooperatively(instance(), &input, &id, &output), KX_OK);
      while (id != KX_MSG_OUTBUFDONE) {
        output = buffer;
        ASSERT_EQ(kx_ttsProcessText2SpeechCooperatively(instance(), nullptr, &id, &output), KX_OK);
      }
    }
    output = buffer;
    output.marker_count = 1;
    platform.fail_lock_entry = 1;
    EXPECT_EQ(
        kx_ttsProcessText2SpeechCooperatively(instance(), begun ? nullptr : &input, &id, &output),
        0x80000001);
    platform.fail_lock_entry = 0;
    EXPECT_EQ(id, u32(KX_MSG_ENDPROCESS));
    EXPECT_EQ(output.pcm_size, 0u);
    EXPECT_EQ(output.marker_count, 0u);
    EXPECT_EQ(speaker.Speak("abc").pcm, Tone(kAnn, "abc"));
  }
}

TEST_F(Requests, ARunningRequestAllowsOnlyProsodyAndNotices) {
  for (const auto request : {&Speaker::Speak, &Speaker::SpeakCooperatively}) {
    speaker.on_message = [&](KX_CALLBACKMSG& message) {
      if (message.id != KX_MSG_BEGINPROCESS) return KX_OK;
      const KX_INTEXT input = InText("a");
      u32 id = 0;
      KX_OUTDATA output{};
      EXPECT_EQ(kx_ttsClose(instance()), 0x80000011);
      EXPECT_EQ(kx_ttsProcessText2Speech(instance(), &input), 0x80000011);
      EXPECT_EQ(kx_ttsProcessText2SpeechCooperatively(instance(), &input, &id, &output),
                0x80000011);
      EXPECT_EQ(speaker.Set({Param(KX_PARAM_READMODE, 2)}), 0x80000011);
      EXPECT_EQ(speaker.Load("text/x-tone", "1"), 0x80000011);
      EXPECT_OK(speaker.Set({Param(KX_PARAM_VOLUME, 90)}));
      EXPECT_EQ(kx_ttsPause(instance()), KX_OK);
      EXPECT_EQ(kx_ttsResume(instance()), KX_OK);
      return KX_OK;
    };
    const Speech speech = (speaker.*request)("a");
    EXPECT_EQ(speech.pcm, Tone(kAnn + 100, "a"));
    EXPECT_THAT(std::vector(speech.messages.begin(), speech.messages.begin() + 3),
                ElementsAre(1, 64, 128));
  }
  EXPECT_EQ(speaker.log.FindEvent(18032)->Value("function"), "kx_ttsProcessText2Speech");
  EXPECT_EQ(Get(KX_PARAM_VOLUME).value.number, 90);
}

TEST_F(Requests, TheSmsPrefixIsWrittenButNotCounted) {
  for (const u32 unit : {1, 2}) {
    ASSERT_OK(speaker.Set({Param(KX_PARAM_TEXTMODE, 2), Param(KX_PARAM_TYPE_OF_CHAR, 3 - unit)}));
    const Speech speech = speaker.Speak(unit == 1 ? "abc D." : Wide("abc D."));
    EXPECT_EQ(speech.pcm, Tone(kAnn, "\x1b\\tn=sms\\ abc D."));
    EXPECT_THAT(speech.MarkersOf(2), ElementsAre(SpokenMarker{2, 4 * unit, unit, 24, 2}));
    EXPECT_THAT(speaker.Speak(unit == 1 ? "abc." : Wide("abc.")).MarkersOf(1),
                ElementsAre(SpokenMarker{1, 0, 4 * unit, 24, 2}));
  }
}

TEST_F(Requests, VoiceEscapesSwitchTheVoiceHoweverTheInputIsCut) {
  const std::string text =
      "ab \\voice=Bob\\ \x1b\\voice=Bob\\cd \x1b \\ VOICE = cleo \\e\x1b\\voice=Nobody\\f"
      "\x1b\\voice=__OSTR_Normal\\g\x1b\\voice=Bob\\h";
  std::vector<i16> expected;
  for (const auto& [level, part] : {std::pair{kAnn, "ab\\voice=Bob\\"},
                                    {kBob, "cd"},
                                    {kCleo, "ef"},
                                    {kAnn, "g"},
                                    {kBob, "h"}}) {
    for (const i16 sample : Tone(level, part)) expected.push_back(sample);
  }
  for (const u32 piece : {1, 2, 3, 5, 7, 11, 16, 1000}) {
    SCOPED_TRACE(piece);
    ASSERT_OK(params().ParamSetUInt("test.piece", piece));
    const Speech speech = speaker.Speak(text);
    ASSERT_OK(speech.result);
    EXPECT_EQ(speech.pcm, expected);
    ASSERT_EQ(speech.markers.size(), expected.size() / 2);
    for (u32 i = 0; i < speech.markers.size(); ++i) EXPECT_EQ(speech.markers[i].sample, 2 * i);
    EXPECT_EQ(speaker.Speak("a").pcm, Tone(kAnn, "a"));
  }
}

TEST_F(Requests, PhonemesRunOnTheirOwnPipelineInCodePage437) {
  EXPECT_EQ(SpeakPhonemes("a#").result, 0x80000007);
  EXPECT_EQ(SpeakPhonemes("#a").result, 0x80000007);
  EXPECT_EQ(SpeakPhonemes("#a\x83\xe9\xdf\xff#").pcm, Tone(kPhonemes, "#a\x9f\x82\xe1\x98#"));
  EXPECT_EQ(speaker.Speak("a").pcm, Tone(kAnn, "a"));

  ASSERT_OK(speaker.Select("Bob"));
  EXPECT_EQ(SpeakPhonemes("#a#").result, 0x80000000) << "he has no such pipeline";
  EXPECT_EQ(speaker.Speak("a").pcm, Tone(kBob, "a"));
}

TEST_F(Requests, AKindWhosePipelineDidNotOpenIsTriedAgain) {
  for (size_t refused = 1; !HasFailure(); ++refused) {
    ASSERT_EQ(speaker.Speak("a").pcm, Tone(kAnn, "a"));
    platform.heap.FailAllocation(refused);
    SpeakPhonemes("#a#");
    if (!platform.heap.has_failed()) break;
    EXPECT_EQ(SpeakPhonemes("#a#").pcm, Tone(kPhonemes, "#a#")) << refused;
  }
  platform.heap.FailAllocation(0);
}

TEST_F(Requests, AnAnalysisGivesPlacesToStartFrom) {
  const std::string text = "Ab+. Cd 7.";
  for (const u16 type : {KX_CHAR_UTF8, KX_CHAR_UTF16}) {
    ASSERT_OK(speaker.Set({Param(KX_PARAM_TYPE_OF_CHAR, type)}));
    const Speech analysis = speaker.Analyze(type == KX_CHAR_UTF8 ? text : Wide(text));
    ASSERT_OK(analysis.result);
    EXPECT_THAT(analysis.messages,
                ElementsAre(0x10000, 0x40000, 0x80000, 0x40000, 0x80000, 0x20000));
    EXPECT_THAT(analysis.units, ElementsAre("Ab+.", " Cd 7."));
    std::vector<std::pair<u32, u32>> places;
    for (const KX_TAINFO& record : analysis.records)
      places.emplace_back(record.kind, record.position);
    ASSERT_THAT(places, ElementsAre(std::pair(1, 0), std::pair(1, 4), std::pair(2, 8)));

    speaker.on_message = [&](KX_CALLBACKMSG&) {
      EXPECT_EQ(params().TextOr("enablerett"), "0");
      return KX_OK;
    };
    EXPECT_EQ(SpeakFrom(text, analysis.records[1]).pcm, Tone(kAnn - 300, "Cd7.")) << "at volume 50";
    const KX_TASETTINGS forged = *analysis.records[1].settings;
    EXPECT_EQ(SpeakFrom(text, {1, 8, &forged}).pcm, Tone(kAnn, "7."));
    speaker.on_message = nullptr;
    EXPECT_EQ(Get(KX_PARAM_VOLUME).value.number, 80);
    EXPECT_EQ(Get(KX_PARAM_TYPE_OF_CHAR).value.number, type);
    EXPECT_EQ(params().IntOr("enablerett", 0), 1);
  }
  const Speech empty = SpeakFrom(text, {1, 10});
  EXPECT_OK(empty.result);
  EXPECT_THAT(empty.messages, ElementsAre(1, 8, 16, 2));
  EXPECT_EQ(SpeakFrom(text, {1, 11}).result, 0x80000007);
}

TEST_F(Requests, TheSettingsAtAStartSteerLanguageIdentification) {
  for (const auto& [inserted, lidon] :
       {std::pair{"frf", "frf"}, {"frf_lid", "unknown"}, {"fr", ""}}) {
    KX_TASETTINGS at_start{1, 9999, 120, 9999, 77, 9999, 5, "deu"};
    CopyCut(inserted, at_start.inserted_language);
    StartSettings settings(speaker.rsrc());
    ASSERT_OK(settings.Apply(&at_start));
    EXPECT_EQ(params().TextOr("lidon"), lidon);
    EXPECT_EQ(params().TextOr("initcommonbiasvalue"), "5");
    EXPECT_EQ(params().TextOr("initcommonbiaslanguage"), "deu");
    EXPECT_EQ(params().TextOr("audioinserterrate"), "120");
    EXPECT_EQ(params().TextOr("waitfactor"), "1") << "77 is refused";
    ASSERT_OK(settings.Restore());
    EXPECT_EQ(params().TextOr("lidon"), "");
    EXPECT_EQ(params().TextOr("rate"), "100");
  }
}

TEST_F(Requests, AnAnalysisOutlastsAVoiceChangeAndNeedsItsBuffers) {
  ASSERT_OK(speaker.Analyze("a.").result);
  ASSERT_OK(speaker.Select("Bob"));
  const Speech again = speaker.Analyze("b.");
  EXPECT_THAT(again.units, ElementsAre("b."));
  EXPECT_THAT(again.pcm, testing::IsEmpty());

  const std::pair<KX_ERROR (*)(KX_TAIDATA&), const char*> answers[] = {
      {[](KX_TAIDATA&) { return KX_E_OUT_OF_MEMORY; }, "8000200a"},
      {[](KX_TAIDATA& it) { return it.text = nullptr, KX_OK; }, "80002006"},
      {[](KX_TAIDATA& it) { return it.records = nullptr, KX_OK; }, "80002006"},
      {[](KX_TAIDATA& it) { return --it.text_size, KX_OK; }, "80002009"}};
  for (const auto& answer : answers) {
    speaker.log.Clear();
    speaker.on_message = [&](KX_CALLBACKMSG& it) {
      return it.id == KX_MSG_TAIBUFREQ ? answer.first(*static_cast<KX_TAIDATA*>(it.data)) : KX_OK;
    };
    EXPECT_THAT(speaker.Analyze("b.").units, testing::IsEmpty());
    EXPECT_TRUE(speaker.log.HasLine(answer.second));
  }
}

TEST_F(Requests, ResourcesGoToTheirOwner) {
  KX_HRESOURCE resource{&resource, 1};
  EXPECT_EQ(kx_ttsResourceLoad(instance(), "text/other", 1, "7", &resource), 0x80000014);
  EXPECT_EQ(resource.record, nullptr);
  EXPECT_EQ(kx_ttsResourceLoad(instance(), "text/x-tone", 0, "7", &resource), 0x80000007);
  EXPECT_EQ(kx_ttsResourceLoad(instance(), nullptr, 1, "7", &resource), 0x80000006);
  EXPECT_EQ(kx_ttsResourceUnload(instance(), resource), 0x80000008);
  ASSERT_EQ(kx_ttsResourceLoad(instance(), "text/x-tone", 1, "7", &resource), KX_OK);
  EXPECT_EQ(speaker.Speak("a").pcm, Tone(kAnn + 7, "a"));
  ASSERT_EQ(kx_ttsResourceUnload(instance(), resource), KX_OK);
  EXPECT_EQ(speaker.Speak("a").pcm, Tone(kAnn, "a"));
}

}  // namespace
}  // namespace kx::test
