// The voice-switch stage, call by call. In the texts here "~" stands for ESC.
#include "core/voice_switch/voice_switch.h"

#include <random>

#include "core/voice_switch/escape_sequences.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

// Checks that the voice-switch stage gives the same output however its input is cut. Swapped
// exchanges "~" and ESC and is its own inverse, so it serves for both input and output. Pass
// starts the stage, feeds the pieces, empties it with Drain after each one, and then ends the
// input. A switch shows as RESULTS_PIPELINE_RESET, with the wanted voice in a parameter that Drain
// writes into the output.
std::string Swapped(std::string text) {
  for (char& ch : text) ch = ch == '~' ? '\x1b' : ch == '\x1b' ? '~' : ch;
  return text;
}

class VoiceSwitch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(harness.params().ParamSetStr("voice", "Lark"));
    ASSERT_OK(harness.AddStage(tts_kx_voice_switch_GetInterface));
  }

  // The output, with "<name>" behind each request for a switch.
  std::string Drain() {
    std::string output;
    // Relies on the order of the results: those above RESULTS_FULL ask for another step, and the
    // others end the loop.
    for (ProcessResult result = RESULTS_PARTIAL; result > RESULTS_FULL;) {
      result = harness.Step();
      // Text of the same step is taken before the name is added, so the name stands behind the
      // blanks that replace the sequence.
      output += Swapped(harness.TakeText());
      if (result != RESULTS_PIPELINE_RESET) continue;
      output += "<" + std::string(harness.params().TextOr("pipelineswitchvoice")) + ">";
    }
    return output;
  }

  std::string Pass(const std::string& text, size_t piece) {
    EXPECT_OK(harness.Start());
    std::string output;
    // Cuts by bytes, so a character of several bytes or a sequence may be split. A piece of 0 is
    // allowed only for an empty text, where the loop does not run.
    for (size_t fed = 0; fed < text.size(); fed += piece) {
      EXPECT_OK(harness.FeedText(Swapped(text.substr(fed, piece))));
      output += Drain();
    }
    harness.EndInput();
    output += Drain();
    // Drain stops at the first result that asks for no further step; a second round catches output
    // that would still follow it.
    output += Drain();
    EXPECT_TRUE(harness.OutputEnded());
    return output;
  }

  void ExpectInAnyPieces(const std::string& text, const std::string& expected) {
    for (size_t piece = 1; piece <= text.size(); ++piece) {
      ASSERT_EQ(Pass(text, piece), expected) << "in pieces of " << piece;
    }
  }

  StageHarness harness;
};

TEST(EscapeSequences, EndAtTheirOwnBackslash) {
  const std::pair<const char*, size_t> cases[] = {{"~", 1},
                                                  {"~x", 1},
                                                  {"~/", 0},
                                                  {"~/+a", 3},
                                                  {"~/a", 1},
                                                  {R"(~\a=1)", 0},
                                                  {R"(~\a=1\\)", 6},
                                                  {R"(~\ MRK=a\\\"b\c)", 14},
                                                  {R"(~\mrk\\)", 6},
                                                  {R"(~\audio="a\b\"c"\"d)", 17},
                                                  {R"(~\audio="a\)", 0}};
  for (const auto& [text, length] : cases) {
    EXPECT_EQ(findLengthOfEscapeSequence(Swapped(text)), length) << text;
  }
}

TEST_F(VoiceSwitch, TextBeforeAnEscapeGoesFirst) {
  ASSERT_OK(harness.Start());
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  ASSERT_OK(harness.FeedText(Swapped(R"(Hello ~\voice=mira\ you ~\voi)")));
  const std::pair<ProcessResult, const char*> calls[] = {{RESULTS_PARTIAL, "Hello "},
                                                         {RESULTS_PIPELINE_RESET, "             "},
                                                         {RESULTS_PARTIAL, " yo"},
                                                         {RESULTS_NONE_NEED_MORE_INPUT, ""}};
  for (const auto& [result, text] : calls) {
    EXPECT_EQ(harness.Step(), result);
    EXPECT_EQ(harness.TakeText(), text);
  }
}

TEST_F(VoiceSwitch, ThePiecesMakeNoDifference) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(a ~\voice=mira\ b)", "a              <mira> b"},
      {"~ \\\tVoIcE = a b \\", "                 <a b>"},
      {R"(a~\voice=LARK\b)", R"(a~\eos=1\     b)"},
      {R"(\voice=x\ ~\voice=y\)", R"(\voice=x\           <y>)"},
      {"\xff\xc3~\\voice=\xff\\\xe2", "\xff\xc3          <\xff>\xe2"},
      {R"(a ~\voice=b)", R"(a ~\voice=b)"},
      {"a ~  ", "a ~  "},
      // Sentence-final sequences.
      {R"(né  ~\end=x\ b)", R"(né~\end=x\   b)"},
      {"é\u3000~\\ NEW =x\\", "é~\\ NEW =x\\\u3000"},
      {R"(a~\p = 1\ ~\q\ ~\end=x\ ~\new=y\)", R"(a~\p = 1\~\end=x\~\new=y\ ~\q\  )"},
      {R"(a~\eos = 1\~\end=x\b~\eos=0\~\end=y\)", R"(a~\end=x\~\eos = 1\b~\eos=0\~\end=y\)"},
      {R"(a ~\ending=x\ ~\end=x)", R"(a ~\ending=x\ ~\end=x)"},
      {R"(a ~\voice=b\~\end=x\c)", R"(a           <b>~\end=x\c)"},
      // Not across a sequence whose place is reported.
      {R"(a ~\mrk=3\ ~\end=x\ b)", R"(a ~\mrk=3\~\end=x\  b)"},
      {R"(a~\pause=9\ ~\q\ ~\NEW=x\)", R"(a~\pause=9\~\NEW=x\ ~\q\ )"},
      // An ESC inside a sequence that is still open belongs to it.
      {R"(a ~\audio="x~\p\y"\ ~\end=z\ c)", R"(a~\end=z\ ~\audio="x~\p\y"\  c)"}};
  for (const auto& [text, expected] : cases) ExpectInAnyPieces(text, expected);
}

// Random texts of sequences, open ones among them, fed whole, in pieces of every size, and cut in
// two at every position.
TEST_F(VoiceSwitch, RandomTextsComeOutAsWhateverTheCut) {
  std::mt19937 random(12345);
  // Includes single bytes of a longer character, blanks of several bytes and halves of sequences,
  // so that cuts fall in awkward places.
  const std::vector<std::string> atoms = {
      "~",          "~\\",          "~/",          "\\",
      "=",          "\"",           " ",           "a",
      "voice",      "end",          "new",         "eos",
      "audio",      "mrk",          "1",           "+",
      "\xc3\xa9",   "\xe3\x80\x80", "\xc3",        "\t",
      "\\\\",       "\\\"",         "mira",        "Lark",
      "~\\end=x\\", "~\\new=y\\",   "~\\audio=\"", "~\\voice=mira\\",
      "~\\eos=1\\", "~\\p\\"};
  for (int n = 0; n < 300; ++n) {
    std::string text;
    for (int i = 1 + random() % 14; i > 0; --i) {
      if (random() % 4 != 0) {
        text += atoms[random() % atoms.size()];
        continue;
      }
      // Start and end are drawn separately, so an audio sequence may lack its closing quote and
      // stay open into the text that follows.
      text += random() % 2 ? "~\\audio=\"" : "~\\mrk=";
      for (int k = random() % 4; k > 0; --k) text += atoms[random() % atoms.size()];
      text += random() % 2 ? "\"\\" : "\\";
    }
    // No expected text is known for random input; the run in one piece is the measure for the
    // others.
    const std::string whole = Pass(text, text.size());
    for (size_t piece = 1; piece < text.size(); ++piece) {
      ASSERT_EQ(Pass(text, piece), whole) << text << " in pieces of " << piece;
    }
    // Equal pieces do not cover a short start followed by all the rest, so each single cut is
    // tried too.
    for (size_t cut = 1; cut < text.size(); ++cut) {
      ASSERT_OK(harness.Start());
      std::string output;
      for (const std::string& piece : {text.substr(0, cut), text.substr(cut)}) {
        ASSERT_OK(harness.FeedText(Swapped(piece)));
        output += Drain();
      }
      harness.EndInput();
      output += Drain();
      output += Drain();
      ASSERT_EQ(output, whole) << text << " cut at " << cut;
    }
  }
}

TEST_F(VoiceSwitch, TheAlternativeSequenceCountsAsEsc) {
  // Backslashes escape in this parameter: \#\\! stands for the three characters #\!.
  ASSERT_OK(harness.params().ParamSetStr("__OSTR_alternative_esc_seq__", R"(\#\\!)"));
  // The sequence itself may be cut between pieces, and it leaves the stage as ESC. The "#\" at the
  // end is only its beginning and must come out unchanged once the input has ended.
  ExpectInAnyPieces(R"(a#\!\p\ # #\!\voice=b\ c#\)", R"(a~\p\ #           <b> c#\)");
}

TEST_F(VoiceSwitch, ManyEscapesCostNoMoreThanTheirText) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += R"(~\voice=b\)" + std::string(400, 'a');
  // Each round has 10 + 400 characters and gains the three of "<b>". Only the size is checked; a
  // stage that went through all the remaining text after each switch would show in the running
  // time.
  EXPECT_EQ(Pass(text, text.size()).size(), text.size() + 5000 * 3);
}

TEST_F(VoiceSwitch, OpeningSurvivesRefusedMemory) {
  const auto& table = TableOf<ComponentInterface>(tts_kx_voice_switch_GetInterface);
  // Each open has a new owner, so a try that fails half way must clean up by itself before the
  // next one.
  harness.heap.FailEachAllocation(
      [&] { return OwnedObject<ComponentInterface>().Open(&table, kNullHandle, harness.rsrc()); });
  EXPECT_TRUE(harness.log.HasEvent(6000));
  EXPECT_TRUE(harness.log.HasEvent(6001));

  TestInstall bare;
  EXPECT_TRUE(OwnedObject<ComponentInterface>().Open(&table, kNullHandle, bare.rsrc()).failed());
  // The order counts: the cause, 6002, comes before 6001, which also appears when memory is
  // refused.
  EXPECT_EQ(bare.log.EventIds(), (std::vector<u32>{6002, 6001}));
}

}  // namespace
}  // namespace kx::test
