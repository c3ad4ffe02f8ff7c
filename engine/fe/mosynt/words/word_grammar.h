// The word grammar: an automaton over the constituents of morphemes, which says which sequences of
// lexicon entries make a word, and at what cost. Its transitions are found through two hash tables
// in the file.
#pragma once

#include "common/datafiles/detached_data.h"
#include "fe/mosynt/base/env.h"

namespace kx::mosynt {

// Where a search for transitions stands.
struct WGramIter {
  u32 next = 0;
  u32 end = 0;
};

// States, labels and costs are -1 when there is no (further) transition.
struct WGramTrans {
  i32 from = -1;
  i32 to = -1;
  i32 cost = -1;
};

struct WGramEpsTrans {
  i32 to = -1;
  bool final = false;  // the target is the grammar's final state
  i32 cost = -1;
};

class KbWGram {
 public:
  // A file without its automaton or either table gives kChunkOutOfPlace.
  ErrorCode LoadData(const ResourceBundle& rsrc);
  void UnloadData() { *this = {}; }
  bool loaded() const { return labelled_.buckets > 0; }

  // kMissingArgument for a grammar that is not loaded.
  ErrorCode GetNFAStartState(i32& state) const;
  // The transitions with this label, in stored order.
  WGramTrans GetFirstTrans(i32 label, WGramIter& iter) const;
  WGramTrans GetNextTrans(i32 label, WGramIter& iter) const;
  // The epsilon transitions from this state.
  WGramEpsTrans GetFirstEpsTrans(i32 from, WGramIter& iter) const;
  WGramEpsTrans GetNextEpsTrans(i32 from, WGramIter& iter) const;

 private:
  struct HashTab {
    u32 buckets = 0;
    u32 spare = 0;  // stored, and of no use
    DetachedData bounds_data;
    DetachedData entries_data;
    PackedArray<i32> bounds;
    PackedArray<i32> entries;

    // The first entry from `iter` on whose field `key` is `value`; false at the end.
    bool Scan(size_t key, i32 value, WGramIter& iter, size_t& entry) const;
    bool Begin(i32 value, WGramIter& iter) const;
  };

  ErrorCode ReadHashTab(class KbFile& file, HashTab& table);

  i32 start_ = 0;
  i32 final_ = 0;
  HashTab labelled_;
  HashTab epsilon_;
};

}  // namespace kx::mosynt
