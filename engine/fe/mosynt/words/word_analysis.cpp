/*
 * Splits a word into lexicon items that the word grammar accepts, using two-level FST rules to
 * relate its letters to the spellings in the lexicons. A run cuts the word into positions between
 * graphemes, then tries full forms, morpheme sequences and morphemes with the extra lexicon, each
 * later attempt only while there is no reading. Sequences are parsed left to right over a chart:
 * lexicon walks from a position add entries there or further on, and the position is released once
 * its readings are built. Surviving readings are pruned by cost and handed over as items, with an
 * empty item at the end.
 */
#include "fe/mosynt/words/word_analysis.h"

#include <limits>

#include "fe/mosynt/data/constituents.h"

namespace kx::mosynt {
namespace {

// No entry. Lists, buckets and predecessor links hold indices into entries_ rather than pointers,
// because the vector may move its elements when it grows.
constexpr u32 kNone = 0xffffffff;
constexpr size_t kBuckets = 13;
// The parser only asks whether a kind differs from kInner; readings can end at such positions
// only.
enum PositionKind : u32 { kInner = 0, kWordBound = 3 };
// Bounds of the work that the data drive: steps in one walk through the lexicon and the rules,
// nested epsilon transitions, and rounds of empty morphemes at one position.
constexpr size_t kMaxWalkDepth = 1024;
constexpr size_t kMaxEpsilonDepth = 256;
constexpr size_t kMaxEmptyRounds = 1000;

// Adds in 64 bits and clamps, so that a long expensive path stays expensive instead of wrapping to
// a negative cost: 2147483600 + 100 gives 2147483647.
i32 AddCosts(i64 a, i64 b) {
  return i32(
      std::clamp<i64>(a + b, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// Selects what Step reports to: FoundMorpheme, which extends the chart, or FoundFullForm, which
// makes a reading at once.
enum class Found { kMorpheme, kFullForm };

// With empty, morphemes that cover no grapheme are reported; with advance, the walk may consume
// graphemes and those that cover some are reported. Full forms ignore empty but need advance to
// get past the first position.
struct WalkFlags {
  bool empty = false;
  bool advance = false;
  Found callback = Found::kMorpheme;
};

// An object serves a single Run: nothing resets the positions or the reading count, and a second
// word would be appended to the positions of the first.
class WordParser {
 public:
  // Binds fst_ to the first two-level transducer, so two_level must not be empty, and keeps
  // references to env and knowledge, which must outlive the parser.
  WordParser(MosyntEnv& env, i32 trace_level, const WordKnowledge& knowledge)
      : env_(env),
        trace_(trace_level),
        kb_(knowledge),
        symtab_(knowledge.symtab),
        fst_(knowledge.two_level.front()),
        positions_(env.heap()),
        entries_(env.heap()),
        states_(env.heap()),
        items_(env.heap()) {}

  ErrorCode Run(std::string_view word, WordAnalyses analyses, bool trace_readings, bool& found,
                Vector<MosyntOutItem>& items);

 private:
  // A point between two graphemes: a word of 3 graphemes has positions 0 to 3, of which 0 and 3
  // are word bounds.
  struct Position {
    explicit Position(Heap heap) : readings(heap) { buckets.fill(kNone); }
    SymbolId grapheme = kNoSymbol;  // up to the next position
    u32 kind = kInner;
    u32 first = kNone;  // the entries ending here, the newest first
    // Hash chains by state pair over the same entries as the list from first; both are filled by
    // InsertEntry and must be reset together.
    std::array<u32, kBuckets> buckets;
    Vector<MosyntReading> readings;  // in the order made
  };

  // A partial analysis from the segment's start to a position.
  struct Entry {
    u32 next = kNone;  // at its position, or on the free list
    u32 bucket_next = kNone;
    // The number of entries whose predecessor is this one. The entry may go to the free list only
    // when it is 0, or a later chain would run into reused data.
    u32 successors = 0;
    i32 from = 0;  // of the last morpheme; from = to for an epsilon step
    i32 to = 0;
    i32 grammar_state = 0;
    FstState fst_state = kNoFstState;
    // Set when the grammar state has a final epsilon transition; whether the word may really end
    // here is checked later, at a word bound.
    bool final = false;
    i32 cost = 0;
    u32 predecessor = kNone;
    LexItem item;  // of the last morpheme
  };

  using Lexicons = std::span<const KbLex* const>;

  // The remainder in C++ takes the sign of the dividend, hence the second step: a sum of 27 gives
  // bucket 1, and a sum of -3 gives -3, then 10.
  static size_t BucketOf(i64 fst_state, i64 grammar_state) {
    return size_t(((fst_state + grammar_state) % i64(kBuckets) + i64(kBuckets)) % i64(kBuckets));
  }

  ErrorCode ReadGraphemes(std::string_view word);
  ErrorCode AnalyseFullForms(i32 start);
  ErrorCode AnalyseSegment(i32 start, i32 end, Lexicons lexicons, const KbLex* extra);
  ErrorCode ForEachLexicon(Lexicons lexicons, const KbLex* extra, i32 q, FstState state,
                           WalkFlags flags);
  ErrorCode Walk(i32 from, i32 q, const LexCursor& cursor, FstState s0, FstState s, WalkFlags flags,
                 size_t depth);
  ErrorCode Step(i32 from, i32 to, const PairCursor& pair, const LexCursor& cursor, FstState s0,
                 FstState s, WalkFlags flags, size_t depth, bool walk_on);
  // Calls `visit(entry, item)` for each constituent of each entry at `cursor`, until one fails.
  template <class Visit>
  ErrorCode ForEachItem(const LexCursor& cursor, Visit visit) const;
  ErrorCode FoundMorpheme(const LexCursor& cursor, i32 from, FstState s0, i32 to, FstState s);
  ErrorCode FoundFullForm(const LexCursor& cursor, i32 from, i32 to, FstState s);
  u32 FindEntry(i32 position, i32 grammar_state, FstState fst_state) const;
  ErrorCode InsertEntry(i32 to, i32 from, i32 grammar_state, FstState fst_state, i32 cost,
                        u32 predecessor, const LexItem& item, bool keep_state_set,
                        size_t depth = 0);
  ErrorCode FollowEpsilons(u32 entry, size_t depth);
  ErrorCode AddState(FstState state);
  ErrorCode AddReading(i32 position, MosyntReading reading);
  ErrorCode BuildReading(u32 final_entry, i32 position);
  bool Accepting(FstState state);
  bool TerminationPair(PairCursor& pair) const;
  void Release(i32 position);
  void FreeEntry(u32 entry);
  ErrorCode CollectItems(i32 start, i32 end);

  MosyntEnv& env_;
  i32 trace_;
  const WordKnowledge& kb_;
  const KbSymTab& symtab_;
  const Fst& fst_;
  i32 last_ = 0;  // the number of graphemes
  Vector<Position> positions_;
  i32 furthest_ = 0;
  Vector<Entry> entries_;
  u32 free_ = kNone;
  Vector<FstState> states_;  // the two-level states of the current position
  i32 reading_count_ = 0;
  // Set by InsertEntry for each new or cheaper entry; AnalyseSegment clears it before a round to
  // learn whether another is needed.
  bool changed_ = false;
  Vector<MosyntOutItem> items_;
};

// Opens position 0, then fills the last position's grapheme and opens another for each known
// character. Reading stops mattering at the first unknown one, so with the third of four
// characters unknown, last_ is 2 and position 2 becomes the closing word bound.
ErrorCode WordParser::ReadGraphemes(std::string_view word) {
  KX_TRY(Own(positions_.Emplace(env_.heap())));
  positions_[0].kind = kWordBound;
  // Every character counts against the limit, those from the first unknown one on too, although
  // they are not analysed.
  size_t characters = 0;
  bool unknown_seen = false;
  for (size_t at = 0; at < word.size();) {
    // A multibyte character cut off by the end of the word must not carry the offset past it.
    const size_t length =
        std::min(tts_kx_mosyntutils_DetUTF8Length(env_, word[at]), word.size() - at);
    const std::string_view character = word.substr(at, length);
    at += length;
    if (characters == kMaxGraphemes) {
      env_.WriteLn("*** token too long; character ignored");
      continue;
    }
    ++characters;
    if (unknown_seen) continue;
    const SymbolId grapheme = symtab_.KnownGraphId(character);
    if (grapheme == kNoSymbol) {
      unknown_seen = true;
      continue;
    }
    positions_.back().grapheme = grapheme;
    KX_TRY(Own(positions_.Emplace(env_.heap())));
  }
  last_ = i32(positions_.size() - 1);
  positions_.back().kind = kWordBound;
  return kOk;
}

// Finds the pair with the terminator on both sides and leaves the cursor on it. Other pairs may
// share the terminator on one side, so the first match is not enough.
bool WordParser::TerminationPair(PairCursor& pair) const {
  const u16 terminator = u16(symtab_.special().graph_term);
  for (bool found = fst_.firstSamePair(terminator, pair); found; found = fst_.nextSamePair(pair)) {
    if (fst_.OutSym(pair) == terminator) return true;
  }
  return false;
}

bool WordParser::Accepting(FstState state) {
  PairCursor pair;
  if (!TerminationPair(pair)) {
    env_.WriteLn("*** error: termination pair not found in FST alphabet");
    return false;
  }
  // A state accepts when the termination pair leads from it back to the start state.
  return fst_.Trans(state, pair) == kStartFstState;
}

// Depth-first search over symbol pairs and lexicon spellings together. The pair fixes an FST
// transition and a lexical symbol, and Step recurses with both moved on. The origin (from, s0) is
// passed unchanged, since FoundMorpheme needs it to find the entries to extend. Pairs with no
// surface symbol leave q where it is, so only the depth limit ends a cycle of them.
ErrorCode WordParser::Walk(i32 from, i32 q, const LexCursor& cursor, FstState s0, FstState s,
                           WalkFlags flags, size_t depth) {
  if (depth > kMaxWalkDepth) return kBadKbData;
  PairCursor pair;
  for (bool found = fst_.firstSamePair(kNoSymbol, pair); found; found = fst_.nextSamePair(pair)) {
    KX_TRY(Step(from, q, pair, cursor, s0, s, flags, depth, true));
  }
  // At a word bound the terminator can be matched as well, without using up a grapheme. Nothing
  // may follow it, so this step does not walk on.
  if (positions_[size_t(q)].kind != kInner && TerminationPair(pair)) {
    KX_TRY(Step(from, q, pair, cursor, s0, s, flags, depth, false));
  }
  // Position last_ has no grapheme, so the walk must stop before reading one.
  if (!flags.advance || q >= last_) return kOk;
  const u16 grapheme = u16(positions_[size_t(q)].grapheme);
  for (bool found = fst_.firstSamePair(grapheme, pair); found; found = fst_.nextSamePair(pair)) {
    KX_TRY(Step(from, q + 1, pair, cursor, s0, s, flags, depth, true));
  }
  return kOk;
}

// Takes one pair: the FST must allow it from s and the lexicon must continue with its lexical
// symbol, otherwise the branch ends quietly with kOk. What the lexicon holds at the new place is
// reported before walking on, so a short morpheme is found as well as longer ones that begin with
// it.
ErrorCode WordParser::Step(i32 from, i32 to, const PairCursor& pair, const LexCursor& cursor,
                           FstState s0, FstState s, WalkFlags flags, size_t depth, bool walk_on) {
  if (trace_ >= kTraceDetails) {
    env_.WriteTraceHeader(TraceTag::kWordAnalysis);
    env_.Write("trying pair ");
    tts_kx_mosyntkbfst_WriteGraphPair(env_, symtab_, fst_, pair, PairSide::kBoth);
    env_.WriteLn();
  }
  const FstState next = fst_.Trans(s, pair);
  if (next == kNoFstState) return kOk;
  LexCursor advanced = cursor;
  // A pair without a lexical symbol changes the FST state only; the lexicon cursor stays.
  if (const u16 lexical = fst_.OutSym(pair); lexical != kNoSymbol) {
    const std::string_view name = symtab_.GraphSymString(lexical).substr(0, kMaxGraphemes);
    if (trace_ >= kTraceDetails) env_.TraceLn(TraceTag::kWordAnalysis, "looking up ", name);
    if (!advanced.Lookup(name)) return kOk;
  } else if (trace_ >= kTraceDetails) {
    env_.TraceLn(TraceTag::kWordAnalysis, "looking up emtpy lex char");
  }
  if (flags.callback == Found::kFullForm) {
    // Morphemes of the wrong kind for this pass are not reported, but the walk still goes through
    // them, as an advancing walk may begin with steps that consume nothing.
    KX_TRY(FoundFullForm(advanced, from, to, next));
  } else if ((flags.empty && to == from) || (flags.advance && to > from)) {
    KX_TRY(FoundMorpheme(advanced, from, s0, to, next));
  }
  return walk_on ? Walk(from, to, advanced, s0, next, flags, depth + 1) : kOk;
}

template <class Visit>
ErrorCode WordParser::ForEachItem(const LexCursor& cursor, Visit visit) const {
  for (LexEntry entry = cursor.GetFirstEntry(); entry.IsValidEntry();
       entry = entry.GetNextEntry()) {
    // The item reader takes constituents from text, so the entry's number is written out in
    // decimal; at keeps the place in it between calls.
    const auto cons_list = NumberText(i64(entry.cons()), 10);
    size_t at = 0;
    for (LexItem item = tts_kx_mosyntdata_GetNextLexItem(symtab_, entry, cons_list.view(), at);
         item.IsValidLexItem();
         item = tts_kx_mosyntdata_GetNextLexItem(symtab_, entry, cons_list.view(), at)) {
      KX_TRY(visit(entry, item));
    }
  }
  return kOk;
}

// Extends the chart by one morpheme: each grammar transition on its constituent is applied to the
// entry at from that has the transition's source state and the FST state the walk began in. An
// origin cost of 5, a transition cost of 2 and a lexicon cost of 3 give a new entry of cost 10.
ErrorCode WordParser::FoundMorpheme(const LexCursor& cursor, i32 from, FstState s0, i32 to,
                                    FstState s) {
  return ForEachItem(cursor, [&](const LexEntry& entry, const LexItem& item) -> ErrorCode {
    if (trace_ >= kTraceSteps) {
      TextArray<MosyntEnv::kMaxLineLength> spelling;
      entry.GetEntryGraph(spelling);
      env_.TraceLn(TraceTag::kWordAnalysis, "found lex item ", spelling, " [", entry.GetEntryPhon(),
                   "] ", symtab_.ConsSymString(item.cons), " from pos ", from, " / FST state ", s0,
                   " to pos ", to);
    }
    WGramIter iter;
    for (WGramTrans trans = kb_.grammar.GetFirstTrans(i32(item.cons), iter); trans.from >= 0;
         trans = kb_.grammar.GetNextTrans(i32(item.cons), iter)) {
      const u32 origin = FindEntry(from, trans.from, s0);
      if (origin == kNone) continue;
      const i32 cost = AddCosts(entries_[origin].cost, i64(trans.cost) + entry.GetEntryCost());
      KX_TRY(InsertEntry(to, from, trans.to, s, cost, origin, item, false));
    }
    return kOk;
  });
}

ErrorCode WordParser::FoundFullForm(const LexCursor& cursor, i32 from, i32 to, FstState s) {
  // A full form must cover the word up to a bound and leave the FST accepting; shorter matches are
  // dropped while the walk goes on.
  if (positions_[size_t(to)].kind == kInner || !Accepting(s)) return kOk;
  return ForEachItem(cursor, [&](const LexEntry& entry, const LexItem& item) -> ErrorCode {
    MosyntReading reading(env_.heap());
    reading.cons = item.cons;
    reading.cost = entry.GetEntryCost();
    KX_TRY(Own(reading.elements.Add({item, u16(to - from)})));
    return AddReading(to, std::move(reading));
  });
}

// A reading of no graphemes says that the grammar accepts the empty word; it is reported and left
// out, so that it neither counts as found nor keeps the later analyses from being tried.
ErrorCode WordParser::AddReading(i32 position, MosyntReading reading) {
  if (position == 0) {
    env_.Write("*** error: empty reading detected; check word grammar\n");
    return kOk;
  }
  KX_TRY(Own(positions_[size_t(position)].readings.Add(std::move(reading))));
  ++reading_count_;
  furthest_ = std::max(furthest_, position);
  return kOk;
}

u32 WordParser::FindEntry(i32 position, i32 grammar_state, FstState fst_state) const {
  const Position& where = positions_[size_t(position)];
  for (u32 e = where.buckets[BucketOf(fst_state, grammar_state)]; e != kNone;
       e = entries_[e].bucket_next) {
    if (entries_[e].grammar_state == grammar_state && entries_[e].fst_state == fst_state) return e;
  }
  return kNone;
}

// Keeps each state once, so that AnalyseSegment does not walk the lexicons twice from the same
// state.
ErrorCode WordParser::AddState(FstState state) {
  if (std::ranges::find(states_, state) != states_.end()) return kOk;
  return Own(states_.Add(state));
}

// Keeps one entry per position, grammar state and FST state, the cheapest. With an entry of cost
// 12 there, a new cost of 10 replaces it in place; another 10 is then ignored, so the first of
// equals wins. The item must not lie inside entries_, which may grow here.
ErrorCode WordParser::InsertEntry(i32 to, i32 from, i32 grammar_state, FstState fst_state, i32 cost,
                                  u32 predecessor, const LexItem& item, bool keep_state_set,
                                  size_t depth) {
  if (depth > kMaxEpsilonDepth) return kBadKbData;
  u32 entry = FindEntry(to, grammar_state, fst_state);
  if (entry != kNone) {
    Entry& found = entries_[entry];
    if (found.cost <= cost) return kOk;
    if (trace_ >= kTraceSteps) {
      env_.TraceLn(TraceTag::kWordAnalysis, "modified edge from position ", from, " / state ",
                   grammar_state, " / FST state ", fst_state, " to position ", to, " cost ", cost);
    }
    // The entry changes its predecessor, so the old one loses a successor; the new one is counted
    // below, for both branches.
    if (found.predecessor != kNone) --entries_[found.predecessor].successors;
    found.cost = cost;
    found.from = from;
    found.predecessor = predecessor;
    found.item = item;
  } else {
    if (free_ != kNone) {
      entry = free_;
      free_ = entries_[entry].next;
    } else {
      KX_TRY(Own(entries_.Emplace()));
      entry = u32(entries_.size() - 1);
    }
    Position& where = positions_[size_t(to)];
    const size_t bucket = BucketOf(fst_state, grammar_state);
    entries_[entry] = {.next = where.first,
                       .bucket_next = where.buckets[bucket],
                       .from = from,
                       .to = to,
                       .grammar_state = grammar_state,
                       .fst_state = fst_state,
                       .cost = cost,
                       .predecessor = predecessor,
                       .item = item};
    where.first = where.buckets[bucket] = entry;
    if (trace_ >= kTraceSteps) {
      env_.TraceLn(TraceTag::kWordAnalysis, "inserted edge from position ", from, " / state ",
                   grammar_state, " / FST state ", fst_state, " to position ", to, " cost ", cost,
                   predecessor == kNone ? " from inexistent predecessor" : "");
    }
    // A state reached by an empty morpheme must join the set being worked through at this
    // position. Epsilon steps also have from equal to to, but may belong to a later position, and
    // they never change the FST state, so they pass keep_state_set.
    if (from == to && !keep_state_set) KX_TRY(AddState(fst_state));
  }
  if (predecessor != kNone) ++entries_[predecessor].successors;
  changed_ = true;
  // Needed after a lowered cost too, since the entries reached from here by epsilon steps must
  // become cheaper with it.
  return FollowEpsilons(entry, depth);
}

// Adds an entry for each epsilon transition at the same position and with the same FST state.
// InsertEntry calls back here, which gives the whole closure; depth bounds cyclic grammars.
ErrorCode WordParser::FollowEpsilons(u32 entry, size_t depth) {
  WGramIter iter;
  for (WGramEpsTrans eps = kb_.grammar.GetFirstEpsTrans(entries_[entry].grammar_state, iter);
       eps.to >= 0; eps = kb_.grammar.GetNextEpsTrans(entries_[entry].grammar_state, iter)) {
    // The entry before the step is marked, not its target, because BuildReading takes the
    // reading's constituent from the marked entry's grammar state.
    if (eps.final) entries_[entry].final = true;
    const Entry& at = entries_[entry];
    // The reference ends its use here: values are passed by copy, as the call may move the
    // entries, and the loop indexes entries_ afresh.
    KX_TRY(InsertEntry(at.to, at.to, eps.to, at.fst_state, AddCosts(at.cost, eps.cost), entry,
                       LexItem(), true, depth + 1));
  }
  return kOk;
}

ErrorCode WordParser::BuildReading(u32 final_entry, i32 position) {
  // The chain from the start entry; with costs that never fall it holds each entry once.
  Vector<u32> chain(env_.heap());
  for (u32 e = final_entry; e != kNone; e = entries_[e].predecessor) {
    // A chain longer than the number of entries must contain a cycle.
    if (chain.size() == entries_.size()) return kBadKbData;
    KX_TRY(Own(chain.Add(e)));
  }
  std::ranges::reverse(chain);
  MosyntReading reading(env_.heap());
  reading.cons = SymbolId(entries_[final_entry].grammar_state);
  reading.cost = entries_[final_entry].cost;
  for (size_t i = 0; i < chain.size(); ++i) {
    const Entry& entry = entries_[chain[i]];
    if (i > 0 && entries_[chain[i - 1]].to != entry.from) {
      env_.Write("***** inconsistent word analysis reading\n");
    }
    // The start entry and epsilon steps were stored with a default item and contribute only cost
    // and state.
    if (entry.item.IsValidLexItem()) {
      KX_TRY(Own(reading.elements.Add({entry.item, u16(entry.to - entry.from)})));
    }
  }
  return AddReading(position, std::move(reading));
}

void WordParser::FreeEntry(u32 entry) {
  entries_[entry].next = free_;
  free_ = entry;
}

// Entries that no later entry leads back to are given back.
void WordParser::Release(i32 position) {
  Position& where = positions_[size_t(position)];
  for (u32 e = where.first; e != kNone; e = entries_[e].next) {
    // Follows each dead chain backwards, detaching an entry from its predecessor and going on as
    // long as that leaves the predecessor without successors.
    for (u32 at = e; at != kNone && entries_[at].successors == 0;) {
      const u32 predecessor = std::exchange(entries_[at].predecessor, kNone);
      if (predecessor != kNone) --entries_[predecessor].successors;
      // Entries of this position are still linked through next, which FreeEntry overwrites, so
      // they wait for the second loop.
      if (entries_[at].to < position) FreeEntry(at);
      at = predecessor;
    }
  }
  // Entries with successors leave the position's lists but stay in entries_, reachable through
  // their successors' predecessor links until a later Release frees them.
  for (u32 e = where.first, next = kNone; e != kNone; e = next) {
    next = entries_[e].next;
    if (entries_[e].successors == 0) FreeEntry(e);
  }
  where.first = kNone;
  where.buckets.fill(kNone);
}

ErrorCode WordParser::ForEachLexicon(Lexicons lexicons, const KbLex* extra, i32 q, FstState state,
                                     WalkFlags flags) {
  for (const KbLex* lexicon : lexicons) {
    if (lexicon != nullptr) KX_TRY(Walk(q, q, lexicon->StartLookup(), state, state, flags, 0));
  }
  if (extra != nullptr) KX_TRY(Walk(q, q, extra->StartLookup(), state, state, flags, 0));
  return kOk;
}

// Parses positions in ascending order. By the time p is reached, every entry that ends there from
// an earlier position exists at its lowest cost found, so only empty morphemes can still change
// it.
ErrorCode WordParser::AnalyseSegment(i32 start, i32 end, Lexicons lexicons, const KbLex* extra) {
  for (i32 p = start; p <= end; ++p) {
    positions_[size_t(p)].first = kNone;
    positions_[size_t(p)].buckets.fill(kNone);
  }
  i32 start_state = 0;
  KX_TRY(kb_.grammar.GetNFAStartState(start_state));
  KX_TRY(InsertEntry(start, start, start_state, kStartFstState, 0, kNone, LexItem(), true));
  for (i32 p = start; p <= end; ++p) {
    if (trace_ >= kTraceSteps) env_.TraceLn(TraceTag::kWordAnalysis, "parsing at position ", p);
    // The set is rebuilt from the entries of p, which include those added by epsilon steps.
    states_.Clear();
    for (u32 e = positions_[size_t(p)].first; e != kNone; e = entries_[e].next) {
      KX_TRY(AddState(entries_[e].fst_state));
    }
    size_t rounds = 0;
    do {
      // Empty morphemes that keep lowering a cost would never settle; after 1000 rounds the data
      // are rejected.
      if (++rounds > kMaxEmptyRounds) return kBadKbData;
      if (trace_ >= kTraceDetails) {
        env_.TraceLn(TraceTag::kWordAnalysis, "epsilon closure run number ", rounds);
      }
      changed_ = false;
      // Indexed, because the walk can append states to the vector; those are visited in the same
      // round.
      for (size_t i = 0; i < states_.size(); ++i) {
        KX_TRY(ForEachLexicon(lexicons, extra, p, states_[i], {.empty = true}));
      }
    } while (changed_);
    if (trace_ >= kTraceDetails) {
      env_.TraceLn(TraceTag::kWordAnalysis, "non-empty search run in position ", p);
    }
    // Runs after the empty rounds have settled, so that longer morphemes start from final costs
    // and from all states of p.
    for (size_t i = 0; i < states_.size(); ++i) {
      KX_TRY(ForEachLexicon(lexicons, extra, p, states_[i], {.advance = true}));
    }
    if (positions_[size_t(p)].kind != kInner) {
      for (u32 e = positions_[size_t(p)].first; e != kNone; e = entries_[e].next) {
        // Readings must be built before Release, which cuts the predecessor links they are read
        // from.
        if (entries_[e].final && Accepting(entries_[e].fst_state)) KX_TRY(BuildReading(e, p));
      }
    }
    Release(p);
  }
  return kOk;
}

// Looks up the word as one entry, through the FST but without the grammar; empty lexicon slots are
// skipped.
ErrorCode WordParser::AnalyseFullForms(i32 start) {
  for (const KbLex* lexicon : kb_.full_forms) {
    if (lexicon == nullptr) continue;
    KX_TRY(Walk(start, start, lexicon->StartLookup(), kStartFstState, kStartFstState,
                {.empty = true, .advance = true, .callback = Found::kFullForm}, 0));
  }
  return kOk;
}

// Turns the readings of each position into an item, dropping those too far above the cheapest one
// there. The cheapest always stays, so a position with readings never gives an empty item.
ErrorCode WordParser::CollectItems(i32 start, i32 end) {
  for (i32 p = start + 1; p <= end; ++p) {
    Vector<MosyntReading>& readings = positions_[size_t(p)].readings;
    if (readings.empty()) continue;
    i32 lowest = readings[0].cost;
    for (const MosyntReading& reading : readings) lowest = std::min(lowest, reading.cost);
    readings.RemoveIf([&](const MosyntReading& reading) {
      // Widened so that a lowest cost near the i32 maximum cannot overflow; a reading exactly at
      // the limit is kept.
      return i64(reading.cost) > i64(lowest) + kMaxCostAboveBest;
    });
    KX_TRY(Own(items_.Emplace(env_.heap())));
    MosyntOutItem& item = items_.back();
    item.segment_start = item.start = start;
    item.end = p;
    KX_TRY(Own(item.readings.Reserve(readings.size())));
    for (MosyntReading& reading : readings) KX_TRY(Own(item.readings.Add(std::move(reading))));
    readings.Clear();
  }
  return kOk;
}

// On success replaces items by the result; an error leaves items untouched.
ErrorCode WordParser::Run(std::string_view word, WordAnalyses analyses, bool trace_readings,
                          bool& found, Vector<MosyntOutItem>& items) {
  KX_TRY(ReadGraphemes(word));
  // The word is one segment, between its two boundaries.
  const i32 start = 0;
  const i32 end = last_;
  if (analyses.full_forms) {
    if (trace_ >= kTraceSteps) {
      env_.TraceLn(TraceTag::kWordAnalysis, "analyzing as internal full-form starting at position ",
                   start);
    }
    KX_TRY(AnalyseFullForms(start));
  }
  // Readings already found suppress this attempt and the next, even if the later one would be
  // cheaper.
  if (reading_count_ == 0 && analyses.morphemes) {
    if (trace_ >= kTraceSteps) {
      env_.TraceLn(TraceTag::kWordAnalysis, "analyzing as morpheme sequence starting at position ",
                   start);
    }
    KX_TRY(AnalyseSegment(start, end, kb_.morphemes, nullptr));
  }
  // Repeats the whole parse with the extra lexicon beside the morphemes; AnalyseSegment resets the
  // position lists, and freed entries are reused. An empty word is not tried again.
  if (reading_count_ == 0 && analyses.sub_morphemes && end > start) {
    if (trace_ >= kTraceSteps) {
      env_.TraceLn(TraceTag::kWordAnalysis,
                   "analyzing as submorpheme sequence starting at position ", start);
    }
    KX_TRY(AnalyseSegment(start, end, kb_.morphemes, kb_.sub_morphemes));
  }
  KX_TRY(CollectItems(start, end));
  // Callers that did not allow the last attempt see this message only when tracing results.
  if (reading_count_ == 0 && furthest_ <= start &&
      (analyses.sub_morphemes || trace_ >= kTraceResults)) {
    env_.WriteMessage("*** no word analysis found starting at token position %d\n", {}, {start});
  }
  // Added even when nothing was found, so the list always closes with an item that has no
  // readings; found tells the cases apart.
  KX_TRY(Own(items_.Emplace(env_.heap())));
  found = reading_count_ > 0;
  if (trace_readings && trace_ >= kTraceResults) {
    for (const MosyntOutItem& item : items_)
      tts_kx_mosyntdata_WriteReadingList(env_, symtab_, item);
  }
  items = std::move(items_);
  return kOk;
}

}  // namespace

// Checks what the parser takes for granted, a two-level transducer and a loaded grammar, before
// constructing it. Having no analysis is not an error: the result is kOk with found false.
ErrorCode tts_kx_mosyntwordana_ParseWord(MosyntEnv& env, i32 trace_level,
                                         const WordKnowledge& knowledge, bool trace_readings,
                                         std::string_view word, WordAnalyses analyses, bool& found,
                                         Vector<MosyntOutItem>& items) {
  found = false;
  if (knowledge.two_level.empty() || !knowledge.grammar.loaded()) return kMissingArgument;
  return WordParser(env, trace_level, knowledge).Run(word, analyses, trace_readings, found, items);
}

}  // namespace kx::mosynt
