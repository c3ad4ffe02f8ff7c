/*
 * Loads the packed pitch marks of a voice and turns one unit's record into a list of marks. Load
 * keeps the two offset tables in memory but only the position and size of the records. For a unit,
 * Locate reads the offset tables to find the record's extent in the file; the caller fetches those
 * bytes and gives them to Unpack. Both depend on the field widths that ReadPacking took from the
 * file, and both read through FieldReader, whose end check covers a whole series of reads at once.
 */
#include "be/synth/font/pitch_marks.h"

namespace kx {
namespace {

constexpr u8 kNewestMajorVersion = 3;
constexpr std::array<u8, 3> kVersionWithLeadingFields{1, 0, 0};
constexpr u32 kMaxFieldBits = 32;

constexpr ErrorCode kDamaged = kLookupModule.Error(Reason::kIncompatibleData);

}  // namespace

// Bits beyond the end are zeros, and fail the reader.
class PitchMarkData::FieldReader {
 public:
  FieldReader(ByteSpan bytes, u64 position) : bytes_(bytes), position_(position) {}

  // Positions count bits, not bytes. UnpackU32 moves on even past the end, so one ok() after
  // several reads tells whether all of them fitted.
  bool Has(u64 bits) const { return position_ + bits <= 8 * bytes_.size(); }
  bool ok() const { return Has(0); }

  u32 UnpackU32(u32 width) {
    u32 value = 0;
    for (u32 i = 0; i < width; ++i, ++position_) {
      value = value << 1 | (Has(1) ? bytes_[position_ / 8] >> (7 - position_ % 8) & 1 : 0);
    }
    return value;
  }

  // A sign bit and the magnitude; the width is not 0.
  i32 UnpackS32(u32 width) {
    // With a width of 4, the bits 1011 give -3: the sign bit is set and the magnitude is 011.
    const bool negative = UnpackU32(1) != 0;
    const auto magnitude = static_cast<i32>(UnpackU32(width - 1));
    return negative ? -magnitude : magnitude;
  }

  // The sum is taken modulo 2^32, which is how a negative bias works: a bias of 0xffffffff and a
  // field of 3 give 2.
  u32 Unpack(BiasedField field) { return field.bias + UnpackU32(field.width); }

 private:
  ByteSpan bytes_;
  u64 position_;
};

// ---- Loading ----

ErrorCode PitchMarkData::Load(const ResourceBundle& rsrc, std::string_view name) {
  mrblriff_reader riff(rsrc);
  KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, kTag, RiffVersion(5, 2, 4)));
  // The samples are read as they are needed: a file cut short is refused now, not in a request.
  KX_TRY(riff.RequireWholeForm());
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) { return ReadChunk(riff, chunk); }));
  KX_TRY(riff.ObjClose());
  // Locate divides by units_per_block, so a file without PMPP, or with a zero there, must not
  // load.
  return packing_.units_per_block != 0 ? kOk : kDamaged;
}

ErrorCode PitchMarkData::ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk) {
  switch (chunk.id) {
    case FourCC("PMBO"):
      return riff.DetachChunkData(block_starts_);
    case FourCC("PMUO"):
      return riff.DetachChunkData(unit_ends_);
    case FourCC("PMUD"):
      records_ = {riff.GetPosition(), chunk.size};
      return kOk;
    default:
      return ReadSmallChunk(riff, chunk.id);
  }
}

ErrorCode PitchMarkData::ReadSmallChunk(mrblriff_reader& riff, u32 id) {
  ByteReader in;
  switch (id) {
    case FourCC("PMKF"):
      KX_TRY(riff.GetChunkData(in));
      return riff.ReadStringZ(in, fingerprint_.emplace(preamble_.heap()));
    case FourCC("PMKP"):
      KX_TRY(riff.GetChunkData(in));
      return riff.ReadStringZ(in, preamble_);
    case FourCC("PMKH"):
      KX_TRY(riff.GetChunkData(in));
      // version_ starts as 0xff in each byte, so a PMPP chunk that comes before this one fails the
      // version check in ReadPacking.
      for (u8& number : version_) number = in.U8();
      unit_count_ = in.U32();
      break;
    case FourCC("PMFD"):
      KX_TRY(riff.GetChunkData(in));
      for (u16& decile : deciles_) decile = in.U16();
      break;
    case FourCC("PMPP"):
      KX_TRY(riff.GetChunkData(in));
      ReadPacking(in);
      break;
    default:
      break;
  }
  return in.ok() ? kOk : kDamaged;
}

void PitchMarkData::ReadPacking(ByteReader& in) {
  const auto width = [&] {
    const u32 bits = in.U32();
    // UnpackU32 collects a field in 32 bits; a wider one would lose its top bits.
    in.Require(bits <= kMaxFieldBits);
    return bits;
  };
  // Braces evaluate from left to right, so the width is read before the bias. The initializer of
  // packing_ relies on the same rule: its order is the order in the file.
  const auto biased = [&] { return BiasedField{width(), in.U32()}; };

  in.Require(version_[0] <= kNewestMajorVersion);
  packing_ = {
      .units_per_block = in.U32(),
      .leading_bits = version_ == kVersionWithLeadingFields ? biased().width + biased().width : 0,
      .first_mark = biased(),
      .unit_length = biased(),
      .period = biased(),
      .period_change_bits = width(),
      .run_type_bits = width(),
      .run_count_bits = width(),
      .block_offset_bits = width(),
      .unit_offset_bits = width()};
}

// ---- One unit ----

ErrorCode PitchMarkData::Locate(u32 unit, ChunkExtent& record) const {
  record = {};
  // A unit past the end is not an error; it gets an empty record.
  if (unit >= unit_count_) return kOk;
  const u64 block = unit / packing_.units_per_block;
  FieldReader blocks(block_starts_.bytes(), block * packing_.block_offset_bits);
  const u64 block_start = blocks.UnpackU32(packing_.block_offset_bits);

  const bool is_first_of_block = unit % packing_.units_per_block == 0;
  const u32 bits = packing_.unit_offset_bits;
  // The table has only ends, so a unit starts where the one before it ends, or at 0 when it is
  // first in its block. With 16 units per block, unit 35 is in block 2 and reads entries 34 and
  // 35, while unit 32 reads only entry 32. The product is formed in 64 bits so that it cannot
  // wrap.
  FieldReader ends(unit_ends_.bytes(), u64{is_first_of_block ? unit : unit - 1} * bits);
  const u32 start = is_first_of_block ? 0 : ends.UnpackU32(bits);
  const u32 end = ends.UnpackU32(bits);
  if (!blocks.ok() || !ends.ok() || end < start || block_start + end > records_.size)
    return kDamaged;
  record = {static_cast<u32>(records_.position + block_start + start), end - start};
  return kOk;
}

ErrorCode PitchMarkData::Unpack(ByteSpan packed, PitchMarkRecord& record) const {
  FieldReader fields(packed, packing_.leading_bits);
  PitchMark mark{.position = static_cast<i16>(fields.Unpack(packing_.first_mark))};
  record.unit_length = static_cast<i16>(fields.Unpack(packing_.unit_length));

  // The zeros that fill the last byte may read as a run, but as an empty one.
  while (packing_.run_count_bits > 0 &&
         fields.Has(packing_.run_count_bits + packing_.run_type_bits)) {
    const u32 count = fields.UnpackU32(packing_.run_count_bits);
    mark.type = static_cast<u16>(fields.UnpackU32(packing_.run_type_bits));
    // Checked before the run is unpacked, as a subtraction from the space left, so that a huge
    // count cannot overflow the sum.
    if (count > PitchMarkRecord::kMaxMarks - record.marks.size()) return kDamaged;
    for (u32 i = 0; i < count; ++i) {
      // The period carries over from mark to mark, and from one run to the next. A first mark at
      // 10 with periods 80 and 82 gives marks at 10 and 90.
      mark.period = UnpackPeriod(fields, mark.period);
      KX_TRY(record.marks.Add(mark));
      mark.position = static_cast<i16>(mark.position + mark.period);
    }
  }
  return fields.ok() ? kOk : kDamaged;
}

// A 0 bit repeats the previous period. After a 1 bit, another 1 announces a whole period and a 0 a
// signed change; without change bits that second flag is not stored. With 4 change bits, 1 0 1011
// after a period of 100 gives 97.
u16 PitchMarkData::UnpackPeriod(FieldReader& fields, u16 previous) const {
  const bool changes = fields.UnpackU32(1) != 0;
  if (!changes) return previous;
  const bool is_whole = packing_.period_change_bits == 0 || fields.UnpackU32(1) != 0;
  if (is_whole) return static_cast<u16>(fields.Unpack(packing_.period));
  return static_cast<u16>(i64{previous} + fields.UnpackS32(packing_.period_change_bits));
}

}  // namespace kx
