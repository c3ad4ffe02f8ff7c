// Writes the RIFF containers that hold most language and voice data.
//
//   RiffWriter riff("PHMP");                    // with the version record "5.0.0"
//   riff.Chunk("HEAD", header.bytes());         // a payload built elsewhere, or
//   riff.Chunk("RULS", [&] {                    // written in place; chunks nest
//     riff.U16(rules.size());
//     for (const Rule& rule : rules) riff.StringZ(rule.text);
//   });
//   Bytes file = riff.Finish();
#pragma once

#include <concepts>
#include <string>

#include "datakit/byte_writer.h"

namespace kx::datakit {

// The form chunk's id, which sets the alignment of every chunk in the file.
enum class RiffForm { kRiff = 2, kRif4 = 4, kRif8 = 8 };

struct RiffOptions {
  RiffForm form = RiffForm::kRiff;
  std::string version = "5.0.0";  // empty: no version record
  bool scrambled = false;
};

class RiffWriter : public ByteWriter {
 public:
  explicit RiffWriter(std::string_view form_type, const RiffOptions& options = {});

  RiffWriter& BeginChunk(std::string_view id);
  RiffWriter& EndChunk();
  RiffWriter& Chunk(std::string_view id, std::span<const std::uint8_t> payload);
  RiffWriter& Chunk(std::string_view id, std::invocable auto&& write_payload) {
    BeginChunk(id);
    write_payload();
    return EndChunk();
  }

  // An empty writer for a payload or string pool of this file: it scrambles as the file does.
  ByteWriter NewPayload() const { return ByteWriter(mask_); }

  // Bytes written into the innermost open chunk so far, and padding counted from its start.
  std::size_t ChunkOffset() const { return size() - open_chunks_.back(); }
  RiffWriter& AlignInChunk(std::size_t alignment);

  // Closes the form and hands out the file.
  Bytes Finish();

 private:
  explicit RiffWriter(std::uint8_t mask, RiffForm form);

  std::uint8_t mask_;
  std::size_t alignment_;
  std::vector<std::size_t> open_chunks_;  // where the data of each begin
};

}  // namespace kx::datakit
