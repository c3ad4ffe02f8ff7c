// textspeak as a user runs it: its output file, its console lines and its exit status.
#include <gmock/gmock.h>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tone/tone_voices.h"
#include "vdata.h"
#include "vfile.h"

namespace kx::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

const std::string kBanner = "\nKalimorix Prism v1.5.0\n\n";
const std::string kOpening = "Create TTS instance\nSet TTS parameters\n";
const std::string kClosing = "Close TTS instance\nUninitialize\n";
// It ends in a blank so that tests can append options. A later -i or -o takes the place of the one
// given here.
const std::string kAnn = "-I data -v Ann -T 2 -i text -o out ";
// Has one byte for nearly each kind of marker: a word, two mapped phonemes, a unit end, a digit, a
// pause, a prompt and the unmapped "b". Eight of its nine bytes sound, which makes 16 samples.
constexpr std::string_view kText = "Wat. 7,!b";

// Recurses down to 0, so the count must not be negative.
std::string Repeated(const std::string& text, int count) {
  return count == 0 ? "" : text + Repeated(text, count - 1);
}

class Textspeak : public testing::Test {
 protected:
  // Lays out an install that the program can scan: the pipeline headers in one file and each
  // phoneme map under the file name that the platform layer derives from its broker id.
  Textspeak() {
    std::filesystem::create_directory(folder / "data");
    Write("data/tone.hdr", ToneHeaders());
    for (const auto& [id, content] : ToneData()) {
      Write("data/" + platform::vplatform_data_BuildFilenameFromBrokerId(id), AsText(content));
    }
    Write("text", kText);
    Write("empty", "");
    Write("seven", "7");
  }

  // ASSERT_EQ needs a void function. Its failure leaves only Write; the calling test goes on.
  void Write(const std::string& name, std::string_view content) {
    ASSERT_EQ(platform::WriteWholeFile((folder / name).c_str(), content), 0u);
  }

  // The old output is removed first, so that a run which writes nothing cannot pass on the file of
  // an earlier run. The variable assignment stands directly before the program and holds for that
  // command alone. Error output is merged into the captured text.
  CommandResult Run(const std::string& arguments, const std::string& environment = "") {
    std::filesystem::remove(folder / "out");
    return RunCommand("cd " + folder.path() + " && " + environment + " " TEXTSPEAK " " + arguments +
                      " 2>&1");
  }

  // Takes the file as bare 16-bit samples in the host's byte order, with no header to skip.
  std::vector<i16> Samples() {
    std::string bytes;
    EXPECT_EQ(platform::ReadWholeFile((folder / "out").c_str(), bytes), 0u);
    std::vector<i16> samples(bytes.size() / 2);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(samples.data()));
    return samples;
  }

  TempDir folder;
};

TEST_F(Textspeak, OptionsChooseWhatIsWritten) {
  // The length is explicit because the text holds zero bytes: it is "ab" in UTF-16, low byte
  // first, for the runs that do not pass -T 2.
  Write("wide", {"a\0b\0", 4});
  Write("long", std::string(5000, 'a'));
  // The sample values prove which voice spoke: 3000 is Cleo's level, and 2500 is Bob's 8 kHz voice
  // and not his 2000 one. With -V 90 and -P 105 the level becomes 2500 + 100 + 5 = 2605, and -R 50
  // makes 4 samples a byte, written here as doubled letters. Of the two tuning resources the empty
  // one adds 0 and the other 7.
  const std::pair<std::string, std::vector<i16>> cases[] = {
      {kAnn, Tone(1000, kText)},
      {"-I none -I data -l 1036 -i wide -o out", Tone(3000, "ab")},
      {"-I data -l FRF -L enu -i wide -o out -t 1", Tone(3000, "ab")},
      {"-I data -v Bob -m full -i wide -o out", Tone(2500, "ab")},
      {"-I data -v Bob -F 8 -i wide -o out -R 50 -V 90 -P 105", Tone(2605, "aabb")},
      {kAnn + "-i long -x 'text/x-tone empty' -x 'text/x-tone seven'",
       Tone(1007, std::string(5000, 'a'))},
      {kAnn + "-b data/tone.hdr", Tone(1000, kText)}};
  for (const auto& [arguments, samples] : cases) {
    const CommandResult run = Run(arguments);
    EXPECT_EQ(run.status, 0) << arguments;
    // The status alone is not enough, since a resource that fails to load prints an error and
    // still ends with 0.
    EXPECT_THAT(run.output, testing::Not(HasSubstr("Error")));
    EXPECT_EQ(Samples(), samples) << arguments;
  }
}

TEST_F(Textspeak, TheConsoleShowsStepsMarkersAndLists) {
  // Builds the whole expected console, so a stray or missing line fails the comparison. The lists
  // come before the instance is created, the request's lines between the two process messages.
  const auto console = [](const std::string& lists, const std::string& request) {
    return kBanner + "Initialize\n" + lists + kOpening + "Process\nKX_MSG_BEGINPROCESS" + request +
           "\nKX_MSG_ENDPROCESS\n" + kClosing;
  };
  // Phonemes print as ToneData maps them, "a" as a and "t" as t&S. "b" has no mapping and prints
  // nothing.
  EXPECT_EQ(Run(kAnn).output, console("", "at&S\n\n"));
  EXPECT_EQ(Run(kAnn + "-M 0").output, console("", ""));
  EXPECT_EQ(Run(kAnn + "-n").output, console("", ""));
  // Looks at the -n run just above; Run had removed the file of the runs before it.
  EXPECT_FALSE(std::filesystem::exists(folder / "out"));
  // Marker positions count samples, two for each sounding byte. The blank at source position 4
  // takes none, so the digit at source position 5 starts at sample 8. The unit covers source bytes
  // 0 to 3, and "b" shows the case without lip-sync data. The last buffer message reports no
  // samples and no markers.
  EXPECT_EQ(Run(kAnn + "-e").output,
            console("Number of languages available: 2\n"
                    "0>> English, ENU, 1033, 1.0\n"
                    "  Number of voices available: 2\n"
                    "  0>> Ann, adult, female\n"
                    "    Number of speech DBs available: 2\n"  // it counts both of her pipelines
                    "    0>> tone, 22 kHz, 2.0\n"
                    "  1>> Bob, adult, male\n"
                    "    Number of speech DBs available: 2\n"
                    "    0>> tone, 22 kHz, 2.0\n"
                    "    1>> full, 8 kHz, 2.0\n"
                    "1>> French, FRF, 1036, 1.0\n"
                    "  Number of voices available: 1\n"
                    "  0>> Cleo, adult, female\n"
                    "    Number of speech DBs available: 1\n"
                    "    0>> other, 22 kHz, 2.0\n",
                    "\nKX_MSG_OUTBUFDONE: 16 samples, 8 markers\n"
                    "[Word] 0\tSrcPos=0 SrcLen=1\n"
                    "[Phon=97 ] 2     \tlipSyncInfo (a): 230 96 96 230 128 128 16 16\n"
                    "[Phon=116] 4     \tlipSyncInfo (t&S): 32 32 32 32 112 128 192 0\n"
                    "[TextUnit] 6\tSrcPos=0 SrcLen=4\n"
                    "[BookMark=7] 8\tSrcPos=5 SrcLen=1\n"
                    "[Type=16] 10\tSrcPos=6 SrcLen=1\n"
                    "[Prompt]\tDestPos=12 SrcPos=7  PromptId=bang\n"
                    "[Phon=98 ] 14    \tlipSyncInfo not available\n"
                    "KX_MSG_OUTBUFDONE: 0 samples, 0 markers"));
}

TEST_F(Textspeak, ASavedScanGivesTheSameOutput) {
  const CommandResult scanning = Run(kAnn + "-B 0");
  EXPECT_EQ(Samples(), Tone(1000, kText));
  // With the header gone and no -I given, the second run can know the voice only from the saved
  // scan.
  std::filesystem::remove(folder / "data/tone.hdr");
  const CommandResult reading = Run("-B 1 -v Ann -T 2 -i text -o out");
  EXPECT_EQ(reading.status, 0);
  EXPECT_EQ(reading.output, scanning.output);
  EXPECT_EQ(Samples(), Tone(1000, kText));
}

TEST_F(Textspeak, AUsageErrorPrintsItsLineAndTheSummary) {
  // An empty second string means that the summary follows the banner directly. The banner is not
  // followed by "Initialize", so these errors are found before the engine starts. The long names
  // and the repeated options go past what the program accepts; 17 tuning resources are one more
  // than the 16 it allows.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"word", ""},
      {kAnn + "-z 1", ""},
      {kAnn + "-V", ""},
      {kAnn + "-v " + std::string(128, 'v'), ""},
      {kAnn + "-o " + std::string(512, 'o'), ""},
      {kAnn + Repeated("-V 1 ", 12), ""},
      {"-v Ann -i text", "No install path or broker info file specified\n"},
      {"-I data -i text", "No language and/or voice specified\n"},
      {"-I data -v Ann", "No input text file specified\n"},
      {kAnn + "-t 3", "Error: Invalid Text format setting, 1: plain text, 2: SSML\n"},
      {kAnn + "-x a", "Error: Invalid -x argument \"a\", must be in \"<MIME type> <path>\" form\n"},
      {kAnn + Repeated("-x 'a b' ", 17), "Error: Too many tuning resources, max is 16\n"}};
  for (const auto& [arguments, line] : cases) {
    const CommandResult run = Run(arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_THAT(run.output, StartsWith(kBanner + line + "Usage: " TEXTSPEAK "  [options]\n"));
  }
}

TEST_F(Textspeak, AFailureReleasesWhatWasOpenedAndSetsTheStatus) {
  Write("bad", "a?");
  Write("long", std::string(5000, 'a'));
  // /dev/full can be opened but refuses what is written to it. The short text makes 32 bytes of
  // speech and the long one 20000, and both must end with the same message after everything is
  // closed.
  const std::string full = kClosing + "Can't write /dev/full\n";
  // Each ending shows how far the run came: the closing lines appear only where an instance
  // existed, and are absent when initialising or reading the input failed. The long output name is
  // cut in its message, where "Can't open " (11), "none/" (5) and 111 letters make 127 characters.
  const std::pair<std::string, std::string> cases[] = {
      {"-B 1 -v Ann -i text", "Initialize\nError (vplatform_GetInterfaces) : 0x80000003\n"},
      {"-I none -v Ann -i text", "Initialize\nError (kxdrel_ttsInitialize) : 0x80000012\n"},
      {kAnn + "-b none", "Initialize\nCan't open none\n"},
      {kAnn + "-i empty", "Initialize\nCan't read input from the file empty\n"},
      {kAnn + "-o none/" + std::string(200, 'o'),
       "Process\nCan't open none/" + std::string(111, 'o') + "\n" + kClosing},
      {kAnn + "-v Nobody", kOpening + "Error (kx_ttsSetParamList) : 0x8000000d\n" + kClosing},
      {kAnn + "-x 'text/x-tone none'", kOpening + "Can't read none\n" + kClosing},
      {kAnn + "-t 2", "Process\nError (kx_ttsProcessText2Speech) : 0x80000300\n" + kClosing},
      {kAnn + "-i bad", "Error (kx_ttsProcessText2Speech) : 0x80000004\n" + kClosing},
      {kAnn + "-o /dev/full", full},
      {kAnn + "-o /dev/full -i long", full}};
  for (const auto& [arguments, ending] : cases) {
    const CommandResult run = Run(arguments);
    EXPECT_EQ(run.status, 1) << arguments;
    EXPECT_THAT(run.output, EndsWith(ending));
  }
  // A run that fails before it speaks leaves no output file behind.
  for (const std::string arguments : {"-v Nobody", "-x 'text/x-tone none'"}) {
    EXPECT_EQ(Run(kAnn + arguments).status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out")) << arguments;
  }

  // No component takes this content type. Unlike a resource file that cannot be read, a refused
  // one is reported and the text is spoken without it, with status 0.
  const CommandResult run = Run(kAnn + "-x 'text/other seven'");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.output, HasSubstr("Error (kx_ttsResourceLoad seven) : 0x80000014\nProcess\n"));
  EXPECT_THAT(run.output, EndsWith("KX_MSG_ENDPROCESS\n" + kClosing));
}

// The text is not overwritten with speech, under any of its names.
TEST_F(Textspeak, TheOutputMayNotBeTheInput) {
  // Neither link can be recognised by comparing path names, so the program has to notice that both
  // names lead to one file.
  std::filesystem::create_hard_link(folder / "text", folder / "hard");
  std::filesystem::create_symlink("text", folder / "soft");
  for (const std::string output : {"text", "./text", "hard", "soft"}) {
    const CommandResult run = Run("-I data -v Ann -T 2 -i text -o " + output);
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_EQ(run.output,
              kBanner + "Initialize\nThe output would overwrite the input file " + output + "\n");
    // Read back after each run, because opening the file for writing would already have emptied
    // it.
    std::string text;
    ASSERT_EQ(platform::ReadWholeFile((folder / "text").c_str(), text), 0u);
    EXPECT_EQ(text, kText) << output;
  }
  // The same pair of files is accepted once -n turns the output off.
  EXPECT_EQ(Run(kAnn + "-i hard -o text -n").status, 0) << "without output nothing is written";
  // Nor are the other files that it reads.
  for (const std::string& option : {"-b seven", "-x 'text/x-tone seven'"}) {
    const CommandResult run = Run("-I data -v Ann -T 2 -i text -o seven " + option);
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_THAT(run.output, EndsWith("The output would overwrite the input file seven\n"));
    std::string seven;
    ASSERT_EQ(platform::ReadWholeFile((folder / "seven").c_str(), seven), 0u);
    EXPECT_EQ(seven, "7") << option;
  }
  // The saved scan that -B 1 reads is kept.
  ASSERT_EQ(Run(kAnn + "-B 0").status, 0);
  std::string saved;
  ASSERT_EQ(platform::ReadWholeFile((folder / "filelist.txt").c_str(), saved), 0u);
  for (const std::string output : {"binbroker.txt", "filelist.txt"}) {
    EXPECT_EQ(Run("-B 1 -v Ann -T 2 -i text -o " + output).status, 1) << output;
  }
  std::string kept;
  ASSERT_EQ(platform::ReadWholeFile((folder / "filelist.txt").c_str(), kept), 0u);
  EXPECT_EQ(kept, saved);
  // A last good run shows that the saved scan still works. This also covers binbroker.txt, whose
  // content is not compared above.
  EXPECT_EQ(Run("-B 1 -v Ann -T 2 -i text -o out").status, 0);
}

TEST_F(Textspeak, ARefusedListSkipsTheRequestAndSetsTheStatus) {
  const std::string languages = "Number of languages available: 2\n";
  const std::string voices =
      languages + "0>> English, ENU, 1033, 1.0\n  Number of voices available: 2\n";
  const std::string databases =
      voices + "  0>> Ann, adult, female\n    Number of speech DBs available: 2\n";
  // The lists are asked for from the outside in: languages, then the voices of the first language,
  // then the databases of its first voice. Refusing the n-th array therefore stops the listing
  // after n counts.
  const std::pair<int, std::string> cases[] = {{1, languages}, {2, voices}, {3, databases}};
  for (const auto& [refused, listed] : cases) {
    const CommandResult run = Run(kAnn + "-e", "TEXTSPEAK_REFUSE_ARRAY=" + std::to_string(refused));
    EXPECT_EQ(run.status, 1) << refused;
    // The message has no line end of its own, so "Uninitialize" follows on the same line. No
    // instance was created, hence no line about closing one.
    EXPECT_EQ(run.output,
              kBanner + "Initialize\n" + listed + "Failed to allocate memoryUninitialize\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
  }
}

}  // namespace
}  // namespace kx::test
