// The other ways to construct any of the compact structures, each of which has
// `Con(BinBlockStreamReader&)`.
#pragma once

#include "objects/blockstream/block_stream_reader.h"

namespace kx::ooc {

// From a caller's stream, which is not needed afterwards.
template <class T>
Status ConFromStream(T& structure, OOCAllocator allocator, IStream& stream,
                     ReaderOptions options = {}) {
  Ref<BinBlockStreamReader> reader;
  KX_TRY(PNEW(allocator, reader, stream, options));
  return structure.Con(*reader);
}

// From a stream that is nested in the reader's.
template <class T>
Status ConFromNested(T& structure, BinBlockStreamReader& reader, u32 section) {
  Ref<BinBlockStreamReader> nested;
  KX_TRY(reader.FetchBinBlockStreamReader(section, 0, nested));
  return structure.Con(*nested);
}

// From a stream that may not have arrived whole; `structure` is then empty and the flag set.
template <class T>
Status CreateFromStreamInterruptible(BinBlockStreamReader& reader, Owned<T>& structure,
                                     bool& interrupted) {
  interrupted = false;
  structure.Reset();
  Owned<T> fresh;
  KX_TRY(fresh.Create(reader.allocator(), reader.allocator()));
  KX_TRY(Interruptible(fresh->Con(reader), interrupted));
  if (!interrupted) structure = std::move(fresh);
  return kOk;
}

}  // namespace kx::ooc
