// Walking the chunks of an open RIFF file.
#include "common/datafiles/riff_reader.h"

#include "common/base/ascii.h"
#include "common/datafiles/riff_events.h"

namespace kx {
namespace {

constexpr ErrorCode kBadArgument = mrblriff_reader::kModule.Error(Reason::kBadArgument);
constexpr ErrorCode kWrongState = mrblriff_reader::kModule.Error(Reason::kWrongState);

constexpr u32 kHeaderSize = 8;
constexpr u32 kFirstInnerChunk = kHeaderSize + sizeof(u32);  // behind the form type
constexpr u8 kScrambledMarker = 'R' ^ mrblriff_reader::kScrambleMask;

bool IsChunkId(u32 id) {
  const auto characters = std::bit_cast<std::array<char, sizeof id>>(id);
  return std::all_of(characters.begin(), characters.end(),
                     [](char ch) { return ch == ' ' || tts_kx_cstdlib_isalnum(ch); });
}

}  // namespace

ErrorCode mrblriff_reader::OpenChunk(RiffChunk& chunk, ByteReader* data) {
  LogScope scope(log_, "mrblriff_reader_OpenChunk");
  chunk = {};
  if (data != nullptr) *data = {};
  if (!is_open()) return scope.End(kWrongState);

  Extent extent;
  const ErrorCode read = open_chunks_.empty() ? ReadHeader(0, nullptr, extent)
                                              : ReadHeader(position_, &open_chunks_.back(), extent);
  return scope.End(read.failed() ? read : Enter(extent, GetChunkDepth(), chunk, data));
}

ErrorCode mrblriff_reader::FindChunk(u32 id, RiffSearch search, RiffChunk& chunk,
                                     ByteReader* data) {
  LogScope scope(log_, "mrblriff_reader_FindChunk");
  chunk = {};
  if (data != nullptr) *data = {};
  if (open_chunks_.empty()) return scope.End(kBadArgument);
  return scope.End(Search(id, search, chunk, data).ok() ? kOk : kNoMoreChunks);
}

ErrorCode mrblriff_reader::CloseChunk() {
  LogScope scope(log_, "mrblriff_reader_CloseChunk");
  if (open_chunks_.empty()) {
    return scope.End(log_.Fail(RiffEvent::kNoChunkToClose, Reason::kFailure, {"file", name()}));
  }
  position_ = Aligned(open_chunks_.back().end);
  open_chunks_.StackPop();
  return kOk;
}

ErrorCode mrblriff_reader::Seek(i64 offset, RiffSeek mode) {
  LogScope scope(log_, "mrblriff_reader_Seek");
  if (open_chunks_.empty()) return scope.End(kWrongState);
  const u64 target = u64(offset) + (mode == RiffSeek::kRelative ? position_ : 0);
  const Extent& current = open_chunks_.back();
  if (mode > RiffSeek::kRelative || target < current.start || target > current.end) {
    return scope.End(kBadArgument);
  }
  position_ = target;
  return kOk;
}

ErrorCode mrblriff_reader::GetChunkData(ByteReader& data) {
  ByteSpan bytes;
  const ErrorCode result = open_chunks_.empty() ? kWrongState : GetChunkData(BytesLeft(), bytes);
  data = ByteReader(bytes);
  return result;
}

ErrorCode mrblriff_reader::GetChunkData(u32 size, ByteSpan& bytes) {
  LogScope scope(log_, "mrblriff_reader_GetChunkData");
  bytes = {};
  return scope.End(is_open() ? window_.Get(position_, size, bytes) : kWrongState);
}

ErrorCode mrblriff_reader::DetachChunkData(RiffDetachedData& detached) {
  LogScope scope(log_, "mrblriff_reader_DetachChunkData");
  if (!is_open()) return scope.End(kWrongState);
  if (open_chunks_.empty()) {
    return scope.End(log_.Fail(RiffEvent::kNoChunkToUse, Reason::kFailure, {"file", name()}));
  }
  return scope.End(window_.Detach(position_, BytesLeft(), detached));
}

// Reads and checks the header at `offset`: the form's when there is no parent.
ErrorCode mrblriff_reader::ReadHeader(u64 offset, const Extent* parent, Extent& chunk) {
  if (parent != nullptr && offset + kHeaderSize > parent->end) {
    KX_LOG(log_, kLogNotice, "Chunk open failed: no more chunks");
    return kNoMoreChunks;
  }
  ByteSpan header;
  KX_TRY(window_.Get(offset, kHeaderSize, header));
  if (parent == nullptr) mask_ = header.front() == kScrambledMarker ? kScrambleMask : 0;

  ByteReader in(header);
  chunk.id = ReadFourCC(in);
  chunk.start = offset + kHeaderSize;
  chunk.end = chunk.start + in.U32();

  if (parent == nullptr) {
    if (IsChunkId(chunk.id)) return kOk;
    return log_.Fail(RiffEvent::kNotRiff, Reason::kBadData, {"file", name()});
  }
  if (!IsChunkId(chunk.id)) {
    return log_.Fail(
        RiffEvent::kBadChunkId, Reason::kBadData,
        {"file", name(), "parentChunk", FourCCText(parent->id).CStr(), "fileOffset", u32(offset)});
  }
  if (chunk.end > parent->end) {
    return log_.Fail(RiffEvent::kChunkTooLarge, Reason::kBadData,
                     {"file", name(), "chunk", FourCCText(chunk.id).CStr()});
  }
  return kOk;
}

// Makes `extent` the current chunk, on top of the first `depth` open ones.
ErrorCode mrblriff_reader::Enter(const Extent& extent, size_t depth, RiffChunk& chunk,
                                 ByteReader* data) {
  if (open_chunks_.Reserve(depth + 1).failed()) {
    return log_.Fail(RiffEvent::kOutOfMemory, Reason::kOutOfMemory);
  }
  if (data != nullptr) {
    ByteSpan bytes;
    KX_TRY(window_.Get(extent.start, extent.size(), bytes));
    *data = ByteReader(bytes);
  }
  open_chunks_.Truncate(depth);
  position_ = extent.start;
  chunk = {extent.id, extent.size()};
  return open_chunks_.Add(extent);
}

// Looks at headers only, so the reader moves no sooner than the chunk is found.
ErrorCode mrblriff_reader::Search(u32 id, RiffSearch search, RiffChunk& chunk, ByteReader* data) {
  size_t depth = GetChunkDepth();
  u64 offset = position_;
  switch (search) {
    case RiffSearch::kFromStart:
      offset = kFirstInnerChunk;
      depth = 1;
      break;
    case RiffSearch::kNextTopLevel:
      if (depth > 1) offset = Aligned(open_chunks_[1].end);
      depth = 1;
      break;
    case RiffSearch::kChildren:
      offset = depth > 1 ? open_chunks_.back().start : kFirstInnerChunk;
      break;
    case RiffSearch::kFromPosition:
      break;
    default:
      return log_.Fail(RiffEvent::kUnknownSearch, Reason::kBadArgument,
                       {"chunk", FourCCText(id).CStr()});
  }
  for (Extent extent;; offset = Aligned(extent.end)) {
    KX_TRY(ReadHeader(offset, &open_chunks_[depth - 1], extent));
    if (extent.id == id) return Enter(extent, depth, chunk, data);
  }
}

ErrorCode mrblriff_reader::CloseChunksTo(size_t depth) {
  while (GetChunkDepth() > depth) KX_TRY(CloseChunk());
  return kOk;
}

u64 mrblriff_reader::Aligned(u64 offset) const {
  return (offset + alignment_ - 1) / alignment_ * alignment_;
}

// The padding behind a last child can take the position beyond its parent's end.
u32 mrblriff_reader::BytesLeft() const {
  const u64 end = open_chunks_.back().end;
  return u32(end - std::min(position_, end));
}

}  // namespace kx
