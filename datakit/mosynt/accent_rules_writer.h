// Writes the accent-phrasing rules of the morpho-syntactic analyser. Records refer to each other by
// their index in their vector, or by kNil.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datakit/mosynt/grammar_writer.h"
#include "fe/mosynt/accent/accent_rules_format.h"

namespace kx::datakit::accent {

using std::uint32_t;

constexpr uint32_t kNil = mosynt::kAccNil;

// Match bits of a node.
enum : uint32_t {
  kOwn = mosynt::kMatchOwnNode,
  kRelated = mosynt::kMatchRelated,
  kRecursive = mosynt::kMatchRecursive,
};
// Kinds of a node.
enum : uint32_t {
  kAny = uint32_t(mosynt::AccNodeKind::kAny),
  kRuleSet = uint32_t(mosynt::AccNodeKind::kRuleSet),
  kConsFeat = uint32_t(mosynt::AccNodeKind::kConsFeat),
  kProperty = uint32_t(mosynt::AccNodeKind::kProperty),
};

struct ConsItem {
  uint32_t cons = 0;
  uint32_t feat_list = kNil;
  uint32_t next = kNil;
};

struct Node {
  bool negated = false;
  uint32_t match = 0;
  uint32_t accent = 0;
  uint32_t kind = kAny;
  uint32_t value = 0;  // rule set, constituent or property
  uint32_t feat_list = kNil;
  uint32_t next = kNil;
};

struct Children {
  uint32_t op = 0;  // 0 set, 1 sequence, 2 exact sequence
  uint32_t first = kNil;
  uint32_t next = kNil;
};

struct Instruction {
  uint32_t target = kNil;
  uint32_t type = 0;  // 0 boundary, 2 emphasis, 3 rate, 4 pitch, 5 volume, 6 stress
  uint32_t value = 0;
  uint32_t range = 0;
  bool right = false;
  uint32_t syllable = kNil;
  uint32_t next = kNil;
};

struct Rule {
  int rule_set = 1;  // an atom; negated for a rule that scenarios do not apply
  uint32_t head = kNil;
  uint32_t parents = kNil;
  uint32_t left = kNil;
  uint32_t right = kNil;
  uint32_t children = kNil;
  std::array<uint32_t, 2> syllables{0, 999};
  std::array<uint32_t, 2> words{0, 999};
  std::array<uint32_t, 2> accents{0, 999};
  uint32_t instructions = kNil;
  uint32_t templates = kNil;
  uint32_t priority = 0;
};

struct Entry {
  bool subset = false;  // the member is a scenario
  uint32_t member = 0;
  uint32_t cost = 0;
  uint32_t next = kNil;
};

// A scenario or a domain.
struct Scenario {
  std::string name;
  uint32_t id = 0;  // an atom
  uint32_t entries = kNil;
  uint32_t next = kNil;
};

struct AccentRules {
  uint32_t type = 1;
  std::vector<Features> feature_lists;
  std::vector<ConsItem> cons_items;
  std::vector<Node> nodes;
  std::vector<Children> children;
  std::vector<Instruction> instructions;
  std::vector<Rule> rules;  // the writer chains them by the constituent of their head node
  std::vector<Entry> entries;
  std::vector<Scenario> scenarios;
  uint32_t default_emphasis = 0;
  uint32_t function_words = kNil;
  uint32_t hierarchy = kNil;
  uint32_t domains = kNil;
  uint32_t first_scenario = kNil;
  uint32_t hash_size = 7;
};

AnalyserFile WriteAccentRules(const AccentRules& rules);

}  // namespace kx::datakit::accent
