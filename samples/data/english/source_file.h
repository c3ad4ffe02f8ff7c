// Reads the hand-written sources of the language, which lie in sources/.
#pragma once

#include <string>
#include <vector>

namespace kx::samples {

std::string ReadSource(const std::string& name);
// The trimmed lines that are neither empty nor a comment, which begins with "#".
std::vector<std::string> ReadLines(const std::string& name);

// The lines' fields, which " | " divides; missing ones are empty. A field in braces keeps its
// blanks.
using Row = std::vector<std::string>;
std::vector<Row> ReadTable(const std::string& name, std::size_t columns);

std::vector<std::string> SplitAtBlanks(std::string_view text);
std::string LowerCase(std::string text);

}  // namespace kx::samples
