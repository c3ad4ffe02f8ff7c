// Accent phrasing by the rules of the knowledge base. The tree becomes a chart: a vertex at each
// word boundary, an edge for each word and for each tree node with two or more child edges. Rules
// that match an edge put it into the scenarios that name their rule set; the combination of
// scenarios that covers the most words at the lowest cost decides which rules are applied.
#include "fe/mosynt/accent/accent_phrasing.h"
#include "fe/mosynt/accent/scenario_path.h"

namespace kx::mosynt {
namespace {

using Index = u32;
// Vertices, edges and references are numbered from 0, so 0 cannot stand for an absent one.
// Sibling, child and parent walks stop at this value.
constexpr Index kNone = 0xffffffff;
// Fallback of EntryCost, for a scenario that the domain does not list or when there is no domain.
constexpr u32 kNoEntryCost = 10000;

// The command that a rate, pitch or volume instruction puts at its words.
constexpr CommandKind ProsodyCommand(AccInstrType type) {
  // ApplyInstruction calls this for rate, pitch and volume alone, so the default branch stands for
  // volume.
  switch (type) {
    case AccInstrType::kRate:
      return CommandKind::kSpeed;
    case AccInstrType::kPitch:
      return CommandKind::kPitch;
    default:
      return CommandKind::kVolume;
  }
}

// One tree node as seen from the chart, with the rules that matched at it. Several of these can
// share one edge, because a node with a single productive child gets no edge of its own. The node
// is borrowed from the tree, which has to outlive the phrasing run.
struct NodeRef {
  explicit NodeRef(Heap heap, const SyntNode& node) : node(&node), applications(heap) {}

  const SyntNode* node;
  Vector<u32> applications;  // rules
};

// A stretch of words between two vertices. All links are indices into edges_, since that vector
// grows while the chart is built and pointers into it would not survive. A word edge has no
// children; a phrase edge has at least two.
struct ChartEdge {
  explicit ChartEdge(Heap heap) : refs(heap), scenarios(heap) {}

  Index from = 0;
  Index to = 0;
  Vector<Index> refs;     // the highest node first
  // Ids of the scenarios that name the rule set of a rule matched here. Holds searches the list by
  // bisection, so it must stay sorted.
  Vector<u32> scenarios;  // ascending
  Index parent = kNone;
  Index next_sibling = kNone;
  Index previous_sibling = kNone;
  Index first_child = kNone;
  Index last_child = kNone;
  u32 accents = 0;
  u32 syllables = 0;
  i32 start = 0;  // positions of the words
  i32 end = 0;
  bool phrase = false;
};

// A word boundary that also carries the results for the word starting there: scenario, accent and
// function_word belong to word_out, while strength and type describe the boundary in front of it.
// The last vertex has no word_out, so loops over words stop before it.
struct ChartVertex {
  explicit ChartVertex(Heap heap) : phrase_starts(heap), phrase_ends(heap) {}

  i32 position = 0;
  Index word_in = kNone;
  Index word_out = kNone;
  // BuildChart finishes inner phrases before outer ones and inserts at the front, which gives this
  // order. MatchAtVertex, FindSegments and ApplyRules depend on it to meet the larger phrase
  // first.
  Vector<Index> phrase_starts;  // outermost first
  Vector<Index> phrase_ends;
  // A negative value counts as no boundary in the later steps; 0 or more opens a new phrase.
  i16 strength = kNoStrength;
  MosyntPhraseType type = MosyntPhraseType::kNone;
  // 0 means that no chosen scenario covers the word, and then no rule is applied to edges starting
  // here.
  u32 scenario = 0;
  // Negative means undecided; SetPhraseTypes turns what is still undecided into a reduced accent.
  i32 accent = -1;
  bool function_word = false;
};

// A rule with a priority that waits in deferred_, with the edge and the reference it is to be
// tested against.
struct DeferredRule {
  u32 rule = 0;
  Index edge = 0;
  Index ref = 0;
  u32 priority = 0;
};

// Holds the state for one sentence. Matching fills the applications of refs_ and the scenarios of
// edges_; FindSegments turns those into runs of words; the chosen runs put a scenario at the
// vertices; applying rules then changes vertices_ and the command lists in data_, and Output
// writes the rest.
class RulePhrasing {
 public:
  RulePhrasing(MosyntEnv& env, const AccPhrSettings& settings, const KbSymTab& symtab,
               const KbAccPhr& kb, u32 domain, SentTermData& data)
      : env_(env),
        settings_(settings),
        symtab_(symtab),
        kb_(kb),
        domain_(domain),
        data_(data),
        heap_(env.heap()),
        vertices_(heap_),
        edges_(heap_),
        refs_(heap_),
        deferred_(heap_),
        scenarios_(heap_),
        segments_(heap_),
        starting_(heap_) {}

  // The order of the steps matters. Matching looks at the command lists before ApplyRules adds
  // prosody commands to them. Function words are marked before the rules so that an emphasis can
  // override the mark. The end boundaries replace whatever the rules put there, and must be set
  // before SetEmphasis, which cuts the sentence into phrases by boundary strength.
  ErrorCode Run(const SyntNode& root) {
    // AddWordEdge starts a word at the last vertex, so the first vertex must exist before the tree
    // is walked.
    KX_TRY(Own(vertices_.Emplace(heap_)));
    vertices_[0].position = root.start;
    Index produced = kNone;
    u32 count = 0;
    KX_TRY(BuildChart(root, produced, count, 0));
    // A single vertex means that the tree holds no word. The sentence is left as it is, and the
    // steps below may rely on at least one word edge.
    if (vertices_.size() < 2) return kOk;
    if (Tracing()) {
      Trace("[AccPhr] Sentence PoS and phonetic string:\n");
      Trace();
      WriteCoverage(0, Last());
    }
    KX_TRY(MarkFunctionWords());
    KX_TRY(MatchRules());
    KX_TRY(FindSegments());
    KX_TRY(ChooseScenarios());
    KX_TRY(ApplyRules());
    SetEndBoundaries();
    KX_TRY(SetEmphasis());
    SetPhraseTypes();
    return Output();
  }

 private:
  // There is one vertex more than there are words, so v < Last() visits the words and v <= Last()
  // the boundaries. With 3 words the vertices are 0 to 3 and Last() is 3.
  Index Last() const { return Index(vertices_.size() - 1); }

  bool Tracing(i32 level = kTraceResults) const { return settings_.trace_level >= level; }
  template <class... Pieces>
  void Trace(const Pieces&... pieces) {
    env_.WriteTraceHeader(TraceTag::kAccentPhrasing);
    env_.Write(pieces...);
  }
  // The words from one vertex to another, with their constituents and phones.
  void WriteCoverage(Index from, Index to) {
    for (Index v = from; v < to; ++v) {
      const SyntNode& terminal = TerminalOf(v);
      env_.Write(" (", Number(v), ") ", symtab_.ConsSymString(terminal.symbol.cons), "[ ");
      tts_kx_mosyntdata_WritePhonList(
          env_, symtab_, data_.GetSentTermWordPhonList(edges_[vertices_[v].word_out].start));
      env_.Write(" ] ");
    }
    env_.WriteLn();
  }
  void WriteCoverage(Index edge) { WriteCoverage(edges_[edge].from, edges_[edge].to); }
  i32 Number(Index vertex) const { return i32(vertex) + 1; }

  template <class Record>
  AccList<Record> List(u32 first) const {
    return AccList<Record>(kb_, first);
  }

  // The edges that a tree node produces: `produced` is the one edge, or kNone with `count`
  // other than 1.
  ErrorCode BuildChart(const SyntNode& node, Index& produced, u32& count, size_t depth) {
    // The recursion follows the tree, so this limit also bounds the use of the call stack.
    if (depth >= kMaxTreeDepth) return kModule.Error(Reason::kLimitReached);
    produced = kNone;
    count = 0;
    if (node.terminal) return AddWordEdge(node, produced, count);
    Index first = kNone;
    Index previous = kNone;
    for (const SyntNode& child : node.children) {
      Index edge = kNone;
      u32 edges = 0;
      KX_TRY(BuildChart(child, edge, edges, depth + 1));
      // A subtree without words produces no edge and is passed over, so its neighbours become
      // direct siblings.
      if (edge == kNone) continue;
      if (first == kNone) first = edge;
      if (previous != kNone) edges_[previous].next_sibling = edge;
      // The links are provisional until a node with two or more edges is found. If this edge is
      // handed up through a node with a single productive child, the next level sets them again.
      edges_[edge].previous_sibling = previous;
      previous = edge;
      ++count;
    }
    // No second edge is made over the same words; the node goes in front of the references of its
    // child's edge. With X over Y over a word, the references end up as X, Y, word, so the highest
    // is first and the terminal stays last.
    if (count == 1) {
      produced = first;
      KX_TRY(Own(refs_.Emplace(heap_, node)));
      return Own(edges_[first].refs.AddElemAt(0, Index(refs_.size() - 1)));
    }
    // Only a count of 0 gets here: the node covers no words and leaves no trace in the chart.
    if (count < 2) return kOk;
    KX_TRY(Own(edges_.Emplace(heap_)));
    const Index phrase = Index(edges_.size() - 1);
    ChartEdge& edge = edges_[phrase];
    edge.phrase = true;
    edge.first_child = first;
    edge.last_child = previous;
    edge.from = edges_[first].from;
    edge.start = edges_[first].start;
    // Counts are summed over the children, while to and end are overwritten in each pass and so
    // keep the values of the last child. Children spanning 2 to 3 and 3 to 5 give a phrase from 2
    // to 5.
    for (Index child = first; child != kNone; child = edges_[child].next_sibling) {
      edges_[child].parent = phrase;
      edges_[phrase].accents += edges_[child].accents;
      edges_[phrase].syllables += edges_[child].syllables;
      edges_[phrase].to = edges_[child].to;
      edges_[phrase].end = edges_[child].end;
    }
    KX_TRY(Own(refs_.Emplace(heap_, node)));
    KX_TRY(Own(edges_[phrase].refs.Add(Index(refs_.size() - 1))));
    // Insertion at the front keeps the outermost phrase first, as parents are finished after their
    // children.
    KX_TRY(Own(vertices_[edges_[phrase].from].phrase_starts.AddElemAt(0, phrase)));
    KX_TRY(Own(vertices_[edges_[phrase].to].phrase_ends.AddElemAt(0, phrase)));
    produced = phrase;
    count = 1;
    return kOk;
  }

  // Appends a vertex behind the word and joins it to the previous last vertex. Terminals must
  // therefore arrive in the order of the sentence, which the left to right walk of BuildChart
  // provides.
  ErrorCode AddWordEdge(const SyntNode& node, Index& produced, u32& count) {
    const Index from = Last();
    KX_TRY(Own(vertices_.Emplace(heap_)));
    vertices_.back().position = node.end;
    KX_TRY(Own(edges_.Emplace(heap_)));
    produced = Index(edges_.size() - 1);
    count = 1;
    ChartEdge& edge = edges_[produced];
    edge.from = from;
    edge.to = Last();
    edge.start = node.start;
    edge.end = node.end;
    // Syllables are separators plus one: a word with 2 separators has 3. A word without any phones
    // still counts as one syllable.
    edge.syllables = 1;
    const SpecialSymbols& special = symtab_.special();
    for (const PhonEle& phone : data_.GetSentTermWordPhonList(node.start)) {
      // Bound phones count neither as separators nor as accents.
      if (phone.is_bound) continue;
      edge.syllables += phone.id == special.syll_sep;
      edge.accents += phone.id == special.prim_acc || phone.id == special.sec_acc;
    }
    vertices_[from].word_out = produced;
    vertices_[edge.to].word_in = produced;
    const MosyntPunctType punct =
        tts_kx_mosyntdata_GetPunctFromCommandList(data_.GetSentTermCommList(node.start)).type;
    // Punctuation found at the word's start puts a strong boundary in front of it before any rule
    // is tested. A boundary rule may meet this value later, and SetEndBoundaries replaces it at
    // the first vertex.
    if (tts_kx_mosyntknowl_IsIntraSentPunct(punct)) vertices_[from].strength = kStrongBound;
    KX_TRY(Own(refs_.Emplace(heap_, node)));
    return Own(edges_[produced].refs.Add(Index(refs_.size() - 1)));
  }

  const SyntNode& TerminalOf(Index vertex) const {
    const ChartEdge& word = edges_[vertices_[vertex].word_out];
    // Nodes above the word are inserted at the front of the list, so the last reference is the
    // terminal itself. The vertex must have a word_out, which excludes Last().
    return *refs_[word.refs.back()].node;
  }

  // Whether the word matches an item of a constituent list; `rank` counts the items before.
  ErrorCode MatchesConsList(const SyntNode& node, u32 list, bool& match,
                            u32* rank = nullptr) const {
    // The first matching item decides. A match on the third item gives rank 2; without a match,
    // rank is left untouched, so callers have to look at match first.
    match = false;
    u32 items = 0;
    auto entries = List<AccConsItem>(list);
    for (const auto& [index, entry] : entries) {
      KX_TRY(kb_.CheckMatchingConsFeat3(node.symbol, entry.cons, entry.feat_list, match));
      if (match) {
        if (rank != nullptr) *rank = items;
        return kOk;
      }
      ++items;
    }
    return entries.status();
  }

  // Function words carry no accent unless emphasis gives them one.
  ErrorCode MarkFunctionWords() {
    for (Index v = 0; v < Last(); ++v) {
      bool match = false;
      KX_TRY(MatchesConsList(TerminalOf(v), kb_.AccPhrFunctionWords(), match));
      if (match) {
        vertices_[v].accent = kNoAccent;
        vertices_[v].function_word = true;
      }
    }
    return kOk;
  }

  // Every rule whose head matches a tree node of an edge is tested; those with a priority wait
  // until the others are done, so that they can see what these matched.
  ErrorCode MatchRules() {
    // At each vertex the word is tested before the phrases that start there, and those from the
    // outermost inwards. A node that asks for a rule set sees only the rules recorded up to that
    // moment, so this order affects what matches.
    for (Index v = 0; v < Last(); ++v) {
      KX_TRY(MatchEdgeRules(vertices_[v].word_out));
      for (size_t i = 0; i < vertices_[v].phrase_starts.size(); ++i) {
        KX_TRY(MatchEdgeRules(vertices_[v].phrase_starts[i]));
      }
    }
    // TestAndRecord does not defer anything, so the list keeps its length during this loop.
    for (size_t i = 0; i < deferred_.size(); ++i) {
      const DeferredRule deferred = deferred_[i];
      KX_TRY(TestAndRecord(deferred.rule, deferred.edge, deferred.ref));
    }
    return kOk;
  }

  // Rules are looked up by the symbol of each reference, not of the edge, so every node of a chain
  // that shares the edge can head its own rules.
  ErrorCode MatchEdgeRules(Index edge) {
    for (size_t r = 0; r < edges_[edge].refs.size(); ++r) {
      const Index ref = edges_[edge].refs[r];
      bool found = false;
      AccMatchEntry entry;
      KX_TRY(kb_.LookupAccPhrRule(refs_[ref].node->symbol, found, entry));
      // Each look-up walks on along the chain; one that finds more rules than there are has met
      // a cycle.
      for (u32 steps = 0; found; ++steps) {
        if (steps > kb_.RecordCount(KbAccPhr::kRules)) return kBadKbData;
        KX_TRY(TestOrDefer(entry.rule, edge, ref));
        KX_TRY(kb_.GetNextAccPhrEntry(found, entry));
      }
    }
    return kOk;
  }

  // A rule with a priority goes before the first deferred rule of equal or higher priority.
  ErrorCode TestOrDefer(u32 index, Index edge, Index ref) {
    const AccRule rule = kb_.GetRule(index);
    if (rule.priority < 1) return TestAndRecord(index, edge, ref);
    // The list stays in ascending priority, and among equals the latest found comes first.
    // Priorities 2, 1 and 2 arriving in that order are run as 1, then the second 2, then the first
    // 2.
    size_t place = 0;
    while (place < deferred_.size() && deferred_[place].priority < rule.priority) ++place;
    return Own(deferred_.AddElemAt(place, {index, edge, ref, rule.priority}));
  }

  // A match is recorded at the reference whatever its rule set is, so that other rules can refer
  // to it. Rules with a rule set below 1 add no scenario and are skipped by ApplyEdgeRules; they
  // serve only as conditions for others.
  ErrorCode TestAndRecord(u32 index, Index edge, Index ref) {
    bool passed = false;
    KX_TRY(TestRule(index, edge, ref, passed));
    if (!passed) return kOk;
    KX_TRY(Own(refs_[ref].applications.Add(index)));
    const AccRule rule = kb_.GetRule(index);
    return rule.rule_set >= 1 ? NoteScenarios(u32(rule.rule_set), edge) : kOk;
  }

  // Word, syllable and accent counts, then parents, neighbours and children.
  ErrorCode TestRule(u32 index, Index edge, Index ref, bool& passed) {
    // The tests run from cheap to costly: counts need no knowledge base walk, while children may
    // need a search through the subtree. A mismatch leaves passed false and returns kOk, as an
    // error is reserved for failures of the walk itself.
    passed = false;
    const AccRule rule = kb_.GetRule(index);
    const bool tracing = Tracing(kTraceSteps);
    if (tracing) TraceRuleTried(index, edge, ref);
    const auto fail = [&](std::string_view reason) {
      if (tracing) {
        Trace("...\n");
        Trace("[AccPhr] Rule doesn't match: ", reason, " definition.\n");
      }
      return kOk;
    };
    if (!WithinCounts(rule, edges_[edge], tracing)) return fail("constraints");
    for (const auto& [node, context, name] :
         {std::tuple(rule.parents, Context::kParents, "parents"),
          {rule.left, Context::kLeft, "left context"},
          {rule.right, Context::kRight, "right context"}}) {
      bool match = false;
      KX_TRY(MatchContext(node, context, edge, ref, match));
      if (!match) return fail(name);
    }
    // A rule without a children list places no condition on them.
    if (rule.children != kAccNil) {
      KX_TRY(MatchChildrenList(rule.children, edge, ref, passed));
      if (!passed) {
        if (tracing) tts_kx_mosyntkbaccphr_WriteChildrenList(env_, symtab_, kb_, "", rule.children);
        return fail("children");
      }
    }
    passed = true;
    if (tracing) {
      Trace("...\n");
      Trace("[AccPhr] Rule matched successfully.\n");
    }
    return kOk;
  }

  void TraceRuleTried(u32 index, Index edge, Index ref) {
    Trace("[AccPhr] Node ", symtab_.ConsSymString(refs_[ref].node->symbol.cons), " covers:");
    WriteCoverage(edge);
    Trace("[AccPhr] Matching rule:");
    tts_kx_mosyntkbaccphr_WriteRuleHeadline(env_, symtab_, kb_, index);
    env_.WriteLn();
  }

  // Whether the edge's words, syllables and accents lie in the rule's ranges; the ranges are traced
  // where they do not.
  bool WithinCounts(const AccRule& rule, const ChartEdge& e, bool tracing) {
    // Both ends of the range are included, so a range of 2 to 2 accepts exactly 2.
    const auto within = [](u32 value, const std::array<u32, 2>& range) {
      return value >= range[0] && value <= range[1];
    };
    // The number of words is the distance between the vertices, as the one added by Number cancels
    // out: an edge from 2 to 5 has 3 words.
    const u32 words = u32(Number(e.to) - Number(e.from));
    if (within(words, rule.words) && within(e.syllables, rule.syllables) &&
        within(e.accents, rule.accents)) {
      return true;
    }
    if (tracing) {
      Trace("<wordrange(", rule.words[0], ',', rule.words[1], ")>\n");
      Trace("<syllrange(", rule.syllables[0], ',', rule.syllables[1], ")>\n");
      Trace("<accrange(", rule.accents[0], ',', rule.accents[1], ")>\n");
    }
    return false;
  }

  enum class Context { kParents, kLeft, kRight };

  // The references of an edge after (below) or before (above) one of them.
  std::span<const Index> RefsBelow(Index edge, Index ref) const {
    // Yields the nodes of the same edge that lie lower in the tree than the reference. With
    // references 7, 5, 2 and reference 5 this gives 2, and RefsAbove gives 7.
    std::span<const Index> refs = edges_[edge].refs.span();
    const auto at = std::ranges::find(refs, ref);
    return at == refs.end() ? std::span<const Index>()
                            : refs.subspan(size_t(at - refs.begin()) + 1);
  }
  std::span<const Index> RefsAbove(Index edge, Index ref) const {
    std::span<const Index> refs = edges_[edge].refs.span();
    return refs.first(size_t(std::ranges::find(refs, ref) - refs.begin()));
  }

  // The negation flag of the node is not looked at here or in MatchesAnyRef. Callers apply it
  // themselves, because it can refer to one edge or to a whole search.
  ErrorCode MatchesRef(const AccNode& node, Index ref, bool& match) const {
    match = false;
    switch (node.kind) {
      case AccNodeKind::kAny:
        match = true;
        return kOk;
      case AccNodeKind::kRuleSet:
        // The sign of a rule set is dropped for the comparison, so a rule with rule set -4
        // satisfies a node that asks for 4, although it is not applied itself.
        for (const u32 rule : refs_[ref].applications) {
          const i64 rule_set = kb_.GetRule(rule).rule_set;
          match |= u64(rule_set < 0 ? -rule_set : rule_set) == node.value;
        }
        return kOk;
      case AccNodeKind::kConsFeat:
        return kb_.CheckMatchingConsFeat2(node.value, node.feat_list, refs_[ref].node->symbol,
                                          match);
      case AccNodeKind::kProperty:
        // MatchContext sends properties to MatchProperty instead. A property that arrives here by
        // way of a children list counts as no match.
        env_.WriteLn("IsMatchingNode -- Property, not handeled here");
        return kOk;
    }
    return kOk;
  }

  ErrorCode MatchesAnyRef(const AccNode& node, std::span<const Index> refs, bool& match) const {
    // An empty list of references gives no match, even for a node that accepts anything.
    match = false;
    for (const Index ref : refs) {
      KX_TRY(MatchesRef(node, ref, match));
      if (match) return kOk;
    }
    return kOk;
  }

  bool HasCommands(Index vertex) const {
    return !data_.GetSentTermCommList(vertices_[vertex].position).empty();
  }
  bool QuestionAt(Index vertex) const {
    return LastPunct(data_.GetSentTermCommList(vertices_[vertex].position)) ==
           MosyntPunctType::kQuestionMark;
  }

  // Properties are tested at the boundaries of the edge: from for the left context, to for the
  // right one. Recursion widens the test to all vertices on that side, with the edge's own
  // boundary included.
  bool MatchProperty(const AccNode& node, Context context, const ChartEdge& e) const {
    const bool recursive = node.match & kMatchRecursive;
    const auto any = [&](Index from, Index to, auto test) {
      for (Index v = from; v <= to; ++v) {
        if (test(v)) return true;
      }
      return false;
    };
    const auto commands = [&](Index v) { return HasCommands(v); };
    const auto question = [&](Index v) { return QuestionAt(v); };
    switch (AccProperty(node.value)) {
      case AccProperty::kOtherBoundary:
        if (context == Context::kLeft)
          return recursive ? any(0, e.from, commands) : HasCommands(e.from);
        if (context == Context::kRight)
          return recursive ? any(e.to, Last(), commands) : HasCommands(e.to);
        return false;
      case AccProperty::kSentenceStart:
        // With recursion this holds for every edge, since the first vertex is always at or before
        // its start. The sentence end works the same way on the right.
        return context == Context::kLeft && (recursive || e.from == 0);
      case AccProperty::kSentenceEnd:
        return context == Context::kRight && (recursive || e.to == Last());
      case AccProperty::kQuestionEnd:
        return context == Context::kRight &&
               (recursive ? any(e.to, Last(), question) : QuestionAt(e.to));
    }
    return false;
  }

  // Decides one context condition of a rule. Own-node matching looks at higher nodes on the same
  // edge, related matching at other edges, and recursion goes on beyond the nearest of them.
  ErrorCode MatchContext(u32 index, Context context, Index edge, Index ref, bool& match) const {
    const AccNode node = kb_.GetNode(index);
    match = true;
    // Leaves before the negation is applied, so a node that accepts anything passes even if it is
    // negated.
    if (node.kind == AccNodeKind::kAny) return kOk;
    match = false;
    const ChartEdge& e = edges_[edge];
    if (node.kind == AccNodeKind::kProperty) {
      match = (node.match & kMatchRelated) && context != Context::kParents &&
              MatchProperty(node, context, e);
    } else if (context == Context::kParents) {
      // Parents that share the edge are found among the references above this one; the parent
      // links lead only to edges with more words.
      if (node.match & kMatchOwnNode) KX_TRY(MatchesAnyRef(node, RefsAbove(edge, ref), match));
      if (!match && (node.match & kMatchRelated)) {
        // Without recursion the loop ends after the immediate parent edge.
        for (Index parent = e.parent; parent != kNone && !match; parent = edges_[parent].parent) {
          KX_TRY(MatchesAnyRef(node, edges_[parent].refs.span(), match));
          if (!(node.match & kMatchRecursive)) break;
        }
      }
    } else if (node.match & kMatchRelated) {
      const bool left = context == Context::kLeft;
      // The neighbours at a vertex are the phrases that end or start there and then the word. With
      // recursion the walk moves on by one word at a time. To the left of an edge starting at 3 it
      // tries phrases ending at 3, then the word from 2 to 3, then goes on at vertex 2. It ends at
      // the edge of the sentence, where there is no further word.
      for (Index v = left ? e.from : e.to; !match;) {
        const ChartVertex& vertex = vertices_[v];
        for (const Index phrase : left ? vertex.phrase_ends.span() : vertex.phrase_starts.span()) {
          KX_TRY(MatchesAnyRef(node, edges_[phrase].refs.span(), match));
          if (match) break;
        }
        const Index word = left ? vertex.word_in : vertex.word_out;
        if (match || word == kNone) break;
        KX_TRY(MatchesAnyRef(node, edges_[word].refs.span(), match));
        if (!(node.match & kMatchRecursive)) break;
        v = left ? edges_[word].from : edges_[word].to;
      }
    }
    // Negation applies to the result of the whole search: a negated node passes when none of the
    // places looked at has matched.
    if (node.negated) match = !match;
    return kOk;
  }

  // Whether the node matches the edge, or with recursion one below it.
  ErrorCode MatchesEdgeOrBelow(const AccNode& node, Index edge, bool recursive, bool& match) const {
    // The edge is tested before its children, and the search stops at the first match. Negation is
    // left to MatchSet.
    KX_TRY(MatchesAnyRef(node, edges_[edge].refs.span(), match));
    for (Index child = edges_[edge].first_child; recursive && !match && child != kNone;
         child = edges_[child].next_sibling) {
      KX_TRY(MatchesEdgeOrBelow(node, child, true, match));
    }
    return kOk;
  }

  // The entries are alternatives: the first one that matches is enough, and an empty list matches
  // nothing.
  ErrorCode MatchChildrenList(u32 list, Index edge, Index ref, bool& match) const {
    match = false;
    auto alternatives = List<AccChildren>(list);
    for (const auto& [index, children] : alternatives) {
      KX_TRY(children.op == AccChildrenOp::kSet ? MatchSet(children.first, edge, ref, match)
                                                : MatchSequence(children, edge, ref, match));
      if (match) return kOk;
    }
    return alternatives.status();
  }

  // All nodes have to hold, but in no particular order, and two nodes may be satisfied by the same
  // child. A node with neither the own-node nor the related flag finds nothing, so it holds only
  // when negated.
  ErrorCode MatchSet(u32 first, Index edge, Index ref, bool& match) const {
    match = true;
    auto nodes = List<AccNode>(first);
    for (const auto& [index, node] : nodes) {
      bool found = false;
      if (node.match & kMatchOwnNode) {
        KX_TRY(MatchesAnyRef(node, RefsBelow(edge, ref), found));
      } else if (node.match & kMatchRelated) {
        for (Index child = edges_[edge].first_child; !found && child != kNone;
             child = edges_[child].next_sibling) {
          KX_TRY(MatchesEdgeOrBelow(node, child, node.match & kMatchRecursive, found));
        }
      }
      match = found != node.negated;
      if (!match) return kOk;
    }
    return nodes.status();
  }

  // The edge at a vertex of a child that the node matches: the child itself where it starts
  // there; with recursion, then the phrases inside the child that start there, and the word.
  ErrorCode MatchAtVertex(const AccNode& node, Index child, Index vertex, Index& matched) const {
    matched = kNone;
    if (edges_[child].from == vertex) KX_TRY(TakeIfMatched(node, child, matched));
    if (matched != kNone || !(node.match & kMatchRecursive)) return kOk;
    for (const Index phrase : vertices_[vertex].phrase_starts) {
      // Phrases that run past the end of the child enclose it and lie outside the part being
      // matched. The rest come outermost first, so the longest match is taken.
      if (phrase == child || edges_[phrase].to > edges_[child].to) continue;
      KX_TRY(TakeIfMatched(node, phrase, matched));
      if (matched != kNone) return kOk;
    }
    const Index word = vertices_[vertex].word_out;
    // If the child is itself a word it was tested above, and is not tried again.
    if (word != kNone && word != child) KX_TRY(TakeIfMatched(node, word, matched));
    return kOk;
  }

  // Takes the edge where the node, with its negation, matches one of its references.
  ErrorCode TakeIfMatched(const AccNode& node, Index edge, Index& matched) const {
    bool match = false;
    KX_TRY(MatchesAnyRef(node, edges_[edge].refs.span(), match));
    // Here negation refers to a single edge: a negated node takes the first edge tried that does
    // not match. In MatchSet it means that nothing searched may match.
    if (match != node.negated) matched = edge;
    return kOk;
  }

  // Whether every node of the list from `first` is to match a relative of the edge.
  ErrorCode AllRelated(u32 first, bool& related) const {
    related = true;
    auto nodes = List<AccNode>(first);
    for (const auto& [index, node] : nodes) related &= (node.match & kMatchRelated) != 0;
    return nodes.status();
  }

  // Where a sequence of child nodes stands: the child edge, and the vertex inside it at which the
  // next node is tried.
  struct SequenceCursor {
    Index child;
    Index vertex;
  };

  void NextChild(SequenceCursor& at) const {
    at.child = edges_[at.child].next_sibling;
    if (at.child != kNone) at.vertex = edges_[at.child].from;
  }

  // Behind a matched edge: with recursion on inside the child, where the edge ends within it.
  void PassMatch(SequenceCursor& at, Index matched, bool recursive) const {
    // In a child from 2 to 6, a match from 2 to 4 leaves the cursor at vertex 4 of the same child.
    // A match that ends at 6, or a node without recursion, moves on to the next child.
    if (recursive && edges_[matched].to < edges_[at.child].to) {
      at.vertex = edges_[matched].to;
    } else {
      NextChild(at);
    }
  }

  // Past a vertex where nothing matched: with recursion to the next vertex inside the child.
  void SkipVertex(SequenceCursor& at, bool recursive) const {
    // In a child from 2 to 5 the vertices 3 and 4 are tried before the next child, whose start is
    // the same boundary as 5.
    if (recursive && at.vertex + 1 < edges_[at.child].to) {
      ++at.vertex;
    } else {
      NextChild(at);
    }
  }

  // Tries the node from the cursor on: an exact sequence only there, another one ahead until it
  // matches or the children run out.
  ErrorCode SeekNode(const AccNode& node, bool exact, SequenceCursor& at, Index& matched) const {
    // After a match the cursor still stands in the child where it was found, which PassMatch needs
    // to compare the ends. The search takes the first match and does not go back to earlier
    // positions.
    matched = kNone;
    while (at.child != kNone) {
      KX_TRY(MatchAtVertex(node, at.child, at.vertex, matched));
      if (matched != kNone || exact) return kOk;
      SkipVertex(at, node.match & kMatchRecursive);
    }
    return kOk;
  }

  // The nodes of the list against the child edges, in order, from the first child's start. Each
  // node is sought from the cursor on, and the next one goes on behind the edge it matched. An
  // exact sequence must match at the cursor each time, and end where the edge ends. A single node
  // for the edge's own node matches a node below the reference instead.
  ErrorCode MatchSequence(const AccChildren& children, Index edge, Index ref, bool& match) const {
    match = false;
    const AccNode first = kb_.GetNode(children.first);
    // A node lower on the same edge is no child edge, so this case also works for a word, which
    // has no children.
    if ((first.match & kMatchOwnNode) && first.next == kAccNil) {
      KX_TRY(MatchesAnyRef(first, RefsBelow(edge, ref), match));
      match = match != first.negated;
      return kOk;
    }
    const Index first_child = edges_[edge].first_child;
    if (first_child == kNone) return kOk;
    bool all_related = true;
    KX_TRY(AllRelated(children.first, all_related));
    // A sequence that mixes in a node without the related flag matches nothing.
    if (!all_related) return kOk;
    const bool exact = children.op == AccChildrenOp::kExactSequence;
    SequenceCursor at{first_child, edges_[first_child].from};
    Index last_end = kNone;
    auto nodes = List<AccNode>(children.first);
    for (const auto& [index, node] : nodes) {
      Index matched = kNone;
      KX_TRY(SeekNode(node, exact, at, matched));
      if (matched == kNone) return kOk;
      last_end = edges_[matched].to;
      PassMatch(at, matched, node.match & kMatchRecursive);
    }
    KX_TRY(nodes.status());
    // The cursor began at the edge's start and moved without gaps, so for an exact sequence only
    // the end remains to be checked. Children from 0 to 2 and 2 to 3 against a single node that
    // matched the first give an end of 2 instead of 3, and the sequence fails.
    match = !exact || last_end == edges_[edge].to;
    return kOk;
  }

  // The scenarios of the domain that name the rule set of a rule that matched the edge.
  ErrorCode NoteScenarios(u32 rule_set, Index edge) {
    // Without a domain no scenario is ever noted, so no rule is applied. Boundaries then come from
    // punctuation and phrase accents from the default emphasis.
    if (domain_ == kAccNil) return kOk;
    auto entries = List<AccRuleSetEntry>(kb_.GetScenario(domain_).entries);
    for (const auto& [index, entry] : entries) {
      // In the entries of a domain those marked as subset name scenarios by id, the others name
      // rule sets.
      if (!entry.subset) continue;
      bool names = false;
      KX_TRY(ScenarioNamesRuleSet(entry.member, rule_set, names));
      if (!names) continue;
      KX_TRY(InsertSorted(edges_[edge].scenarios, entry.member));
      // The sentence keeps its own list so that FindSegments can go through the scenarios that
      // occur without collecting them from the edges.
      KX_TRY(InsertSorted(scenarios_, entry.member));
    }
    return entries.status();
  }

  // Entries refer to a scenario by id, while GetScenario takes the index of a record; this
  // translates one into the other. An unknown id gives kAccNil and no error.
  ErrorCode FindScenario(u32 id, u32& found) const {
    found = kAccNil;
    auto scenarios = List<AccScenario>(kb_.AccPhrScenarios());
    for (const auto& [index, scenario] : scenarios) {
      if (scenario.id == id) {
        found = index;
        return kOk;
      }
    }
    return scenarios.status();
  }

  // Only rule sets that the scenario lists directly count; its subset entries are not followed. A
  // scenario that is not found names nothing.
  ErrorCode ScenarioNamesRuleSet(u32 id, u32 rule_set, bool& names) const {
    names = false;
    u32 scenario = kAccNil;
    KX_TRY(FindScenario(id, scenario));
    if (scenario == kAccNil) return kOk;
    auto entries = List<AccRuleSetEntry>(kb_.GetScenario(scenario).entries);
    for (const auto& [index, entry] : entries) {
      names = !entry.subset && entry.member == rule_set;
      if (names) return kOk;
    }
    return entries.status();
  }

  static ErrorCode InsertSorted(Vector<u32>& list, u32 value) {
    // Keeps the list ascending and without duplicates, as the same scenario is noted again for
    // each further rule that matches.
    const auto at = std::ranges::lower_bound(list, value);
    if (at != list.end() && *at == value) return kOk;
    return Own(list.AddElemAt(size_t(at - list.begin()), value));
  }

  static bool Holds(const Vector<u32>& list, u32 value) {
    return std::ranges::binary_search(list, value);
  }

  ErrorCode EntryCost(u32 scenario, i64& cost) const {
    cost = kNoEntryCost;
    if (domain_ == kAccNil) return kOk;
    auto entries = List<AccRuleSetEntry>(kb_.GetScenario(domain_).entries);
    for (const auto& [index, entry] : entries) {
      if (entry.subset && entry.member == scenario) {
        cost = entry.cost;
        return kOk;
      }
    }
    return entries.status();
  }

  // For each scenario, the runs of words that its edges cover.
  ErrorCode FindSegments() {
    KX_TRY(Own(starting_.Reserve(vertices_.size())));
    for (size_t v = 0; v < vertices_.size(); ++v) KX_TRY(Own(starting_.Emplace(heap_)));
    for (u32 s = 0; s < scenarios_.size(); ++s) {
      const u32 scenario = scenarios_[s];
      i64 cost = 0;
      KX_TRY(EntryCost(scenario, cost));
      std::optional<Index> run;
      for (Index v = 0; v < Last();) {
        Index taken = kNone;
        for (const Index phrase : vertices_[v].phrase_starts) {
          if (Holds(edges_[phrase].scenarios, scenario)) {
            taken = phrase;
            break;
          }
        }
        const Index word = vertices_[v].word_out;
        if (taken == kNone && word != kNone && Holds(edges_[word].scenarios, scenario))
          taken = word;
        if (taken != kNone) {
          if (!run) run = v;
          v = edges_[taken].to;
          // A run stays open while the next edge may continue it. At the last vertex there is no
          // next edge, so control falls through and closes it.
          if (v < Last()) continue;
        } else {
          ++v;
        }
        if (run) {
          // If nothing was taken, v has already moved past the uncovered word, so the run ended
          // one vertex earlier.
          const Index end = taken != kNone ? v : v - 1;
          KX_TRY(Own(segments_.Add({*run, end, s, cost})));
          // The segment is listed under the vertex where it starts, next to segments of other
          // scenarios, for the search of the best path.
          KX_TRY(Own(starting_[*run].AddElemAt(0, u32(segments_.size() - 1))));
          run.reset();
        }
      }
    }
    return kOk;
  }

  // The best combination of runs gives each vertex its scenario.
  ErrorCode ChooseScenarios() {
    Vector<u32> path(heap_);
    ScenarioChanges changes = ScenarioChanges::kFewest;
    KX_TRY(tts_kx_mosyntaccphr_BestScenarioPath(segments_.span(), starting_.span(), Last(), path,
                                                changes));
    // The chosen path is still used in this case; only the message tells that changes of scenario
    // played no part in the choice.
    if (changes == ScenarioChanges::kNotCounted) {
      env_.WriteLn(
          "*** too many combinations of scenarios in one sentence: changes of scenario not "
          "counted");
    }
    if (Tracing()) Trace("[AccPhr] Optimal Scenario Combination:\n");
    for (const u32 index : path) {
      const ScenarioSegment& segment = segments_[index];
      const u32 scenario = scenarios_[segment.scenario];
      // The scenario belongs to the words of the run, so the vertex at its end is left out: a run
      // from 1 to 3 marks vertices 1 and 2.
      for (Index covered = segment.from; covered < segment.to; ++covered) {
        vertices_[covered].scenario = scenario;
      }
      if (!Tracing()) continue;
      u32 record = kAccNil;
      KX_TRY(FindScenario(scenario, record));
      Trace("[AccPhr] Scenario '", kb_.GetScenario(record).name, "' covers: ");
      WriteCoverage(segment.from, segment.to);
    }
    if (!Tracing()) return kOk;
    for (Index v = 0; v < Last(); ++v) {
      if (vertices_[v].scenario != 0) continue;
      Index end = v;
      while (end < Last() && vertices_[end].scenario == 0) ++end;
      Trace("[AccPhr] No scenario covering: ");
      WriteCoverage(v, end);
      // The vertex at end is either covered or the last one, so the loop's own increment may skip
      // it.
      v = end;
    }
    return kOk;
  }

  // The rules that matched, and whose rule set the scenario in force names, set boundaries,
  // accents and commands.
  ErrorCode ApplyRules() {
    // Outer phrases come first and the word last, so where several rules set the accent of the
    // same word, the one of the inner edge stands.
    for (Index v = 0; v < Last(); ++v) {
      for (size_t i = 0; i < vertices_[v].phrase_starts.size(); ++i) {
        KX_TRY(ApplyEdgeRules(v, vertices_[v].phrase_starts[i]));
      }
      KX_TRY(ApplyEdgeRules(v, vertices_[v].word_out));
    }
    return kOk;
  }

  ErrorCode ApplyEdgeRules(Index vertex, Index edge) {
    // The scenario at the vertex where the edge starts decides for the whole edge, even if another
    // scenario begins further inside.
    if (edge == kNone || vertices_[vertex].scenario == 0) return kOk;
    for (size_t r = 0; r < edges_[edge].refs.size(); ++r) {
      const Index ref = edges_[edge].refs[r];
      for (size_t a = 0; a < refs_[ref].applications.size(); ++a) {
        const u32 index = refs_[ref].applications[a];
        const AccRule rule = kb_.GetRule(index);
        // These rules were recorded only so that others could refer to them.
        if (rule.rule_set < 1) continue;
        bool names = false;
        KX_TRY(ScenarioNamesRuleSet(vertices_[vertex].scenario, u32(rule.rule_set), names));
        if (names) KX_TRY(ApplyRule(index, edge, ref));
      }
    }
    return kOk;
  }

  ErrorCode ApplyRule(u32 index, Index edge, Index ref) {
    const AccRule rule = kb_.GetRule(index);
    if (Tracing()) {
      Trace("[AccPhr]\n");
      Trace("[AccPhr] <<<< Applying rule:\n");
      Trace();
      tts_kx_mosyntkbaccphr_WriteRuleHeadline(env_, symtab_, kb_, index);
      env_.WriteLn();
      Trace("[AccPhr] Node Covers:\n");
      Trace();
      WriteCoverage(edge);
    }
    auto instructions = List<AccInstr>(rule.instructions);
    for (const auto& [instruction, instr] : instructions) {
      // Instruction types beyond the last known one are skipped before the value is turned into
      // the enumeration.
      if (instr.type > u32(AccInstrType::kStress)) continue;
      if (Tracing()) {
        Trace("[AccPhr] --> Instruction ");
        tts_kx_mosyntkbaccphr_WriteInstruction(env_, symtab_, kb_, instruction);
      }
      KX_TRY(ApplyInstruction(instr, edge, ref));
    }
    KX_TRY(instructions.status());
    // Templates come after the instructions, so their accents replace an emphasis that the same
    // rule has just set.
    KX_TRY(ApplyTemplates(rule.templates, edge));
    if (Tracing()) Trace("[AccPhr] End rule.>>>>>\n");
    return kOk;
  }

  // Finds the edge that an instruction acts on. A node that accepts anything, or that matches a
  // lower node on the same edge, selects the rule's edge itself; otherwise the children are
  // searched. No target means that the instruction has no effect.
  ErrorCode FindTarget(const AccNode& node, bool right, Index edge, Index ref,
                       Index& target) const {
    target = kNone;
    bool match = node.kind == AccNodeKind::kAny;
    if (!match && (node.match & kMatchOwnNode)) {
      KX_TRY(MatchesAnyRef(node, RefsBelow(edge, ref), match));
    }
    if (match) {
      target = edge;
      return kOk;
    }
    if (node.match & kMatchRelated) {
      return FindInChildren(node, right, node.match & kMatchRecursive, edge, target);
    }
    return kOk;
  }

  ErrorCode FindInChildren(const AccNode& node, bool right, bool recursive, Index edge,
                           Index& target) const {
    const ChartEdge& e = edges_[edge];
    // The side of the instruction sets the direction, so the match nearest to that side wins. With
    // recursion a child's subtree is searched completely before the next sibling.
    for (Index child = right ? e.last_child : e.first_child; child != kNone && target == kNone;
         child = right ? edges_[child].previous_sibling : edges_[child].next_sibling) {
      bool match = false;
      KX_TRY(MatchesAnyRef(node, edges_[child].refs.span(), match));
      if (match) {
        target = child;
      } else if (recursive) {
        KX_TRY(FindInChildren(node, right, true, child, target));
      }
    }
    return kOk;
  }

  ErrorCode ApplyInstruction(const AccInstr& instr, Index edge, Index ref) {
    Index target = kNone;
    KX_TRY(FindTarget(kb_.GetNode(instr.target), instr.right, edge, ref, target));
    if (Tracing()) {
      env_.Write(" : ");
      if (target != kNone) {
        WriteCoverage(target);
      } else {
        env_.WriteLn();
      }
    }
    if (target == kNone) return kOk;
    const ChartEdge& t = edges_[target];
    switch (AccInstrType(instr.type)) {
      case AccInstrType::kBoundary: {
        i16& strength = vertices_[instr.right ? t.to : t.from].strength;
        // A value of 0 asks for a weak boundary and only fills a gap. Other values ask for a
        // strong one, which replaces none or a weak one but leaves a strength from 0 up to just
        // below kWeakBound alone.
        if (instr.value == 0) {
          if (strength < 0) strength = kWeakBound;
        } else if (strength < 0 || strength >= kWeakBound) {
          strength = kStrongBound;
        }
        return kOk;
      }
      case AccInstrType::kEmphasis:
        // An edge from 2 to 5 covers words 2, 3 and 4, so the right side takes word 4, which is to
        // minus 1.
        vertices_[instr.right ? t.to - 1 : t.from].accent = kPhraseAccent;
        return kOk;
      case AccInstrType::kRate:
      case AccInstrType::kPitch:
      case AccInstrType::kVolume: {
        Index first = t.from;
        Index end = t.to;
        if (instr.range == kRangeWord) {
          first = instr.right ? t.to - 1 : t.from;
          end = first + 1;
        }
        const CommandKind kind = ProsodyCommand(AccInstrType(instr.type));
        // Larger values are held at the top of the symbolic range before they are encoded.
        const i32 value = i32(std::min<u32>(instr.value, kSymbolicRange - 1));
        for (Index v = first; v < end; ++v) {
          const ChartEdge& word = edges_[vertices_[v].word_out];
          const i32 starting = tts_kx_mosyntdata_EncodeSymbolicValue({value, false});
          const i32 following = tts_kx_mosyntdata_EncodeSymbolicValue({value, true});
          // Each word gets a pair of commands. The one at its start is appended and the one at its
          // end goes in front, so where two words share a position, the end of the first stands
          // before the start of the second.
          KX_TRY(AddCommand(word.start, {kind, starting}, false));
          KX_TRY(AddCommand(word.end, {kind, following}, true));
        }
        return kOk;
      }
      default:
        // Stress and the instruction type 1 have no effect.
        return kOk;
    }
  }

  ErrorCode AddCommand(i32 position, const CommandEle& command, bool in_front) {
    KX_TRY(data_.AssertBoundPosData(position));
    SentTermBound* bound = data_.SentTermBoundData(position);
    // A position that still has no boundary data is passed over without an error.
    if (bound == nullptr) return kOk;
    return Own(in_front ? bound->commands.AddElemAt(0, command) : bound->commands.Add(command));
  }

  // The first prominence template whose nodes match the edge's words, one node a word, gives
  // them its accents.
  ErrorCode ApplyTemplates(u32 templates, Index edge) {
    auto alternatives = List<AccChildren>(templates);
    for (const auto& [index, children] : alternatives) {
      bool match = false;
      KX_TRY(TemplateMatches(children.first, edge, match));
      if (!match) continue;
      if (Tracing()) {
        Trace("[AccPhr] --> Template ");
        tts_kx_mosyntkbaccphr_WritePromTemplate(env_, symtab_, kb_, index);
      }
      u32 node = children.first;
      // TemplateMatches has found a node for each of these words, so the walk along next needs no
      // check of its own.
      for (Index v = edges_[edge].from; v < edges_[edge].to; ++v) {
        const AccNode template_node = kb_.GetNode(node);
        // The cap keeps a large unsigned value from becoming negative, which would be read as
        // undecided.
        vertices_[v].accent = i32(std::min<u32>(template_node.accent, INT32_MAX));
        node = template_node.next;
      }
      return kOk;
    }
    return alternatives.status();
  }

  // Whether the template has a node for each word of the edge, and each matches its word. The
  // edge's words bound the walk.
  ErrorCode TemplateMatches(u32 first, Index edge, bool& match) const {
    // The node is compared with the word's terminal alone, not with the nodes above it on the same
    // edge. A template with fewer nodes than words fails; nodes beyond the last word are not
    // looked at.
    match = true;
    u32 node = first;
    for (Index v = edges_[edge].from; v < edges_[edge].to && match; ++v) {
      if (node == kAccNil) {
        match = false;
        break;
      }
      const AccNode template_node = kb_.GetNode(node);
      const Index word = vertices_[v].word_out;
      KX_TRY(MatchesRef(template_node, edges_[word].refs.back(), match));
      node = template_node.next;
    }
    return kOk;
  }

  // The sentence starts with the strongest boundary and ends with its punctuation.
  void SetEndBoundaries() {
    // Both ends are overwritten, whatever punctuation or rules put there earlier.
    vertices_[0].strength = kFinalBound;
    vertices_[Last()].strength =
        FinalStrength(data_.GetSentTermCommList(vertices_[Last()].position));
  }

  // Each phrase gets one word of phrase accent.
  ErrorCode SetEmphasis() {
    // A phrase runs from one vertex with a strength of 0 or more to the next. The boundary is
    // handled before the accent at the same vertex, because that word already belongs to the new
    // phrase.
    Index opened = 0;
    std::optional<Index> emphasised;
    for (Index v = 0; v <= Last(); ++v) {
      if (v > 0 && vertices_[v].strength >= 0) {
        if (!emphasised) KX_TRY(EmphasisePhrase(opened, v));
        opened = v;
        emphasised.reset();
      }
      if (v == Last() || vertices_[v].accent != kPhraseAccent) continue;
      if (!emphasised) {
        // If several words have phrase accent, the default emphasis decides. With accents at 1 and
        // 3, kEmphasiseFirst keeps 1 and reduces 3; otherwise 3 is kept, and 1 is reduced, or
        // loses its accent if it is a function word.
        emphasised = v;
      } else if (kb_.AccPhrDefaultEmph() == kEmphasiseFirst) {
        vertices_[v].accent = kReducedAccent;
      } else {
        vertices_[*emphasised].accent =
            vertices_[*emphasised].function_word ? kNoAccent : kReducedAccent;
        emphasised = v;
      }
    }
    return kOk;
  }

  // Chooses a word for a phrase in which no rule set a phrase accent. The word matching the
  // earliest item of the hierarchy wins, and the leftmost among equals, since only a lower rank
  // replaces the choice.
  ErrorCode EmphasisePhrase(Index first, Index end) {
    std::optional<Index> chosen;
    u32 best_rank = 0;
    for (Index v = first; v < end; ++v) {
      bool match = false;
      u32 rank = 0;
      KX_TRY(MatchesConsList(TerminalOf(v), kb_.AccPhrHierarchy(), match, &rank));
      if (match && (!chosen || rank < best_rank)) {
        chosen = v;
        best_rank = rank;
      }
    }
    if (!chosen) {
      const u32 emphasis = kb_.AccPhrDefaultEmph();
      // The last case takes the middle word. For vertices 2 to 5 this is (3 + 6) / 2 - 1 = 3, the
      // second of three words; for 2 to 4 it is also 3, the later of two.
      chosen = emphasis == kEmphasiseFirst  ? first
               : emphasis == kEmphasiseLast ? end - 1
                                            : Index((Number(first) + Number(end)) / 2 - 1);
    }
    vertices_[*chosen].accent = kPhraseAccent;
    return kOk;
  }

  // The last phrase has the type of the sentence, the others are progredient.
  void SetPhraseTypes() {
    // A phrase's type is kept at the vertex where it starts. If no later boundary exists, the
    // whole sentence is one phrase from vertex 0.
    Index last_phrase = 0;
    for (Index v = 0; v < Last(); ++v) {
      if (vertices_[v].strength >= 0) last_phrase = v;
    }
    const MosyntPunctType punct = LastPunct(data_.GetSentTermCommList(vertices_[Last()].position));
    vertices_[last_phrase].type =
        punct == MosyntPunctType::kExclamationMark ? MosyntPhraseType::kExclamation
        : punct == MosyntPunctType::kQuestionMark  ? MosyntPhraseType::kYesNoQuestion
                                                   : MosyntPhraseType::kTerminal;
    vertices_[Last()].type = MosyntPhraseType::kNone;
    for (Index v = 0; v < Last(); ++v) {
      ChartVertex& vertex = vertices_[v];
      // This has to follow SetEmphasis, which settles the phrase accents; what neither a rule nor
      // a phrase has decided becomes reduced.
      if (vertex.accent < 0) vertex.accent = kReducedAccent;
      // The last phrase received its type above, so this test leaves it alone. Vertices without a
      // boundary keep kNone.
      if (vertex.strength >= 0 && vertex.type == MosyntPhraseType::kNone) {
        vertex.type = MosyntPhraseType::kProgredient;
      }
    }
  }

  // The boundary at the end is not written.
  ErrorCode Output() {
    for (Index v = 0; v < Last(); ++v) {
      const ChartVertex& vertex = vertices_[v];
      // Results are stored at the start of the word that follows the boundary, not at the vertex
      // position, which is the end of the word before.
      const i32 position = edges_[vertex.word_out].start;
      KX_TRY(data_.AssertBoundPosData(position));
      if (SentTermBound* bound = data_.SentTermBoundData(position)) {
        // Strengths above kWeakBound are lowered to it, while a negative one passes unchanged.
        bound->strength = std::min<i16>(vertex.strength, kWeakBound);
        bound->phrase_type = vertex.type;
      }
      if (SentTermWord* word = data_.SentTermWordData(position)) {
        word->accent = WordAccentOfLevel(vertex.accent);
      }
    }
    return kOk;
  }

  MosyntEnv& env_;
  const AccPhrSettings& settings_;
  const KbSymTab& symtab_;
  const KbAccPhr& kb_;
  u32 domain_;
  SentTermData& data_;
  Heap heap_;
  Vector<ChartVertex> vertices_;
  Vector<ChartEdge> edges_;
  Vector<NodeRef> refs_;
  // Sorted by ascending priority, which is the order in which MatchRules runs them.
  Vector<DeferredRule> deferred_;
  Vector<u32> scenarios_;             // of the sentence, ascending
  Vector<ScenarioSegment> segments_;  // by the index of their scenario in scenarios_
  Vector<Vector<u32>> starting_;      // for each vertex its segments, the latest first
};

}  // namespace

// The chart lives only for the length of this call. Rules add their commands to data before Output
// writes boundaries and accents, so an error on the way can leave data partly changed.
ErrorCode RuleAccentPhrasing(MosyntEnv& env, const AccPhrSettings& settings, const KbSymTab& symtab,
                             const KbAccPhr& kb, u32 domain, SentTermData& data,
                             const SyntNode& root) {
  return RulePhrasing(env, settings, symtab, kb, domain, data).Run(root);
}

}  // namespace kx::mosynt
