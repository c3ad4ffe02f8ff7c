/*
 * Packs dictionaries into a compact binary form and bundles them with raw data blocks in one part
 * file. Add gathers the entries of a key into a single value, with a zero after each entry.
 * SubDictionaryWriter::Finish writes keys and values in blocks of 16 keys, storing only how each
 * text differs from the one before, behind a header and a table of block offsets.
 * DictionaryWriter::Finish then collects sub-dictionaries and data blocks as named parts.
 */
#include "datakit/dictionary_writer.h"

#include <algorithm>
#include <stdexcept>

#include "datakit/part_file_writer.h"

namespace kx::datakit {
namespace {

constexpr std::size_t kKeysPerBlock = 16;
constexpr std::size_t kMaxKeyLength = 255;
constexpr std::size_t kLongLength = 0xff;

// A length up to 254 takes one byte; from 255 on, a marker byte precedes a u16, so 300 becomes FF
// 2C 01. U16 throws above 65535.
void WriteLength(ByteWriter& out, std::size_t length) {
  out.U8(std::min(length, kLongLength));
  if (length >= kLongLength) out.U16(length);
}

// After "running" the text "runs" is written as 3, 1, "s". `previous` is only a view, so the text
// must live until the next call.
void WriteNextText(ByteWriter& out, std::string_view& previous, std::string_view text) {
  const std::size_t kept =
      std::mismatch(text.begin(), text.end(), previous.begin(), previous.end()).first -
      text.begin();
  WriteLength(out, kept);
  WriteLength(out, text.size() - kept);
  out.Text(text.substr(kept));
  previous = text;
}

}  // namespace

SubDictionaryWriter& SubDictionaryWriter::Add(const std::string& key, const std::string& entry) {
  if (key.empty() || key.size() > kMaxKeyLength || entry.find('\0') != std::string::npos) {
    throw std::invalid_argument("bad dictionary key or entry: " + key);
  }
  values_[key].append(entry).push_back('\0');
  return *this;
}

SubDictionaryWriter& SubDictionaryWriter::AddFields(const std::string& key,
                                                    const std::vector<std::string>& fields) {
  std::string entry;
  for (const std::string& field : fields) {
    if (field.find(separator_) != std::string::npos) {
      throw std::invalid_argument("a field holds the separator: " + key);
    }
    // The last field gets a separator too: "a" and "b" with '#' give "a#b#".
    entry += field + separator_;
  }
  return Add(key, entry);
}

SubDictionaryWriter& SubDictionaryWriter::SetSeparator(char separator) {
  // Readers give these a meaning inside a field.
  if (separator == '\0' || std::string_view(",;\\!| ").find(separator) != std::string_view::npos) {
    throw std::invalid_argument("this character cannot separate fields");
  }
  // Fields already joined keep their old separator, while Finish records only the latest, so set
  // it before adding fields.
  separator_ = separator;
  return *this;
}

Bytes SubDictionaryWriter::Finish() const {
  ByteWriter records;
  std::vector<std::size_t> block_starts;
  std::size_t written = 0;
  std::size_t max_value_length = 0;
  std::ptrdiff_t max_entry_count = 0;
  std::string_view previous_key;
  std::string_view previous_value;
  for (const auto& [key, value] : values_) {
    if (written++ % kKeysPerBlock == 0) {
      block_starts.push_back(records.size());
      // Clearing these makes the first key and value of a block complete, so decoding can start at
      // any block.
      previous_key = previous_value = {};
    }
    WriteNextText(records, previous_key, key);
    WriteNextText(records, previous_value, value);
    max_value_length = std::max(max_value_length, value.size());
    // Add lets no zero into an entry, so counting zeros counts entries.
    max_entry_count = std::max(max_entry_count, std::count(value.begin(), value.end(), '\0'));
  }

  ByteWriter out;
  out.FourCC("DCT1").U8(static_cast<std::uint8_t>(separator_)).Zeros(3);
  out.U16(max_value_length).U16(max_entry_count).U32(block_starts.size());
  // Offsets count from the first record. The total size closes the list, so each block ends at the
  // number after its own.
  out.Array<std::uint32_t>(block_starts).U32(records.size());
  return out.Append(records.bytes()).Take();
}

DictionaryWriter& DictionaryWriter::Setting(const std::string& key, const std::string& value) {
  (*this)["fecfg"].AddFields(key, {value});
  return *this;
}

DictionaryWriter& DictionaryWriter::DataBlock(const std::string& name, Bytes content) {
  blocks_[name] = std::move(content);
  return *this;
}

DictionaryWriter& DictionaryWriter::CanonicalMap(const std::string& name,
                                                 const std::map<char32_t, char32_t>& map) {
  ByteWriter out;
  for (const auto& [character, canonical] : map) out.U32(character).U32(canonical);
  return DataBlock("canon_" + name, out.Take());
}

Bytes DictionaryWriter::Finish() const {
  std::vector<NamedPart> parts;
  for (const auto& [name, dictionary] : sub_dictionaries_) {
    parts.push_back({name, dictionary.Finish()});
  }
  for (const auto& [name, content] : blocks_) parts.push_back({name, content});
  return WritePartFile(PartFileKind::kSystemDictionary, parts);
}

}  // namespace kx::datakit
