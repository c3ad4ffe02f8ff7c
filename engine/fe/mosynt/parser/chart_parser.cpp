/*
 * Parses a sentence bottom-up over a chart and builds its cheapest tree. A new ParseDesc holds the
 * empty constituents at position 0; the caller then inserts the terminals, runs DoParse and asks
 * for the tree. DoParse goes from left to right: an agenda combines the edges ending at a position
 * with finished ones, the best edge is chosen, and edges that nothing can follow may be freed.
 * Edges lie in one vector and name each other by index, as insertion can move them. Without a
 * complete analysis, the chain of best edges gives an artificial tree.
 */
#include "fe/mosynt/parser/chart_parser.h"

#include <limits>

#include "fe/mosynt/data/constituents.h"

namespace kx::mosynt {
namespace {

// The cost of reaching a position that no edge ends at, beyond that of the position before.
constexpr i32 kSkipCost = 1000;

// Adds in 64 bits and stops at the ends of i32, so large costs do not wrap round: 2147483000 plus
// 1000 gives 2147483647.
i32 AddCosts(i64 a, i64 b, i64 c = 0) {
  return i32(
      std::clamp<i64>(a + b + c, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

}  // namespace

ErrorCode ParseDesc::CreateAndInitParseDesc(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                            const KbSGram& grammar, i32 limit,
                                            Owned<ParseDesc>& desc) {
  // Handed out only when complete, so that every position it knows has its vertex.
  desc.Reset();
  Owned<ParseDesc> created;
  KX_TRY(Own(created.Create(env.heap(), env, trace_level, symtab, grammar, limit)));
  ParseDesc& parse = *created;
  // Vertex 0 has to exist before the first edge, and parsing at later positions looks there for
  // empty constituents.
  KX_TRY(parse.AssertVertex(0));
  SGramRuleIter iter;
  SGramRule rule;
  // A mother of 0 ends the walk. An empty rule gives an edge from 0 to 0 that has no daughters and
  // costs what the rule costs.
  for (grammar.GetFirstEmptyRule(iter, rule); rule.mother != 0;
       grammar.GetNextEmptyRule(iter, rule)) {
    RuleFeatLists lists;
    KX_TRY(KbSGram::GetRuleFeatLists(iter, lists));
    KX_TRY(parse.InsertRuleEdge(0, {rule.mother, lists.mother, 0, kNoEdge, kNoEdge, iter}));
  }
  // Derives the constituents whose daughters are themselves empty. The agenda is listed anew from
  // the buckets, so the edges inserted above are treated here.
  KX_TRY(parse.ParseAndOptimizePosition(0, false));
  parse.last_position_ = 0;
  desc = std::move(created);
  return kOk;
}

ParseDesc::ParseDesc(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                     const KbSGram& grammar, i32 limit)
    : env_(env),
      trace_level_(trace_level),
      symtab_(symtab),
      grammar_(grammar),
      limit_(limit < 0 ? kDefaultEdgeLimit : limit),
      vertices_(env.heap()),
      edges_(env.heap()),
      free_edges_(env.heap()),
      pending_(env.heap()) {
  // -1 marks a position without a vertex, where no edge starts or ends.
  vertex_of_.fill(-1);
  best_edges_.fill(kNoEdge);
}

// An existing vertex keeps its edges. The number is stored after Add has worked, so a failure
// leaves the position without a vertex.
ErrorCode ParseDesc::AssertVertex(i32 position) {
  i32& vertex = vertex_of_[size_t(position)];
  if (vertex >= 0) return kOk;
  ParseVertex created;
  created.buckets.fill(kNoEdge);
  KX_TRY(Own(vertices_.Add(created)));
  vertex = i32(vertices_.size() - 1);
  return kOk;
}

ParseDesc::ParseVertex* ParseDesc::Vertex(i32 position) {
  const i32 vertex = vertex_of_[size_t(position)];
  return vertex >= 0 ? &vertices_[size_t(vertex)] : nullptr;
}

// Takes the place freed last, or else grows edges_. Growth can move the edges, so indices hold
// across a call but references do not.
ErrorCode ParseDesc::NewEdge(EdgeIndex& index) {
  if (!free_edges_.empty()) {
    index = free_edges_.back();
    free_edges_.Remove(free_edges_.size() - 1, 1);
    edges_[size_t(index)] = ParseEdge();
    return kOk;
  }
  // Makes room in the free list for as many places as there are edges, so that FreeEdge cannot run
  // out of room during pruning.
  KX_TRY(Own(free_edges_.Reserve(edges_.size() + 1)));
  KX_TRY(Own(edges_.Add(ParseEdge())));
  index = EdgeIndex(edges_.size() - 1);
  return kOk;
}

// The blank edge has no links, so whoever walks a chain must read the next link before freeing.
void ParseDesc::FreeEdge(EdgeIndex index) {
  edges_[size_t(index)] = ParseEdge();
  // NewEdge reserved the room.
  (void)free_edges_.Add(index);
}

// Bad positions and ids are reported and skipped with kOk, so one bad terminal does not stop the
// sentence. Terminals belong in the chart before DoParse, because pruning decides by the terminals
// that start at a position and may free edges that a later one could have followed.
ErrorCode ParseDesc::InsertTerminalEdge(i32 start, i32 end, i32 cons, const FeatList& feats,
                                        Owned<TermInfo> info, i32 cost) {
  if (start < 0) {
    env_.WriteLn("tried to insert terminal sentence edge starting at position ", start);
    return kOk;
  }
  if (end > kMaxPosition) {
    env_.WriteLn("impossible to insert terminal sentence edge ending at position ", end);
    return kOk;
  }
  if (start > kMaxPosition) {
    env_.WriteLn("impossible to insert terminal sentence edge starting at position ", start);
    return kOk;
  }
  if (start >= end) {
    env_.WriteLn("impossible to insert terminal sentence edge from position ", start,
                 " to position ", end);
    return kOk;
  }
  if (cons < 0) {
    env_.WriteLn("tried to insert terminal sentence edge with constituent id < 0: ", cons);
    return kOk;
  }
  KX_TRY(AssertVertex(start));
  KX_TRY(AssertVertex(end));
  // Only now, so that the last position always has its vertex, whatever fails.
  last_position_ = std::max({last_position_, start, end});
  EdgeIndex index;
  KX_TRY(NewEdge(index));
  ParseEdge& edge = edges_[size_t(index)];
  edge.start = start;
  edge.end = end;
  edge.cons = u32(cons);
  edge.feats = feats;
  edge.terminal = true;
  edge.info = std::move(info);
  edge.cost = cost;
  EdgeIndex& bucket = Bucket(end, edge.cons);
  edge.next_in_bucket = std::exchange(bucket, index);

  EdgeIndex& term_starts = Vertex(start)->term_starts;
  bool listed = false;
  // The list holds one terminal per constituent, which is enough for PruneEdges, as it asks about
  // constituents alone. A second terminal of the same constituent is still found through its
  // bucket.
  for (EdgeIndex other = term_starts; other != kNoEdge && !listed;
       other = edges_[size_t(other)].next_term_start) {
    listed = edges_[size_t(other)].cons == edge.cons;
  }
  if (!listed) edge.next_term_start = std::exchange(term_starts, index);
  if (trace_level_ >= kTraceDetails) WriteEdge("inserted terminal edge", index);
  return kOk;
}

ErrorCode ParseDesc::DoParse() {
  // Goes from left to right because an edge is combined with edges that end where it starts, and
  // those must be complete by then.
  for (i32 position = 1; position <= last_position_; ++position) {
    // Assumes that no edge ends here; ChooseBestEdge replaces the cost if one does. If nothing
    // ends at 1 and an edge of cost 5 leads from 1 to 2, the costs are 1000 and 2005.
    best_costs_[size_t(position)] = AddCosts(best_costs_[size_t(position) - 1], kSkipCost);
    if (Vertex(position) != nullptr) {
      KX_TRY(ParseAndOptimizePosition(position, position == last_position_));
    }
  }
  return kOk;
}

ErrorCode ParseDesc::ParseAndOptimizePosition(i32 position, bool last) {
  agenda_head_ = agenda_tail_ = kNoEdge;
  agenda_count_ = 0;
  // The edge limit applies to one position at a time.
  created_ = 0;
  for (const EdgeIndex head : Vertex(position)->buckets) {
    for (EdgeIndex edge = head; edge != kNoEdge; edge = edges_[size_t(edge)].next_in_bucket) {
      AppendToAgenda(edge);
    }
  }
  if (trace_level_ >= kTraceDetails) env_.WriteLn("treating agenda in position ", position);
  // An edge returns to the agenda when it gets cheaper. A circle of rules with a negative total
  // cost would bring its edges back again and again, so the treatments are bounded.
  for (u32 treated = 0; agenda_head_ != kNoEdge; ++treated) {
    if (treated == kMaxTreatments) {
      env_.WriteLn("***** sentence grammar derives ever cheaper edges at position ", position);
      return kBadKbData;
    }
    const EdgeIndex edge = agenda_head_;
    ParseEdge& taken = edges_[size_t(edge)];
    agenda_head_ = std::exchange(taken.next_in_agenda, kNoEdge);
    if (agenda_head_ == kNoEdge) agenda_tail_ = kNoEdge;
    --agenda_count_;
    // Cleared before the treatment, so that an edge that gets cheaper while it is treated can join
    // the agenda again.
    taken.in_agenda = false;
    KX_TRY(TreatAgendaEdge(position, edge));
  }
  ChooseBestEdge(position);
  // Runs after the choice, since the best edge must be kept. Position 0 is left out because its
  // empty edges serve the whole sentence, and the last position because no terminal starts there.
  if (position > 0 && !last && grammar_.HasSimpleFollowRel()) KX_TRY(PruneEdges(position));
  return kOk;
}

ErrorCode ParseDesc::TreatAgendaEdge(i32 position, EdgeIndex edge) {
  if (trace_level_ >= kTraceDetails) WriteEdge("  treating agenda edge", edge);
  KX_TRY(CompleteLastDaughter(position, edge));
  // CompleteLastDaughter pairs an edge with an empty first daughter; an empty second daughter
  // needs this step of its own.
  return grammar_.HasEmptyRules() ? CompleteEmptyRight(position, edge) : kOk;
}

// Returns copies, because InsertRuleEdge may move the edge while the rules are still being walked.
ParseDesc::Found ParseDesc::Take(EdgeIndex edge) const {
  const ParseEdge& taken = edges_[size_t(edge)];
  return {taken.start, taken.cons, taken.feats};
}

// Rules whose last daughter the edge can be: unary ones, and binary ones with a first daughter
// that ends where the edge starts, or that is empty.
ErrorCode ParseDesc::CompleteLastDaughter(i32 position, EdgeIndex edge) {
  const Found found = Take(edge);
  SGramRuleIter iter;
  SGramRule rule;
  ErrorCode walk = grammar_.GetFirstRuleSameLast(found.cons, iter, rule);
  for (; walk.ok() && rule.mother != 0; walk = grammar_.GetNextRuleSameLast(iter, rule)) {
    RuleFeatLists lists;
    KX_TRY(KbSGram::GetRuleFeatLists(iter, lists));
    FeatList result;
    // A second daughter of 0 marks a unary rule, whose mother covers the same stretch as the edge.
    if (rule.second == 0) {
      if (trace_level_ >= kTraceDetails) {
        env_.Write("    trying to directly complete ");
        tts_kx_mosyntkbsymtab_WriteConsAndFeat(env_, symtab_, {rule.mother, lists.mother});
        env_.WriteLn();
      }
      if (bindings_.Unif(Trace(), {lists.first, found.feats}, lists.mother, result)) {
        KX_TRY(InsertRuleEdge(position, {rule.mother, result, found.start, edge, kNoEdge, iter}));
      }
      continue;
    }
    if (trace_level_ >= kTraceDetails) {
      WriteLookingFor("left edge", {rule.first, lists.first}, {rule.mother, lists.mother});
    }
    // Empty edges are stored at position 0 alone, so a second pass looks there. For an edge that
    // starts at 0 both passes would search the same bucket, so the first is left out.
    const i32 vertices[2] = {found.start, 0};
    for (size_t v = found.start > 0 ? 0 : 1; v < 2; ++v) {
      for (EdgeIndex left = Bucket(vertices[v], rule.first); left != kNoEdge;
           left = edges_[size_t(left)].next_in_bucket) {
        const ParseEdge& candidate = edges_[size_t(left)];
        // A bucket can hold other constituents too.
        if (candidate.cons != rule.first) continue;
        if (trace_level_ >= kTraceDetails)
          env_.WriteLn("      found left edge; trying unification");
        // An empty left edge has start 0, wherever it is used, so the mother starts with the right
        // daughter. With a right edge from 3 to 5, a left edge from 1 to 3 gives a mother from 1
        // to 5, and an empty one a mother from 3 to 5.
        const i32 start = v == 0 ? candidate.start : found.start;
        if (bindings_.Unif2(Trace(), {lists.first, candidate.feats}, {lists.second, found.feats},
                            lists.mother, result)) {
          KX_TRY(InsertRuleEdge(position, {rule.mother, result, start, left, edge, iter}));
        }
      }
    }
  }
  return walk;
}

// Rules whose first daughter the edge can be, with an empty second daughter.
ErrorCode ParseDesc::CompleteEmptyRight(i32 position, EdgeIndex edge) {
  const Found found = Take(edge);
  SGramRuleIter iter;
  SGramRule rule;
  ErrorCode walk = grammar_.GetFirstRuleSameFirst(found.cons, iter, rule);
  for (; walk.ok() && rule.mother != 0; walk = grammar_.GetNextRuleSameFirst(iter, rule)) {
    // Unary rules are dealt with in CompleteLastDaughter.
    if (rule.second == 0) continue;
    RuleFeatLists lists;
    KX_TRY(KbSGram::GetRuleFeatLists(iter, lists));
    if (trace_level_ >= kTraceDetails) {
      WriteLookingFor("empty right edge", {rule.second, lists.second}, {rule.mother, lists.mother});
    }
    // The right daughter takes up no room, so the mother keeps the start and end of the edge. At
    // position 0, an empty edge that comes later finds this one through CompleteLastDaughter.
    for (EdgeIndex right = Bucket(0, rule.second); right != kNoEdge;
         right = edges_[size_t(right)].next_in_bucket) {
      const ParseEdge& candidate = edges_[size_t(right)];
      if (candidate.cons != rule.second) continue;
      if (trace_level_ >= kTraceDetails) {
        env_.WriteLn("      found empty right edge; trying unification ");
      }
      FeatList result;
      if (bindings_.Unif2(Trace(), {lists.first, found.feats}, {lists.second, candidate.feats},
                          lists.mother, result)) {
        KX_TRY(InsertRuleEdge(position, {rule.mother, result, found.start, edge, right, iter}));
      }
    }
  }
  return walk;
}

ErrorCode ParseDesc::InsertRuleEdge(i32 position, const Derivation& derivation) {
  // Beyond the limit, derivations are dropped without an error, even cheaper ones for existing
  // edges. With a limit of 2 the test passes at 0, 1 and 2, so a position gets up to three new
  // edges.
  if (created_ > limit_) return kOk;
  // A rule of cost 5 over daughters of 10 and 20 gives 35; a missing daughter adds nothing.
  const i32 cost =
      AddCosts(KbSGram::GetRuleVisAndCost(derivation.rule).cost,
               derivation.left != kNoEdge ? edges_[size_t(derivation.left)].cost : 0,
               derivation.right != kNoEdge ? edges_[size_t(derivation.right)].cost : 0);
  const EdgeIndex same = FindSameEdge(position, derivation);
  if (same == kNoEdge) return AddRuleEdge(position, derivation, cost);
  // At equal cost the first derivation stays, so a circle of rules that cost nothing comes to
  // rest.
  if (cost < edges_[size_t(same)].cost) Reparse(same, derivation, cost);
  return kOk;
}

// The edge that ends at `position` with the derivation's constituent, start and features.
ParseDesc::EdgeIndex ParseDesc::FindSameEdge(i32 position, const Derivation& derivation) {
  for (EdgeIndex other = Bucket(position, derivation.mother); other != kNoEdge;
       other = edges_[size_t(other)].next_in_bucket) {
    const ParseEdge& existing = edges_[size_t(other)];
    // Features count as well: the same constituent over the same stretch with other features is an
    // edge of its own.
    if (existing.cons == derivation.mother && existing.start == derivation.start &&
        existing.feats == derivation.feats) {
      return other;
    }
  }
  return kNoEdge;
}

// A cheaper derivation replaces that of an edge, unless the edge is a terminal.
void ParseDesc::Reparse(EdgeIndex index, const Derivation& derivation, i32 cost) {
  ParseEdge& existing = edges_[size_t(index)];
  if (existing.terminal) {
    if (trace_level_ >= kTraceResults) {
      constexpr size_t kTracedLength = 50;
      TextArray<kTracedLength + 1> text;
      tts_kx_mosyntkbsymtab_AppConsFeatToString(symtab_, {existing.cons, existing.feats}, text);
      env_.WriteLn("***** illegal attempt to replace terminal constituent '", text,
                   "' by rule-generated identical constituent");
    }
    return;
  }
  // Start, constituent and features are those of the derivation already, so the edge can stay in
  // its bucket.
  existing.rule = derivation.rule;
  existing.cost = cost;
  existing.left = derivation.left;
  existing.right = derivation.right;
  if (trace_level_ >= kTraceDetails) WriteEdge("noted reparsing of edge ", index);
  // Mothers built on this edge still carry its old cost; treating it again derives them anew. An
  // edge that is still waiting will be treated with the new cost anyway.
  if (!existing.in_agenda) AppendToAgenda(index);
}

ErrorCode ParseDesc::AddRuleEdge(i32 position, const Derivation& derivation, i32 cost) {
  EdgeIndex index;
  KX_TRY(NewEdge(index));
  ParseEdge& edge = edges_[size_t(index)];
  edge.start = derivation.start;
  edge.end = position;
  edge.cons = derivation.mother;
  edge.feats = derivation.feats;
  edge.left = derivation.left;
  edge.right = derivation.right;
  edge.rule = derivation.rule;
  edge.cost = cost;
  // Keeps empty edges from being pruned. Their daughters are empty edges too, so a fixed edge has
  // fixed daughters.
  edge.fixed = position == 0;
  EdgeIndex& bucket = Bucket(position, edge.cons);
  edge.next_in_bucket = std::exchange(bucket, index);
  AppendToAgenda(index);
  ++created_;
  if (trace_level_ >= kTraceDetails) {
    WriteEdge("inserted edge", index);
    WriteEdge("subedge1", derivation.left);
    WriteEdge("subedge2", derivation.right);
  }
  return kOk;
}

void ParseDesc::AppendToAgenda(EdgeIndex edge) {
  ParseEdge& appended = edges_[size_t(edge)];
  // The edge must not be waiting already, since resetting its link would cut off the edges behind
  // it.
  appended.in_agenda = true;
  appended.next_in_agenda = kNoEdge;
  if (agenda_tail_ != kNoEdge) {
    edges_[size_t(agenda_tail_)].next_in_agenda = edge;
  } else {
    agenda_head_ = edge;
  }
  agenda_tail_ = edge;
  ++agenda_count_;
}

// An edge is connected when the chain of best edges reaches its start; such an edge wins over a
// cheaper one that is not.
void ParseDesc::ChooseBestEdge(i32 position) {
  // The chain begins here without an edge, which is why a start of 0 is tested separately below.
  if (position == 0) {
    best_edges_[0] = kNoEdge;
    best_costs_[0] = 0;
    return;
  }
  struct Best {
    EdgeIndex edge = kNoEdge;
    i32 cost = 0;
  } connected, unconnected;
  for (const EdgeIndex head : Vertex(position)->buckets) {
    for (EdgeIndex index = head; index != kNoEdge; index = edges_[size_t(index)].next_in_bucket) {
      const ParseEdge& edge = edges_[size_t(index)];
      if (KbSGram::GetRuleVisAndCost(edge.rule).invisible) continue;
      // An edge adds 1000 beside its own cost, which favours few long edges: two of cost 10 that
      // meet at position 1 come to 2020 at position 2, while a single one of cost 900 comes to
      // 1900.
      const i32 cost = AddCosts(best_costs_[size_t(edge.start)], edge.cost, kSkipCost);
      Best& kept =
          edge.start == 0 || best_edges_[size_t(edge.start)] != kNoEdge ? connected : unconnected;
      if (kept.edge == kNoEdge || cost < kept.cost) kept = {index, cost};
    }
  }
  const Best& best = connected.edge != kNoEdge ? connected : unconnected;
  // Leaves the cost that DoParse has set for a skipped position.
  if (best.edge == kNoEdge) return;
  best_edges_[size_t(position)] = best.edge;
  best_costs_[size_t(position)] = best.cost;
}

// Frees the edges that end here and that no terminal starting here can follow, but for those of
// the best chain.
ErrorCode ParseDesc::PruneEdges(i32 position) {
  // Marks what is to stay, then sweeps the buckets. The best edge stays even if nothing can follow
  // it, because the artificial tree may need it.
  KX_TRY(FixEdgeAndSubEdges(best_edges_[size_t(position)]));
  ParseVertex& vertex = *Vertex(position);
  for (const EdgeIndex head : vertex.buckets) {
    for (EdgeIndex index = head; index != kNoEdge; index = edges_[size_t(index)].next_in_bucket) {
      if (edges_[size_t(index)].fixed) continue;
      for (EdgeIndex term = vertex.term_starts; term != kNoEdge;
           term = edges_[size_t(term)].next_term_start) {
        // One possible follower is enough to keep the edge and what it is built from.
        if (grammar_.IsFollowerCons(edges_[size_t(term)].cons, edges_[size_t(index)].cons)) {
          KX_TRY(FixEdgeAndSubEdges(index));
          break;
        }
      }
    }
  }
  for (EdgeIndex& head : vertex.buckets) {
    EdgeIndex kept = kNoEdge;
    for (EdgeIndex index = head; index != kNoEdge;) {
      ParseEdge& edge = edges_[size_t(index)];
      // Read now, because FreeEdge blanks the link. Kept edges are put at the front one by one,
      // which turns their order in the bucket round.
      const EdgeIndex next = edge.next_in_bucket;
      if (edge.fixed) {
        edge.next_in_bucket = std::exchange(kept, index);
      } else {
        FreeEdge(index);
      }
      index = next;
    }
    head = kept;
  }
  return kOk;
}

ErrorCode ParseDesc::FixEdgeAndSubEdges(EdgeIndex edge) {
  pending_.Clear();
  if (edge != kNoEdge) KX_TRY(Own(pending_.Add(edge)));
  while (!pending_.empty()) {
    ParseEdge& fixed = edges_[size_t(pending_.back())];
    pending_.Remove(pending_.size() - 1, 1);
    // An edge fixed before has had its sub-edges seen to, so shared parts are walked once. A
    // terminal has none.
    if (std::exchange(fixed.fixed, true) || fixed.terminal) continue;
    for (const EdgeIndex sub : {fixed.right, fixed.left}) {
      if (sub != kNoEdge) KX_TRY(Own(pending_.Add(sub)));
    }
  }
  return kOk;
}

ErrorCode ParseDesc::GetOptimalTree(SyntTree& tree) {
  tree.Clear();
  const u32 start_cons = grammar_.StartCons();
  const i32 last = last_position_;
  EdgeIndex complete = kNoEdge;
  for (EdgeIndex index = Bucket(last, start_cons); index != kNoEdge;
       index = edges_[size_t(index)].next_in_bucket) {
    const ParseEdge& edge = edges_[size_t(index)];
    // The bucket may also hold start constituents that begin later in the sentence; those are no
    // complete analysis. Among complete ones with different features the cheapest wins.
    if (edge.cons != start_cons || edge.start != 0) continue;
    if (complete == kNoEdge || edge.cost < edges_[size_t(complete)].cost) complete = index;
  }
  if (complete != kNoEdge) return AppendTree(complete, tree, 0);

  if (trace_level_ >= kTraceResults) {
    env_.WriteLn("no syntactic analysis found; creating artificial tree");
  }
  // Follows the chain back from the end and clears the best edges it jumps over. If the best edge
  // at 5 starts at 2, those at 3 and 4 are cleared and the walk goes on at 2; a position without
  // an edge is stepped over.
  for (i32 position = last; position > 0;) {
    const EdgeIndex best = best_edges_[size_t(position)];
    if (best == kNoEdge) {
      --position;
      continue;
    }
    const i32 start = edges_[size_t(best)].start;
    std::fill(&best_edges_[size_t(start) + 1], &best_edges_[size_t(position)], kNoEdge);
    position = start;
  }
  KX_TRY(Own(tree.Emplace(env_.heap(), ConsFeat{start_cons, {}})));
  SyntNode& root = tree[0];
  root.cost = best_costs_[size_t(last)];
  root.start = 0;
  root.end = last;
  // The chain is all that remains in best_edges_, so this appends it from left to right;
  // AppendTree passes over the gaps.
  for (i32 position = 1; position <= last; ++position) {
    KX_TRY(AppendTree(best_edges_[size_t(position)], root.children, 1));
  }
  return kOk;
}

// An invisible rule's daughters take its place.
ErrorCode ParseDesc::AppendTree(EdgeIndex index, SyntTree& list, size_t depth) {
  if (index == kNoEdge) return kOk;
  // Invisible rules count towards the depth, since they recurse although they add no node.
  if (depth >= kMaxTreeDepth) return kModule.Error(Reason::kLimitReached);
  const ParseEdge& edge = edges_[size_t(index)];
  if (edge.terminal) {
    KX_TRY(AppendNode(edge, list));
    SyntNode& node = list.back();
    node.terminal = true;
    if (edge.info) {
      // The info is copied, so the edge keeps its own and the tree can be asked for again.
      KX_TRY(Own(node.info.Create(env_.heap())));
      KX_TRY(node.info->CopyFrom(*edge.info));
    }
    return kOk;
  }
  const EdgeIndex left = edge.left;
  const EdgeIndex right = edge.right;
  if (edge.rule.IsNilIter() || !KbSGram::GetRuleVisAndCost(edge.rule).invisible) {
    KX_TRY(AppendNode(edge, list));
    SyntNode& node = list.back();
    KX_TRY(AppendTree(left, node.children, depth + 1));
    return AppendTree(right, node.children, depth + 1);
  }
  // If S has the daughters X and Y, and X comes from an invisible rule over A and B, then S gets
  // the children A, B and Y in that order.
  KX_TRY(AppendTree(left, list, depth + 1));
  return AppendTree(right, list, depth + 1);
}

// The node goes to the end of the list, where AppendTree picks it up with back() to add its info
// or children.
ErrorCode ParseDesc::AppendNode(const ParseEdge& edge, SyntTree& list) {
  KX_TRY(Own(list.Emplace(env_.heap(), ConsFeat{edge.cons, edge.feats})));
  SyntNode& node = list.back();
  node.cost = edge.cost;
  node.start = edge.start;
  node.end = edge.end;
  return kOk;
}

void ParseDesc::DisplayTree(SyntNodes tree) {
  tts_kx_mosyntdata_WriteTree(env_, symtab_, TraceTag::kSentenceAnalysis, tree, 2);
  env_.WriteLn();
}

void ParseDesc::WriteEdge(std::string_view label, EdgeIndex index) {
  // AddRuleEdge reports both daughters even for unary and empty rules, so a missing one is written
  // as NIL.
  if (index == kNoEdge) return env_.WriteLn(label, " NIL");
  const ParseEdge& edge = edges_[size_t(index)];
  env_.Write(label, ' ');
  tts_kx_mosyntkbsymtab_WriteConsAndFeat(env_, symtab_, {edge.cons, edge.feats});
  env_.WriteLn(" from pos ", edge.start, " to pos ", edge.end);
}

void ParseDesc::WriteLookingFor(std::string_view edge, const ConsFeat& daughter,
                                const ConsFeat& mother) {
  env_.Write("    looking for ", edge, ' ');
  tts_kx_mosyntkbsymtab_WriteConsAndFeat(env_, symtab_, daughter);
  env_.Write(" to complete ");
  tts_kx_mosyntkbsymtab_WriteConsAndFeat(env_, symtab_, mother);
  env_.WriteLn();
}

}  // namespace kx::mosynt
