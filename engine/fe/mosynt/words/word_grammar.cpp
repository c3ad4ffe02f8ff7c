/*
 * Loads an automaton from a RIFF file and finds its transitions by hash. LoadData reads the start
 * and final states and two tables, one searched by label and one by source state, into a separate
 * object that is moved in at the end. A search begins with a First call, which sets the iterator
 * to the bucket of the key, and goes on with Next calls for the same key until the target state is
 * -1.
 */
#include "fe/mosynt/words/word_grammar.h"

#include "fe/mosynt/kb/kb_file.h"

namespace kx::mosynt {
namespace {

constexpr size_t kEntryWords = 4;
enum Field : size_t { kFrom = 0, kTo = 1, kLabel = 2, kCost = 3 };

// The bounds must rise within the entries.
bool BoundsFit(PackedArray<i32> bounds, size_t buckets, size_t entry_count) {
  // Bucket b covers the entries from bounds[b] up to bounds[b + 1], so n buckets need n + 1
  // bounds. With three buckets and five entries, {0, 2, 2, 5} is good and its second bucket is
  // empty; {0, 3, 2, 5} is refused. Starting from 0 refuses negative bounds too. Scan relies on
  // this and indexes without a check of its own.
  if (bounds.size() < buckets + 1) return false;
  i32 last = 0;
  for (size_t i = 0; i <= buckets; ++i) {
    if (bounds[i] < last || size_t(bounds[i]) > entry_count) return false;
    last = bounds[i];
  }
  return true;
}

// The end of the chunks means that the one asked for is not in its place.
ErrorCode InPlace(ErrorCode code) {
  return code == mrblriff_reader::kNoMoreChunks ? kChunkOutOfPlace : code;
}

}  // namespace

// With 5 buckets the value 12 goes to bucket 2. A negative value has no bucket and leaves `iter`
// alone.
bool KbWGram::HashTab::Begin(i32 value, WGramIter& iter) const {
  if (value < 0 || buckets == 0) return false;
  const size_t bucket = u32(value) % buckets;
  iter = {u32(bounds[bucket]), u32(bounds[bucket + 1])};
  return true;
}

bool KbWGram::HashTab::Scan(size_t key, i32 value, WGramIter& iter, size_t& entry) const {
  for (; iter.next < iter.end; ++iter.next) {
    if (entries[iter.next * kEntryWords + key] == value) {
      // Steps past the hit, so that the next scan goes on behind it. The result counts words:
      // entry 3 gives 12, with its label at 14.
      entry = iter.next++ * kEntryWords;
      return true;
    }
  }
  return false;
}

ErrorCode KbWGram::LoadData(const ResourceBundle& rsrc) {
  // The old grammar goes first, so a failed load leaves the object empty.
  UnloadData();
  KbWGram grammar;
  KbFile file(rsrc);
  KX_TRY(file.OpenRiffForReading("wgram", FourCC("WGRM")));
  const auto read = [&]() -> ErrorCode {
    KX_TRY(InPlace(file.openChunk(FourCC("NFAG"))));
    ByteReader states;
    const ErrorCode has_states = InPlace(file.openChunk(FourCC("NFAS"), &states));
    if (has_states.ok()) {
      grammar.start_ = states.I32();
      grammar.final_ = states.I32();
      KX_TRY(file.CloseChunk());
    }
    KX_TRY(Optional(has_states));
    KX_TRY(grammar.ReadHashTab(file, grammar.labelled_));
    KX_TRY(grammar.ReadHashTab(file, grammar.epsilon_));
    KX_TRY(file.CloseChunk());
    // Tables left empty are refused here, which lets loaded() look at one table alone.
    return grammar.labelled_.buckets > 0 && grammar.epsilon_.buckets > 0 ? kOk : kChunkOutOfPlace;
  };
  KX_TRY(file.CloseRiff(read()));
  *this = std::move(grammar);
  return kOk;
}

// A table out of place stays empty.
ErrorCode KbWGram::ReadHashTab(KbFile& file, HashTab& table) {
  const ErrorCode has_table = InPlace(file.openChunk(FourCC("THTB")));
  if (has_table.failed()) return Optional(has_table);
  ByteReader sizes;
  const ErrorCode has_sizes = InPlace(file.openChunk(FourCC("THTD"), &sizes));
  if (has_sizes.ok()) {
    table.buckets = sizes.U32();
    table.spare = sizes.U32();
    // Sizes cut short count as no buckets, and LoadData then refuses the grammar.
    if (!sizes.ok()) table.buckets = 0;
    KX_TRY(file.CloseChunk());
  }
  KX_TRY(Optional(has_sizes));
  const ErrorCode has_bounds = InPlace(file.detachChunk(FourCC("THTS"), table.bounds_data));
  KX_TRY(Optional(has_bounds));
  const ErrorCode has_entries = InPlace(file.detachChunk(FourCC("THTE"), table.entries_data));
  KX_TRY(Optional(has_entries));
  KX_TRY(file.CloseChunk());
  // A table without one of its parts is no table, and the grammar is refused for it.
  if (has_sizes.failed() || has_bounds.failed() || has_entries.failed()) {
    table = {};
    return kOk;
  }
  table.bounds = PackedArray<i32>(table.bounds_data.bytes());
  table.entries = PackedArray<i32>(table.entries_data.bytes());
  const size_t entry_count = table.entries.size() / kEntryWords;
  if (table.buckets > 0 && !BoundsFit(table.bounds, table.buckets, entry_count)) {
    return kBadKbData;
  }
  return kOk;
}

ErrorCode KbWGram::GetNFAStartState(i32& state) const {
  state = loaded() ? start_ : -1;
  return loaded() ? kOk : kMissingArgument;
}

WGramTrans KbWGram::GetFirstTrans(i32 label, WGramIter& iter) const {
  WGramIter found;
  if (!labelled_.Begin(label, found)) return {};
  iter = found;
  return GetNextTrans(label, iter);
}

// `label` must be the one that the search began with: `iter` spans that label's bucket, where
// entries with other labels may lie too and are passed over.
WGramTrans KbWGram::GetNextTrans(i32 label, WGramIter& iter) const {
  size_t entry = 0;
  if (!labelled_.Scan(kLabel, label, iter, entry)) return {};
  const PackedArray<i32>& entries = labelled_.entries;
  return {entries[entry + kFrom], entries[entry + kTo], entries[entry + kCost]};
}

WGramEpsTrans KbWGram::GetFirstEpsTrans(i32 from, WGramIter& iter) const {
  WGramIter found;
  if (!epsilon_.Begin(from, found)) return {};
  iter = found;
  return GetNextEpsTrans(from, iter);
}

WGramEpsTrans KbWGram::GetNextEpsTrans(i32 from, WGramIter& iter) const {
  size_t entry = 0;
  if (!epsilon_.Scan(kFrom, from, iter, entry)) return {};
  const PackedArray<i32>& entries = epsilon_.entries;
  const i32 to = entries[entry + kTo];
  return {to, to == final_, entries[entry + kCost]};
}

}  // namespace kx::mosynt
