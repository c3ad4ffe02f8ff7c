// The statistical voice model that Lark and Wren are converted from, as its file has it: for each
// state of a phoneme, a tree of questions about the context whose leaves are Gaussian densities.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kx::samples {

// Means and variances: of each state's length, or of a vector, its slope and its curvature.
struct SourcePdf {
  std::vector<double> means;
  std::vector<double> variances;
  double voiced_weight = 1;
};

struct SourceQuestion {
  std::string name;  // such as "L-Nasal" or "Seg_Fw<=2"
  // What each of its patterns looks for: a phoneme's name, a number, or "x" for "undefined".
  std::vector<std::string> values;
};

struct SourceTree {
  struct Branch {
    bool is_leaf = true;
    int index = 0;  // of a density, or the key of a node
  };
  struct Node {
    SourceQuestion question;
    Branch no;
    Branch yes;
  };

  std::map<int, Node> nodes;  // the root's key is 0
  std::vector<SourcePdf> pdfs;
};

struct SourceModel {
  double hertz = 0;
  double warping = 0;  // of the spectrum's frequency axis
  int frame_ms = 0;
  std::size_t cepstrum_size = 0;

  SourceTree durations;
  std::vector<SourceTree> spectrum;  // by state
  std::vector<SourceTree> log_f0;
};

SourceModel ReadSourceModel(const std::filesystem::path& path);

}  // namespace kx::samples
