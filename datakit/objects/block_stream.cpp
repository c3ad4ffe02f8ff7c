#include "datakit/objects/block_stream.h"

#include <cstdlib>
#include <stdexcept>

#include "common/broker/clcarchive.h"
#include "common/broker/surrogate.h"

namespace kx::datakit {
namespace {

constexpr IHeap kSystemHeap = {
    [](void*, u32 size) { return std::malloc(size); },
    [](void*, u32 count, u32 size) { return std::calloc(count, size); },
    [](void*, void* block, u32 size) { return std::realloc(block, size); },
    [](void*, void* block) { std::free(block); },
};

void ThrowOnFailure(ooc::Status status) {
  if (status.ok()) return;
  throw std::runtime_error("block stream error " + std::to_string(int(status.code())) + " " +
                           std::string(status.text()));
}

}  // namespace

size_t BufferStream::Read(std::span<u8> out) {
  ooc::MemoryStream rest(bytes);
  const size_t count = rest.Seek(position_) ? rest.Read(out) : 0;
  position_ += count;
  return count;
}

size_t BufferStream::Write(ByteSpan data) {
  bytes.resize(std::max(bytes.size(), position_ + data.size()));
  std::copy(data.begin(), data.end(), bytes.begin() + position_);
  position_ += data.size();
  return data.size();
}

bool BufferStream::Seek(u64 offset) {
  position_ = offset;
  return true;
}

Bytes WriteBlockStream(u32 type, u32 max_sections, const FillStream& fill,
                       ooc::Checksums checksums) {
  BufferStream stream;
  ooc::BinBlockStreamWriter writer(Heap(&kSystemHeap, nullptr));
  ThrowOnFailure(writer.Con(stream, checksums));
  ThrowOnFailure(writer.WriteHeader(type, ooc::kVersion1, max_sections));
  ThrowOnFailure(fill(writer));
  ThrowOnFailure(writer.Close());
  return stream.bytes;
}

Bytes WriteArchive(const std::vector<ArchiveFile>& files) {
  constexpr size_t kTerminatingRecordSize = 9;
  ByteWriter out;
  out.Text("JVAR").U8(5).U8(0).U8(0).U32(files.size());
  for (const ArchiveFile& file : files) {
    std::string name = file.broker_string;
    MakeSurrogate(name);
    out.StringW(name).U32(file.content.size()).Append(file.content).Zeros(kTerminatingRecordSize);
  }
  return WriteBlockStream(clcarchive::kSection, 1, [&](ooc::BinBlockStreamWriter& writer) {
    return writer.AddSection(clcarchive::kSection, clcarchive::kNewestVersion, out.bytes());
  });
}

}  // namespace kx::datakit
