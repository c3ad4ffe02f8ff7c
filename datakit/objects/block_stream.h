// Block streams in memory, written by the engine's own writer, and archives made of them.
#pragma once

#include <functional>
#include <string>

#include "datakit/byte_writer.h"
#include "objects/blockstream/block_stream_writer.h"

namespace kx::datakit {

// A stream over bytes of its own, which grow as they are written.
class BufferStream : public ooc::IStream {
 public:
  size_t Read(std::span<u8> out) override;
  size_t Write(ByteSpan data) override;
  bool Seek(u64 offset) override;

  Bytes bytes;

 private:
  size_t position_ = 0;
};

using FillStream = std::function<ooc::Status(ooc::BinBlockStreamWriter&)>;

// A closed stream of version 1.0 that holds what `fill` adds. Throws when that fails.
Bytes WriteBlockStream(u32 type, u32 max_sections, const FillStream& fill,
                       ooc::Checksums checksums = ooc::Checksums::kOn);

struct ArchiveFile {
  std::string broker_string;  // what follows the colon when the file is asked for
  Bytes content;
};

Bytes WriteArchive(const std::vector<ArchiveFile>& files);

}  // namespace kx::datakit
