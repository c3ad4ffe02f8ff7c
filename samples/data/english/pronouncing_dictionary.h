// Reads the pronouncing dictionary of the Debian package, whose lines look like this:
//
//   ("record" v (((r ax) 0) ((k ao r d) 1)))
#pragma once

#include <filesystem>

#include "samples/data/english/lexicon.h"

namespace kx::samples {

Lexicon ReadPronouncingDictionary(const std::filesystem::path& path);
// One line; a word that the lexicon has keeps its first reading.
void AddPronouncingEntry(std::string_view line, Lexicon& lexicon);

}  // namespace kx::samples
