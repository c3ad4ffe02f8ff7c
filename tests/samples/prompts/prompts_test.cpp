// Prompts of a database loaded with textspeak -x, in the speech of the sample voices.
#include <gmock/gmock.h>

#include "datakit/prompts/apdb_writer.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace kx::test {
namespace {

using datakit::ApdbGroup;
using datakit::ApdbPrompt;
using datakit::ApdbSpec;
using testing::HasSubstr;

class Prompts : public testing::Test {
 protected:
  // The output of textspeak, which writes the samples to `speech`.
  CommandResult Speak(const std::string& voice, const std::string& text, const ApdbSpec* db,
                      const std::string& parameters = "") {
    datakit::WriteFile(folder / "text", text);
    std::string load;
    if (db != nullptr) {
      datakit::WriteFile(folder / "shop.apdb", datakit::WriteApdb(*db));
      load = " -x 'application/x-kalimorix-activeprompt-db;mode=automatic" + parameters + " " +
             folder / "shop.apdb'";
    }
    const CommandResult run =
        RunCommand(TEXTSPEAK " -I " KX_SAMPLE_DATA " -v " + voice + " -e -T 2 -i " +
                   folder / "text" + " -o " + folder / "speech" + load + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    speech = datakit::ReadFile(folder / "speech");
    return run;
  }

  static ApdbSpec Database(const std::string& voice, std::vector<ApdbGroup> groups) {
    return {.attributes = {{"Lng", "ENU"},
                           {"Voice", voice},
                           {"Domain", "shop"},
                           {"PhrasePunctuation", ","},
                           {"AllPunctuation", ".,"}},
            .groups = std::move(groups)};
  }

  TempDir folder;
  datakit::Bytes speech;
};

TEST_F(Prompts, ARecordedPromptIsHeardAsItWasRecorded) {
  const Pcm clip = Voiced(4000, 16000, 250, 100);
  const datakit::Bytes clip_bytes = datakit::ByteWriter().Array<i16>(clip).Take();
  datakit::WriteFile(folder / "clip.raw", clip_bytes);
  ASSERT_EQ(
      RunCommand("sox -e signed -b 16 -c 1 -r 16000 " + folder / "clip.raw " + folder / "bell.wav")
          .status,
      0);
  const ApdbPrompt bell{.name = "bell",
                        .user_norm = "ring the bell",
                        .system_norm = "ring the bell",
                        .words = {{"r"}, {"D"}, {"b"}}};
  const ApdbSpec db = Database("Lark", {{.recorded = true, .prompts = {bell}}});
  const CommandResult run = Speak("Lark", "Please ring the bell now.", &db,
                                  ";uriprefix=" + folder.path() + "/;urisuffix=.wav");
  EXPECT_THAT(run.output, HasSubstr("PromptId=shop::bell"));
  const auto found =
      std::search(speech.begin(), speech.end(), clip_bytes.begin(), clip_bytes.end());
  ASSERT_NE(found, speech.end());
  EXPECT_GT(found - speech.begin(), 4000);  // behind "please"

  // Without the database the words are spoken.
  Speak("Lark", "Please ring the bell now.", nullptr);
  EXPECT_EQ(std::search(speech.begin(), speech.end(), clip_bytes.begin(), clip_bytes.end()),
            speech.end());
}

// Two unit ids for each phoneme of the words.
ApdbPrompt UnitPrompt(std::uint32_t first_unit) {
  ApdbPrompt hello{.name = "hi", .user_norm = "hello there", .system_norm = "hello there"};
  for (const std::string phonemes : {"h$-\"lo", "\"DEr"}) {
    datakit::ApdbWord word{.text = phonemes};
    for (const char phoneme : phonemes) {
      if (phoneme == '-' || phoneme == '"') continue;
      word.unit_ids.push_back(first_unit++);
      word.unit_ids.push_back(first_unit++);
    }
    hello.words.push_back(word);
  }
  return hello;
}

TEST_F(Prompts, ATextPromptIsSpokenFromTheUnitsThatItNames) {
  const std::string text = "Say hello there.";
  Speak("Finch", text, nullptr);
  const datakit::Bytes plain = speech;

  const ApdbSpec first = Database("Finch", {{.prompts = {UnitPrompt(100)}}});
  EXPECT_THAT(Speak("Finch", text, &first).output, HasSubstr("PromptId=shop::hi"));
  const datakit::Bytes from_first = speech;
  EXPECT_NE(from_first, plain);
  Speak("Finch", text, &first);
  EXPECT_EQ(speech, from_first);

  const ApdbSpec second = Database("Finch", {{.prompts = {UnitPrompt(300)}}});
  Speak("Finch", text, &second);
  EXPECT_NE(speech, from_first);
  EXPECT_NE(speech, plain);
}

}  // namespace
}  // namespace kx::test
