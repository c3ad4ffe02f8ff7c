// The accent-phrasing rules: each names a constituent with features, constrains its parent,
// neighbours and children, and carries instructions and prominence templates. Rules belong to
// rule sets, scenarios list rule sets, and domains list the scenarios that may be used. The file is
// one chunk of 32-bit words that is read where it lies; records refer to each other by index.
#pragma once

#include <iterator>

#include "common/base/byte_reader.h"
#include "fe/mosynt/accent/accent_rules_format.h"
#include "fe/mosynt/data/unification.h"

namespace kx::mosynt {

enum class AccProperty : u32 {
  kOtherBoundary = 1,  // "'OBR'": commands stand at the boundary
  kSentenceStart = 2,  // "'BOS'"
  kSentenceEnd = 3,    // "'EOS'"
  kQuestionEnd = 4,    // "'QOS'"
};

// Which word of a phrase that no rule emphasised the default emphasis falls on.
enum AccDefaultEmphasis : u32 { kEmphasiseFirst = 1, kEmphasiseLast = 2 };

struct AccConsItem {
  u32 cons = 0;
  u32 feat_list = kAccNil;
  u32 next = kAccNil;
};

struct AccNode {
  bool negated = false;
  u32 match = 0;
  u32 accent = 0;  // in prominence templates
  AccNodeKind kind = AccNodeKind::kAny;
  u32 value = 0;  // rule set, constituent or property
  u32 feat_list = kAccNil;
  u32 next = kAccNil;
};

enum class AccChildrenOp : u32 { kSet = 0, kSequence = 1, kExactSequence = 2 };

struct AccChildren {
  AccChildrenOp op = AccChildrenOp::kSet;
  u32 first = kAccNil;
  u32 next = kAccNil;  // the next alternative
};

enum class AccInstrType : u32 {
  kBoundary = 0,
  kEmphasis = 2,
  kRate = 3,
  kPitch = 4,
  kVolume = 5,
  kStress = 6,
};

// What of its target an instruction acts on.
enum AccInstrRange : u32 {
  kRangeWhole = 0,
  kRangeWord = 1,  // the target's first or last word
  kRangeSyllable = 2,
  kRangeSelectedSyllable = 3,
};

struct AccInstr {
  u32 target = kAccNil;
  u32 type = 0;
  u32 value = 0;
  u32 range = kRangeWhole;
  bool right = false;
  u32 syllable = kAccNil;
  u32 next = kAccNil;
};

struct AccRule {
  i32 rule_set = 0;  // below 1: not applied through scenarios
  u32 head = kAccNil;
  u32 parents = kAccNil;
  u32 left = kAccNil;
  u32 right = kAccNil;
  u32 children = kAccNil;
  std::array<u32, 2> syllables{};
  std::array<u32, 2> words{};
  std::array<u32, 2> accents{};
  u32 instructions = kAccNil;
  u32 templates = kAccNil;
  u32 next = kAccNil;  // in the same bucket
  u32 priority = 0;    // 1 or more: tested after the others
};

struct AccRuleSetEntry {
  bool subset = false;  // the member is a scenario
  u32 member = 0;
  u32 cost = 0;
  u32 next = kAccNil;
};

// Scenario and domain names count up to this many characters; the rest is not compared.
inline constexpr size_t kAccScenarioNameLength = 50;

struct AccScenario {
  std::string_view name;
  u32 id = 0;
  u32 entries = kAccNil;
  u32 next = kAccNil;
};

// The rule that a lookup found, and what it looked for.
struct AccMatchEntry {
  u32 cons = 0;
  FeatList feats;
  u32 rule = kAccNil;
};

class KbAccPhr {
 public:
  // A file whose first chunk is something else holds no rules; that is no failure.
  ErrorCode LoadData(const ResourceBundle& rsrc);
  void UnloadData() { *this = {}; }
  bool loaded() const { return !data_.empty(); }

  // 0: the rules are not to be used.
  u32 AccPhrType() const { return type_; }
  // An AccDefaultEmphasis; another value, the middle word.
  u32 AccPhrDefaultEmph() const { return Trailer(1); }
  u32 AccPhrFunctionWords() const { return Trailer(2); }
  u32 AccPhrHierarchy() const { return Trailer(3); }
  u32 AccPhrDomains() const { return Trailer(4); }
  u32 AccPhrScenarios() const { return Trailer(5); }

  // A record that is not there reads as zeros, its links as kAccNil.
  AccConsItem GetConsList(u32 index) const;
  AccNode GetNode(u32 index) const;
  AccChildren GetChildren(u32 index) const;
  AccInstr GetInstr(u32 index) const;
  AccRule GetRule(u32 index) const;
  AccRuleSetEntry GetRuleSet(u32 index) const;
  AccScenario GetScenario(u32 index) const;
  // kMissingArgument for a list that is not there; kAccNil gives the empty list.
  ErrorCode GetFeatList(u32 index, FeatList& list) const;

  // How many records a list of the section can hold; a walk beyond that has met a cycle.
  u32 RecordCount(size_t section) const { return sections_[section].count; }

  // Whether the constituent and list agree with the KB's: the constituents are equal, and the
  // KB's list is empty or unifies with the given one.
  ErrorCode CheckMatchingConsFeat2(u32 kb_cons, u32 kb_feat_list, const ConsFeat& symbol,
                                   bool& match) const;
  // The same with the roles of the lists exchanged.
  ErrorCode CheckMatchingConsFeat3(const ConsFeat& symbol, u32 kb_cons, u32 kb_feat_list,
                                   bool& match) const;
  // The rules whose head node matches.
  ErrorCode LookupAccPhrRule(const ConsFeat& symbol, bool& found, AccMatchEntry& entry) const;
  ErrorCode GetNextAccPhrEntry(bool& found, AccMatchEntry& entry) const;

  enum Section : size_t {
    kConsLists,
    kNodes,
    kChildrenLists,
    kInstructions,
    kRules,
    kRuleSets,
    kScenarios,
    kSectionCount,
  };

 private:
  struct SectionView {
    u32 count = 0;
    PackedArray<u32> words;
  };

  u32 Trailer(size_t word) const { return loaded() ? trailer_.GetOr(word, kAccNil) : kAccNil; }
  PackedArray<u32> Record(Section section, u32 index) const;
  ErrorCode WalkRules(u32 first, bool& found, AccMatchEntry& entry) const;

  DetachedData data_;
  u32 type_ = 0;
  PackedArray<u32> feat_offsets_;
  PackedArray<u32> feat_area_;
  std::array<SectionView, kSectionCount> sections_{};
  PackedArray<u32> trailer_;
  PackedArray<u32> hash_;
};

// Where each kind of record lies, and how it is read.
template <KbAccPhr::Section section, auto get>
struct AccRecordPlace {
  static constexpr KbAccPhr::Section kSection = section;
  static constexpr auto kGet = get;
};
template <class Record>
struct AccRecordKind;
template <>
struct AccRecordKind<AccConsItem> : AccRecordPlace<KbAccPhr::kConsLists, &KbAccPhr::GetConsList> {};
template <>
struct AccRecordKind<AccNode> : AccRecordPlace<KbAccPhr::kNodes, &KbAccPhr::GetNode> {};
template <>
struct AccRecordKind<AccChildren>
    : AccRecordPlace<KbAccPhr::kChildrenLists, &KbAccPhr::GetChildren> {};
template <>
struct AccRecordKind<AccInstr> : AccRecordPlace<KbAccPhr::kInstructions, &KbAccPhr::GetInstr> {};
template <>
struct AccRecordKind<AccRule> : AccRecordPlace<KbAccPhr::kRules, &KbAccPhr::GetRule> {};
template <>
struct AccRecordKind<AccRuleSetEntry> : AccRecordPlace<KbAccPhr::kRuleSets, &KbAccPhr::GetRuleSet> {
};
template <>
struct AccRecordKind<AccScenario> : AccRecordPlace<KbAccPhr::kScenarios, &KbAccPhr::GetScenario> {};

// The records of one list of the knowledge base, in order, each with its index:
//
//   AccList<AccNode> nodes(kb, first);
//   for (const auto [index, node] : nodes) ...
//   KX_TRY(nodes.status());
//
// A list holds no more records than its section, so a list that goes on beyond that has met a
// cycle: it ends there, and status() says kBadKbData until the next walk.
template <class Record>
class AccList {
 public:
  struct Entry {
    u32 index;
    Record record;
  };

  class Iterator {
   public:
    explicit Iterator(AccList& list) : list_(&list) { MoveTo(list.first_); }
    const Entry& operator*() const { return entry_; }
    Iterator& operator++() {
      MoveTo(entry_.record.next);
      return *this;
    }
    bool operator==(std::default_sentinel_t) const { return entry_.index == kAccNil; }

   private:
    void MoveTo(u32 index) {
      entry_.index = kAccNil;
      if (index == kAccNil) return;
      if (++steps_ > list_->limit_) {
        list_->cycle_ = true;
        return;
      }
      entry_ = {index, (list_->kb_->*AccRecordKind<Record>::kGet)(index)};
    }

    AccList* list_;
    u64 steps_ = 0;
    Entry entry_{kAccNil, {}};
  };

  AccList(const KbAccPhr& kb, u32 first)
      : kb_(&kb), first_(first), limit_(u64(kb.RecordCount(AccRecordKind<Record>::kSection)) + 1) {}

  Iterator begin() {
    cycle_ = false;
    return Iterator(*this);
  }
  std::default_sentinel_t end() const { return {}; }
  ErrorCode status() const { return cycle_ ? kBadKbData : kOk; }

 private:
  const KbAccPhr* kb_;
  u32 first_;
  u64 limit_;  // records
  bool cycle_ = false;
};

bool tts_kx_mosyntkbaccphr_CheckMatchingConsFeat(const ConsFeat& a, const ConsFeat& b);

// Text forms for traces.
void tts_kx_mosyntkbaccphr_WriteAccPhrNode(MosyntEnv& env, const KbSymTab& symtab,
                                           const KbAccPhr& kb, u32 node);
void tts_kx_mosyntkbaccphr_WriteRuleHeadline(MosyntEnv& env, const KbSymTab& symtab,
                                             const KbAccPhr& kb, u32 rule);
void tts_kx_mosyntkbaccphr_WriteChildrenList(MosyntEnv& env, const KbSymTab& symtab,
                                             const KbAccPhr& kb, std::string_view prefix,
                                             u32 children);
void tts_kx_mosyntkbaccphr_WriteInstruction(MosyntEnv& env, const KbSymTab& symtab,
                                            const KbAccPhr& kb, u32 instruction);
void tts_kx_mosyntkbaccphr_WritePromTemplate(MosyntEnv& env, const KbSymTab& symtab,
                                             const KbAccPhr& kb, u32 children);

}  // namespace kx::mosynt
