/*
 * Turns dictionary entries into fuzzer input and back: EntriesOf packs a seed's entries into
 * records and AddEntries unpacks arbitrary bytes into a DictionaryWriter, so both must keep the
 * same field order and be given the same names.
 */
#include "fuzz/dictionary_entries.h"

#include <algorithm>
#include <stdexcept>

#include "common/base/byte_reader.h"

namespace kx::fuzz {

datakit::Bytes EntriesOf(std::span<const std::string_view> dictionaries,
                         const std::vector<DictionaryEntry>& entries) {
  datakit::ByteWriter out;
  for (const DictionaryEntry& entry : entries) {
    const auto found = std::ranges::find(dictionaries, entry.dictionary);
    // An unknown name is a mistake in a seed, not in an input, hence the exception.
    if (found == dictionaries.end()) throw std::invalid_argument(entry.dictionary);
    out.U8(found - dictionaries.begin()).U8(i64(entry.key.size())).U16(i64(entry.entry.size()));
    out.Text(entry.key).Text(entry.entry);
  }
  return out.Take();
}

void AddEntries(ByteSpan input, std::span<const std::string_view> dictionaries,
                datakit::DictionaryWriter& language) {
  // The fixed part of a record is 1 + 1 + 2 bytes; a shorter tail is left unread.
  for (ByteReader in(input); in.remaining() >= 4;) {
    const std::string dictionary(dictionaries[in.U8() % dictionaries.size()]);
    const u8 key_length = in.U8();
    const u16 entry_length = in.U16();
    const std::string key(in.Text(key_length));
    const std::string entry(in.Text(entry_length));
    // Lengths that run past the end of the input also drop the record.
    if (!in.ok() || key.empty() || key.find('\0') != key.npos || entry.find('\0') != entry.npos) {
      continue;
    }
    language[dictionary].Add(key, entry);
  }
}

}  // namespace kx::fuzz
