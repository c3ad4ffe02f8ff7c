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

ErrorCode DctTable::Load(PagedData& part, bool& valid) {
  constexpr size_t kHeaderSize = 16;
  valid = false;
  if (part.size() < kHeaderSize) return kOk;
  ByteSpan header;
  KX_TRY(part.Fetch(0, kHeaderSize, header));
  ByteReader in(header);
  DctTable table;
  in.Require(in.U32() == kSignature);
  table.separator_ = char(in.U8());
  in.Skip(3);
  table.max_value_length_ = in.U16();
  table.max_entry_count_ = in.U16();
  const u64 index_size = (u64{in.U32()} + 1) * sizeof(u32);
  if (!in.ok() || index_size > part.size() - kHeaderSize) return kOk;

  ByteSpan index;
  KX_TRY(part.Fetch(kHeaderSize, index_size, index));
  table.block_starts_ = PackedArray<u32>(index);
  table.records_offset_ = kHeaderSize + index_size;
  const size_t records_size = part.size() - table.records_offset_;
  u32 previous = 0;
  for (const u32 start : table.block_starts_) {
    if (start < previous || start > records_size) return kOk;
    previous = start;
  }
  if (table.separator_ == '\0') return kOk;
  *this = table;
  valid = true;
  return kOk;
}

ErrorCode DctTable::Block(PagedData& part, size_t index, ByteReader& block) const {
  const u32 start = block_starts_[index];
  ByteSpan bytes;
  KX_TRY(part.Fetch(records_offset_ + start, block_starts_[index + 1] - start, bytes));
  block = ByteReader(bytes);
  return kOk;
}

ErrorCode DctTable::FirstKey(PagedData& part, size_t index, std::string_view& key) const {
  ByteReader in;
  KX_TRY(Block(part, index, in));
  in.Skip(1);  // it keeps nothing of a previous key
  key = in.Text(ReadLength(in));
  return kOk;
}

ErrorCode DctTable::Find(PagedData& part, std::string_view key, std::span<char> value,
                         size_t& length, Outcome& outcome) const {
  length = 0;
  outcome = Outcome::kAbsent;
  size_t low = 0;  // the blocks before it start at or before the key
  for (size_t high = block_count(); low < high;) {
    const size_t middle = (low + high) / 2;
    std::string_view first_key;
    KX_TRY(FirstKey(part, middle, first_key));
    if (first_key <= key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return kOk;

  std::array<char, kMaxKeyLength> stored;
  size_t stored_length = 0;
  ByteReader in;
  KX_TRY(Block(part, low - 1, in));
  while (!in.at_end()) {
    ReadNextText(in, stored, stored_length);
    ReadNextText(in, value, length);
    if (!in.Require(length > 0 && value[length - 1] == '\0')) {
      outcome = Outcome::kDamaged;
      return kOk;
    }
    const int order = std::string_view(stored.data(), stored_length).compare(key);
    if (order == 0) outcome = Outcome::kFound;
    if (order >= 0) break;
  }
  return kOk;
}

}  // namespace kx
