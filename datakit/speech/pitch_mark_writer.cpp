/*
 * Compresses the pitch marks of speech units into bit-packed records with two offset tables to
 * find them. The work takes two passes: UnitPacker first scans all units to learn the ranges of
 * their values, and then packs each unit with the widths that follow. Those widths and biases go
 * into the PMPP chunk, since the records cannot be read without them. Records are gathered before
 * the container is begun, because the widths of the offset tables depend on their sizes.
 */
#include "datakit/speech/pitch_mark_writer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "datakit/bit_writer.h"

namespace kx::datakit {
namespace {

constexpr std::array<u8, 3> kVersionWithLeadingFields{1, 0, 0};
constexpr u32 kLeadingFieldBits = 3;
constexpr u32 kRunCountBits = 5;
constexpr i64 kLongestRun = (1 << kRunCountBits) - 1;

u32 WidthOf(u64 largest) { return static_cast<u32>(std::bit_width(largest)); }

// A field that stores a value less the smallest one that it was shown.
class BiasedField {
 public:
  void Include(i32 value) {
    low_ = std::min(low_.value_or(value), value);
    high_ = std::max(high_.value_or(value), value);
  }
  void Describe(ByteWriter& out) const { out.U32(width()).I32(low_.value_or(0)); }
  // Only values within the range given to Include fit, and at least one must have been included.
  // After 40 and 100 the width is 6 bits and 100 is stored as 60; if all values are equal, the
  // width is 0.
  void Pack(BitWriter& out, i32 value) const { out.PackU32(value - *low_, width()); }

 private:
  u32 width() const { return low_ ? WidthOf(static_cast<u64>(*high_ - *low_)) : 0; }

  std::optional<i32> low_, high_;
};

class UnitPacker {
 public:
  explicit UnitPacker(const PitchMarkFile& file)
      : has_leading_fields_(file.version == kVersionWithLeadingFields),
        change_bits_(file.period_change_bits) {
    // Units without periods also widen the ranges of first mark and length, although Pack writes
    // nothing for them.
    for (const MarkedUnit& unit : file.units) {
      first_mark_.Include(unit.first_mark);
      length_.Include(unit.length);
      for (const MarkedPeriod& period : unit.periods) {
        period_.Include(period.length);
        type_bits_ = std::max(type_bits_, WidthOf(period.type));
      }
    }
  }

  void Describe(ByteWriter& out) const {
    // Two extra fields of 3 bits with bias 0, matching the 6 zero bits that Pack puts at the front
    // of a record.
    if (has_leading_fields_) out.U32(kLeadingFieldBits).U32(0).U32(kLeadingFieldBits).U32(0);
    first_mark_.Describe(out);
    length_.Describe(out);
    period_.Describe(out);
    out.U32(change_bits_).U32(type_bits_).U32(kRunCountBits);
  }

  Bytes Pack(const MarkedUnit& unit) const {
    if (unit.periods.empty()) return {};
    BitWriter out(BitOrder::kMostSignificantFirst);
    if (has_leading_fields_) out.PackU32(0, 2 * kLeadingFieldBits);
    first_mark_.Pack(out, unit.first_mark);
    length_.Pack(out, unit.length);

    // Starting from 0 makes the first nonzero length a change. The value carries over from one run
    // to the next within the unit.
    u16 previous = 0;
    for (auto next = unit.periods.begin(); next != unit.periods.end();) {
      const u16 type = next->type;
      const auto run_end =
          std::find_if(next, next + std::min(kLongestRun, unit.periods.end() - next),
                       [&](MarkedPeriod period) { return period.type != type; });
      out.PackU32(run_end - next, kRunCountBits).PackU32(type, type_bits_);
      for (; next != run_end; ++next)
        PackPeriod(out, std::exchange(previous, next->length), next->length);
    }
    return out.bytes();
  }

 private:
  void PackPeriod(BitWriter& out, u16 previous, u16 period) const {
    const i32 change = period - previous;
    out.PackU32(change != 0, 1);
    if (change == 0) return;
    // One bit of a change is its sign, so with 4 bits changes from -7 to 7 are stored as such and
    // larger ones as the full length. A width of 0 makes every change absolute, and the flag is
    // then left out.
    const bool absolute = WidthOf(static_cast<u64>(std::abs(change))) >= change_bits_;
    if (change_bits_ != 0) out.PackU32(absolute, 1);
    if (absolute) {
      period_.Pack(out, period);
    } else {
      out.PackS32(change, change_bits_);
    }
  }

  bool has_leading_fields_;
  u32 change_bits_;
  u32 type_bits_ = 0;
  BiasedField first_mark_, length_, period_;
};

struct OffsetTable {
  u32 width() const { return offsets.empty() ? 0 : WidthOf(std::ranges::max(offsets)); }

  Bytes Pack() const {
    BitWriter out(BitOrder::kMostSignificantFirst);
    const u32 bits = width();
    for (const size_t offset : offsets) out.PackU32(static_cast<i64>(offset), bits);
    return out.bytes();
  }

  std::vector<size_t> offsets;
};

}  // namespace

Bytes WritePitchMarks(const PitchMarkFile& file, const RiffOptions& options) {
  // Zero would also be the divisor of the remainder below.
  if (file.units_per_block == 0) throw std::invalid_argument("a block holds at least one unit");
  const UnitPacker packer(file);
  ByteWriter records;
  OffsetTable block_starts, unit_ends;
  for (size_t unit = 0; unit < file.units.size(); ++unit) {
    if (unit % file.units_per_block == 0) block_starts.offsets.push_back(records.size());
    records.Append(packer.Pack(file.units[unit]));
    // Ends count from the start of the unit's block, which keeps them small. With two units to a
    // block and records of 5, 0 and 4 bytes, the blocks start at 0 and 5 and the ends are 5, 5 and
    // 4; the empty unit repeats the end before it.
    unit_ends.offsets.push_back(records.size() - block_starts.offsets.back());
  }

  RiffWriter riff("PIMK", options);
  riff.Chunk("PMKH", [&] { riff.Append(file.version).U32(std::ssize(file.units)); });
  if (file.fingerprint) riff.Chunk("PMKF", [&] { riff.StringZ(*file.fingerprint); });
  if (file.preamble) riff.Chunk("PMKP", [&] { riff.StringZ(*file.preamble); });
  riff.Chunk("PMFD", [&] { riff.Array<u16>(file.deciles); });
  riff.Chunk("PMPP", [&] {
    packer.Describe(riff.U32(file.units_per_block));
    riff.U32(block_starts.width()).U32(unit_ends.width());
  });
  riff.Chunk("PMBO", block_starts.Pack());
  riff.Chunk("PMUO", unit_ends.Pack());
  riff.Chunk("PMUD", records.bytes());
  return riff.Finish();
}

}  // namespace kx::datakit
