/*
 * Builds nested RIFF chunks in one growing buffer. Beginning a chunk writes a placeholder size and
 * pushes the start of its data on a stack; ending it fills in the size and pads. The public
 * constructor leaves the form chunk open, so everything written later lands inside it until Finish
 * closes it.
 */
#include "datakit/riff_writer.h"

#include <stdexcept>

namespace kx::datakit {
namespace {

constexpr std::uint8_t kScrambleMask = 0xA5;

std::string_view FormId(RiffForm form) {
  if (form == RiffForm::kRif4) return "RIF4";
  return form == RiffForm::kRif8 ? "RIF8" : "RIFF";
}

}  // namespace

RiffWriter::RiffWriter(std::uint8_t mask, RiffForm form)
    : ByteWriter(mask), mask_(mask), alignment_(static_cast<std::size_t>(form)) {}

RiffWriter::RiffWriter(std::string_view form_type, const RiffOptions& options)
    : RiffWriter(options.scrambled ? kScrambleMask : std::uint8_t{0}, options.form) {
  BeginChunk(FormId(options.form)).FourCC(form_type);
  if (options.version.empty()) return;
  Chunk("LIST", [&] {
    FourCC("INFO");
    Chunk("VERS", [&] { StringZ(options.version); });
  });
}

RiffWriter& RiffWriter::BeginChunk(std::string_view id) {
  FourCC(id).U32(0);
  open_chunks_.push_back(size());
  return *this;
}

RiffWriter& RiffWriter::EndChunk() {
  if (open_chunks_.empty()) throw std::logic_error("no chunk is open");
  // The size field lies just before the data. It is set before padding, so 3 bytes in a RIFF form
  // count as 3 here but as 4 in the enclosing chunk.
  PatchU32(open_chunks_.back() - sizeof(std::uint32_t), ChunkOffset());
  open_chunks_.pop_back();
  AlignTo(alignment_);
  return *this;
}

RiffWriter& RiffWriter::Chunk(std::string_view id, std::span<const std::uint8_t> payload) {
  return Chunk(id, [&] { Append(payload); });
}

RiffWriter& RiffWriter::AlignInChunk(std::size_t alignment) {
  while (ChunkOffset() % alignment != 0) U8(0);
  return *this;
}

Bytes RiffWriter::Finish() {
  // Only the form chunk may still be open.
  if (open_chunks_.size() != 1) throw std::logic_error("chunks begun and ended do not match");
  return EndChunk().Take();
}

}  // namespace kx::datakit
