// The token rules of a language as they lie in memory. Their texts are views into the file.
#pragma once

#include <optional>

#include "common/datafiles/riff_reader.h"
#include "common/regex/regex.h"
#include "fe/normalise/tokentn/common.h"
#include "fe/normalise/tokentn/format.h"

namespace kx::tokentn {

struct FunctionNode {
  Function function = Function::kSequence;
  u8 child_count = 0;
  u16 submatch = 0;  // 0 is the whole match
  u32 first_child = 0;
  std::string_view argument;
  std::string_view module;
};

struct PatternEntry {
  RegexPattern pattern;
  u16 submatch_count = 0;  // 0: as many as a match fills
  Trigger trigger = Trigger::kAny;
};

struct TokenRule {
  const char* name = "";
  u16 pattern = 0;
  std::optional<u32> check;  // the root nodes of the two trees
  std::optional<u32> expansion;
};

struct RuleSet {
  explicit RuleSet(Heap heap) : rules(heap), patterns(heap), nodes(heap) {}

  std::span<const FunctionNode> ChildrenOf(const FunctionNode& node) const {
    return nodes.span().subspan(node.first_child, node.child_count);
  }

  std::string_view name;
  Vector<TokenRule> rules;
  Vector<PatternEntry> patterns;
  Vector<FunctionNode> nodes;
};

struct TnTokenRef {
  u16 set_name = 0;  // among the names of the domain definitions
  u16 block = 0;     // of the rule set with that name
  u16 rule = 0;

  bool operator==(const TnTokenRef& other) const {
    return block == other.block && rule == other.rule;
  }
};

struct TnDomainEntry {
  std::string_view name;
  std::string_view lookup_name;
  bool stands_for_normal = false;
  bool is_normal = false;
  bool has_list = false;
  bool has_pairs = false;
  u16 list = 0;
};

struct DomainDefinitions {
  explicit DomainDefinitions(Heap heap) : set_names(heap), domains(heap), lists(heap) {}

  std::string_view identifier;
  u16 type = 0;  // among equal matches, that of the higher type wins
  Vector<std::string_view> set_names;
  Vector<TnDomainEntry> domains;
  Vector<Vector<TnTokenRef>> lists;
};

struct DomainId {
  u16 block = 0;
  u16 index = 0;

  bool operator==(const DomainId&) const = default;
};

// A region's tag that stands for a domain of another name.
struct TnRemapEntry {
  std::string_view tag;
  std::string_view target;
  DomainId domain;
};

struct TnDataBlock {
  explicit TnDataBlock(Heap heap) : remaps(heap) {}

  Vector<TnRemapEntry> remaps;
  std::optional<RuleSet> rule_set;
  std::optional<DomainDefinitions> definitions;
};

// A domain whose indexes have been checked.
struct Domain {
  DomainId id;
  const DomainDefinitions* definitions = nullptr;
  const TnDomainEntry* entry = nullptr;
  std::span<const TnTokenRef> rules;  // by falling priority; none in a virtual domain
};

// A rule whose indexes have been checked.
struct Rule {
  TnTokenRef ref;
  const RuleSet* set = nullptr;
  const TokenRule* entry = nullptr;

  const char* name() const { return entry->name; }
  const PatternEntry& pattern() const { return set->patterns[entry->pattern]; }
};

// Each reads one chunk (rule_chunks.cpp).
ErrorCode ReadRemaps(ByteReader in, Vector<TnRemapEntry>& remaps);
ErrorCode ReadRuleSet(ByteReader in, Layout layout, RegexInstance& regex, RuleSet& set);
ErrorCode ReadDomainDefinitions(ByteReader in, Layout layout, DomainDefinitions& definitions);

class FEData {
 public:
  FEData(const ResourceBundle& rsrc, const Log& log)
      : rsrc_(rsrc), log_(log), chunks_(rsrc.heap), blocks_(rsrc.heap) {}

  // Nothing must be loaded.
  ErrorCode Load(std::string_view language, RegexInstance& regex);
  void Unload();

  std::span<const TnDataBlock> blocks() const { return blocks_; }
  std::string_view normal_name() const { return normal_name_.value_or(""); }
  bool CountsAsNormal(const TnDomainEntry& domain) const {
    return domain.stands_for_normal || domain.name == normal_name();
  }
  // Null for a tag that no block remaps.
  const TnRemapEntry* FindRemap(std::string_view tag) const;

  // An index beyond its table gives kBeyondTable. A block without definitions gives null.
  ErrorCode GetDefinitions(u16 block, const DomainDefinitions*& definitions) const;
  ErrorCode GetDomain(DomainId id, Domain& domain) const;
  ErrorCode GetRule(TnTokenRef ref, Rule& rule) const;

 private:
  struct Chunk {
    u32 id;
    DetachedData data;
  };
  class ChunkCursor;

  ErrorCode OpenFile(std::string_view language, mrblriff_reader& riff) const;
  ErrorCode ReadBlocks(mrblriff_reader& riff, RegexInstance& regex);
  ErrorCode ReadBlock(ChunkCursor& chunks, Layout layout, RegexInstance& regex);
  ErrorCode Link();
  ErrorCode NoteNormalDomain(const DomainDefinitions& definitions);
  ErrorCode LinkPriorityLists(DomainDefinitions& definitions) const;
  void LinkRemaps(u16 block);
  void WarnOfUnusedPairs(const DomainDefinitions& definitions) const;

  const ResourceBundle& rsrc_;
  Log log_;
  Vector<Chunk> chunks_;
  Vector<TnDataBlock> blocks_;
  std::optional<std::string_view> normal_name_;
};

}  // namespace kx::tokentn
