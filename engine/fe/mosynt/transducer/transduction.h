// Runs transducers over phone lists. All paths are followed at once; paths that reach the same
// state at the same position merge, the first one found winning; output is given as soon as a
// single path survives at some position; and when no path accepts, the input is copied.
#pragma once

#include "fe/mosynt/data/phones.h"
#include "fe/mosynt/transducer/fst.h"

namespace kx::mosynt {

// The symbol alphabets of phone lists; the analyser itself uses kAnalyser. In those with accents of
// their own, an accent symbol that a rule inserts gives no phone.
enum class PhoneAlphabet : i32 {
  kAnalyser = 0,
  kIpa = 1,
  kIpaAccents = 2,
  kOwnAccents = 4,
  kOwnAccents2 = 5,
};

// Shared by the runs of one caller: its trace settings, and the records that runs give back.
class TransDesc {
 public:
  // Every run started by the analyser may hold this many positions.
  static constexpr i32 kMaxPositions = 1000;

  TransDesc(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab)
      : env_(env), trace_level_(trace_level), symtab_(symtab), elements_(env.heap()) {}

  MosyntEnv& env() const { return env_; }
  i32 trace_level() const { return trace_level_; }
  const KbSymTab& symtab() const { return symtab_; }

 private:
  friend class TransState;
  static constexpr u32 kNone = 0xffffffff;

  // A path that has reached a state at a position.
  struct PosState {
    u32 next = kNone;  // in its position, or on the free list
    u32 position = 0;  // its serial number
    u32 predecessor = kNone;
    FstState state = kNoFstState;
    u16 paths = 0;       // that reached the state here
    u16 successors = 0;  // elements that have it as predecessor
    u16 input = 0;
    u16 output = 0;
    bool accent_insertion = false;
    bool has_input = false;  // its position's input element is where its symbol came from
  };

  // Gives an element from the free list or a new one.
  ErrorCode NewElement(u32& index);
  void FreeElement(u32 index);

  MosyntEnv& env_;
  i32 trace_level_;
  const KbSymTab& symtab_;
  Vector<PosState> elements_;
  u32 free_ = kNone;
};

// One transducer of a run, or a stage that passes its input on when it has none.
class TransState {
 public:
  // A limit below 0 means 50, one above kMaxPositions that many. A state needs at least one
  // position to advance, so 0 means 1.
  TransState(TransDesc& desc, TraceTag tag, const Fst* fst, i32 number, PhoneAlphabet alphabet,
             bool flag, i32 position_limit);
  TransState(TransState&&) = default;

  void set_pass_count(i32 count) { pass_count_ = count; }
  // The caller's flag, which no step asks for.
  bool flag() const { return flag_; }
  bool input_complete() const { return input_complete_; }
  void set_input_complete(bool complete) { input_complete_ = complete; }
  // Appends to the input.
  ErrorCode Put(PhonSpan list) { return Own(input_.Append(list)); }

  // Output of this state alone; the next state's input-complete flag is set by a flush.
  ErrorCode SingleTransducerGet(PhonList& out, TransState* next);

 private:
  using PosState = TransDesc::PosState;
  static constexpr u32 kNone = TransDesc::kNone;

  struct Position {
    u32 serial = 0;
    u32 index = 0;  // for traces: since the last emission
    PhonEle input;
    bool has_input = false;
    u32 first = kNone;
    u32 last = kNone;
  };

  struct Symbols {
    SymbolId start = kNoSymbol;
    SymbolId end = kNoSymbol;
    SymbolId fst_default = kNoSymbol;
    SymbolId syll_sep = kNoSymbol;
    SymbolId word_sep = kNoSymbol;
    SymbolId phr_sep_pause = kNoSymbol;
    SymbolId phr_sep_no_pause = kNoSymbol;
    std::array<SymbolId, kMaxAccentLevel + 1> acc{};
  };

  PosState& at(u32 index) { return desc_.elements_[index]; }
  size_t open_positions() const { return positions_.empty() ? 0 : positions_.size() - 1; }
  void SelectSymbols();
  bool IsSeparator(u16 symbol) const;
  // The level of an accent symbol, or -1.
  i32 AccentLevel(u16 symbol) const;

  ErrorCode StartTransduction();
  ErrorCode TakeInput(const PhonEle& element);
  ErrorCode TransduceSymbol(u16 symbol, bool accent_insertion, const PhonEle* input);
  ErrorCode AddPosition(const PhonEle* input);
  ErrorCode AddPosState(size_t position, FstState state, u32 predecessor, u16 input, u16 output,
                        bool accent_insertion, bool has_input);
  ErrorCode FollowPairs(u32 element, u16 symbol, bool accent_insertion);
  // What a sweep left of a position: how many elements besides an idle start element, the last
  // of them, and whether any was freed.
  struct Sweep {
    size_t left = 0;
    u32 survivor = kNone;
    bool removed = false;
  };

  void Prune();
  void ReleaseDeadEnds(size_t position);
  Sweep SweepPosition(Position& position);
  ErrorCode GetTransduction();
  void NoteLongestPath();
  const PhonEle* InputOf(const PosState& element) const;
  ErrorCode AppendOutput(const PosState& element, u16 output_after, PhonList& reversed);
  size_t EmittedPositions();
  void ContinueFromStart(size_t emitted);
  ErrorCode CopyInput();
  ErrorCode Flush(TransState* next);
  void FreePosition(Position& position);
  void DisposePositions();
  void TraceList(std::string_view what, PhonSpan list);
  void TraceOutputSymbol(const PosState& element);
  void ReportAmbiguity();
  ErrorCode TraceEmission(PhonSpan output);

  TransDesc& desc_;
  TraceTag tag_;
  const Fst* fst_;
  i32 number_;
  PhoneAlphabet alphabet_;
  bool flag_;
  size_t limit_;
  TransductionMode mode_ = TransductionMode::kDefault;
  Symbols symbols_;

  PhonList input_;
  size_t next_input_ = 0;
  bool input_complete_ = false;
  bool forced_flush_ = false;
  i32 pass_count_ = -1;  // below 0: everything
  Vector<Position> positions_;
  u32 next_serial_ = 0;
  size_t longest_ = 0;
  PhonList pending_;
  bool started_ = false;
  u32 emission_ = kNone;
  u32 start_element_ = kNone;
};

// A cascade of transducers, each feeding the next.
class TransStateSeq {
 public:
  explicit TransStateSeq(TransDesc& desc) : desc_(desc), states_(desc.env().heap()) {}

  // Of the first `use` transducers of the sequence (all when below 0), a state for each, numbered
  // by its place; a pass-through state when there is none.
  ErrorCode NewTransStateSeq(TraceTag tag, PhoneAlphabet alphabet, i32 use, bool flag,
                             FstSeq sequence, i32 position_limit);
  // A cascade of one.
  ErrorCode NewTransState(TraceTag tag, const Fst* fst, i32 number, PhoneAlphabet alphabet,
                          bool flag, i32 position_limit);

  // Appends a copy of the list to the first state's input.
  ErrorCode PutPhonList(bool input_complete, PhonSpan list);
  // Replaces `out` by what the cascade can give now; empty when it has nothing more.
  ErrorCode GetPhonList(PhonList& out);
  // Everything that the cascade gives for the input put so far.
  ErrorCode GetAll(PhonList& out);

 private:
  TransDesc& desc_;
  Vector<TransState> states_;
};

// One transducer over a whole list, or a copy when there is none. Replaces `out`.
ErrorCode tts_kx_mosynttrans_TransducePhonList(TransDesc& desc, TraceTag tag, const Fst* fst,
                                               i32 number, PhonSpan list, PhoneAlphabet alphabet,
                                               bool flag, PhonList& out);
// The first `use` transducers of a sequence (all when below 0) as a cascade over a whole list.
ErrorCode tts_kx_mosynttrans_SeqTransducePhonList(TransDesc& desc, TraceTag tag, PhonSpan list,
                                                  PhonList& out, PhoneAlphabet alphabet,
                                                  FstSeq sequence, i32 use, bool flag,
                                                  std::string_view label);

}  // namespace kx::mosynt
