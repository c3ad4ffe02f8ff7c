// Accent phrasing by the accent patterns and properties of the symbol table. Accent levels count
// from 1, the strongest; kUnaccentable and above cannot carry an accent.
#include "fe/mosynt/accent/accent_phrasing.h"

namespace kx::mosynt {
namespace {

// Boundaries between the children of the root get this index, and each level further down gets one
// more. A higher index is a weaker boundary, which melts earlier.
constexpr i32 kFirstPhraseDepth = 3;
// Size of the table in Melt that records which levels occur; higher indexes are still handled,
// with a message.
constexpr i32 kIndexLevelLimit = 100;
// Ways of matching that one pattern may try at a node; patterns with many stars could try more,
// and such data is refused.
constexpr u32 kMatchBudget = 100000;
// Words of at most this many syllables are short, of more than the other long.
constexpr i16 kShortWordSyllables = 2;
constexpr i16 kLongWordSyllables = 4;

// A range is tested because raising also takes unaccentable leaves beyond kUnaccentable. Level 0,
// which the final record reports, is not accented either.
bool Accented(i32 level) { return level >= 1 && level < kUnaccentable; }

// A word is an inner node with one leaf as its only child: the constituent is on the inner node,
// the accent level on the leaf. Patterns can thus name the word's constituent and, inside it, the
// level.
struct AccTreeNode {
  explicit AccTreeNode(Heap heap) : children(heap) {}

  bool IsWord() const { return !children.empty() && children[0].leaf; }

  i32 start = 0;
  i32 end = 0;
  bool leaf = false;
  SymbolId cons = kNoSymbol;  // of an inner node
  i32 level = 0;              // of a leaf
  Vector<AccTreeNode> children;
};

using AccTreeSpan = std::span<AccTreeNode>;

// Stands for the boundary before a word and for the phrase from there to the next kept boundary.
// When a boundary melts, its accents and syllables are added to the record before it, while the
// record itself stays in place so that its word still gets an accent.
struct BoundRecord {
  i16 index = 0;  // of the boundary before the word; kNoStrength once removed
  i16 accents = 0;
  i16 syllables = 0;
  i32 position = 0;
  i32 start = 0;
  i32 end = 0;
  SymbolId cons = kNoSymbol;
  AccTreeNode* leaf = nullptr;  // none for the final record
  MosyntPhraseType type = MosyntPhraseType::kNone;

  bool kept() const { return index >= 0; }
  // The final record has no word and gives 0, which the searches for a nucleus skip.
  i32 level() const { return leaf != nullptr ? leaf->level : 0; }
};

// Works in two stages. First the syntax tree is copied and accent levels are set on its leaves
// from the bottom up; then the words are laid out as a flat list of boundary records, which the
// later steps thin out, type and renumber. The records point at the leaves, so both stages change
// the same levels.
class PatternPhrasing {
 public:
  PatternPhrasing(MosyntEnv& env, const AccPhrSettings& settings, const KbSymTab& symtab,
                  SentTermData& data)
      : env_(env),
        settings_(settings),
        symtab_(symtab),
        data_(data),
        records_(env.heap()),
        patterns_(env.heap()) {
    // The wildcard constituent carries the switches that hold for the whole symbol table.
    const SymbolId wild = symtab.special().wild_cons;
    use_corr_ = symtab.HasIntPropValue(wild, Property::kUseCorrAccentuation, 1);
    use_left_ = symtab.HasIntPropValue(wild, Property::kUseLeftPhraseAcc, 1);
    avoid_deletion_ = symtab.HasIntPropValue(wild, Property::kAvoidPostcycPhrDel, 1);
  }

  // The order matters: phrase types go to the boundaries that survive melting and deletion, levels
  // are renumbered within those final phrases, and the reduction of pitch accents needs both the
  // types and the renumbered levels.
  ErrorCode Run(const SyntNode& root) {
    // The records hold pointers to leaves of this tree, so it must live, unmoved, until Output is
    // done.
    AccTreeNode tree(env_.heap());
    KX_TRY(Build(root, tree, 0));
    bool counts = false;
    KX_TRY(Accentuate(AccTreeSpan(&tree, 1), counts));
    KX_TRY(InitialPhrasing(tree, kFirstPhraseDepth, kFinalBound));
    // Without a word there is nothing to write, and no last record to take the end position from.
    if (records_.empty()) return kOk;
    const BoundRecord& last = records_.back();
    // The closing record gives the last phrase an end, so later loops can treat each phrase as the
    // span between two kept boundaries. Its fields are read from `last` before Add runs, since Add
    // may move the records.
    KX_TRY(Own(records_.Add({.index = FinalStrength(data_.GetSentTermCommList(last.end)),
                             .position = last.end,
                             .start = last.end,
                             .end = last.end})));
    Trace("initial phrasing: ");
    Melt();
    if (!avoid_deletion_) DeletePostcyclic();
    Trace("after postcyclic deletion: ");
    SetPhraseTypes();
    Trace("after setting phrase types: ");
    NormaliseAccents();
    Trace("accent normalization and accent limitation: ");
    ReducePitchAccents();
    Trace("reduction of pitch accents: ");
    return Output();
  }

 private:
  // Without a property table every word counts as accentable, because Build only rules out values
  // below 1.
  i32 MaxAcc(SymbolId cons) const {
    return symtab_.PropTabAvailable() ? symtab_.IntPropValue(cons, Property::kMaxAcc) : 1;
  }

  ErrorCode Build(const SyntNode& node, AccTreeNode& built, size_t depth) {
    // The later recursive steps walk this same tree, so the limit bounds their depth too.
    if (depth >= kMaxTreeDepth) return kModule.Error(Reason::kLimitReached);
    built.start = node.start;
    built.end = node.end;
    built.cons = node.symbol.cons;
    if (node.terminal) {
      KX_TRY(Own(built.children.Emplace(env_.heap())));
      AccTreeNode& leaf = built.children[0];
      leaf.leaf = true;
      leaf.start = node.start;
      leaf.end = node.end;
      // Every accentable word starts at the strongest level; the patterns then weaken all but the
      // word they pick.
      leaf.level = MaxAcc(node.symbol.cons) < 1 ? kUnaccentable : 1;
      return kOk;
    }
    // Reserving room first keeps finished subtrees from being moved while their siblings are
    // added.
    KX_TRY(Own(built.children.Reserve(node.children.size())));
    for (const SyntNode& child : node.children) {
      KX_TRY(Own(built.children.Emplace(env_.heap())));
      KX_TRY(Build(child, built.children.back(), depth + 1));
    }
    return kOk;
  }

  // Whether the node now counts as one accented unit.
  // `nodes` is the node and its following siblings.
  ErrorCode Accentuate(AccTreeSpan nodes, bool& counts) {
    AccTreeNode& node = nodes[0];
    if (node.leaf) {
      // Only level 1 counts, so an unaccentable word adds nothing to the sum of its parent.
      counts = node.level == 1;
      return kOk;
    }
    i32 sum = 0;
    for (size_t c = 0; c < node.children.size(); ++c) {
      bool child_counts = false;
      // Children come first, so the patterns of a node see the levels already settled below it.
      // Each child is passed with its following siblings, which matching uses when use_corr_ is
      // off.
      KX_TRY(Accentuate(node.children.span().subspan(c), child_counts));
      sum += child_counts;
    }
    counts = sum > 0;
    // With fewer than two accented units there is no rivalry to settle, so the levels stay and
    // only the count goes up to the parent.
    if (sum < 2) return kOk;
    counts = true;
    std::optional<AccTreeNode*> marked;
    if (settings_.trace_level >= kTraceSteps) {
      TraceLn("applying pattern for constituent ", symtab_.ConsSymString(node.cons));
    }
    // patterns_ is one buffer shared by all levels of the recursion. It is filled only after the
    // children are done, or they would overwrite it.
    KX_TRY(symtab_.GetAccPatVals(node.cons, patterns_));
    // A pattern is a single tree, so that without this property a node followed by siblings
    // matches none.
    const AccTreeSpan matched_nodes = use_corr_ ? nodes.first(1) : nodes;
    bool matched = false;
    KX_TRY(MatchPatterns(matched_nodes, marked, matched));
    // A constituent whose own patterns do not fit, or that has none, falls back on those of the
    // wildcard constituent. If these fail too, the levels are left alone.
    if (!matched) {
      if (settings_.trace_level >= kTraceSteps) TraceLn("applying default pattern");
      KX_TRY(symtab_.GetAccPatVals(symtab_.special().wild_cons, patterns_));
      KX_TRY(MatchPatterns(matched_nodes, marked, matched));
    }
    // Two words at level 1 with the second marked become 2 and 1. A match that marked no leaf
    // weakens every leaf below the node.
    if (matched) RaiseLeaves(node, marked.value_or(nullptr));
    if (settings_.trace_level >= kTraceResults) {
      TraceAccents(node, "after accentuation of ", symtab_.ConsSymString(node.cons));
    }
    if (!symtab_.HasIntPropValue(node.cons, Property::kNoAccShift, 1)) {
      RhythmicShift(node);
      if (settings_.trace_level >= kTraceResults) {
        TraceAccents(node, "accentuation after rhythmic shift: ", "");
      }
    }
    return kOk;
  }

  // Patterns are tried in their stored order and the first that fits wins. The caller must set
  // `matched` to false beforehand, since an empty list leaves it untouched.
  ErrorCode MatchPatterns(AccTreeSpan nodes, std::optional<AccTreeNode*>& marked, bool& matched) {
    for (const AccPat& pattern : patterns_) {
      // Each pattern gets the full budget, so a costly one does not use up the share of the next.
      budget_ = kMatchBudget;
      exhausted_ = false;
      AccTreeNode* mark = nullptr;
      matched = Match(nodes, std::span(&pattern, 1), mark);
      // Once the budget is gone, Match returns false on the way out as well. Taking that for "no
      // match" would quietly choose another pattern, so it is reported as an error.
      if (exhausted_) {
        env_.WriteLn("*** too many ways of matching an accent pattern");
        return kBadKbData;
      }
      if (!matched) continue;
      if (mark != nullptr) marked = mark;
      return kOk;
    }
    return kOk;
  }

  bool IsStar(const AccPat& pattern) const {
    const SpecialSymbols& special = symtab_.special();
    // Elements that stand for a level have kNoSymbol as their constituent; the first test keeps
    // them from ever counting as stars.
    return pattern.cons != kNoSymbol &&
           (pattern.cons == special.star_cons || pattern.cons == special.star2_cons);
  }

  // The first successful way wins; `mark` is the leaf that a level of 1 picked on that way.
  bool Match(AccTreeSpan nodes, std::span<const AccPat> patterns, AccTreeNode*& mark) {
    if (budget_ == 0) {
      exhausted_ = true;
      return false;
    }
    --budget_;
    if (settings_.trace_level >= kTraceSteps) TraceMatch(nodes, patterns);
    // Both lists must run out together. With no nodes left, one remaining star still fits because
    // it may stand for nothing, but two elements do not, even if both are stars.
    if (patterns.empty()) return nodes.empty();
    if (nodes.empty()) return patterns.size() == 1 && IsStar(patterns[0]);
    const AccPat& pattern = patterns[0];
    AccTreeNode& first = nodes[0];
    const SpecialSymbols& special = symtab_.special();
    // A way that fails further on may already have marked a leaf. Putting the old mark back keeps
    // it out of the next attempt.
    AccTreeNode* const before = mark;
    const auto attempt = [&](AccTreeSpan x, std::span<const AccPat> y) {
      if (Match(x, y, mark)) return true;
      mark = before;
      return false;
    };
    // An element without a constituent asks for a leaf of exactly this level. A leaf is the only
    // child of its word, so no siblings are left to compare. Only level 1 marks the leaf, which
    // RaiseLeaves then spares.
    if (pattern.cons == kNoSymbol) {
      if (!first.leaf || first.level != pattern.number) return false;
      if (pattern.number == 1) {
        mark = &first;
        if (settings_.trace_level >= kTraceSteps) TraceLn("=== node marked");
      }
      return true;
    }
    // This star takes as many nodes as it can, the other one below as few. The order decides which
    // leaf is marked: for two words at level 1 and the elements star, wildcard holding 1, star,
    // this kind marks the second word and the other kind the first.
    if (pattern.cons == special.star2_cons) {
      return attempt(nodes.subspan(1), patterns) ||
             attempt(nodes.subspan(1), patterns.subspan(1)) || attempt(nodes, patterns.subspan(1));
    }
    if (pattern.cons == special.star_cons) {
      return attempt(nodes, patterns.subspan(1)) ||
             attempt(nodes.subspan(1), patterns.subspan(1)) || attempt(nodes.subspan(1), patterns);
    }
    const std::span<const AccPat> inner = pattern.children.span();
    if (pattern.cons == special.wild2_cons) {
      // Here the inner elements are matched against a single node, first this one and then its
      // descendants; the plain wildcard matches them against the node's children.
      if (!MatchSomewhereBelow(first, inner, mark)) return false;
    } else if (pattern.cons == special.wild_cons) {
      // A leaf has no children, so that it matches a wildcard without elements.
      if (!attempt(first.children.span(), inner)) return false;
    } else {
      if (first.leaf || first.cons != pattern.cons || !attempt(first.children.span(), inner)) {
        return false;
      }
    }
    // The node itself fits, so its following siblings must fit the remaining elements. If they do
    // not, the mark set inside the node is dropped too.
    if (attempt(nodes.subspan(1), patterns.subspan(1))) return true;
    mark = before;
    return false;
  }

  // Tries the node before its descendants and goes from left to right, so the highest and leftmost
  // fit wins.
  bool MatchSomewhereBelow(AccTreeNode& node, std::span<const AccPat> inner, AccTreeNode*& mark) {
    AccTreeNode* const before = mark;
    if (Match(AccTreeSpan(&node, 1), inner, mark)) return true;
    mark = before;
    for (AccTreeNode& child : node.children) {
      if (MatchSomewhereBelow(child, inner, mark)) return true;
    }
    return false;
  }

  static void RaiseLeaves(AccTreeNode& node, const AccTreeNode* marked) {
    if (node.leaf) {
      // A higher number is a weaker accent. A null `marked` equals no leaf, so all of them are
      // raised.
      if (&node != marked) ++node.level;
      return;
    }
    for (AccTreeNode& child : node.children) RaiseLeaves(child, marked);
  }

  // A window of the last three accented leaves.
  struct ShiftWindow {
    // Once three leaves are in, every further accented leaf makes a new window that overlaps the
    // last one by two.
    std::array<AccTreeNode*, 3> leaves{};
    size_t count = 0;
  };

  // The window starts empty for each node, so accents outside the node have no influence on the
  // shift.
  static void RhythmicShift(AccTreeNode& node) {
    ShiftWindow window;
    Shift(node, window);
  }

  static void Shift(AccTreeNode& node, ShiftWindow& window) {
    if (!node.leaf) {
      for (AccTreeNode& child : node.children) Shift(child, window);
      return;
    }
    // Leaves that cannot carry an accent are passed over, so the three in the window need not be
    // neighbours.
    if (!Accented(node.level)) return;
    std::shift_left(window.leaves.begin(), window.leaves.end(), 1);
    window.leaves[2] = &node;
    if (++window.count < 3) return;
    i32& a = window.leaves[0]->level;
    i32& b = window.leaves[1]->level;
    i32& c = window.leaves[2]->level;
    // Moves a secondary accent away from the main one: 3 2 1 becomes 2 3 1, and in the mirrored
    // case 1 2 3 becomes 1 3 2. The new levels are stored in the tree at once, so the next window
    // already works with them.
    if (c == 1 && b == 2 && (a == 2 || a == 3)) {
      b = 3;
      a = 2;
    } else if (a == 1 && b == 2 && (c == 2 || c == 3)) {
      b = 3;
      c = 2;
    }
  }

  // The first child takes over the index of its parent, so the boundary before a phrase has the
  // index of the outermost phrase that begins there. For a root with word A and phrase B of two
  // words, the indexes are kFinalBound, 3 and 4.
  ErrorCode InitialPhrasing(AccTreeNode& node, i32 depth, i16 index) {
    if (node.IsWord()) return AddWord(node, index);
    for (size_t i = 0; i < node.children.size(); ++i) {
      AccTreeNode& child = node.children[i];
      i16 child_index = index;
      if (i > 0) {
        // The value 0 applies under every parent, any other value only under the parent with that
        // constituent. Such a child gets a weak boundary whatever its depth.
        const bool to_father =
            symtab_.HasIntPropValue(child.cons, Property::kLeftBound2Father, 0) ||
            symtab_.HasIntPropValue(child.cons, Property::kLeftBound2Father, i32(node.cons));
        // The cap keeps a large depth from wrapping to a negative i16, which would read as a
        // removed boundary.
        child_index = i16(to_father ? kWeakBound : std::min(depth, i32(INT16_MAX)));
      }
      if (!child.leaf) KX_TRY(InitialPhrasing(child, depth + 1, child_index));
    }
    return kOk;
  }

  ErrorCode AddWord(AccTreeNode& word, i16 index) {
    const MosyntPunctType punct =
        tts_kx_mosyntdata_GetPunctFromCommandList(data_.GetSentTermCommList(word.start)).type;
    // Punctuation inside the sentence strengthens only weak or deeper boundaries; one that is
    // already strong or final keeps its index.
    if (index >= kWeakBound && tts_kx_mosyntknowl_IsIntraSentPunct(punct)) index = kStrongBound;
    i32 syllables = 1;
    for (const PhonEle& phone : data_.GetSentTermWordPhonList(word.start)) {
      // Each separator adds a syllable to the initial one, so two separators make three syllables.
      // Entries that are boundaries do not count.
      syllables += !phone.is_bound && phone.id == symtab_.special().syll_sep;
    }
    AccTreeNode& leaf = word.children[0];
    return Own(records_.Add({.index = index,
                             .accents = i16(Accented(leaf.level)),
                             .syllables = i16(std::min(syllables, i32(INT16_MAX))),
                             .position = word.start,
                             .start = word.start,
                             .end = word.end,
                             .cons = word.cons,
                             .leaf = &leaf}));
  }

  std::optional<size_t> Kept(size_t from, i32 step) const {
    // The search leaves out `from` itself. The signed index lets a step of -1 from record 0 end
    // the loop rather than wrap round.
    for (i64 i = i64(from) + step; i >= 0 && i < i64(records_.size()); i += step) {
      if (records_[size_t(i)].kept()) return size_t(i);
    }
    return std::nullopt;
  }

  // Short words melt into their neighbours more readily, long ones less.
  i32 Limit(const BoundRecord& record) const {
    // With a phrasing setting of 2 the limits are 3 accents for up to 2 syllables, 2 for 3 or 4,
    // and 1 for 5 or more. The count grows as records merge, so a merged phrase is judged by its
    // total length.
    if (record.syllables <= kShortWordSyllables) return settings_.phrasing + 1;
    if (record.syllables > kLongWordSyllables) return settings_.phrasing - 1;
    return settings_.phrasing;
  }

  void Melt() {
    std::array<bool, kIndexLevelLimit> used{};
    bool beyond = false;
    i16 highest = 0;
    for (const BoundRecord& record : records_) {
      if (!record.kept()) continue;
      if (record.index >= kIndexLevelLimit) {
        beyond = true;
      } else {
        used[size_t(record.index)] = true;
      }
      highest = std::max(highest, record.index);
    }
    if (beyond) env_.WriteLn("*** maximum nr of phrase boundary index levels exceeded");
    // The clitic pass goes through all levels before the rhythmic one starts. Each runs from the
    // highest index, the deepest boundary, down to kWeakBound; stronger boundaries never melt.
    for (const bool rhythmic : {false, true}) {
      for (i32 level = highest; level >= kWeakBound; --level) {
        // Levels without a record are skipped; those beyond the table are not tracked and so are
        // always tried.
        if (level < kIndexLevelLimit && !used[size_t(level)]) continue;
        // At the lowest phrasing settings weak boundaries survive the rhythmic pass.
        if (rhythmic && level <= kWeakBound && settings_.phrasing <= 1) continue;
        MeltLevel(i16(level), rhythmic);
        if (settings_.trace_level >= kTraceResults) {
          TraceBoundaries(rhythmic ? "after rhythmic melting" : "after clitic melting", level);
        }
      }
    }
  }

  // Goes from left to right, and each merge changes the counts that the next decision uses.
  void MeltLevel(i16 level, bool rhythmic) {
    for (size_t b = 0; b < records_.size(); ++b) {
      BoundRecord& bound = records_[b];
      if (bound.index != level) continue;
      const std::optional<size_t> p = Kept(b, -1);
      const std::optional<size_t> n = Kept(b, 1);
      // The first and the final record lack a neighbour on one side and are therefore never
      // removed.
      if (!p || !n) continue;
      BoundRecord& previous = records_[*p];
      const BoundRecord& next = records_[*n];
      bool remove = false;
      if (!rhythmic) {
        // A phrase without an accent cannot stand alone. It takes in the one after it if its own
        // boundary is no weaker than this one, or joins the one before it if the boundary that
        // follows is stronger.
        remove = (previous.accents == 0 && previous.index <= level) ||
                 (bound.accents == 0 && level > next.index);
      } else {
        // Here accented phrases merge as well, as long as one side has few enough accents. With
        // phrasing 1, a previous phrase at index 3 with 1 accent and 2 syllables has limit 2, so a
        // level 4 boundary followed by one of index 3 goes.
        remove = previous.index <= level &&
                 ((level >= next.index && previous.accents <= Limit(previous)) ||
                  (level > next.index && bound.accents <= Limit(bound)));
      }
      if (!remove) continue;
      bound.index = kNoStrength;
      // The record before now stands for both phrases; the removed one keeps its own counts, which
      // are not used again.
      previous.accents = i16(previous.accents + bound.accents);
      previous.syllables = i16(std::min(previous.syllables + bound.syllables, i32(INT16_MAX)));
    }
  }

  // Behind the nucleus of an intonation phrase no boundary is left.
  void DeletePostcyclic() {
    // The last boundary seen that is at least strong, where the current intonation phrase begins.
    std::optional<size_t> open;
    for (size_t i = 0; i < records_.size(); ++i) {
      if (!records_[i].kept() || records_[i].index > kStrongBound) continue;
      if (open) {
        std::optional<size_t> nucleus;
        for (size_t r = *open; r < i; ++r) {
          const i32 level = records_[r].level();
          // The nucleus is the word with the lowest level, and the last of them on a tie. For
          // levels 2 1 3 4 it is the second word, so the boundaries before the third and fourth
          // go. Words whose own boundary has melted take part too.
          if (level > 0 && (!nucleus || level <= records_[*nucleus].level())) nucleus = r;
        }
        // Without a nucleus the loop would start at i + 1, so nothing is removed.
        for (size_t r = nucleus.value_or(i) + 1; r < i; ++r) records_[r].index = kNoStrength;
      }
      open = i;
    }
  }

  void SetPhraseTypes() {
    bool question = false;
    bool exclamation = false;
    bool question_word = false;
    bool alternative = false;
    bool first_word = true;
    for (const BoundRecord& record : records_) {
      // Commands are read at removed boundaries and at the final record as well, so closing
      // punctuation is seen.
      for (const CommandEle& command : data_.GetSentTermCommList(record.position)) {
        if (command.kind != CommandKind::kPunct) continue;
        question |= MosyntPunctType(command.value) == MosyntPunctType::kQuestionMark;
        exclamation |= MosyntPunctType(command.value) == MosyntPunctType::kExclamationMark;
      }
      if (record.leaf == nullptr) continue;
      question_word |= symtab_.HasIntPropValue(record.cons, Property::kQuestType, kQuestionWord);
      // A word of this type counts only after the first word; at the start of the sentence it
      // joins no alternatives.
      alternative |= !first_word && symtab_.HasIntPropValue(record.cons, Property::kQuestType,
                                                            kAlternativeQuestion);
      first_word = false;
    }
    MosyntPhraseType type =
        exclamation ? MosyntPhraseType::kExclamation : MosyntPhraseType::kTerminal;
    // A question mark outweighs an exclamation mark, and a question word outweighs an alternative.
    if (question) {
      type = question_word ? MosyntPhraseType::kWhQuestion
             : alternative ? MosyntPhraseType::kAlternativeFinal
                           : MosyntPhraseType::kYesNoQuestion;
    }
    // The first word with a constituent opens the sentence, whatever it is.
    if (type == MosyntPhraseType::kAlternativeFinal) {
      bool first = true;
      for (BoundRecord& record : records_) {
        if (record.leaf == nullptr) continue;
        if (!first &&
            symtab_.HasIntPropValue(record.cons, Property::kQuestType, kAlternativeQuestion)) {
          // Each later alternative word gets a weak boundary before it, whatever was there; this
          // also brings back one that was removed.
          record.index = kWeakBound;
        }
        first = false;
      }
    }
    std::optional<size_t> last_start;
    bool first_phrase = true;
    for (size_t i = 0; i < records_.size(); ++i) {
      // A type describes the phrase that starts at the record, so the final record, with none
      // after it, gets no type.
      if (!records_[i].kept() || !Kept(i, 1)) continue;
      last_start = i;
      if (type == MosyntPhraseType::kAlternativeFinal) {
        records_[i].type = first_phrase ? MosyntPhraseType::kAlternativeInitial
                                        : MosyntPhraseType::kAlternativeMedial;
      } else {
        records_[i].type = MosyntPhraseType::kProgredient;
      }
      first_phrase = false;
    }
    // The last phrase carries the type of the sentence. Three phrases of a yes-no question become
    // progredient, progredient, yes-no; those of an alternative question become initial, medial,
    // final.
    if (last_start) records_[*last_start].type = type;
  }

  void NormaliseAccents() {
    if (use_corr_) {
      for (BoundRecord& record : records_) {
        // Moves every word off level 1 so that only the nucleus, set below, ends there. Two words
        // at 1 1 first become 2 2 and then 2 1; without this step both would stay at 1.
        if (record.leaf != nullptr && record.leaf->level != 0) ++record.leaf->level;
      }
    }
    std::optional<size_t> opened;
    for (size_t i = 0; i < records_.size(); ++i) {
      if (!records_[i].kept()) continue;
      if (opened) NormalisePhrase(*opened, i);
      opened = i;
    }
  }

  void NormalisePhrase(size_t first, size_t end) {
    std::optional<size_t> nucleus;
    for (size_t r = first; r < end; ++r) {
      const i32 level = records_[r].level();
      if (level <= 0) continue;
      // The strongest word becomes the nucleus. On a tie it is the last one, or the first when
      // use_left_ is set.
      if (!nucleus || level < records_[*nucleus].level() ||
          (!use_left_ && level == records_[*nucleus].level())) {
        nucleus = r;
      }
    }
    // Unaccentable words are candidates too, so a phrase made up only of these still gets one
    // accent.
    if (nucleus) records_[*nucleus].leaf->level = 1;
    std::array<bool, kUnaccentable> present{};
    for (size_t r = first; r < end; ++r) {
      if (Accented(records_[r].level())) present[size_t(records_[r].level())] = true;
    }
    std::array<i32, kUnaccentable> renumbered{};
    // Closes the gaps between the levels in use: 1 3 3 becomes 1 2 2.
    for (i32 level = 1, next = 1; level < kUnaccentable; ++level) {
      if (present[size_t(level)]) renumbered[size_t(level)] = next++;
    }
    for (size_t r = first; r < end; ++r) {
      AccTreeNode* leaf = records_[r].leaf;
      if (leaf == nullptr || !Accented(leaf->level)) continue;
      const i32 level = renumbered[size_t(leaf->level)];
      if (settings_.trace_level >= kTraceSteps && level != leaf->level) {
        TraceLn("accent normalization: ", leaf->level, " changed to ", level);
      }
      leaf->level = level;
      const i32 max_acc = MaxAcc(records_[r].cons);
      // A word whose constituent allows at most level 3 goes from 2 to 3. The nucleus keeps level
      // 1 whatever its limit. As this follows the renumbering, it may open gaps again.
      if (leaf->level >= 2 && leaf->level < max_acc) leaf->level = max_acc;
    }
  }

  void ReducePitchAccents() {
    size_t remembered = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
      const BoundRecord& record = records_[i];
      if (!record.kept()) continue;
      using enum MosyntPhraseType;
      if (record.type == kYesNoQuestion || record.type == kAlternativeInitial ||
          record.type == kAlternativeMedial || record.type == kAlternativeFinal) {
        // The words treated here run from the last strong boundary up to this one, so they stand
        // before the phrase that has the question type. Their secondary accents drop from 2 to 3.
        for (size_t r = remembered; r < i; ++r) {
          if (records_[r].leaf != nullptr && records_[r].leaf->level == 2) {
            records_[r].leaf->level = 3;
          }
        }
      }
      // Updated after the loop above, so a strong boundary still looks back to the one before it.
      if (record.index <= kStrongBound) remembered = i;
    }
  }

  ErrorCode Output() {
    for (const BoundRecord& record : records_) {
      KX_TRY(data_.AssertBoundPosData(record.position));
      if (SentTermBound* bound = data_.SentTermBoundData(record.position)) {
        // Indexes above kWeakBound only served to order the melting and are all written as weak. A
        // removed boundary has a negative index, which the minimum leaves as it is.
        bound->strength = std::min<i16>(record.index, kWeakBound);
        bound->phrase_type = record.type;
      }
      // The final record has a boundary to write but no word.
      if (record.leaf == nullptr) continue;
      if (SentTermWord* word = data_.SentTermWordData(record.start)) {
        word->accent = WordAccentOfLevel(record.leaf->level);
      }
    }
    return kOk;
  }

  template <class... Pieces>
  void TraceLn(const Pieces&... pieces) {
    env_.TraceLn(TraceTag::kAccentPhrasing, pieces...);
  }

  // "( " and " )" around inner nodes; a leaf with its commands, level and phones.
  void WriteAccents(const AccTreeNode& node) {
    if (!node.leaf) {
      env_.Write("( ");
      for (const AccTreeNode& child : node.children) WriteAccents(child);
      return env_.Write(" )");
    }
    tts_kx_mosyntdata_WriteCommandList(env_, data_.GetSentTermCommList(node.start));
    env_.Write('[', node.level, ']');
    tts_kx_mosyntdata_WritePhonList(env_, symtab_, data_.GetSentTermWordPhonList(node.start));
    env_.Write(' ');
  }

  void TraceAccents(const AccTreeNode& node, std::string_view title, std::string_view cons) {
    env_.WriteTraceHeader(TraceTag::kAccentPhrasing);
    env_.Write(title, cons, ' ');
    WriteAccents(node);
    env_.WriteLn();
  }

  // The nodes by their constituents or levels, "/", the pattern elements; "NIL" for none.
  void TraceMatch(AccTreeSpan nodes, std::span<const AccPat> patterns) {
    env_.WriteTraceHeader(TraceTag::kAccentPhrasing);
    env_.Write("trying to match ");
    if (nodes.empty()) env_.Write("NIL");
    for (const AccTreeNode& node : nodes) {
      if (node.leaf) {
        env_.Write('[', node.level, "] ");
      } else {
        env_.Write(symtab_.ConsSymString(node.cons), ' ');
      }
    }
    env_.Write(" / ");
    if (patterns.empty()) env_.Write("NIL");
    for (const AccPat& pattern : patterns) {
      if (pattern.cons == kNoSymbol) {
        env_.Write(pattern.number, ' ');
      } else {
        env_.Write(symtab_.ConsSymString(pattern.cons), ' ');
      }
    }
    env_.WriteLn();
  }

  void Trace(std::string_view title) {
    if (settings_.trace_level >= kTraceResults) TraceBoundaries(title, -1);
  }

  void TraceBoundaries(std::string_view title, i32 level) {
    env_.WriteTraceHeader(TraceTag::kAccentPhrasing);
    env_.Write(title);
    // A level of -1 marks a trace of a whole step rather than of one melting level.
    if (level >= 0) env_.Write(", index ", level);
    for (const BoundRecord& record : records_) {
      if (record.kept()) {
        // A kept boundary shows its index as "#{3}", a removed one only "$", so traces of
        // successive steps can be compared word by word.
        env_.Write(" #{", record.index, '}');
        const std::string_view type = tts_kx_mosyntkbaccphr_PhraseTypeToString(record.type);
        if (!type.empty()) env_.Write(" (", type, ')');
      } else {
        env_.Write(" $");
      }
      env_.Write(" <", record.start, ',', record.end, '>');
      if (record.leaf == nullptr) continue;
      env_.Write(" [", record.leaf->level, "] ");
      tts_kx_mosyntdata_WritePhonList(env_, symtab_, data_.GetSentTermWordPhonList(record.start));
    }
    env_.WriteLn();
  }

  MosyntEnv& env_;
  const AccPhrSettings& settings_;
  const KbSymTab& symtab_;
  SentTermData& data_;
  Vector<BoundRecord> records_;
  // Filled anew for each node that needs patterns, so it holds nothing between nodes.
  Vector<AccPat> patterns_;
  bool use_corr_ = false;
  bool use_left_ = false;
  bool avoid_deletion_ = false;
  u32 budget_ = 0;
  bool exhausted_ = false;  // the budget ran out, so that the answer is no answer
};

}  // namespace

ErrorCode PatternAccentPhrasing(MosyntEnv& env, const AccPhrSettings& settings,
                                const KbSymTab& symtab, SentTermData& data, const SyntNode& root) {
  // A new object for each call starts with no records and reads the table's switches afresh; it
  // keeps only references to the arguments, which outlive it here.
  return PatternPhrasing(env, settings, symtab, data).Run(root);
}

}  // namespace kx::mosynt
