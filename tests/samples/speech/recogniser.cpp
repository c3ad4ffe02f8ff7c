/*
 * Runs sox and pocketsphinx_batch as shell commands over files in a temporary folder to turn PCM
 * into lists of words, and scores such lists against each other. Recordings are named by their
 * index, and the control file lists them in that order. Recognised lines go through the same
 * normalisation that callers can apply to the spoken text, so case and punctuation never count as
 * errors.
 */
#include "tests/samples/speech/recogniser.h"

#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>

#include "datakit/byte_writer.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace kx::test {
namespace {

void Run(const std::string& command) {
  const CommandResult result = RunCommand(command + " 2>&1");
  if (result.status != 0) throw std::runtime_error(command + " failed:\n" + result.output);
}

// The recogniser's model is for 16000 Hz. "-R" makes the dither the same in every run.
void WriteRecording(const Pcm& pcm, int hertz, const std::string& stem) {
  datakit::WriteFile(stem + ".pcm", datakit::ByteWriter().Array<i16>(pcm).bytes());
  Run("sox -R -t raw -e signed -b 16 -c 1 -r " + std::to_string(hertz) + " " + stem +
      ".pcm -r 16000 " + stem + ".raw");
}

}  // namespace

Words WordsOf(std::string_view text) {
  std::string plain;
  // The unsigned type matters: std::isalpha is undefined for negative values. Digits become spaces
  // too, so "paid $12, didn't" gives "paid" and "didn't".
  for (const unsigned char c : text) plain += std::isalpha(c) || c == '\'' ? std::tolower(c) : ' ';
  std::istringstream in(plain);
  return {std::istream_iterator<std::string>(in), {}};
}

size_t CountWordErrors(const Words& said, const Words& heard) {
  // Entry i is the cost of turning the words of said read so far into the first i words of heard;
  // before any are read, that is i insertions.
  std::vector<size_t> errors(heard.size() + 1);
  std::iota(errors.begin(), errors.end(), 0);
  for (const std::string& word : said) {
    size_t diagonal = errors[0]++;
    for (size_t i = 1; i < errors.size(); ++i) {
      // Overwriting one row in place loses the previous row's left neighbour, so diagonal carries
      // it along. For "a b" against "b" the row goes 0 1, then 1 1, then 2 1: one error.
      const size_t best =
          std::min({diagonal + (word != heard[i - 1]), errors[i] + 1, errors[i - 1] + 1});
      diagonal = std::exchange(errors[i], best);
    }
  }
  return errors.back();
}

std::vector<Words> Transcribe(const std::vector<Pcm>& recordings, int hertz) {
  const TempDir folder;
  std::string names;
  for (size_t index = 0; index < recordings.size(); ++index) {
    WriteRecording(recordings[index], hertz, folder / std::to_string(index));
    names += std::to_string(index) + "\n";
  }
  datakit::WriteFile(folder / "names", names);
  const std::string model = "/usr/share/pocketsphinx/model/en-us/";
  Run("cd " + folder.path() +
      " && pocketsphinx_batch -adcin yes -cepdir . -cepext .raw -ctl names -hyp heard -hmm " +
      model + "en-us -lm " + model + "en-us.lm.bin -dict " + model + "cmudict-en-us.dict");

  // A line ends with the recording's number and a score, neither of which makes a word.
  std::vector<Words> heard;
  std::ifstream lines(folder / "heard");
  for (std::string line; std::getline(lines, line);) heard.push_back(WordsOf(line));
  return heard;
}

}  // namespace kx::test
