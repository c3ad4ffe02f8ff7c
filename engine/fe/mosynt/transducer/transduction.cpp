/*
 * Runs phone lists through transducers that may have several possible paths at a time. A
 * TransState feeds symbols one by one and keeps a row of positions, each a linked list of the
 * states reachable there, with links back to their predecessors. After each symbol, dead paths are
 * pruned; once a position is down to one state, the output up to it is settled, is read off
 * backwards and goes to pending_, and the positions behind it are dropped. TransStateSeq chains
 * such states and pulls output from the last one. The elements come from a pool in TransDesc that
 * the states of a chain share, addressed by index.
 */
#include "fe/mosynt/transducer/transduction.h"

namespace kx::mosynt {
namespace {

constexpr i32 kDefaultPositionLimit = 50;

// Counters stick at 65535 instead of wrapping to 0.
u16 Saturated(u32 count) { return u16(std::min<u32>(count, 0xffff)); }

}  // namespace

ErrorCode TransDesc::NewElement(u32& index) {
  if (free_ != kNone) {
    index = free_;
    free_ = elements_[index].next;
  } else {
    // The pool may move when it grows, which is why elements are linked by index and a reference
    // from at() should not be held across this call.
    KX_TRY(Own(elements_.Emplace()));
    index = u32(elements_.size() - 1);
  }
  elements_[index] = {};
  return kOk;
}

void TransDesc::FreeElement(u32 index) {
  // The `next` link is reused for the free list, so a caller that walks a position must read it
  // before freeing the element.
  elements_[index].next = free_;
  free_ = index;
}

TransState::TransState(TransDesc& desc, TraceTag tag, const Fst* fst, i32 number,
                       PhoneAlphabet alphabet, bool flag, i32 position_limit)
    : desc_(desc),
      tag_(tag),
      fst_(fst),
      number_(number),
      alphabet_(alphabet),
      flag_(flag),
      limit_(position_limit < 0 ? kDefaultPositionLimit
                                : std::clamp(position_limit, 1, TransDesc::kMaxPositions)),
      input_(desc.env().heap()),
      positions_(desc.env().heap()),
      pending_(desc.env().heap()) {
  SelectSymbols();
}

void TransState::SelectSymbols() {
  const SpecialSymbols& special = desc_.symtab().special();
  // Accent levels apply to the analyser's own phones. With an IPA alphabet the default mode stays
  // in force whatever the transducer says, and an unknown mode also falls back to it.
  const u32 mode = fst_ != nullptr ? fst_->getTransductionMode() : 0;
  const bool ipa = alphabet_ == PhoneAlphabet::kIpa || alphabet_ == PhoneAlphabet::kIpaAccents;
  if (mode == u32(TransductionMode::kAccentLevels) && !ipa) {
    mode_ = TransductionMode::kAccentLevels;
  } else if (mode != u32(TransductionMode::kDefault) && desc_.trace_level() >= kTraceResults) {
    desc_.env().TraceLn(tag_, "fst: ", number_, " ***** unknown transduction mode: ", mode,
                        "; using default instead");
  }
  symbols_.fst_default = special.fst_default;
  symbols_.syll_sep = special.syll_sep;
  if (ipa) {
    symbols_.start = special.ipa_begin;
    symbols_.end = special.ipa_end;
    symbols_.word_sep = special.ipa_word_sep;
    // With a single accent symbol, all levels are filled with it. acc[0] is then the symbol to
    // feed, and AccentLevel gives 0 for it.
    symbols_.acc.fill(special.ipa_prim_acc);
    return;
  }
  symbols_.start = special.phon_start;
  symbols_.end = special.phon_term;
  symbols_.word_sep = special.word_sep;
  if (mode_ == TransductionMode::kAccentLevels) {
    symbols_.phr_sep_pause = special.phr_sep_pause2;
    symbols_.phr_sep_no_pause = special.phr_sep_no_pause2;
    symbols_.acc = special.acc;
  } else {
    symbols_.phr_sep_pause = special.phr_sep_pause;
    symbols_.phr_sep_no_pause = special.phr_sep_no_pause;
    symbols_.acc.fill(special.prim_acc);
  }
}

bool TransState::IsSeparator(u16 symbol) const {
  // The empty symbol is ruled out first, so a separator that the alphabet leaves unset cannot
  // match it.
  if (symbol == kNoSymbol) return false;
  return symbol == symbols_.syll_sep || symbol == symbols_.word_sep ||
         symbol == symbols_.phr_sep_pause || symbol == symbols_.phr_sep_no_pause;
}

i32 TransState::AccentLevel(u16 symbol) const {
  if (symbol == kNoSymbol) return -1;
  const auto found = std::ranges::find(symbols_.acc, SymbolId(symbol));
  return found != symbols_.acc.end() ? i32(found - symbols_.acc.begin()) : -1;
}

ErrorCode TransState::StartTransduction() {
  if (!positions_.empty()) {
    desc_.env().Write("*** position list not empty at transduction start\n");
    DisposePositions();
  }
  // Position 0 takes no input and holds the start element, the anchor at which the backward walks
  // end. The start symbol is then fed like any other, so the transducer can react to the beginning
  // of the list.
  KX_TRY(AddPosition(nullptr));
  KX_TRY(desc_.NewElement(start_element_));
  at(start_element_).state = kStartFstState;
  at(start_element_).paths = 1;
  at(start_element_).position = positions_[0].serial;
  positions_[0].first = positions_[0].last = start_element_;
  KX_TRY(TransduceSymbol(u16(symbols_.start), false, nullptr));
  started_ = true;
  return kOk;
}

ErrorCode TransState::AddPosition(const PhonEle* input) {
  // The serial identifies a position for as long as the transduction runs. Its place in the vector
  // does not, because emitted positions are removed from the front, so elements refer to their
  // position by serial.
  Position position{.serial = next_serial_++};
  if (!positions_.empty()) position.index = positions_.back().index + 1;
  if (input != nullptr) {
    position.input = *input;
    position.has_input = true;
  }
  return Own(positions_.Add(position));
}

ErrorCode TransState::AddPosState(size_t position, FstState state, u32 predecessor, u16 input,
                                  u16 output, bool accent_insertion, bool has_input) {
  Position& where = positions_[position];
  for (u32 e = where.first; e != kNone; e = at(e).next) {
    if (at(e).state == state) {
      // A second path into the same state is merged: the first predecessor stays and the count
      // goes up, which is reported as an ambiguity if this element is emitted. The pair order in
      // the transducer thus decides which output wins. The losing predecessor gets no successor
      // from this and may be pruned.
      at(e).paths = Saturated(at(e).paths + 1u);
      if (desc_.trace_level() >= kTraceDetails) {
        desc_.env().TraceLn(tag_, "added transition to pos/state element ", where.index, "/",
                            state);
      }
      return kOk;
    }
  }
  u32 index = kNone;
  KX_TRY(desc_.NewElement(index));
  at(index) = {.position = where.serial,
               .predecessor = predecessor,
               .state = state,
               .paths = 1,
               .input = input,
               .output = output,
               .accent_insertion = accent_insertion,
               .has_input = has_input};
  (where.last == kNone ? where.first : at(where.last).next) = index;
  where.last = index;
  at(predecessor).successors = Saturated(at(predecessor).successors + 1u);
  if (desc_.trace_level() >= kTraceDetails) {
    desc_.env().TraceLn(tag_, "inserted pos/state element ", where.index, "/", state);
  }
  return kOk;
}

// The paths from one element of the position before the new one.
ErrorCode TransState::FollowPairs(u32 element, u16 symbol, bool accent_insertion) {
  // The new position is already in place, so the one before is the last but one. Three kinds of
  // step are tried from the element: pairs with empty input, pairs with this symbol, and the
  // default pair.
  const size_t before = positions_.size() - 2;
  const size_t after = before + 1;
  const auto trace_try = [&](const PairCursor& cursor) {
    if (desc_.trace_level() < kTraceDetails) return;
    desc_.env().WriteTraceHeader(tag_);
    desc_.env().Write("trying pos/state ", positions_[before].index, "/", at(element).state,
                      " and pair ");
    tts_kx_mosyntkbfst_WritePhonPair(desc_.env(), desc_.symtab(), *fst_, cursor, PairSide::kBoth);
    desc_.env().WriteLn();
  };
  PairCursor cursor;
  for (bool found = fst_->firstSamePair(kNoSymbol, cursor); found;
       found = fst_->nextSamePair(cursor)) {
    trace_try(cursor);
    if (const FstState next = fst_->Trans(at(element).state, cursor)) {
      // An epsilon step uses up no input, so its target joins the same position as the element it
      // starts from.
      KX_TRY(AddPosState(before, next, element, kNoSymbol, fst_->OutSym(cursor), accent_insertion,
                         false));
    }
  }
  const bool has_pair = fst_->firstSamePair(symbol, cursor);
  for (bool found = has_pair; found; found = fst_->nextSamePair(cursor)) {
    trace_try(cursor);
    if (const FstState next = fst_->Trans(at(element).state, cursor)) {
      KX_TRY(
          AddPosState(after, next, element, symbol, fst_->OutSym(cursor), accent_insertion, true));
    }
  }
  // The default pair is for symbols that the transducer does not mention at all. If it has a pair
  // for the symbol but no transition from this state, the path ends here and the default is not
  // tried.
  if (has_pair) return kOk;
  if (fst_->firstSamePair(u16(symbols_.fst_default), cursor)) {
    trace_try(cursor);
    if (const FstState next = fst_->Trans(at(element).state, cursor)) {
      // The default pair passes the symbol through: the output is the symbol itself, not the
      // output stored in the pair.
      KX_TRY(AddPosState(after, next, element, symbol, symbol, accent_insertion, true));
    }
  } else if (desc_.trace_level() >= kTraceResults) {
    desc_.env().TraceLn(tag_, "*** no pair found with input symbol '",
                        desc_.symtab().PhonSymString(symbol), "' and no default pair found");
  }
  return kOk;
}

ErrorCode TransState::TransduceSymbol(u16 symbol, bool accent_insertion, const PhonEle* input) {
  if (desc_.trace_level() >= kTraceDetails) {
    desc_.env().TraceLn(tag_, "fst: ", number_, " --- treating input symbol ",
                        desc_.symtab().PhonSymString(symbol));
  }
  KX_TRY(AddPosition(input));
  // Elements that epsilon pairs add to the position before are followed too.
  for (u32 e = positions_[positions_.size() - 2].first; e != kNone; e = at(e).next) {
    KX_TRY(FollowPairs(e, symbol, accent_insertion));
  }
  Prune();
  return kOk;
}

// Looks back from the position before the newest, whose elements are the latest that can be judged
// by their successors. Sets emission_ to the sole survivor of the nearest settled position: every
// path that is left runs through that element, so later input cannot change the output before it.
void TransState::Prune() {
  const size_t before = positions_.size() - 2;
  ReleaseDeadEnds(before);
  for (size_t p = before;; --p) {
    const Sweep sweep = SweepPosition(positions_[p]);
    // All paths have died. Later symbols find nothing to follow either, so the input gathers in
    // the positions until Flush copies it to the output unchanged.
    if (sweep.left == 0) {
      desc_.env().Write("*** no state left\n");
      emission_ = kNone;
      return;
    }
    // With accent levels, a boundary takes its accent from the output of the accent symbol after
    // it. A lone survivor at a boundary therefore has to wait for that symbol, and the walk goes
    // on to earlier positions.
    const bool at_boundary = positions_[p].has_input && positions_[p].input.is_bound;
    if (sweep.left == 1 && (mode_ != TransductionMode::kAccentLevels || !at_boundary)) {
      emission_ = sweep.survivor;
      return;
    }
    // If nothing was removed here, no earlier element lost its last successor, so the positions
    // further back are as the previous sweep left them.
    if (!sweep.removed || p == 0) return;
  }
}

// Elements of the position without successors let go of their predecessors, and so on back.
void TransState::ReleaseDeadEnds(size_t position) {
  for (u32 e = positions_[position].first; e != kNone; e = at(e).next) {
    if (at(e).successors > 0) continue;
    for (u32 dead = e; at(dead).predecessor != kNone;) {
      // Cutting the link as it is followed makes each element give up its predecessor once,
      // however many walks come past. In a chain A, B, C where C is dead, B drops to 0 successors
      // and then A; if A has another successor, the walk stops there.
      const u32 predecessor = std::exchange(at(dead).predecessor, kNone);
      if (--at(predecessor).successors > 0) break;
      dead = predecessor;
    }
  }
}

// Frees the elements of the position that have no successors.
TransState::Sweep TransState::SweepPosition(Position& position) {
  Sweep sweep;
  u32 kept_last = kNone;
  for (u32 e = position.first, next = kNone; e != kNone; e = next) {
    // Read first, as FreeElement overwrites the link.
    next = at(e).next;
    const bool alive = at(e).successors > 0;
    // The start element stays, for the paths that later symbols may begin.
    if (!alive && e != start_element_) {
      desc_.FreeElement(e);
      sweep.removed = true;
      continue;
    }
    (kept_last == kNone ? position.first : at(kept_last).next) = e;
    kept_last = e;
    // A dead start element stays in the list without being counted, so `left` is 0 when nothing
    // else remains.
    if (alive || e != start_element_) {
      ++sweep.left;
      sweep.survivor = e;
    }
  }
  if (kept_last == kNone) {
    position.first = kNone;
  } else {
    at(kept_last).next = kNone;
  }
  position.last = kept_last;
  return sweep;
}

const PhonEle* TransState::InputOf(const PosState& element) const {
  // Epsilon steps have no input element. Neither do the start, end and accent symbols, whose
  // positions were added without one.
  if (!element.has_input) return nullptr;
  for (const Position& position : positions_) {
    if (position.serial == element.position) return position.has_input ? &position.input : nullptr;
  }
  return nullptr;
}

// Turns one step of a path into at most one output element. What may come out depends on the
// input: a phone or an epsilon step gives a phone, and a boundary gives a boundary or nothing. The
// caller walks backwards, so `output_after` is the output of the step that follows this one in the
// text.
ErrorCode TransState::AppendOutput(const PosState& element, u16 output_after, PhonList& reversed) {
  const u16 output = element.output;
  const PhonEle* input = InputOf(element);
  if (output == kNoSymbol || output == symbols_.start) return kOk;
  // The end symbol has no output of its own, but when it replaces a phrase boundary, that boundary
  // is kept with its accent.
  if (output == symbols_.end) {
    if (input == nullptr || !input->Is(BoundType::kPhrase)) return kOk;
    PhonEle bound =
        PhonEle::Bound(BoundType::kPhrase, input->strength, input->phrase_type, input->accent);
    bound.source = input->source;
    return Own(reversed.Add(bound));
  }
  if (input == nullptr || !input->is_bound) {
    // The accent symbols that TakeInput feeds behind a boundary have no element of their own; what
    // they turn into reaches the output through the boundary's accent below.
    if (element.accent_insertion) return kOk;
    const bool own_accents = alphabet_ == PhoneAlphabet::kIpaAccents ||
                             alphabet_ == PhoneAlphabet::kOwnAccents ||
                             alphabet_ == PhoneAlphabet::kOwnAccents2;
    if (own_accents && input == nullptr && AccentLevel(output) >= 0) return kOk;
    PhonEle phone = PhonEle::Phone(output);
    if (input != nullptr) {
      phone.source = input->source;
      phone.second_id = input->second_id;
    }
    return Own(reversed.Add(phone));
  }
  if (!IsSeparator(output)) {
    if (AccentLevel(output) < 0 && desc_.trace_level() >= kTraceResults) {
      desc_.env().WriteLn(
          "*** transduction error: illegal attempt to change a boundary element to phone \"",
          desc_.symtab().PhonSymString(output), "\"; phone ignored");
    }
    return kOk;
  }
  i16 accent = input->accent;
  // Without an accent symbol right behind it, the boundary keeps the accent of the input.
  if (mode_ == TransductionMode::kAccentLevels && AccentLevel(output_after) >= 0) {
    accent = i16(AccentLevel(output_after));
  }
  PhonEle bound;
  // An unchanged symbol keeps the boundary's type and strength, which the symbol alone could not
  // restore. A changed one sets them anew, except that a phrase boundary with a strength up to
  // kFinalBound stays a phrase boundary whatever separator the rules chose.
  if (output == element.input) {
    bound = PhonEle::Bound(input->type, input->strength, input->phrase_type);
  } else if (input->Is(BoundType::kPhrase) && input->strength <= kFinalBound) {
    bound = PhonEle::Bound(BoundType::kPhrase, input->strength, input->phrase_type);
  } else if (output == symbols_.syll_sep) {
    bound = PhonEle::Bound(BoundType::kSyllable);
  } else if (output == symbols_.word_sep) {
    bound = PhonEle::Bound(BoundType::kWord);
  } else if (output == symbols_.phr_sep_no_pause) {
    bound = PhonEle::Bound(BoundType::kPhrase, kWeakBound, input->phrase_type);
  } else {
    bound = PhonEle::Bound(BoundType::kPhrase, kStrongBound, input->phrase_type);
  }
  bound.accent = accent;
  bound.source = input->source;
  return Own(reversed.Add(bound));
}

ErrorCode TransState::GetTransduction() {
  NoteLongestPath();
  if (desc_.trace_level() >= kTraceDetails) desc_.env().TraceLn(tag_, "getting transduction path");
  PhonList reversed(desc_.env().heap());
  u16 output_after = kNoSymbol;
  // Bounded by the positions, since every predecessor lies before its element or is an epsilon
  // step within the same position, and a position holds each state once.
  for (u32 e = emission_; e != start_element_ && e != kNone; e = at(e).predecessor) {
    const PosState element = at(e);
    if (desc_.trace_level() >= kTraceDetails) TraceOutputSymbol(element);
    KX_TRY(AppendOutput(element, output_after, reversed));
    output_after = element.output;
    // Two or more paths met in this element and the output follows the first, so the choice is
    // reported.
    if (element.paths >= 2) ReportAmbiguity();
  }
  std::ranges::reverse(reversed);
  if (desc_.trace_level() >= kTraceSteps) KX_TRY(TraceEmission(reversed.span()));
  KX_TRY(Own(pending_.Append(reversed.span())));
  // Comes after the walk and the trace, since both still need the positions that are dropped here.
  ContinueFromStart(EmittedPositions());
  emission_ = kNone;
  return kOk;
}

void TransState::NoteLongestPath() {
  if (open_positions() <= longest_) return;
  longest_ = open_positions();
  if (desc_.trace_level() >= kTraceSteps) {
    desc_.env().TraceLn(tag_, "fst: ", number_, " max transduction path length:  ", longest_);
    desc_.env().TraceLn(tag_);
  }
}

void TransState::TraceOutputSymbol(const PosState& element) {
  MosyntEnv& env = desc_.env();
  env.WriteTraceHeader(tag_);
  env.Write("fst: ", number_, " treating output symbol '",
            element.output == kNoSymbol ? "@" : desc_.symtab().PhonSymString(element.output),
            "' with input element ");
  const PhonEle* input = InputOf(element);
  if (input != nullptr) {
    tts_kx_mosyntdata_WritePhonList(env, desc_.symtab(), {input, 1});
  } else {
    env.Write("NIL");
  }
  env.WriteLn();
}

void TransState::ReportAmbiguity() {
  MosyntEnv& env = desc_.env();
  if (desc_.trace_level() < kTraceSteps) {
    env.Write("*** ambiguous transducer solution (use tracing to get more info)\n");
  } else {
    env.TraceLn(tag_, "fst: ", number_, " ***** ambiguous transducer solution");
    env.TraceLn(tag_);
  }
}

// The input up to the emitted position, beside what it gave.
ErrorCode TransState::TraceEmission(PhonSpan output) {
  PhonList emitted_input(desc_.env().heap());
  for (const Position& position : positions_) {
    if (position.has_input) KX_TRY(Own(emitted_input.Add(position.input)));
    if (position.serial == at(emission_).position) break;
  }
  TraceList("input ", emitted_input.span());
  TraceList("output", output);
  return kOk;
}

// The positions before the one whose path is emitted.
size_t TransState::EmittedPositions() {
  size_t emitted = 0;
  while (emitted < positions_.size() && positions_[emitted].serial != at(emission_).position) {
    ++emitted;
  }
  return emitted;
}

// The positions after the first up to the emitted one go; the paths that are left continue from the
// start element.
void TransState::ContinueFromStart(size_t emitted) {
  // With the start position itself emitted, there is nothing to drop.
  if (emitted == 0 || emitted >= positions_.size()) return;
  u16 successors = 0;
  if (emitted + 1 < positions_.size()) {
    const u32 serial = positions_[emitted + 1].serial;
    for (u32 e = positions_[emitted + 1].first; e != kNone; e = at(e).next) {
      const u32 predecessor = at(e).predecessor;
      // An element that came from the emitted position now hangs on the start element, and its
      // path count starts over. One reached by an epsilon step has its predecessor in the same
      // position, with the same serial, and keeps it.
      if (predecessor == kNone || at(predecessor).position < serial) {
        at(e).predecessor = start_element_;
        at(e).paths = 1;
      }
      if (at(e).predecessor == start_element_) ++successors;
    }
  }
  Position& first = positions_[0];
  for (u32 e = first.first, next = kNone; e != kNone; e = next) {
    next = at(e).next;
    if (e != start_element_) desc_.FreeElement(e);
  }
  first.first = first.last = start_element_;
  at(start_element_).next = kNone;
  // The successors are recounted, because the old count referred to elements that are now gone;
  // pruning relies on it.
  at(start_element_).successors = successors;
  for (size_t p = 1; p <= emitted; ++p) FreePosition(positions_[p]);
  // With 5 positions and the emission at 3, positions 1 to 3 go and the former position 4 becomes
  // position 1.
  positions_.Remove(1, emitted);
}

ErrorCode TransState::CopyInput() {
  MosyntEnv& env = desc_.env();
  if (desc_.trace_level() < kTraceSteps) {
    env.Write("*** no transduction found (use tracing to get more info)\n");
  } else {
    env.TraceLn(tag_, "fst: ", number_, " ***** no transduction found for input ");
    env.TraceLn(tag_);
  }
  // What was emitted earlier has left the positions, so this adds just the input that has no
  // output yet.
  for (const Position& position : positions_) {
    if (position.has_input) KX_TRY(Own(pending_.Add(position.input)));
  }
  DisposePositions();
  return kOk;
}

void TransState::FreePosition(Position& position) {
  for (u32 e = position.first, next = kNone; e != kNone; e = next) {
    next = at(e).next;
    desc_.FreeElement(e);
  }
  position.first = position.last = kNone;
}

void TransState::DisposePositions() {
  for (Position& position : positions_) FreePosition(position);
  positions_.Clear();
  start_element_ = kNone;
  emission_ = kNone;
}

ErrorCode TransState::TakeInput(const PhonEle& element) {
  if (!started_) KX_TRY(StartTransduction());
  if (!element.is_bound) {
    // An end symbol inside the input is dropped; Flush feeds the real one.
    return element.id == symbols_.end ? kOk : TransduceSymbol(element.id, false, &element);
  }
  SymbolId separator = kNoSymbol;
  switch (element.type) {
    case BoundType::kSyllable:
      separator = symbols_.syll_sep;
      break;
    case BoundType::kWord:
      separator = symbols_.word_sep;
      break;
    case BoundType::kPhrase:
      // Other alphabets treat a phrase boundary as a word boundary. For the analyser's own, a
      // higher strength value is a weaker boundary, so values above kStrongBound mean no pause.
      if (alphabet_ != PhoneAlphabet::kAnalyser) {
        separator = symbols_.word_sep;
      } else {
        separator =
            element.strength > kStrongBound ? symbols_.phr_sep_no_pause : symbols_.phr_sep_pause;
      }
      break;
    case BoundType::kNone:
      desc_.env().Write("*** unexpected NILBOUNDARY boundary phone\n");
      break;
  }
  if (element.type != BoundType::kNone) KX_TRY(TransduceSymbol(u16(separator), false, &element));
  // A boundary can feed two symbols, its separator and then an accent. With accent levels the
  // second is sent even for level 0, and levels above kMaxAccentLevel are lowered to it; otherwise
  // it is sent from kPhraseAccent up.
  if (mode_ == TransductionMode::kAccentLevels) {
    i32 level = std::min<i32>(element.accent, kMaxAccentLevel);
    if (level < 0) {
      desc_.env().WriteMessage("fst: %d ***** negative accent %d; using 0 instead\n", {},
                               {number_, element.accent});
      level = 0;
    }
    return TransduceSymbol(u16(symbols_.acc[size_t(level)]), true, nullptr);
  }
  if (element.accent >= kPhraseAccent) return TransduceSymbol(u16(symbols_.acc[0]), true, nullptr);
  return kOk;
}

// Ends the transduction by feeding the end symbol. It also works without any input: the start and
// end symbols are still run, so epsilon pairs can give output for an empty list.
ErrorCode TransState::Flush(TransState* next) {
  if (!started_) KX_TRY(StartTransduction());
  KX_TRY(TransduceSymbol(u16(symbols_.end), false, nullptr));
  started_ = false;
  // Whatever Prune has settled is set aside here. A complete transduction must end back in the
  // start state, so the emission is the element with that state in the last position; without one,
  // the input is copied.
  emission_ = kNone;
  for (u32 e = positions_.back().first; e != kNone; e = at(e).next) {
    if (at(e).state == kStartFstState) {
      emission_ = e;
      break;
    }
  }
  if (emission_ != kNone) {
    KX_TRY(GetTransduction());
  } else {
    KX_TRY(CopyInput());
  }
  DisposePositions();
  // After an ordinary flush this state is done and the next one learns that its input is complete.
  // After a forced one more may follow, so this state stays marked as complete and the next one
  // does not.
  input_complete_ = forced_flush_;
  if (next != nullptr) next->input_complete_ = !forced_flush_;
  forced_flush_ = false;
  return kOk;
}

ErrorCode TransState::SingleTransducerGet(PhonList& out, TransState* next) {
  out.Clear();
  for (;;) {
    // Without a transducer the input is handed through, at most pass_count_ elements a call, or
    // all of it when that is negative.
    if (fst_ == nullptr) {
      const size_t available = input_.size() - next_input_;
      const size_t count = pass_count_ < 0 ? available : std::min(available, size_t(pass_count_));
      KX_TRY(Own(out.Append(input_.span().subspan(next_input_, count))));
      next_input_ += count;
      if (next_input_ == input_.size()) {
        input_.Clear();
        next_input_ = 0;
      }
      return kOk;
    }
    // Input is taken until something can be given out, the limit is reached or the input runs out.
    // One element can settle several positions at a time, or none.
    while (pending_.empty() && open_positions() < limit_ && next_input_ < input_.size()) {
      const PhonEle element = input_[next_input_++];
      KX_TRY(TakeInput(element));
      if (emission_ != kNone) KX_TRY(GetTransduction());
    }
    if (next_input_ == input_.size()) {
      input_.Clear();
      next_input_ = 0;
    }
    const size_t count =
        pass_count_ < 0 ? pending_.size() : std::min(pending_.size(), size_t(pass_count_));
    KX_TRY(Own(out.Append(pending_.span().first(count))));
    pending_.Remove(0, count);
    // Too many undecided positions: the path is closed as if the input ended here, and the rest of
    // the input starts a new transduction.
    if (open_positions() >= limit_) {
      desc_.env().WriteMessage("---- forced emission %d >= %d\n", {},
                               {i64(open_positions()), i64(limit_)});
      input_complete_ = true;
      forced_flush_ = true;
    } else if (!input_complete_) {
      return kOk;
    }
    // Output is handed over first. The flush comes in a round that has nothing left to give, and
    // the loop then collects what it produced.
    if (!out.empty()) return kOk;
    KX_TRY(Flush(next));
  }
}

void TransState::TraceList(std::string_view what, PhonSpan list) {
  MosyntEnv& env = desc_.env();
  const bool ipa = alphabet_ == PhoneAlphabet::kIpa || alphabet_ == PhoneAlphabet::kIpaAccents;
  env.WriteTraceHeader(tag_);
  env.Write("fst: ", number_, " transduction ", what, ipa ? " (IPA)" : "", ": ");
  tts_kx_mosyntdata_WritePhonList(
      env, desc_.symtab(), list,
      {mode_ == TransductionMode::kAccentLevels ? PhonFormat::kTransducerLevels
                                                : PhonFormat::kTransducer});
  env.WriteLn();
}

ErrorCode TransStateSeq::NewTransState(TraceTag tag, const Fst* fst, i32 number,
                                       PhoneAlphabet alphabet, bool flag, i32 position_limit) {
  return Own(states_.Emplace(desc_, tag, fst, number, alphabet, flag, position_limit));
}

ErrorCode TransStateSeq::NewTransStateSeq(TraceTag tag, PhoneAlphabet alphabet, i32 use, bool flag,
                                          FstSeq sequence, i32 position_limit) {
  size_t count = sequence.size();
  // A negative `use` takes the whole sequence, any other value the first `use` transducers: 2 of a
  // sequence of 5 takes numbers 0 and 1.
  if (use >= 0 && size_t(use) < count) count = size_t(use);
  for (size_t i = 0; i < count; ++i) {
    KX_TRY(NewTransState(tag, &sequence[i], i32(i), alphabet, flag, position_limit));
  }
  // An empty sequence gets one state without a transducer, so the chain still hands its input
  // through.
  if (states_.empty()) KX_TRY(NewTransState(tag, nullptr, -1, alphabet, flag, position_limit));
  return kOk;
}

ErrorCode TransStateSeq::PutPhonList(bool input_complete, PhonSpan list) {
  if (states_.empty()) return kMissingArgument;
  KX_TRY(states_[0].Put(list));
  states_[0].set_input_complete(input_complete);
  return kOk;
}

// Pulls from the last state: a state that gives output feeds the next, one that gives nothing
// asks the one before, or the next when that has all of its input.
ErrorCode TransStateSeq::GetPhonList(PhonList& out) {
  out.Clear();
  if (states_.empty()) return kOk;
  const size_t last = states_.size() - 1;
  const auto produce = [&](size_t c) {
    return states_[c].SingleTransducerGet(out, c < last ? &states_[c + 1] : nullptr);
  };
  size_t c = last;
  KX_TRY(produce(c));
  for (;;) {
    if (!out.empty()) {
      if (c == last) return kOk;
      KX_TRY(states_[c + 1].Put(out.span()));
      // The transfer crosses one link at a time, from state c to c + 1, which is then run on what
      // it received.
      ++c;
    } else if (c == last || !states_[c + 1].input_complete()) {
      // The first state has nothing to give and the next still waits for input, so the chain is
      // idle. The caller sees this as an empty list.
      if (c == 0) return kOk;
      --c;
    } else {
      // The state before has been flushed, so the next one is run to flush what it still holds.
      ++c;
    }
    KX_TRY(produce(c));
  }
}

ErrorCode TransStateSeq::GetAll(PhonList& out) {
  out.Clear();
  PhonList piece(desc_.env().heap());
  do {
    KX_TRY(GetPhonList(piece));
    KX_TRY(Own(out.Append(piece.span())));
  } while (!piece.empty());
  return kOk;
}

ErrorCode tts_kx_mosynttrans_TransducePhonList(TransDesc& desc, TraceTag tag, const Fst* fst,
                                               i32 number, PhonSpan list, PhoneAlphabet alphabet,
                                               bool flag, PhonList& out) {
  TransStateSeq run(desc);
  // Uses the largest position limit in place of the default 50, so a forced emission, which could
  // cut a path short, comes as late as possible.
  KX_TRY(run.NewTransState(tag, fst, number, alphabet, flag, TransDesc::kMaxPositions));
  KX_TRY(run.PutPhonList(true, list));
  return run.GetAll(out);
}

ErrorCode tts_kx_mosynttrans_SeqTransducePhonList(TransDesc& desc, TraceTag tag, PhonSpan list,
                                                  PhonList& out, PhoneAlphabet alphabet,
                                                  FstSeq sequence, i32 use, bool flag,
                                                  std::string_view label) {
  MosyntEnv& env = desc.env();
  if (desc.trace_level() >= kTraceSteps) {
    env.WriteTraceHeader(tag);
    env.Write("before ", label, " ");
    tts_kx_mosyntdata_WritePhonList(env, desc.symtab(), list);
    env.WriteLn();
  }
  TransStateSeq run(desc);
  KX_TRY(run.NewTransStateSeq(tag, alphabet, use, flag, sequence, TransDesc::kMaxPositions));
  // The whole list is put in at a time and marked as complete, which lets GetAll drive the chain
  // to its final flush.
  KX_TRY(run.PutPhonList(true, list));
  KX_TRY(run.GetAll(out));
  if (desc.trace_level() >= kTraceSteps) {
    env.WriteTraceHeader(tag);
    env.Write("after ", label, " ");
    tts_kx_mosyntdata_WritePhonList(env, desc.symtab(), out.span());
    env.WriteLn();
    env.WriteLn();
  }
  return kOk;
}

}  // namespace kx::mosynt
