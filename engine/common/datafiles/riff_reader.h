// Reads the RIFF containers that hold most language and voice data.
//
//   mrblriff_reader riff(rsrc());
//   KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, FourCC("PHMP"), RiffVersion(5, 2, 4)));
//   return riff.ForEachChunk([&](const RiffChunk& chunk) {
//     switch (chunk.id) {
//       case FourCC("HEAD"): {
//         ByteReader in;  // valid until the reader is next asked for anything but a string
//         KX_TRY(riff.GetChunkData(in));
//         return LoadHeader(in);
//       }
//       case FourCC("POOL"): return riff.DetachChunkData(pool_);  // outlives the reader
//       case FourCC("RULS"): return riff.ForEachChunk(load_rule);  // chunks nest
//       default: return kOk;
//     }
//   });
//
// A chunk is a four-character id, a u32 size and the data. The file is one chunk, the form, whose
// id ("RIFF", "RIF4" or "RIF8") aligns all chunks to 2, 4 or 8 bytes. It holds the form type, the
// version record, and the other chunks. A scrambled file has every byte of its ids and strings
// XOR-ed with one value. An operation that fails leaves the reader where it was.
#pragma once

#include <array>

#include "common/datafiles/data_window.h"

namespace kx {

enum class RiffSource {
  kBroker = 0,  // the name is a broker string
  kFile = 1,    // the name is a path
  // As above, but a source that cannot be opened raises no public event.
  kBrokerQuietly = 2,
  kFileQuietly = 3,
};

// Where FindChunk starts to search.
enum class RiffSearch {
  kFromStart = 0,     // among the form's chunks, from the first
  kNextTopLevel = 1,  // among the form's chunks, behind the one that is open
  kChildren = 2,      // in the current chunk, from its start
  kFromPosition = 3,  // in the current chunk, from the position
};

enum class RiffSeek { kAbsolute = 0, kRelative = 1 };

// The newest file version that a caller understands.
constexpr u32 RiffVersion(u8 major, u8 minor = 0, u8 revision = 0) {
  return u32{major} | u32{minor} << 8 | u32{revision} << 16;
}
// Accepts a file or buffer without looking for a version record. Broker data always need one.
inline constexpr u32 kRiffUnversioned = 0;
// Accepts a file or buffer of any form type.
inline constexpr u32 kRiffAnyForm = 0;

// A FourCC as text, for messages.
class FourCCText {
 public:
  explicit FourCCText(u32 id) { std::memcpy(text_.data(), &id, sizeof id); }
  const char* CStr() const { return text_.data(); }

 private:
  std::array<char, sizeof(u32) + 1> text_{};
};

struct RiffChunk {
  u32 id = 0;  // as FourCC() gives it
  u32 size = 0;
};

using RiffDetachedData = DetachedData;

class mrblriff_reader {
 public:
  static constexpr ModuleInfo kModule{"RIFFREADER", "5.0", 0xa2};
  static constexpr ErrorCode kNoMoreChunks = kModule.Error(Reason::kNotFound);
  static constexpr u8 kScrambleMask = 0xA5;

  explicit mrblriff_reader(const ResourceBundle& rsrc);
  ~mrblriff_reader();

  // Checks form type and version, and stands at the first chunk behind them. A source that cannot
  // be opened gives the broker's or the platform's code.
  ErrorCode ObjOpen(RiffSource source, std::string_view name, u32 form_type, u32 version);
  // The same over memory, which must outlive the reader and what is detached from it. The name is
  // for messages.
  ErrorCode ObjOpenEx(std::string_view name, ByteSpan memory, u32 form_type, u32 version);
  ErrorCode ObjClose();
  bool is_open() const { return window_.is_open(); }
  // kBadData when the data end before the form does. Chunks are read only as they are asked for,
  // so without this a file cut short opens, and then lacks its last chunks or bytes.
  ErrorCode RequireWholeForm();

  // Walking. The chunk opened last is the current one; the position starts at its data.

  // Calls `ErrorCode visit(const RiffChunk&)` for each chunk from the position to the end of the
  // current chunk, with that chunk open, and closes it again. Stops at the first failure.
  template <class Visit>
  ErrorCode ForEachChunk(Visit visit);

  // Opens the next chunk; kNoMoreChunks at the end of the current one. `data` gets all its data.
  ErrorCode OpenChunk(RiffChunk& chunk, ByteReader* data = nullptr);
  // Opens the first chunk with this id. Every failure is reported as kNoMoreChunks.
  ErrorCode FindChunk(u32 id, RiffSearch search, RiffChunk& chunk, ByteReader* data = nullptr);
  ErrorCode CloseChunk();
  // Within the current chunk, its end included. An absolute offset counts from the file's start.
  ErrorCode Seek(i64 offset, RiffSeek mode);

  // Data. The position does not move. What is not detached lasts only until the reader's next
  // walking or data operation.

  // From the position to the end of the current chunk.
  ErrorCode GetChunkData(ByteReader& data);
  ErrorCode GetChunkData(u32 size, ByteSpan& bytes);
  // From the position to the end of the current chunk. What GetChunkData or OpenChunk has just
  // given for that same range is not read again, and views into it stay valid with `detached`.
  ErrorCode DetachChunkData(RiffDetachedData& detached);

  // Ids and strings, unscrambled, from the position of `in`, which moves behind them. "Z" strings
  // end with a NUL, "W" strings follow a u16 length. One that runs past the end of `in` fails it
  // and gives kBadData. These work on detached data and after ObjClose too.

  u32 ReadFourCC(ByteReader& in) const;
  ErrorCode ReadStringZ(ByteReader& in, mrblstring& text) const;
  ErrorCode ReadStringW(ByteReader& in, mrblstring& text) const;
  // Into a fixed field, NUL-terminated. One that is too small gives kNoRoom and an empty text.
  // `needed` receives the length with the terminator.
  ErrorCode ReadStringZ(ByteReader& in, std::span<char> text, size_t* needed = nullptr) const;
  ErrorCode ReadStringW(ByteReader& in, std::span<char> text, size_t* needed = nullptr) const;
  ErrorCode ReadWStringZ(ByteReader& in, std::span<char16_t> text, size_t* needed = nullptr) const;
  ErrorCode ReadWStringW(ByteReader& in, std::span<char16_t> text, size_t* needed = nullptr) const;

  // The number of open chunks, the form included.
  size_t GetChunkDepth() const { return open_chunks_.size(); }
  u32 GetPosition() const { return u32(position_); }
  bool GetEncryption() const { return mask_ != 0; }
  u32 GetAlignment() const { return alignment_; }
  u32 form_type() const { return form_type_; }
  const mrblstring& name() const { return window_.name(); }

 private:
  // Offsets are wider than the file's, so that a damaged size cannot wrap them around.
  struct Extent {
    u32 id = 0;
    u64 start = 0;  // of the data
    u64 end = 0;

    u32 size() const { return u32(end - start); }
  };

  ErrorCode Prepare(std::string_view name);
  ErrorCode OpenSource(RiffSource source, std::string_view name, u32 form_type, u32 version);
  ErrorCode OpenMemory(std::string_view name, ByteSpan memory, u32 form_type, u32 version);
  ErrorCode FinishOpen(ErrorCode result);
  ErrorCode OpenForm(u32 form_type);
  ErrorCode ReadVersionText(std::span<char> text);
  ErrorCode CheckVersion(u32 version);

  ErrorCode ReadHeader(u64 offset, const Extent* parent, Extent& chunk);
  ErrorCode Enter(const Extent& extent, size_t depth, RiffChunk& chunk, ByteReader* data);
  ErrorCode Search(u32 id, RiffSearch search, RiffChunk& chunk, ByteReader* data);
  ErrorCode CloseChunksTo(size_t depth);
  u64 Aligned(u64 offset) const;
  u32 BytesLeft() const;

  Log log_;
  DataWindow window_;
  Vector<Extent> open_chunks_;  // the form first
  u64 position_ = 0;
  u32 alignment_ = 2;
  u32 form_type_ = 0;
  u8 mask_ = 0;
};

template <class Visit>
ErrorCode mrblriff_reader::ForEachChunk(Visit visit) {
  const size_t depth = GetChunkDepth();
  for (RiffChunk chunk;;) {
    const ErrorCode opened = OpenChunk(chunk);
    if (opened.failed()) return opened == kNoMoreChunks ? kOk : opened;
    ErrorCode result = visit(std::as_const(chunk));
    result.KeepFirstFailure(CloseChunksTo(depth));
    // Without an enclosing chunk there is only the form, and OpenChunk would start over.
    if (result.failed() || depth == 0) return result;
  }
}

}  // namespace kx
