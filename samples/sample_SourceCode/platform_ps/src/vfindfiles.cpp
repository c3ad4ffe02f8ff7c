// The scan of the install paths for component headers and data files.
#include <algorithm>

#include "vdata.h"
#include "vfile.h"
#include "vfind.h"

namespace kx::platform {
namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  }
  return text;
}

class Scan {
 public:
  KX_ERROR WalkDir(const std::string& path) {
    DirectorySearch search;
    if (search.Open(path) != kSuccess || IsBeingWalked(search.identity())) return kSuccess;

    being_walked_.push_back(search.identity());
    KX_ERROR result = kSuccess;
    for (DirectoryEntry entry; result == kSuccess && search.Next(entry) == kSuccess;) {
      result = Visit(entry);
    }
    being_walked_.pop_back();
    return result != kSuccess ? result : search.Close();
  }

  PlatformDataRecord& found() { return found_; }

 private:
  // A symbolic link can lead back to a directory above it.
  bool IsBeingWalked(DirectoryIdentity directory) const {
    return std::count(being_walked_.begin(), being_walked_.end(), directory) > 0;
  }

  KX_ERROR Visit(const DirectoryEntry& entry) {
    if (entry.kind == EntryKind::kDirectory) return WalkDir(entry.path);
    if (entry.kind == EntryKind::kHeaderFile) return AppendHeader(entry.path);
    if (entry.kind == EntryKind::kDataFile) {
      DataFileEntry found{entry.path,
                          vplatform_data_BuildBrokerIdFromFilename(LowerCase(entry.name))};
      // A scan that is saved and read back must give the same index as one that is not.
      if (CanBeListed(found)) found_.index.push_back(std::move(found));
    }
    return kSuccess;
  }

  KX_ERROR AppendHeader(const std::string& path) {
    std::string text;
    const KX_ERROR result = ReadWholeFile(path.c_str(), text);
    if (!found_.header_text) found_.header_text.emplace();
    // Only up to a NUL, which would hide all later headers from the engine.
    found_.header_text->append(text, 0, text.find('\0'));
    return result;
  }

  PlatformDataRecord found_;
  std::vector<DirectoryIdentity> being_walked_;
};

}  // namespace

KX_ERROR vplatform_FindFiles(std::span<const char* const> paths, PlatformDataRecord& record) {
  if (paths.empty()) return kBadArgument;
  Scan scan;
  for (const char* path : paths) {
    const KX_ERROR result = path != nullptr ? scan.WalkDir(path) : kSuccess;
    if (result != kSuccess) return result;
  }
  record.header_text = std::move(scan.found().header_text);
  record.index = std::move(scan.found().index);
  return kSuccess;
}

}  // namespace kx::platform
