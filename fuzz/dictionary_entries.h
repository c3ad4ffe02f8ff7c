// Dictionary entries as a fuzzer's input: a list of {u8 dictionary, u8 key length, u16 entry
// length, key, entry}. The dictionary byte picks one of the caller's names, modulo their count. An
// entry with a NUL, or with an empty key, is left out.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/base/types.h"
#include "datakit/dictionary_writer.h"

namespace kx::fuzz {

struct DictionaryEntry {
  std::string dictionary;  // one of the caller's names
  std::string key;
  std::string entry;
};

datakit::Bytes EntriesOf(std::span<const std::string_view> dictionaries,
                         const std::vector<DictionaryEntry>& entries);

// Adds the input's entries to `language`.
void AddEntries(ByteSpan input, std::span<const std::string_view> dictionaries,
                datakit::DictionaryWriter& language);

}  // namespace kx::fuzz
