// Writes the rule files of phrasing and prominence, form "PANP"; docs/formats/phrasing-rules.md
// says what the tables mean.
//
//   PandPFile file;
//   file.general_rules = {{{.current = {{"PHR", "^NP"}}, .right = {{"PHR", "^VP"}}}, {4}}};
//   file.accentable_pos = {"NN", "VB"};
//   Bytes bytes = WritePandP(file);
#pragma once

#include <string>
#include <vector>

#include "datakit/riff_writer.h"
#include "fe/prosody/pandp/rules/floatsur.h"
#include "fe/prosody/pandp/rules/rule_format.h"

namespace kx::datakit {

struct PandPFile {
  using Number = prosody::pandp::FLOATSUR;  // {1, 5} is 1.5
  using Operator = prosody::pandp::Operator;
  template <class Key, class Value>
  using Table = std::vector<std::pair<Key, Value>>;

  // A pattern for the string of a domain, or with both empty the test of a flag.
  struct Item {
    std::string domain;
    std::string pattern;
    int flags = 0;  // ItemFlag bits
  };
  struct Rule {
    std::vector<Item> left = {};
    std::vector<Item> current = {};
    std::vector<Item> right = {};
  };
  struct MapEntry {
    std::string key;
    std::string value = {};
    bool is_pattern = false;
    std::string domain = {};  // that the pattern of a token tag tests
  };
  struct Operation {
    Operator kind;
    Number operand = {};
  };
  struct TokenRuleSet {
    Rule selection = {};
    Table<Rule, Number> boundary_rules = {};
    Table<Rule, Operation> word_weight_rules = {};
  };
  struct WeightGroup {
    std::string name;
    Number factor;
    Table<Rule, Number> rules;
  };

  std::vector<std::string> domains = {"ORT", "POS", "TOK", "TOKT", "PHR"};
  Table<std::string, std::string> marker_domains;  // annotation key, name
  // These have the keys that a file must have.
  Table<std::string, std::string> string_settings = {{"COMPOUND_FEATURE_STR", "ACC[0-9]"},
                                                     {"COMPOUND_START_TAG", "S"}};
  Table<std::string, Number> numeric_settings = {{"threshold_weak_bnd", {10}},
                                                 {"threshold_bnd_val_weak", {30}},
                                                 {"threshold_bnd_val_strong", {60}},
                                                 {"threshold_weak_frag", {2}},
                                                 {"prevFactor", {1}},
                                                 {"nextFactor", {1}},
                                                 {"bndFactor", {1}}};
  Table<std::string, Number> pause_domains;

  std::vector<MapEntry> compound_rules;
  bool use_tree = false;
  std::vector<MapEntry> selected_nodes;
  std::vector<MapEntry> primitive_nodes;
  std::vector<MapEntry> node_chunks;

  Table<std::string, Rule> retagging_rules;
  Table<std::string, Rule> subtagging_rules;
  Table<std::string, std::vector<Rule>> phrase_types;

  std::vector<MapEntry> token_tags;
  Table<std::string, Rule> token_pos_rules;
  int token_end_weight = 5;
  std::vector<TokenRuleSet> token_rule_sets;

  Table<Rule, Number> general_rules;
  std::vector<WeightGroup> weight_groups;
  Number pos_weight_factor{1};
  Table<Item, Number> pos_weight_rules;
  Number syllable_weight_factor{1};
  Table<Number, Operation> syllable_weight_rules;

  std::vector<std::string> accentable_pos;
  std::vector<Rule> stress_shift_rules;
};

// The id and the data of each chunk; they may stand in any order.
using PandPChunks = std::vector<std::pair<std::string, Bytes>>;

// Throws std::invalid_argument for a domain that the file does not have.
PandPChunks EncodePandP(const PandPFile& file);
Bytes WritePandP(const PandPChunks& chunks);
inline Bytes WritePandP(const PandPFile& file) { return WritePandP(EncodePandP(file)); }

}  // namespace kx::datakit
