/*
 * Reads transducers from a binary knowledge base and answers the two questions a transduction
 * asks: which pairs have a given input symbol, and which state a pair leads to. Pairs are hashed
 * into buckets by input, so a search is a cursor that firstSamePair sets and nextSamePair moves on
 * within one bucket; Trans then uses the cursor's column in the transition table. Loading checks
 * counts and bucket bounds up front, and the accessors still check their indexes. The writers at
 * the end print a pair for traces.
 */
#include "fe/mosynt/transducer/fst.h"

#include "fe/mosynt/kb/kb_file.h"
#include "fe/mosynt/kb/symbol_table.h"

namespace kx::mosynt {
namespace {

// The smallest transducer block: one bucket, no pairs, no table.
constexpr size_t kMinFstBytes = 7 * sizeof(u32);

bool Odd(u32 count) { return count % 2 != 0; }

// The bucket bounds must rise and stay within the pairs.
bool BoundsFit(PackedArray<u32> bounds, u32 pair_count) {
  // Equal neighbours are allowed and stand for an empty bucket: with 5 pairs, bounds 0, 2, 2, 5
  // pass, while 0, 3, 2, 5 fail. Cursors rely on this, as their end is taken straight from a
  // bound.
  u32 last = 0;
  for (const u32 bound : bounds) {
    if (bound < last || bound > pair_count) return false;
    last = bound;
  }
  return true;
}

}  // namespace

bool Fst::firstSamePair(u16 input, PairCursor& cursor) const {
  cursor = {};
  if (buckets_ <= 0) return false;
  // The bucket is the remainder of the signed id: input 17 with 5 buckets gives bucket 2, which
  // runs from bounds_[2] up to bounds_[3]. An id from 0x8000 up turns negative, and a negative
  // remainder means no pair.
  const i32 bucket = i16(input) % buckets_;
  if (bucket < 0) return false;
  const i32 end = i32(bounds_.GetOr(size_t(bucket) + 1, 0));
  for (i32 index = i32(bounds_.GetOr(size_t(bucket), 0)); index < end; ++index) {
    if (pairs_.GetOr(size_t(index) * kPairWords, 0) == input) {
      cursor = {index, end};
      return true;
    }
  }
  return false;
}

bool Fst::nextSamePair(PairCursor& cursor) const {
  if (!cursor.validPair()) return false;
  // The input is read back from the current pair, so the caller need not pass it again. Pairs with
  // the same input share a bucket, hence the search can stop at cursor.end.
  const u16 input = PairAt(cursor).input;
  for (i32 index = cursor.index + 1; index < cursor.end; ++index) {
    if (pairs_.GetOr(size_t(index) * kPairWords, 0) == input) {
      cursor.index = index;
      return true;
    }
  }
  cursor = {};
  return false;
}

FstPair Fst::PairAt(const PairCursor& cursor) const {
  if (!cursor.validPair() || size_t(cursor.index) >= pair_count()) return {};
  const size_t at = size_t(cursor.index) * kPairWords;
  return {pairs_[at], pairs_[at + 1], i16(pairs_[at + 2])};
}

ErrorCode Fst::getPair(const PairCursor& cursor, FstPair& pair) const {
  pair = PairAt(cursor);
  return cursor.validPair() && size_t(cursor.index) < pair_count() ? kOk : kMissingArgument;
}

FstState Fst::Trans(FstState state, const PairCursor& cursor) const {
  if (state < kStartFstState || !cursor.validPair()) return kNoFstState;
  // States and columns both count from 1. State 2 and column 3 in a table of 5 columns give (2 -
  // 1) * 5 + 3 - 1 = 7. The sum is done in 64 bits so that a large column count does not wrap
  // before the range check.
  const i64 index = (i64(state) - 1) * columns_ + PairAt(cursor).column - 1;
  if (index < 0 || u64(index) >= table_.size()) return kNoFstState;
  const i16 next = table_[size_t(index)];
  return next >= i16(kStartFstState) ? FstState(next) : kNoFstState;
}

ErrorCode KbFst::LoadData(const ResourceBundle& rsrc) {
  UnloadData();
  // The new content is built aside and moved in at the end, so a failed load leaves this object
  // empty rather than half filled. Spans from getFSTSeq do not outlive a reload, since the old
  // sequences are dropped first.
  KbFst kb;
  KX_TRY(Optional(LoadSingleChunk(rsrc, "fsts", FourCC("FSTS"), kb.data_)));
  if (kb.data_.empty()) return kOk;
  KX_TRY(kb.ReadSequences(rsrc.heap));
  *this = std::move(kb);
  return kOk;
}

ErrorCode KbFst::ReadSequences(Heap heap) {
  ByteReader in = data_.reader();
  const u32 count = in.U32();
  const PackedArray<u32> ids = in.Array<u32>(count);
  if (!in.ok()) return kBadKbData;
  sequences_ = Vector<Sequence>(heap);
  KX_TRY(Own(sequences_.Reserve(count)));
  for (const u32 id : ids) {
    const u32 fst_count = in.U32();
    // The count comes from the file, so it is held against the bytes that are left before memory
    // is reserved for it.
    if (!in.RequireRoom(fst_count, kMinFstBytes)) return kBadKbData;
    KX_TRY(Own(sequences_.Emplace(heap)));
    Sequence& sequence = sequences_.back();
    sequence.id = id;
    KX_TRY(Own(sequence.fsts.Reserve(fst_count)));
    for (u32 i = 0; i < fst_count; ++i) {
      Fst fst;
      fst.buckets_ = i16(in.U32());
      if (fst.buckets_ <= 0) return kBadKbData;
      fst.bounds_ = in.Array<u32>(u32(fst.buckets_) + 1);
      const u32 pair_count = in.U32();
      fst.pairs_ = in.Array<u16>(u64(pair_count) * Fst::kPairWords);
      // The 16-bit arrays are padded to a multiple of 4 bytes. A pair is three words, so an odd
      // number of pairs leaves 2 bytes over: 3 pairs take 18 bytes and 2 are skipped.
      if (Odd(pair_count)) in.Skip(sizeof(u16));
      fst.columns_ = in.U32();
      const u32 table_size = in.U32();
      fst.table_ = in.Array<i16>(table_size);
      if (Odd(table_size)) in.Skip(sizeof(u16));
      fst.mode_ = in.U32();
      if (!in.ok() || !BoundsFit(fst.bounds_, pair_count)) return kBadKbData;
      KX_TRY(Own(sequence.fsts.Add(fst)));
    }
  }
  return kOk;
}

ErrorCode KbFst::getFSTSeq(u32 id, FstSeq& sequence) const {
  sequence = {};
  for (size_t i = sequences_.size(); i-- > 0;) {
    if (sequences_[i].id == id) {
      sequence = sequences_[i].fsts.span();
      return kOk;
    }
  }
  return kMissingArgument;
}

ErrorCode tts_kx_fst_getFST(FstSeq sequence, size_t index, const Fst*& fst) {
  fst = index < sequence.size() ? &sequence[index] : nullptr;
  return fst != nullptr ? kOk : kMissingArgument;
}

namespace {

void WritePair(MosyntEnv& env, std::string_view (KbSymTab::*name)(SymbolId) const,
               const KbSymTab& symtab, const Fst& fst, const PairCursor& cursor, PairSide side) {
  FstPair pair;
  // An invalid cursor writes nothing, not even the slash.
  if (fst.getPair(cursor, pair).failed()) return;
  const auto write = [&](u16 symbol) {
    if (symbol == kNoSymbol) {
      env.Write('@');
    } else {
      env.Write('"', (symtab.*name)(symbol), '"');
    }
  };
  if (side != PairSide::kOutput) write(pair.input);
  if (side == PairSide::kBoth) env.Write('/');
  if (side != PairSide::kInput) write(pair.output);
}

}  // namespace

void tts_kx_mosyntkbfst_WriteGraphPair(MosyntEnv& env, const KbSymTab& symtab, const Fst& fst,
                                       const PairCursor& cursor, PairSide side) {
  WritePair(env, &KbSymTab::GraphSymString, symtab, fst, cursor, side);
}

void tts_kx_mosyntkbfst_WritePhonPair(MosyntEnv& env, const KbSymTab& symtab, const Fst& fst,
                                      const PairCursor& cursor, PairSide side) {
  WritePair(env, &KbSymTab::PhonSymString, symtab, fst, cursor, side);
}

}  // namespace kx::mosynt
