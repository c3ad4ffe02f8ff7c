// The file is a header of "KEY:value" lines, some of which give ranges of bytes in the data behind
// it. Densities are little-endian floats; questions and trees are text.
#include "samples/data/parametric/source_model.h"

#include <algorithm>
#include <bit>
#include <sstream>

#include "common/base/byte_reader.h"
#include "datakit/byte_writer.h"

namespace kx::samples {
namespace {

constexpr std::size_t kWindows = 3;

// Splits the file once, on construction, into the header's values by key and the data as one
// string. Number and Section throw on a key that the header lacks.
class ModelFile {
 public:
  explicit ModelFile(const datakit::Bytes& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // Stopping at the marker leaves the stream good and placed on the first byte behind that line,
    // from which the ranges count. Running out of lines leaves it failed instead, and the check
    // below throws.
    for (std::string line; std::getline(in, line) && line != "[DATA]";) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) header_[line.substr(0, colon)] = line.substr(colon + 1);
    }
    if (!in) throw std::runtime_error("the voice model has no data");
    data_ = in.str().substr(in.tellg());
  }

  // The value, or what follows its "=".
  double Number(const std::string& key) const { return std::stod(Behind('=', header_.at(key))); }

  std::string Section(const std::string& key) const {
    const std::string& range = header_.at(key);
    // Both ends are included: for "10-19", stoul stops at the dash and gives 10, and the length is
    // 19 + 1 - 10, or ten bytes.
    const std::size_t first = std::stoul(range), last = std::stoul(Behind('-', range));
    return data_.substr(first, last + 1 - first);
  }

 private:
  // Without the mark, find gives npos, which wraps to 0 when 1 is added, so the whole text comes
  // back. Number relies on this for values that have no "=".
  static std::string Behind(char mark, const std::string& text) {
    return text.substr(text.find(mark) + 1);
  }

  std::map<std::string, std::string> header_;
  std::string data_;
};

// "*^ng-*" gives "ng", and "*/B:1-*" gives "1".
std::string ValueIn(const std::string& pattern) {
  std::string value;
  for (const unsigned char c : pattern) {
    if (std::islower(c) || std::isdigit(c)) value += char(c);
  }
  return value;
}

// A node's key, or a leaf's name, which ends with its number from 1.
SourceTree::Branch ParseBranch(const std::string& word) {
  if (!word.starts_with('"')) return {false, std::stoi(word)};
  // A quoted name that ends in _12 gives index 11, as stoi stops at the closing quote.
  return {true, std::stoi(word.substr(word.rfind('_') + 1)) - 1};
}

std::vector<SourceTree> ParseTrees(const std::string& text) {
  std::map<std::string, SourceQuestion> questions;
  std::vector<SourceTree> trees;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, name, no, yes;
    words >> first >> name;
    if (first == "QS") {
      questions[name].name = name;
      for (std::string pattern; std::getline(words, pattern, ',');) {
        questions[name].values.push_back(ValueIn(pattern));
      }
    } else if (first.starts_with("{*}")) {
      trees.emplace_back();
    } else if (words >> no >> yes) {
      // Each node takes a copy of its question, which must have been read by then, as an unknown
      // name throws. A line of fewer than four words adds no node.
      trees.at(trees.size() - 1).nodes[std::stoi(first)] = {questions.at(name), ParseBranch(no),
                                                            ParseBranch(yes)};
    }
  }
  return trees;
}

void ReadPdfs(const std::string& section, std::size_t size, bool weighted,
              std::vector<SourceTree>& trees) {
  const datakit::Bytes bytes = datakit::ToBytes(section);
  ByteReader in(bytes);
  const auto next = [&] { return std::bit_cast<float>(in.U32()); };
  // The counts of all the trees come first, then the densities tree by tree, so this loop must
  // finish before the next one starts.
  for (SourceTree& tree : trees) tree.pdfs.resize(in.U32());
  for (SourceTree& tree : trees) {
    for (SourcePdf& pdf : tree.pdfs) {
      std::generate_n(std::back_inserter(pdf.means), size, next);
      std::generate_n(std::back_inserter(pdf.variances), size, next);
      if (weighted) pdf.voiced_weight = next();
    }
  }
  // Left-over bytes are refused as well as missing ones, which catches a wrong size or count.
  if (!in.ok() || !in.at_end()) throw std::runtime_error("the voice model's densities do not fit");
}

}  // namespace

SourceModel ReadSourceModel(const std::filesystem::path& path) {
  const ModelFile file(datakit::ReadFile(path));
  SourceModel model;
  model.hertz = file.Number("SAMPLING_FREQUENCY");
  model.warping = file.Number("OPTION[MCP]");
  // The period is in samples: 240 of them at 48000 Hz make 5 ms. A fraction would be cut off.
  model.frame_ms = int(1000 * file.Number("FRAME_PERIOD") / model.hertz);
  model.cepstrum_size = std::size_t(file.Number("VECTOR_LENGTH[MCP]"));

  std::vector<SourceTree> durations = ParseTrees(file.Section("DURATION_TREE"));
  // A single density holds the lengths of all the states, so its size is their number, and one
  // tree is enough.
  ReadPdfs(file.Section("DURATION_PDF"), std::size_t(file.Number("NUM_STATES")), false, durations);
  model.durations = std::move(durations.at(0));
  model.spectrum = ParseTrees(file.Section("STREAM_TREE[MCP]"));
  ReadPdfs(file.Section("STREAM_PDF[MCP]"), kWindows * model.cepstrum_size, false, model.spectrum);
  model.log_f0 = ParseTrees(file.Section("STREAM_TREE[LF0]"));
  ReadPdfs(file.Section("STREAM_PDF[LF0]"), kWindows, true, model.log_f0);
  return model;
}

}  // namespace kx::samples
