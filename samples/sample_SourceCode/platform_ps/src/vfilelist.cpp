// Reads a saved list file. Each line holds a broker id, blanks or tabs, and a path.
#include <algorithm>

#include "vdata.h"
#include "vfile.h"

namespace kx::platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr size_t kNone = std::string_view::npos;

size_t CountLines(std::string_view text) {
  const size_t last = text.find_last_not_of(kBlanks);
  const bool unfinished_line = last != kNone && text[last] != '\n';
  return std::count(text.begin(), text.end(), '\n') + (unfinished_line ? 1 : 0);
}

// Takes one entry, and the white space behind it, off the front of `rest`.
std::optional<DataFileEntry> TakeEntry(std::string_view& rest) {
  const size_t id_end = rest.find_first_of(kBlanks);
  const size_t path_start = rest.find_first_not_of(kBlanks, id_end);
  if (path_start == kNone) return std::nullopt;

  const size_t line_end = rest.find('\n', path_start);
  std::string_view path = rest.substr(path_start, line_end - path_start);
  path = path.substr(0, path.find_last_not_of(" \t\r") + 1);
  if (path.empty()) return std::nullopt;

  DataFileEntry entry{std::string(path), std::string(rest.substr(0, id_end))};
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n", line_end), rest.size()));
  return entry;
}

}  // namespace

bool CanBeListed(const DataFileEntry& entry) {
  const std::string_view path = entry.path;
  // The reader takes the id up to the first blank, and passes over blanks and line ends between
  // lines, so an id may be neither empty nor hold one. It also passes over a byte-order mark at
  // the start of the file, which would be the start of the first id.
  const std::string_view id = entry.broker_id;
  return !id.empty() && id.find_first_of(" \t\r\n") == kNone && !id.starts_with(kByteOrderMark) &&
         !path.empty() && path.find('\n') == kNone && kBlanks.find(path.front()) == kNone &&
         std::string_view(" \t\r").find(path.back()) == kNone;
}

// Every line must yield an entry, so a file with an empty line is refused.
KX_ERROR vplatform_ParseListFile(const char* list_file, DataFileIndex& index) {
  std::string content;
  const KX_ERROR result = ReadWholeFile(list_file, content);
  if (result != kSuccess) return result;

  std::string_view rest = content.c_str();
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  for (size_t lines = CountLines(rest); lines > 0; --lines) {
    std::optional<DataFileEntry> entry = TakeEntry(rest);
    if (!entry) return kReadFailed;
    index.push_back(std::move(*entry));
  }
  return kSuccess;
}

}  // namespace kx::platform
