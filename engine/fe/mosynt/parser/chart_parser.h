// The chart parser: turns the readings of the words of one sentence into its cheapest syntax tree.
// It closes one position after another: it applies every rule that can end there, keeps the
// cheapest derivation of each constituent, and follows the cheapest chain of edges that reaches the
// position. Without a complete analysis the tree is the start constituent over that chain.
#pragma once

#include "fe/mosynt/data/sent_term_data.h"
#include "fe/mosynt/data/unification.h"
#include "fe/mosynt/parser/sentence_grammar.h"

namespace kx::mosynt {

// Rule edges created at one position, beyond the first, when the caller gives a negative limit.
inline constexpr i32 kDefaultEdgeLimit = 200;

class ParseDesc {
 public:
  // Also closes the empty constituents at position 0.
  static ErrorCode CreateAndInitParseDesc(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                          const KbSGram& grammar, i32 limit,
                                          Owned<ParseDesc>& desc);
  ParseDesc(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab, const KbSGram& grammar,
            i32 limit);

  // A terminal outside the positions, or with a negative constituent, is reported and left out.
  ErrorCode InsertTerminalEdge(i32 start, i32 end, i32 cons, const FeatList& feats,
                               Owned<TermInfo> info, i32 cost);
  ErrorCode DoParse();
  // Replaces `tree`; it holds copies of the terminal information.
  ErrorCode GetOptimalTree(SyntTree& tree);
  void DisplayTree(SyntNodes tree);

 private:
  using EdgeIndex = i32;
  static constexpr EdgeIndex kNoEdge = -1;
  static constexpr size_t kBuckets = 37;
  static constexpr size_t kPositions = size_t(kMaxPosition) + 1;
  // Treatments of agenda edges at one position; only a grammar whose costs run in cycles needs
  // more.
  static constexpr u32 kMaxTreatments = 1 << 20;

  struct ParseEdge {
    EdgeIndex next_in_bucket = kNoEdge;
    EdgeIndex next_term_start = kNoEdge;
    EdgeIndex next_in_agenda = kNoEdge;
    i32 start = 0;
    i32 end = 0;
    u32 cons = 0;
    FeatList feats;
    bool in_agenda = false;
    bool fixed = false;
    bool terminal = false;
    Owned<TermInfo> info;  // a terminal's
    EdgeIndex left = kNoEdge;
    EdgeIndex right = kNoEdge;
    SGramRuleIter rule;
    i32 cost = 0;
  };

  struct ParseVertex {
    std::array<EdgeIndex, kBuckets> buckets;  // the edges that end here, by constituent
    EdgeIndex term_starts = kNoEdge;          // terminals that start here, one for each constituent
  };

  // A rule edge as it is about to be inserted.
  struct Derivation {
    u32 mother = 0;
    const FeatList& feats;
    i32 start = 0;
    EdgeIndex left = kNoEdge;
    EdgeIndex right = kNoEdge;
    const SGramRuleIter& rule;
  };

  // What the treatment of an edge needs of it, since inserting may move the edges.
  struct Found {
    i32 start = 0;
    u32 cons = 0;
    FeatList feats;
  };

  ErrorCode AssertVertex(i32 position);
  Found Take(EdgeIndex edge) const;
  ParseVertex* Vertex(i32 position);
  EdgeIndex& Bucket(i32 position, u32 cons) { return Vertex(position)->buckets[cons % kBuckets]; }
  ErrorCode NewEdge(EdgeIndex& index);
  void FreeEdge(EdgeIndex index);

  ErrorCode ParseAndOptimizePosition(i32 position, bool last);
  ErrorCode TreatAgendaEdge(i32 position, EdgeIndex edge);
  ErrorCode CompleteLastDaughter(i32 position, EdgeIndex edge);
  ErrorCode CompleteEmptyRight(i32 position, EdgeIndex edge);
  ErrorCode InsertRuleEdge(i32 position, const Derivation& derivation);
  EdgeIndex FindSameEdge(i32 position, const Derivation& derivation);
  void Reparse(EdgeIndex index, const Derivation& derivation, i32 cost);
  ErrorCode AddRuleEdge(i32 position, const Derivation& derivation, i32 cost);
  void AppendToAgenda(EdgeIndex edge);
  void ChooseBestEdge(i32 position);
  ErrorCode PruneEdges(i32 position);
  ErrorCode FixEdgeAndSubEdges(EdgeIndex edge);

  ErrorCode AppendTree(EdgeIndex edge, SyntTree& list, size_t depth);
  ErrorCode AppendNode(const ParseEdge& edge, SyntTree& list);

  UnifTrace Trace() { return {env_, symtab_, trace_level_}; }
  void WriteEdge(std::string_view label, EdgeIndex edge);
  // "    looking for <edge> <daughter> to complete <mother>"
  void WriteLookingFor(std::string_view edge, const ConsFeat& daughter, const ConsFeat& mother);

  MosyntEnv& env_;
  i32 trace_level_;
  const KbSymTab& symtab_;
  const KbSGram& grammar_;
  i32 limit_;
  std::array<i32, kPositions> vertex_of_;  // into vertices_, or -1
  i32 last_position_ = 0;
  std::array<EdgeIndex, kPositions> best_edges_;
  std::array<i32, kPositions> best_costs_{};
  EdgeIndex agenda_head_ = kNoEdge;
  EdgeIndex agenda_tail_ = kNoEdge;
  i32 agenda_count_ = 0;
  i32 created_ = 0;
  BindingDesc bindings_;
  Vector<ParseVertex> vertices_;
  Vector<ParseEdge> edges_;
  Vector<EdgeIndex> free_edges_;
  Vector<EdgeIndex> pending_;  // edges to be fixed
};

}  // namespace kx::mosynt
