/*
 * Walks the chunks of a RIFF form to give a decoder its set-up and its coded bytes. After ExtOpen,
 * ReadHeader fills the info and the coder header, on which GetContentType and OpenDecoder draw.
 * BeginReadData then leaves the data chunk open, ReadData hands it out piece by piece, and
 * EndReadData closes it. ReadHeader and BeginReadData both search from the first chunk and move
 * the position, so neither may come between two calls of ReadData.
 */
#include "core/audio/files/osaread.h"

#include "core/audio/files/conversion.h"

namespace kx {
namespace {

constexpr u32 kForm = FourCC("OSAU");
constexpr ErrorCode kBadData = kAudioFetchModule.Error(Reason::kBadData);
constexpr ErrorCode kWrongState = kAudioFetchModule.Error(Reason::kWrongState);

}  // namespace

ErrorCode osaread::CheckOpen() const { return riff_.is_open() ? kOk : kWrongState; }

ErrorCode osaread::ExtOpen(std::string_view source, std::string_view name, ByteSpan memory) {
  if (riff_.is_open()) return kWrongState;
  const RiffSource named = source == "file" ? RiffSource::kFile : RiffSource::kBroker;
  KX_TRY(source == "memory" ? riff_.ObjOpenEx(name, memory, kForm, kRiffUnversioned)
                            : riff_.ObjOpen(named, name, kForm, kRiffUnversioned));
  first_chunk_ = riff_.GetPosition();
  return kOk;
}

ErrorCode osaread::Close() {
  info_ = {};
  coder_header_.Reset();
  bytes_left_ = 0;
  return riff_.is_open() ? riff_.ObjClose() : kOk;
}

// Unlike FindChunk, this tells a damaged file or a refused allocation from a missing chunk.
ErrorCode osaread::OpenTopLevel(u32 id, RiffChunk& chunk) {
  KX_TRY(CheckOpen());
  while (riff_.GetChunkDepth() > 1) KX_TRY(riff_.CloseChunk());
  KX_TRY(riff_.Seek(first_chunk_, RiffSeek::kAbsolute));
  while (true) {
    // There is no count of chunks to stop at: the search ends at a match or at the first failure.
    KX_TRY(riff_.OpenChunk(chunk));
    if (chunk.id == id) return kOk;
    KX_TRY(riff_.CloseChunk());
  }
}

ErrorCode osaread::ReadHeader() {
  RiffChunk header;
  KX_TRY(OpenTopLevel(FourCC("OSAH"), header));
  ErrorCode result = ReadHeaderFields();
  // The chunk is closed even when a field was bad, and the field's error outlives one from
  // closing.
  result.KeepFirstFailure(riff_.CloseChunk());
  return result;
}

// The next chunk must have this id, and hold all that `read` takes from it.
template <class Read>
ErrorCode osaread::ReadField(u32 id, Read read) {
  RiffChunk chunk;
  ByteReader in;
  KX_TRY(riff_.OpenChunk(chunk, &in));
  ErrorCode result = chunk.id == id ? read(in) : kBadData;
  // A read past the chunk's end shows in the reader's state, so it is tested after `read`, whose
  // own result may be kOk.
  if (!in.ok()) result = kBadData;
  result.KeepFirstFailure(riff_.CloseChunk());
  return result;
}

ErrorCode osaread::ReadHeaderFields() {
  KX_TRY(ReadField(FourCC("OSAF"), [&](ByteReader& in) {
    info_.sample_rate = in.U32();
    info_.bits_per_sample = in.U16();
    return kOk;
  }));
  KX_TRY(ReadField(FourCC("OSAX"), [&](ByteReader& in) {
    info_.sample_count = in.U32();
    return kOk;
  }));
  KX_TRY(ReadField(FourCC("OSAC"), [&](ByteReader& in) {
    // The array holds 32 characters, so a name of 31 still leaves room for the terminator and one
    // of 32 is refused.
    in.Require(in.size() < info_.coder.size());
    CopyCut(in.FixedText(in.size()), info_.coder);
    return kOk;
  }));
  return ReadField(FourCC("OSAI"), [&](ByteReader& in) {
    return kAudioFetchModule.Relabel(coder_header_.Assign(in.Bytes(in.U32())));
  });
}

ErrorCode osaread::GetContentType(std::span<char> text) const {
  KX_TRY(CheckOpen());
  return WriteLinearContentType(info_.bits_per_sample, std::endian::little, info_.sample_rate,
                                text);
}

ErrorCode osaread::OpenDecoder(genidec& decoder) const {
  KX_TRY(CheckOpen());
  return decoder.Open(info_.coder.data(), info_.sample_rate, coder_header_);
}

ErrorCode osaread::BeginReadData() {
  RiffChunk data;
  KX_TRY(OpenTopLevel(FourCC("OSAD"), data));
  bytes_left_ = data.size;
  return kOk;
}

ErrorCode osaread::ReadData(std::span<u8> buffer, size_t& count) {
  count = 0;
  KX_TRY(CheckOpen());
  // Tested before the buffer's size, so an empty buffer gets kOk while bytes remain. With 1500
  // bytes left, buffers of 1000 receive 1000, then 500, then kNoMoreCodedData.
  if (bytes_left_ == 0) return kNoMoreCodedData;
  const auto size = u32(std::min<size_t>(buffer.size(), bytes_left_));
  if (size == 0) return kOk;
  ByteSpan bytes;
  KX_TRY(riff_.GetChunkData(size, bytes));
  std::ranges::copy(bytes, buffer.begin());
  KX_TRY(riff_.Seek(size, RiffSeek::kRelative));
  bytes_left_ -= size;
  count = size;
  return kOk;
}

ErrorCode osaread::EndReadData() {
  bytes_left_ = 0;
  return riff_.GetChunkDepth() > 1 ? riff_.CloseChunk() : kWrongState;
}

}  // namespace kx
