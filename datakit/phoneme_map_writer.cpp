/*
 * Serialises symbol conversions: phoneme maps as a pair of lookup tables for each language, and
 * cross-language rules as tab-separated, zero-terminated lines that can stand alone or fill the
 * chunks of a RIFF form.
 */
#include "datakit/phoneme_map_writer.h"

#include <set>

namespace kx::datakit {

Bytes WritePhonemeMaps(const std::vector<PhonemeMap>& maps) {
  RiffWriter riff("PHMP");
  for (const PhonemeMap& map : maps) {
    StringMap tables;
    std::set<std::string> codes;
    std::set<std::string> symbols;
    for (const auto& pair : map.pairs) {
      // The two directions drop duplicates independently. From {a,x}, {a,y}, {b,x}, forward keeps
      // {a,x} and {b,x}, while reverse keeps {a,x} and {a,y}.
      if (codes.insert(pair.first).second) tables.forward.push_back(pair);
      if (symbols.insert(pair.second).second) tables.reverse.push_back(pair);
    }
    riff.Chunk("LANG", [&] { riff.StringZ(map.language); });
    WriteStringMap(riff, tables);
  }
  return riff.Finish();
}

Bytes WriteCrossLanguageRules(const CrossLanguageRules& rules) {
  ByteWriter out;
  for (const auto& [language, pairs] : rules) {
    for (const auto& [source, target] : pairs) {
      out.StringZ('\t' + language + '\t' + source + '\t' + target);
    }
  }
  return out.Take();
}

Bytes WriteCrossLanguageFile(const std::map<std::string, CrossLanguageRules>& rules_by_target,
                             const std::vector<std::string>& info) {
  RiffWriter riff("CLMP", {.form = RiffForm::kRif4});
  const auto begin_chunk = [&](std::string_view languages) {
    // The padding makes the rules start at a multiple of 4 behind the language list, whatever its
    // length.
    riff.BeginChunk("RULS").StringZ(languages).AlignTo(4);
  };
  for (const auto& [languages, rules] : rules_by_target) {
    begin_chunk(languages);
    riff.Append(WriteCrossLanguageRules(rules));
    riff.EndChunk();
  }
  if (!info.empty()) {
    begin_chunk("clmcfg");
    for (const std::string& line : info) riff.StringZ(line);
    riff.EndChunk();
  }
  return riff.Finish();
}

}  // namespace kx::datakit
