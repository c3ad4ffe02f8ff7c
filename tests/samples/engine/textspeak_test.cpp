// The program textspeak on the sample install.
#include <gmock/gmock.h>

#include "datakit/objects/block_stream.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "vdata.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
using datakit::Bytes;
using testing::ContainsRegex;
using testing::HasSubstr;

// Googletest builds a new fixture for each test, so a test may point install_ elsewhere or fill
// folder_ without touching the others.
class Textspeak : public testing::Test {
 protected:
  // The options are pasted into the command line as they stand, so a value with blanks in it must
  // bring its own quotes. Standard error is folded into the output, which lets tests look for
  // messages there.
  CommandResult Run(const std::string& text, const std::string& options) {
    datakit::WriteFile(folder_ / "text.txt", text);
    return RunCommand(TEXTSPEAK " -I " + install_ + " -i " + folder_ / "text.txt" + " -o " +
                      folder_ / "speech.pcm" + " " + options + " 2>&1");
  }

  // Every run writes the same speech.pcm, so the samples are read into memory before the next run
  // replaces them. The checks are EXPECT, as ASSERT can't be used in a method that returns a
  // value.
  Bytes Speak(const std::string& text, const std::string& options = "") {
    const CommandResult result = Run(text, "-v Lark " + options);
    EXPECT_EQ(result.status, 0) << result.output;
    const Bytes pcm = datakit::ReadFile(folder_ / "speech.pcm");
    EXPECT_FALSE(pcm.empty());
    return pcm;
  }

  TempDir folder_;
  std::string install_ = KX_SAMPLE_DATA;
};

TEST_F(Textspeak, ARewritingRuleSetTakesEffect) {
  datakit::WriteFile(folder_ / "rules.txt", "[header]\nlanguage = enu\n[data]\n/cats/ --> dogs\n");
  const std::string option =
      "-x 'application/x-kalimorix-rettt+text " + folder_ / "rules.txt" + "'";
  const Bytes rewritten = Speak("I like cats.", option);
  // The first comparison alone would also hold if both texts sounded alike; the second rules that
  // out.
  EXPECT_TRUE(rewritten == Speak("I like dogs."));
  EXPECT_FALSE(rewritten == Speak("I like cats."));
}

TEST_F(Textspeak, ListsTheVoicesAndPrintsLipSyncData) {
  const CommandResult result = Run("Hi.", "-v Lark -e");
  EXPECT_EQ(result.status, 0);
  for (const char* line : {"0>> American English, ENU", "Number of voices available: 3",
                           ">> Lark, adult, female", ">> Finch, adult, male", ">> Wren, "}) {
    EXPECT_THAT(result.output, HasSubstr(line));
  }
  EXPECT_THAT(result.output, ContainsRegex("a&I.*230"));
}

TEST_F(Textspeak, OddTextsEndWell) {
  for (const std::string voice : {"Lark", "Finch", "Wren"}) {
    // These go through Run, as Speak would also demand samples, and only the exit status matters
    // here.
    for (const std::string text : {" \n\t ", "?!... -- ,", "😀 👍🏽", "Hi 😀 there"}) {
      const CommandResult result = Run(text, "-v " + voice);
      EXPECT_EQ(result.status, 0) << voice << ": " << text << '\n' << result.output;
    }
  }
  const CommandResult endless = Run(std::string(5000, 'o'), "-v Finch -R 400");
  EXPECT_EQ(endless.status, 0) << endless.output;
  // A file of blanks succeeds above, but one of zero bytes is an input error.
  const CommandResult empty = Run("", "-v Lark");
  EXPECT_EQ(empty.status, 1);
  EXPECT_THAT(empty.output, HasSubstr("Can't read input"));
}

TEST_F(Textspeak, ALanguageInOneArchiveSpeaksLikeItsLooseFiles) {
  const std::string text = "Dr. Lee's café costs $5, doesn't it?";
  const Bytes loose = Speak(text);

  // From here on Run uses the packed install, so the loose speech had to be made before.
  install_ = folder_ / "packed";
  std::vector<datakit::ArchiveFile> members;
  for (const fs::path& file : fs::directory_iterator(KX_SAMPLE_DATA "/english")) {
    if (file.extension() != ".dat") continue;
    // An archive member is found by the broker id built from its file name without the extension.
    members.push_back({platform::vplatform_data_BuildBrokerIdFromFilename(file.stem().string()),
                       datakit::ReadFile(file)});
  }
  datakit::WriteFile(install_ + "/clc_enu_sample.dat", datakit::WriteArchive(members));
  fs::copy(KX_SAMPLE_DATA "/lark", install_);
  const Bytes loose_header = datakit::ReadFile(install_ + "/lark.hdr");
  std::string header(loose_header.begin(), loose_header.end());
  // The voice header must name the packaging. Without the closing tag, find gives npos and insert
  // throws, so a changed header can't go unnoticed.
  header.insert(header.find("</PARAMETERS>"), "<fedatapackaging>clc</fedatapackaging>");
  datakit::WriteFile(install_ + "/lark.hdr", header);

  EXPECT_TRUE(Speak(text) == loose);
}

}  // namespace
}  // namespace kx::test
