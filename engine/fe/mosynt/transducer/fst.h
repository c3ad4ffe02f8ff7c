// The knowledge base of finite-state transducers: numbered sequences of transducers over pairs of
// symbols (input, output), which are phone or grapheme ids, 0 standing for the empty symbol.
#pragma once

#include "common/datafiles/detached_data.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {

// A state of a transducer; 0 is none, 1 the start.
using FstState = u16;
inline constexpr FstState kNoFstState = 0;
inline constexpr FstState kStartFstState = 1;

struct FstPair {
  u16 input = 0;
  u16 output = 0;
  i16 column = 0;  // in the transition table, counted from 1
};

// The pair at hand, and the end of its bucket; {-1, -1} when there is none.
struct PairCursor {
  bool validPair() const { return index >= 0; }

  i32 index = -1;
  i32 end = -1;
};

enum class TransductionMode : u32 { kDefault = 0, kAccentLevels = 1 };

// One transducer, where it lies in the knowledge base.
class Fst {
 public:
  // The first pair with this input, the next pair with the same input as the current one. False,
  // and the cursor invalid, when there is none.
  bool firstSamePair(u16 input, PairCursor& cursor) const;
  bool nextSamePair(PairCursor& cursor) const;
  // kMissingArgument, and the nil pair, for an invalid cursor.
  ErrorCode getPair(const PairCursor& cursor, FstPair& pair) const;
  // The output of the pair, 0 for an invalid cursor.
  u16 OutSym(const PairCursor& cursor) const { return PairAt(cursor).output; }
  // The state that the pair leads to from `state`, or kNoFstState.
  FstState Trans(FstState state, const PairCursor& cursor) const;
  // Any other value than those named counts as the default; callers say so.
  u32 getTransductionMode() const { return mode_; }

 private:
  friend class KbFst;
  static constexpr size_t kPairWords = 3;

  // A cursor is checked against this before it is used.
  size_t pair_count() const { return pairs_.size() / kPairWords; }
  FstPair PairAt(const PairCursor& cursor) const;

  i16 buckets_ = 0;
  PackedArray<u32> bounds_;  // of the buckets, one more than there are
  PackedArray<u16> pairs_;
  u32 columns_ = 0;
  PackedArray<i16> table_;  // a row of `columns_` for each state
  u32 mode_ = 0;
};

using FstSeq = std::span<const Fst>;

class KbFst {
 public:
  // A file whose chunk has another id loads as no knowledge base, which has no sequences.
  ErrorCode LoadData(const ResourceBundle& rsrc);
  void UnloadData() { *this = {}; }
  bool loaded() const { return !data_.empty(); }

  // The last sequence stored under the id. kMissingArgument when there is none.
  ErrorCode getFSTSeq(u32 id, FstSeq& sequence) const;

 private:
  struct Sequence {
    explicit Sequence(Heap heap) : fsts(heap) {}
    u32 id = 0;
    Vector<Fst> fsts;
  };

  ErrorCode ReadSequences(Heap heap);

  DetachedData data_;
  Vector<Sequence> sequences_{Heap()};
};

// A transducer of a sequence; kMissingArgument when the index is not below its size.
ErrorCode tts_kx_fst_getFST(FstSeq sequence, size_t index, const Fst*& fst);

// A pair as text, '"a"/"b"', with "@" for the empty symbol, by the names of graphemes or phones.
enum class PairSide { kInput = 0, kOutput = 1, kBoth = 2 };
class KbSymTab;
void tts_kx_mosyntkbfst_WriteGraphPair(MosyntEnv& env, const KbSymTab& symtab, const Fst& fst,
                                       const PairCursor& cursor, PairSide side);
void tts_kx_mosyntkbfst_WritePhonPair(MosyntEnv& env, const KbSymTab& symtab, const Fst& fst,
                                      const PairCursor& cursor, PairSide side);

}  // namespace kx::mosynt
