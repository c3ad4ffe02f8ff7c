/*
 * Writes a "VFNT" font in which the units of a polyphone form a chain. Layout first scans the
 * polyphones for their largest values and derives the field widths from them. WriteUnits then
 * writes the linked unit records and WriteSpeech the coded frames. Both must use the same Layout
 * and the same polyphone order, since the records hold byte offsets into what WriteSpeech writes.
 */
#include "datakit/speech/polyphone_font_writer.h"

#include <bit>

#include "datakit/bit_writer.h"

namespace kx::datakit {
namespace {

constexpr u32 kFlagBits = 1;

// Zero needs no bits, 255 needs 8 and 256 needs 9.
u32 BitsFor(size_t value) { return u32(std::bit_width(value)); }
u32 BytesFor(u32 bits) { return (bits + 7) / 8; }

struct Layout {
  explicit Layout(const std::vector<Polyphone>& polyphones) {
    size_t frames = 0;
    for (const Polyphone& polyphone : polyphones) {
      for (const u32 samples : polyphone.unit_samples) {
        sample_bits = std::max(sample_bits, BitsFor(samples));
      }
      length_bits = std::max(length_bits, BitsFor(polyphone.frames.size()));
      unit_count += polyphone.unit_samples.size();
      frames += polyphone.frames.size();
    }
    id_bits = BitsFor(unit_count);
    header_size = BytesFor(sample_bits + length_bits);
    // The sum over all headers and frames is an upper bound for a polyphone's offset.
    offset_bits = BitsFor(frames + polyphones.size() * header_size);
    // Behind the two flags lies either an offset or a sample count with an id, and the wider
    // choice sets the size for both: 12 + 10 bits against 20 gives 2 + 22 = 24 bits, 3 bytes.
    record_size = BytesFor(2 * kFlagBits + std::max(sample_bits + id_bits, offset_bits));
  }

  u32 unit_count = 0;
  u32 sample_bits = 0, id_bits = 0, offset_bits = 0, length_bits = 0;
  u32 record_size = 0, header_size = 0;
};

void WriteUnits(ByteWriter& out, const std::vector<Polyphone>& polyphones, const Layout& layout) {
  out.U32(std::ssize(polyphones)).U32(layout.unit_count);
  out.U8(layout.record_size).U8(layout.header_size);
  out.U8(kFlagBits).U8(kFlagBits).U8(layout.sample_bits).U8(layout.id_bits);
  out.U8(kFlagBits).U8(kFlagBits).U8(layout.offset_bits);
  out.U8(layout.sample_bits).U8(layout.length_bits);

  i64 id = 0, offset = 0;
  for (const Polyphone& polyphone : polyphones) {
    const std::vector<u32>& units = polyphone.unit_samples;
    for (size_t k = 0; k < units.size(); ++k, ++id) {
      BitWriter fields(BitOrder::kLeastSignificantFirst);
      fields.PackU32(k == 0, kFlagBits).PackU32(k + 1 == units.size(), kFlagBits);
      if (k == 0) {
        fields.PackU32(offset, layout.offset_bits);
      } else {
        // Only the first unit has the offset; a later one links back to the unit before it. As k
        // is at least 1 here, id - 1 cannot fall below 0.
        fields.PackU32(units[k], layout.sample_bits).PackU32(id - 1, layout.id_bits);
      }
      Bytes record = fields.bytes();
      // The narrower choice is padded so that records keep one size and can be indexed by id.
      record.resize(layout.record_size);
      out.Append(record);
    }
    offset += layout.header_size + std::ssize(polyphone.frames);
  }
}

void WriteSpeech(ByteWriter& out, const std::vector<Polyphone>& polyphones, const Layout& layout) {
  for (const Polyphone& polyphone : polyphones) {
    BitWriter header(BitOrder::kLeastSignificantFirst);
    // The first unit's record has no room for its sample count, so it stands here. A polyphone
    // without units throws std::out_of_range.
    header.PackU32(polyphone.unit_samples.at(0), layout.sample_bits);
    header.PackU32(std::ssize(polyphone.frames), layout.length_bits);
    out.Append(header.bytes()).Append(polyphone.frames);
  }
}

}  // namespace

Bytes WritePolyphoneFont(const PolyphoneFont& font, const RiffOptions& options) {
  const Layout layout(font.polyphones);
  RiffWriter riff("VFNT", options);
  riff.Chunk("VINF", [&] {
    riff.StringZ("Freq").StringZ("22050");
    riff.StringZ("AvgSpeed").StringZ(std::to_string(font.words_per_minute));
    if (font.coder) riff.StringZ("Coder").StringZ(*font.coder);
  });
  riff.Chunk("CODR", [&] {
    riff.U32(0).U32(0).U16(font.silent_subframes).U16(font.forced_mode).Append(font.tables);
  });
  riff.Chunk("UNIT", [&] { WriteUnits(riff, font.polyphones, layout); });
  riff.Chunk("SPCH", [&] { WriteSpeech(riff, font.polyphones, layout); });
  return riff.Finish();
}

}  // namespace kx::datakit
