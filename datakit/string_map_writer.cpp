/*
 * Writes a string map as sorted tables of fixed-size records. Both WriteStringMap overloads pass
 * through the template Write, which measures the longest texts, writes the sizes and counts to
 * "STMC", and has WriteTable sort and write each direction. The template picks the WriteField
 * overload that suits the character type.
 */
#include "datakit/string_map_writer.h"

#include <algorithm>

namespace kx::datakit {
namespace {

void WriteField(ByteWriter& out, const std::string& text, std::size_t field_size) {
  out.Field(text, field_size);
}

void WriteField(ByteWriter& out, std::u16string text, std::size_t field_size) {
  // The size counts characters, not bytes; resizing the copy fills the rest of the field with
  // zeros.
  text.resize(field_size);
  out.Array<std::uint16_t>(text);
}

// The records are sorted by the first text of each pair, which is the one searched for.
template <typename Pairs>
void WriteTable(RiffWriter& riff, std::string_view id, Pairs pairs, std::size_t first_size,
                std::size_t second_size) {
  // Sorts its own copy; pairs with the same first text are ordered by the second.
  std::sort(pairs.begin(), pairs.end());
  riff.Chunk(id, [&] {
    for (const auto& [first, second] : pairs) {
      WriteField(riff, first, first_size);
      WriteField(riff, second, second_size);
    }
  });
}

template <typename Char>
void Write(RiffWriter& riff, BasicStringMap<Char> map) {
  // One character is the least, for the terminator: an empty map still gets fields of size 1, and
  // a longest key "abc" gives 4.
  std::size_t key_size = 1;
  std::size_t value_size = 1;
  // The widths cover both directions, because "STMC" has only one key size and one value size.
  for (const auto* pairs : {&map.forward, &map.reverse}) {
    for (const auto& [key, value] : *pairs) {
      key_size = std::max(key_size, key.size() + 1);
      value_size = std::max(value_size, value.size() + 1);
    }
  }
  riff.Chunk("STMC", [&] {
    riff.U16(sizeof(Char) == 1 ? 0 : 1).U16(key_size).U16(value_size);
    riff.U16(map.forward.size()).U16(map.reverse.size());
  });
  WriteTable(riff, "STMF", map.forward, key_size, value_size);
  if (map.reverse.empty()) return;
  // The reverse table is searched by value, so the value moves to the front before sorting, and
  // the sizes below change places with it. The swap touches only this function's copy of the map.
  for (auto& [key, value] : map.reverse) key.swap(value);
  WriteTable(riff, "STMR", map.reverse, value_size, key_size);
}

}  // namespace

void WriteStringMap(RiffWriter& riff, const StringMap& map) { Write(riff, map); }
void WriteStringMap(RiffWriter& riff, const WideStringMap& map) { Write(riff, map); }

}  // namespace kx::datakit
