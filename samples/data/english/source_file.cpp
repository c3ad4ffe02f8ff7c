/*
 * Reads the source files at three levels: the whole text, its meaningful lines, and rows of fields
 * made from those lines. Rows come out with exactly the width that the caller asks for, and one
 * with too many fields ends in an exception that names the file and the line.
 */
#include "samples/data/english/source_file.h"

#include <stdexcept>

#include "common/base/ascii.h"
#include "common/base/strings.h"
#include "datakit/byte_writer.h"

namespace kx::samples {
namespace {

// The carriage return is among them, so files with either kind of line end read the same.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kFieldDivider = " | ";

Row SplitRow(const std::string& line) {
  Row row;
  for (size_t from = 0; from < line.size();) {
    // Without a further divider the field runs to the end of the line, and the next start lies
    // beyond it, which ends the loop. In "a | b" the first field ends at 1 and the next starts at
    // 4.
    const size_t to = std::min(line.find(kFieldDivider, from), line.size());
    std::string_view field = Trim(Slice(line, from, to - from), kBlanks);
    // Braces go after the trimming, so the blanks inside them survive.
    if (field.starts_with('{') && field.ends_with('}')) field = field.substr(1, field.size() - 2);
    row.emplace_back(field);
    from = to + kFieldDivider.size();
  }
  return row;
}

}  // namespace

std::string ReadSource(const std::string& name) {
  const datakit::Bytes bytes = datakit::ReadFile(std::filesystem::path(KX_ENGLISH_SOURCES) / name);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> ReadLines(const std::string& name) {
  const std::string source = ReadSource(name);
  std::vector<std::string> lines;
  for (std::string_view line : Tokens(source, "\n")) {
    // Trimming comes first, so an indented "#" begins a comment too.
    line = Trim(line, kBlanks);
    if (!line.empty() && !line.starts_with('#')) lines.emplace_back(line);
  }
  return lines;
}

std::vector<Row> ReadTable(const std::string& name, size_t columns) {
  std::vector<Row> rows;
  for (const std::string& line : ReadLines(name)) {
    Row& row = rows.emplace_back(SplitRow(line));
    if (row.size() > columns) throw std::runtime_error(name + ": too many fields in " + line);
    // Padding lets callers index all columns without a check.
    row.resize(columns);
  }
  return rows;
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  for (const std::string_view word : Tokens(text, kBlanks)) words.emplace_back(word);
  return words;
}

std::string LowerCase(std::string text) {
  MakeLower(text);
  return text;
}

}  // namespace kx::samples
