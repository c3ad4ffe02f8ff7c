// Walks the nested chunks of a voice file, and knows the path to the one that it is in.
#pragma once

#include "be/uselect/voice/codes.h"
#include "common/datafiles/riff_reader.h"

namespace kx::uselect {

class ChunkWalker {
 public:
  ChunkWalker(mrblriff_reader& riff, const Log& log) : riff_(riff), log_(log) {}

  mrblriff_reader& riff() const { return riff_; }
  const Log& log() const { return log_; }
  // As "/CCOS/CTXT". After a failure it is that of the chunk that failed.
  std::string_view path() const { return {path_.data(), path_length_}; }

  // Calls `visit(id)` with each chunk of the current one open.
  template <class Visit>
  ErrorCode ForEach(Visit visit) {
    return riff_.ForEachChunk([&](const RiffChunk& chunk) {
      const size_t outer_length = path_length_;
      AppendToPath("/");
      AppendToPath(FourCCText(chunk.id).CStr());
      chunk_size_ = chunk.size;
      KX_TRY(visit(chunk.id));
      path_length_ = outer_length;
      return kOk;
    });
  }

  // Calls `visit(id, data)`; the data last for that call.
  template <class Visit>
  ErrorCode ForEachInPlace(Visit visit) {
    return ForEach([&](u32 id) {
      ByteReader in;
      KX_TRY(riff_.GetChunkData(in));
      return visit(id, in);
    });
  }

  // Takes the four bytes that stand before the sub-chunks.
  ErrorCode ReadHeader(u32& header) {
    if (chunk_size_ < sizeof header) return kBadVoiceData;
    ByteSpan bytes;
    KX_TRY(riff_.GetChunkData(sizeof header, bytes));
    header = ByteReader(bytes).U32();
    return riff_.Seek(sizeof header, RiffSeek::kRelative);
  }

  // Moves the current chunk's data into `keep`.
  ErrorCode Detach(Vector<DetachedData>& keep) {
    detached_position_ = riff_.GetPosition();
    KX_TRY(keep.Emplace());
    KX_TRY(riff_.DetachChunkData(keep.back()));
    detached_ = keep.back().bytes();
    return kOk;
  }
  // The data of the chunk that was just detached, or of the one inside it that was just opened.
  ByteSpan kept() const {
    return ByteReader(detached_).At(riff_.GetPosition() - detached_position_).Bytes(chunk_size_);
  }

  ErrorCode SkipUnknown() const {
    KX_LOG(log_, kLogNotice, "Unknown data: %.*s for %s", KX_SV(path()), riff_.name().CStr());
    return kOk;
  }
  ErrorCode Refuse(Event event = Event::kBadChunk) const {
    return log_.Fail(event, Reason::kBadData);
  }

 private:
  void AppendToPath(std::string_view text) {
    path_length_ += CopyCut(text, std::span(path_).subspan(path_length_)).size();
  }

  mrblriff_reader& riff_;
  Log log_;
  std::array<char, 32> path_{};
  size_t path_length_ = 0;
  u32 chunk_size_ = 0;
  ByteSpan detached_;
  u32 detached_position_ = 0;
};

}  // namespace kx::uselect
