#include "vfind.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>

namespace kx::platform {
namespace {

bool HasExtension(const std::string& name, const char* extension) {
  const size_t length = std::strlen(extension);
  return name.size() > length && strcasecmp(&name[name.size() - length], extension) == 0;
}

// What cannot be looked at is judged by its name, so that a link to nothing fails to open. What is
// neither a directory nor a regular file, such as a pipe, is left alone: opening it could wait
// without end.
EntryKind Classify(const DirectoryEntry& entry) {
  struct stat status {};
  if (stat(entry.path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EntryKind::kDirectory;
    if (!S_ISREG(status.st_mode)) return EntryKind::kOther;
  }
  if (HasExtension(entry.name, ".hdr")) return EntryKind::kHeaderFile;
  return HasExtension(entry.name, ".dat") ? EntryKind::kDataFile : EntryKind::kOther;
}

}  // namespace

KX_ERROR DirectorySearch::Open(const std::string& path) {
  if (path.empty() || directory_ != nullptr) return kBadSearch;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return kNotFound;
  identity_ = {status.st_dev, status.st_ino};
  path_ = path;
  directory_ = opendir(path.c_str());
  return directory_ != nullptr ? kSuccess : kNotFound;
}

KX_ERROR DirectorySearch::Next(DirectoryEntry& entry) {
  if (directory_ == nullptr) return kBadSearch;
  do {
    const dirent* found = readdir(directory_);
    if (found == nullptr) return kNotFound;
    entry.name = found->d_name;
  } while (entry.name == "." || entry.name == "..");
  entry.path = path_ + "/" + entry.name;
  entry.kind = Classify(entry);
  return kSuccess;
}

KX_ERROR DirectorySearch::Close() {
  if (directory_ == nullptr) return kBadSearch;
  return closedir(std::exchange(directory_, nullptr)) == 0 ? kSuccess : kReleaseFailed;
}

}  // namespace kx::platform
