// Builds compact hash tables and the compact dictionary store.
#pragma once

#include <map>
#include <set>

#include "datakit/objects/block_stream.h"

namespace kx::datakit {

// A key without its END, which is symbol 0 and may not occur in it.
using SymbolKey = std::vector<u16>;

// How the automaton's records lie and point at one another.
struct AutomatonLayout {
  u8 address_shift = 0;
  u8 largest_relative_link = 3;
  // So many of the most wanted states get a link code of their own; others are found by address.
  size_t direct_links = 200;
};

// Adds the sections of a hash table over `keys`, whose ordinals are their places in the set.
ooc::Status AddHashTable(ooc::BinBlockStreamWriter& writer, const std::set<SymbolKey>& keys,
                         AutomatonLayout layout = {});

struct CompactStore {
  std::map<std::u16string, std::string> entries;  // no key is empty
  std::string language = "ENU";
  char field_separator = '\t';
  u16 transcription_type = 0;
};

Bytes WriteCompactStore(const CompactStore& store, AutomatonLayout layout = {});

}  // namespace kx::datakit
