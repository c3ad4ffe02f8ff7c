/*
 * Lays out Mandarin prosody rules as flat lists of text records and wraps each list in a RIFF
 * file, in one DSTR chunk. Each public function puts its counts ahead of the records they
 * describe, then hands the list to WriteRecords, which knows nothing of the rules.
 */
#include "datakit/prosody/mandarin_writers.h"

#include <algorithm>
#include <map>

namespace kx::datakit {
namespace {

Bytes WriteRecords(std::string_view form, const std::vector<std::string>& records,
                   const RiffOptions& options) {
  RiffWriter riff(form, options);
  riff.Chunk("DSTR", [&] {
    for (const std::string& record : records) riff.StringZ(record);
  });
  return riff.Finish();
}

bool IsRule(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t\r\n");
  return start != std::string::npos && line[start] != '#';
}

// The item of the pattern that is no part of speech.
std::string CharacterOf(const std::string& pattern) {
  // For "v-了-n" the search skips "v-" and the cut at the next hyphen leaves "了". A pattern of only
  // lowercase letters and hyphens makes substr throw std::out_of_range.
  const std::string rest = pattern.substr(pattern.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"));
  return rest.substr(0, rest.find('-'));
}

}  // namespace

Bytes WriteSpRules(const std::vector<std::string>& lines, const RiffOptions& options) {
  // Comments and blank lines are not counted but still written: "# a", "x" and "" give "rules: 1"
  // and three more records.
  std::vector records{"rules: " +
                      std::to_string(std::count_if(lines.begin(), lines.end(), IsRule))};
  records.insert(records.end(), lines.begin(), lines.end());
  return WriteRecords("SPDT", records, options);
}

Bytes WriteProsodicWordRules(const ProsodicWordRules& rules, const RiffOptions& options) {
  // Byte length leads the key, so shorter items come first and equal lengths sort by their bytes.
  std::map<std::pair<std::size_t, std::string>, std::vector<std::string>> entries;
  for (const auto& [pattern, weight] : rules.rules) {
    const std::string character = CharacterOf(pattern);
    entries[{character.size(), character}].push_back(pattern + "\t" + std::to_string(weight));
  }
  std::string header = "auxiliaries\t" + std::to_string(rules.auxiliaries.size()) + "\t";
  for (const std::string& character : rules.auxiliaries) header += character;

  std::vector<std::string> records{header, "rules", std::to_string(entries.size())};
  for (const auto& [character, lines] : entries) {
    records.push_back(std::to_string(lines.size()));
    records.insert(records.end(), lines.begin(), lines.end());
  }
  return WriteRecords("PWDT", records, options);
}

}  // namespace kx::datakit
