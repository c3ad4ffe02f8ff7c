/*
 * Builds a prompt database in two passes. The first turns each prompt into a fixed-size entry,
 * while its texts, words and unit numbers collect in pools that all groups share. The second
 * writes the pools as chunks and then the groups' entries, which refer to the pools by offset or
 * index. Anything that adds to a pool must therefore run before that pool's chunk is written.
 */
#include "datakit/prompts/apdb_writer.h"

#include <algorithm>
#include <stdexcept>

namespace kx::datakit {
namespace {

// Equal texts are stored again, not shared. Distance relies on this: a text added after its
// prompt's name lies behind it, so the difference cannot be negative.
class StringPool {
 public:
  std::size_t Add(std::string_view text) {
    const std::size_t offset = pool_.size();
    pool_.Text(text).U8(0);
    return offset;
  }
  const Bytes& bytes() const { return pool_.bytes(); }
  std::size_t size() const { return pool_.size(); }

 private:
  ByteWriter pool_;
};

// Words "ab" and "c" give the four bytes 'a', 'b', 0, 'c'. An explicit spoken text takes
// precedence, even an empty one.
std::string SpokenText(const ApdbPrompt& prompt) {
  if (prompt.spoken) return *prompt.spoken;
  std::string spoken;
  for (const ApdbWord& word : prompt.words) spoken += word.text + '\0';
  if (!spoken.empty()) spoken.pop_back();  // the pool adds the last terminator
  return spoken;
}

void WritePairs(RiffWriter& riff, const char* id,
                const std::vector<std::pair<std::string, std::string>>& pairs) {
  riff.Chunk(id, [&] {
    for (const auto& [name, value] : pairs) riff.StringZ(name).StringZ(value);
  });
}

// The two counts are in elements, not bytes, and run on across prompts and groups; an entry stores
// their values as the index of its first unit and first word.
struct Pools {
  StringPool strings;
  ByteWriter unit_ids;
  ByteWriter words;
  ByteWriter values;
  std::size_t unit_count = 0;
  std::size_t word_count = 0;
  std::vector<std::uint32_t> alignment_offsets;
  ByteWriter alignments{};
};

// Adds the text and returns how far it starts behind the name: with the name "hi" at 100, a text
// added next starts at 103 and gives 3. kNoText marks an absent text, so a real distance must stay
// below it.
std::uint16_t Distance(Pools& pools, std::size_t name, const std::optional<std::string>& text) {
  if (!text) return prompts::kNoText;
  const std::size_t distance = pools.strings.Add(*text) - name;
  if (distance >= prompts::kNoText) throw std::out_of_range("prompt text too far from its name");
  return static_cast<std::uint16_t>(distance);
}

void WriteEntry(Pools& pools, const ApdbPrompt& prompt, std::size_t position, ByteWriter& out,
                std::size_t value_columns) {
  // The name has to go into the pool before the other texts, which are stored relative to it.
  const std::size_t name = pools.strings.Add(prompt.name);
  const std::uint16_t user = Distance(pools, name, prompt.user_norm);
  const std::uint16_t system = Distance(pools, name, prompt.system_norm);
  const std::string spoken_text = SpokenText(prompt);
  const std::uint16_t spoken = Distance(pools, name, spoken_text);
  const std::size_t first_unit = pools.unit_count;
  const std::size_t first_word = pools.word_count;
  // Each search starts behind the previous match, so a repeated word finds its own place: in "a",
  // 0, "a" the second word is found at 2, not at 0. The words must thus come in spoken order.
  std::size_t search = 0;
  for (const ApdbWord& word : prompt.words) {
    const std::size_t offset = spoken_text.find(word.text, search);
    if (offset == std::string::npos) throw std::invalid_argument("word not in the spoken text");
    search = offset + word.text.size();
    // An override changes only the stored offset; the word must still occur in the spoken text.
    // The unit index is relative to the prompt, so after a first word with 2 units the second
    // stores 2.
    pools.words.U16(word.text_offset.value_or(offset))
        .U16(pools.unit_count - first_unit)
        .U16(word.unit_ids.size());
    pools.words.U16(word.boundary);
    pools.unit_ids.Array<std::uint32_t>(word.unit_ids);
    pools.unit_count += word.unit_ids.size();
    ++pools.word_count;
    // Every word fills exactly value_columns bytes, so rows can be found by word index. Short rows
    // are padded with 0 and surplus values dropped.
    for (std::size_t column = 0; column < value_columns; ++column)
      pools.values.U8(column < word.values.size() ? word.values[column] : 0);
  }
  ByteWriter entry;
  entry.U32(name).U8(prompt.begin_punctuation).U8(prompt.end_punctuation);
  entry.U8(static_cast<int>(prompt.begin)).U8(static_cast<int>(prompt.end));
  entry.U16(user).U16(system).U32(first_unit).U16(spoken).U16(prompt.words.size()).U32(first_word);
  Bytes bytes = entry.Take();
  for (const auto& [offset, value] : prompt.entry_bytes) {
    // Overrides may replace bytes but never lengthen the entry, as entries lie end to end without
    // a size of their own.
    if (offset + value.size() > bytes.size()) throw std::out_of_range("beyond the entry");
    std::copy(value.begin(), value.end(), bytes.begin() + offset);
  }
  out.Append(bytes);

  if (!prompt.alignment) return;
  // Slots skipped by the growth are marked as having no alignment: if the first aligned prompt is
  // at position 2, slots 0 and 1 get the marker.
  if (pools.alignment_offsets.size() <= position)
    pools.alignment_offsets.resize(position + 1, prompts::kNoAlignment);
  // The byte of word n (from 1) lies n bytes behind the offset.
  pools.alignment_offsets[position] = static_cast<std::uint32_t>(pools.alignments.size());
  // The alignment starts with the second word, so a 0 fills the first word's place.
  pools.alignments.U8(0).Array<std::uint8_t>(*prompt.alignment);
}

}  // namespace

Bytes WriteApdb(const ApdbSpec& spec) {
  RiffWriter riff("APDB", {.version = spec.version});
  std::vector<std::pair<std::string, std::string>> attributes;
  if (!spec.format.empty()) attributes.emplace_back("Format", spec.format);
  attributes.insert(attributes.end(), spec.attributes.begin(), spec.attributes.end());
  WritePairs(riff, "ATTR", attributes);
  if (!spec.phoneme_groups.empty()) {
    std::vector<std::pair<std::string, std::string>> groups;
    for (const auto& [number, phonemes] : spec.phoneme_groups) {
      // Numbers below 10 get a leading zero: 7 becomes "PG07" and 42 becomes "PG42".
      groups.emplace_back((number < 10 ? "PG0" : "PG") + std::to_string(number), phonemes);
    }
    WritePairs(riff, "PHGP", groups);
  }

  Pools pools;
  std::vector<Bytes> entries;
  for (const ApdbGroup& group : spec.groups) {
    ByteWriter out;
    for (std::size_t i = 0; i < group.prompts.size(); ++i)
      WriteEntry(pools, group.prompts[i], i, out, spec.value_columns);
    entries.push_back(out.Take());
  }
  // The aliases are written last but their strings must enter the pool now, before "STRP" is
  // written.
  std::vector<std::pair<std::size_t, std::size_t>> aliases;
  for (const auto& [alias, type] : spec.tn_aliases)
    aliases.emplace_back(pools.strings.Add(alias), pools.strings.Add(type));

  riff.Chunk("STRP", pools.strings.bytes());
  riff.Chunk("UIDP", pools.unit_ids.bytes());
  riff.Chunk("WRDP", pools.words.bytes());
  if (spec.value_columns > 0) riff.Chunk("U8VP", pools.values.bytes());
  if (!pools.alignment_offsets.empty()) {
    riff.Chunk("ALV1", [&] { riff.Array<std::uint32_t>(pools.alignment_offsets); });
    riff.Chunk("ALV2", pools.alignments.bytes());
  }
  bool typed = false;  // a type holds for the groups behind it too
  for (std::size_t g = 0; g < spec.groups.size(); ++g) {
    const ApdbGroup& group = spec.groups[g];
    // An empty type ends the one before it. Groups typed "date", none, none write "date", then "",
    // then no attribute.
    if (group.tn_type || typed) WritePairs(riff, "ATTR", {{"TNType", group.tn_type.value_or("")}});
    typed = group.tn_type.has_value();
    riff.Chunk(group.recorded ? "RECP" : "APPR",
               [&] { riff.U32(group.prompts.size()).Append(entries[g]); });
  }
  for (const auto& offsets : aliases)
    riff.Chunk("TNAL", [&] { riff.U32(offsets.first).U32(offsets.second); });
  for (const auto& [id, bytes] : spec.extra_chunks) riff.Chunk(id, bytes);
  return riff.Finish();
}

}  // namespace kx::datakit
