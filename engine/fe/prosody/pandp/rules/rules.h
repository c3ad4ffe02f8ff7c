// A language's rules for phrasing and prominence ("PandP"), as they are held in memory. Every index
// in the tables was checked when they were read.
#pragma once

#include <optional>

#include "common/datafiles/riff_reader.h"
#include "common/regex/regex.h"
#include "fe/prosody/common/phrasing.h"
#include "fe/prosody/pandp/rules/floatsur.h"
#include "fe/prosody/pandp/rules/rule_format.h"

namespace kx::prosody::pandp {

inline constexpr ErrorCode kPandPFailure = kPhrasingModule.Error(Reason::kFailure);

// How much of the matching is traced.
enum DetailTrace : u16 { kTraceRules = 1, kTraceSteps = 2 };

// A run of the elements of one of the tables.
struct Run {
  u32 first = 0;
  u32 count = 0;

  template <class T>
  std::span<const T> In(const Vector<T>& table) const {
    return table.span().subspan(first, count);
  }
};

// Tests one string with a pattern, or tests a flag of the word.
struct RegexItem {
  u16 domain = 0;
  u16 regex = 0;
  u8 flags = 0;

  bool Has(ItemFlag flag) const { return (flags & flag) != 0; }
  bool TestsString() const {
    return (flags & (kHasComma | kMoveToNext | kIsLastInPhr | kIsFirstInPhr)) == 0;
  }
};

// Holds when all the items of its three contexts match.
struct PandPRule {
  Run left;
  Run current;
  Run right;
};

// The key of a map entry.
struct MapKey {
  std::optional<RegexItem> pattern;
  std::string_view literal;  // when there is no pattern
};

struct Operation {
  Operator kind = Operator::kAdd;
  FLOATSUR operand;

  FLOATSUR ApplyTo(FLOATSUR number) const;
};

template <class Condition, class Value>
struct Entry {
  Condition condition;
  Value value;
};
using TagRule = Entry<PandPRule, std::string_view>;
using WeightRule = Entry<PandPRule, FLOATSUR>;
using MapEntry = Entry<MapKey, std::string_view>;
using NamedNumber = Entry<std::string_view, FLOATSUR>;

// A kind of string that words have. A marker domain takes its spans from an annotation key.
struct Domain {
  std::string_view name;
  std::optional<std::string_view> source_key = {};
};

// The domains that the passes know. One that the file does not name shares the first.
struct CoreDomains {
  size_t ort = 0;   // the word's text
  size_t pos = 0;   // its part of speech
  size_t tok = 0;   // its tag inside a token
  size_t tokt = 0;  // the spans of tokens, labelled with their types
  size_t phr = 0;   // the spans of syntactic chunks
};

struct TokenRuleSet {
  Run boundary_rules;     // in token_boundary_rules
  Run word_weight_rules;  // in token_word_weight_rules
};

struct WeightGroup {
  FLOATSUR factor;
  Run rules;  // in group_weight_rules
};

struct Thresholds {
  FLOATSUR weak_bnd;        // a boundary of less weight may be given up
  FLOATSUR bnd_val_weak;    // the least value of a weak boundary
  FLOATSUR bnd_val_strong;  // and of a strong one
  FLOATSUR weak_frag;       // the least weight of a phrase
  FLOATSUR prev_factor;
  FLOATSUR next_factor;
  FLOATSUR bnd_factor;
};

// Until rules are read, all tables are empty and words have the domains ORT and POS.
struct PandPRules {
  static constexpr u32 kForm = FourCC("PANP");
  static constexpr u32 kVersion = RiffVersion(5, 2, 4);

  explicit PandPRules(const ResourceBundle& rsrc)
      : heap(rsrc.heap), log(rsrc, kPhrasingModule), regex(rsrc) {}

  // These are empty for what the file does not have.
  std::string_view DomainName(size_t domain) const;
  std::string_view RegexSource(size_t index) const;
  std::optional<std::string_view> GetStrSetting(std::string_view key) const;
  std::optional<size_t> FindPauseDomain(std::string_view name) const;

  // Whether a stored pattern is found in the text, which must not be empty.
  ErrorCode Search(size_t regex_index, const RegexSubject& text, bool& found);
  // The same for a key, whose domain and flags play no part.
  ErrorCode MatchKey(const MapKey& key, std::string_view text, bool& matched);
  // The first entry whose key matches, or null.
  ErrorCode LookUp(std::span<const MapEntry> map, std::string_view text, const MapEntry*& found);
  // The feature, among those between commas in a part of speech, that tells a compound's accent.
  ErrorCode GetCompoundAccent(std::string_view pos, std::optional<std::string_view>& feature);

  Heap heap;
  Log log;
  RegexInstance regex;
  RiffDetachedData string_pool;
  RiffDetachedData regex_source_pool;
  Vector<RegexPattern> patterns{heap};
  Vector<std::string_view> regex_sources{heap};
  Vector<RegexItem> items{heap};  // of all rules

  std::array<u16, 3> configuration{};
  Vector<Entry<std::string_view, std::string_view>> string_settings{heap};
  Vector<NamedNumber> numeric_settings{heap};
  Vector<NamedNumber> pause_domains{heap};  // milliseconds
  Vector<Domain> domains{heap};
  size_t domain_count = 2;  // never 0
  CoreDomains core{.pos = 1};

  Vector<MapEntry> compound_rules{heap};
  std::string_view compound_start_tag;
  RegexPattern compound_feature;

  bool use_tree = false;
  Vector<MapEntry> selected_nodes{heap};
  Vector<MapEntry> primitive_nodes{heap};
  Vector<MapEntry> node_chunks{heap};

  Vector<TagRule> retagging_rules{heap};
  Vector<TagRule> subtagging_rules{heap};
  Vector<Entry<Run, std::string_view>> phrase_types{heap};
  Vector<PandPRule> phrase_type_rules{heap};

  Vector<MapEntry> token_tags{heap};
  Vector<TagRule> token_pos_rules{heap};
  FLOATSUR token_end_weight;
  Vector<Entry<PandPRule, TokenRuleSet>> token_rule_sets{heap};
  Vector<WeightRule> token_boundary_rules{heap};
  Vector<Entry<PandPRule, Operation>> token_word_weight_rules{heap};

  Vector<WeightRule> general_rules{heap};
  Vector<WeightGroup> weight_groups{heap};
  Vector<WeightRule> group_weight_rules{heap};
  FLOATSUR pos_weight_factor;
  Vector<Entry<RegexItem, FLOATSUR>> pos_weight_rules{heap};
  FLOATSUR syllable_weight_factor;
  Vector<Entry<FLOATSUR, Operation>> syllable_weight_rules{heap};
  Thresholds file_thresholds;

  Vector<std::string_view> accentable_pos{heap};
  Vector<PandPRule> stress_shift_rules{heap};

  // What parameters can change from request to request.
  Thresholds thresholds;
  u16 detail_trace = 0;
  bool use_compound = false;  // annotations mark compounds as spans
};

}  // namespace kx::prosody::pandp
