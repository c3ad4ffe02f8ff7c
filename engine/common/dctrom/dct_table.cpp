#include "common/dctrom/dct_table.h"

#include <array>

namespace kx {
namespace {

constexpr u32 kSignature = FourCC("DCT1");
constexpr u8 kLongLength = 0xff;  // a u16 follows

size_t ReadLength(ByteReader& in) {
  const u8 length = in.U8();
  return length == kLongLength ? in.U16() : length;
}

// A text is stored as how much of the previous one it keeps, and the bytes that follow that.
void ReadNextText(ByteReader& in, std::span<char> text, size_t& length) {
  const size_t kept = ReadLength(in);
  const std::string_view tail = in.Text(ReadLength(in));
  if (!in.Require(kept <= length && kept + tail.size() <= text.size())) return;
  length = kept + tail.copy(text.data() + kept, tail.size());
}

}  // namespace

bool DctTable::Load(ByteSpan part) {
  ByteReader in(part);
  DctTable table;
  in.Require(in.U32() == kSignature);
  table.separator_ = char(in.U8());
  in.Skip(3);
  table.max_value_length_ = in.U16();
  table.max_entry_count_ = in.U16();
  table.block_starts_ = in.Array<u32>(u64{in.U32()} + 1);
  table.records_ = in.rest();

  u32 previous = 0;
  for (const u32 start : table.block_starts_) {
    in.Require(start >= previous && start <= table.records_.size());
    previous = start;
  }
  if (in.Require(table.separator_ != '\0')) *this = table;
  return in.ok();
}

ByteReader DctTable::Block(size_t index) const {
  const u32 start = block_starts_[index];
  return ByteReader(records_.subspan(start, block_starts_[index + 1] - start));
}

std::string_view DctTable::FirstKey(size_t index) const {
  ByteReader in = Block(index);
  in.Skip(1);  // it keeps nothing of a previous key
  return in.Text(ReadLength(in));
}

DctTable::Outcome DctTable::Find(std::string_view key, std::span<char> value,
                                 size_t& length) const {
  length = 0;
  size_t low = 0;  // the blocks before it start at or before the key
  for (size_t high = block_count(); low < high;) {
    const size_t middle = (low + high) / 2;
    if (FirstKey(middle) <= key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return Outcome::kAbsent;

  std::array<char, kMaxKeyLength> stored;
  size_t stored_length = 0;
  for (ByteReader in = Block(low - 1); !in.at_end();) {
    ReadNextText(in, stored, stored_length);
    ReadNextText(in, value, length);
    if (!in.Require(length > 0 && value[length - 1] == '\0')) return Outcome::kDamaged;
    const int order = std::string_view(stored.data(), stored_length).compare(key);
    if (order == 0) return Outcome::kFound;
    if (order > 0) break;
  }
  return Outcome::kAbsent;
}

}  // namespace kx
