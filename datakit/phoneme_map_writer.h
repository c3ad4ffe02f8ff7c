// Writes phoneme maps and cross-language rules (docs/formats/phoneme-maps.md).
#pragma once

#include <map>

#include "datakit/string_map_writer.h"

namespace kx::datakit {

struct PhonemeMap {
  std::string language;
  // {internal code, external symbol}, the marks for stress and boundaries included. Where a code or
  // a symbol occurs twice, its first pair is the one that converts it.
  StringMap::Pairs pairs;
};

// The form "PHMP". The first map is that of the voice's own language.
Bytes WritePhonemeMaps(const std::vector<PhonemeMap>& maps);

// For each foreign language: {its symbols, the symbols that stand for them}.
using CrossLanguageRules = std::map<std::string, StringMap::Pairs>;

// The rules into one language, as the data "clm/<langcode>" hold them.
Bytes WriteCrossLanguageRules(const CrossLanguageRules& rules);

// The form "CLMP" of the data "clm": rules for each list of languages, such as "enu,eng". The
// `info` lines, if any, make the last chunk, "clmcfg".
Bytes WriteCrossLanguageFile(const std::map<std::string, CrossLanguageRules>& rules_by_target,
                             const std::vector<std::string>& info = {});

}  // namespace kx::datakit
