// Writes IGTree models: RIFF files of form "IGTR".
//
//   IgTree tree{.feature_names = {"word", "next", "class"},
//               .root = {"none", {{"well", {"weak", {{",", {"strong"}}, {kAnyValue,
//               {"weak"}}}}}}}};
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datakit/riff_writer.h"

namespace kx::datakit {

inline constexpr std::nullopt_t kAnyValue = std::nullopt;

struct IgTreeBranch;

struct IgTreeNode {
  IgTreeNode(std::string label);
  IgTreeNode(std::string label, std::vector<IgTreeBranch> branches);

  std::string label;  // the class of a leaf, or the default class of an inner node
  std::vector<IgTreeBranch> branches;
};

struct IgTreeBranch {
  std::optional<std::string> value;  // or kAnyValue
  IgTreeNode child;
};

struct IgTree {
  // One name for each level and a last one for the class, so one for each table.
  std::vector<std::string> feature_names;
  // A path may end above the last level: the node's label is then the class for whatever follows.
  IgTreeNode root;
  std::vector<std::pair<std::string, std::string>> parameters = {};
  std::optional<std::string> accentable_pos = {};
  std::vector<int> feature_order = {};  // the feature that each level tests; empty: its own number
  // A node without branches above the last level ends its path there, with its label as the class.
  // Only for trees without kAnyValue, where a path that finds no branch takes its node's label.
  bool short_paths = false;
};

Bytes WriteIgTree(const IgTree& tree, const RiffOptions& options = {});

}  // namespace kx::datakit
