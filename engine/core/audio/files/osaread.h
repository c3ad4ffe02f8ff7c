// Reads the engine's own audio container, the RIFF form "OSAU", which holds coded speech and what
// its decoder needs. docs/inserted-audio.md has the layout.
#pragma once

#include "common/datafiles/riff_reader.h"
#include "core/audio/files/genidec.h"

namespace kx {

// An operation on a closed reader, or opening an open one, gives kWrongState.
class osaread {
 public:
  struct Info {
    u32 sample_rate = 0;
    u16 bits_per_sample = 0;
    u32 sample_count = 0;
    std::array<char, 32> coder{};  // NUL-terminated
  };

  explicit osaread(const ResourceBundle& rsrc) : riff_(rsrc), coder_header_(rsrc.heap) {}

  ErrorCode Open(std::string_view path) { return ExtOpen("file", path); }
  // `source` is "file", "memory" (which must outlive the reader), or any other word for the broker.
  // The RIFF reader refuses all broker data here, since no version is asked for.
  ErrorCode ExtOpen(std::string_view source, std::string_view name, ByteSpan memory = {});
  ErrorCode Close();

  ErrorCode ReadHeader();
  const Info& GetInfo() const { return info_; }
  // That of the decoded samples.
  ErrorCode GetContentType(std::span<char> text) const;
  // The decoder must be closed before the reader is.
  ErrorCode OpenDecoder(genidec& decoder) const;

  // The coded speech, once through. Behind its end ReadData answers kNoMoreCodedData.
  ErrorCode BeginReadData();
  ErrorCode ReadData(std::span<u8> buffer, size_t& count);
  ErrorCode EndReadData();
  u32 bytes_left() const { return bytes_left_; }

 private:
  ErrorCode CheckOpen() const;
  ErrorCode OpenTopLevel(u32 id, RiffChunk& chunk);
  ErrorCode ReadHeaderFields();
  template <class Read>
  ErrorCode ReadField(u32 id, Read read);

  mrblriff_reader riff_;
  u32 first_chunk_ = 0;  // its offset in the file
  Info info_;
  Vector<u8> coder_header_;
  u32 bytes_left_ = 0;
};

}  // namespace kx
