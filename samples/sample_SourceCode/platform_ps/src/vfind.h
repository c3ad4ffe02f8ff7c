// Lists one directory, over the POSIX directory functions.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <string>
#include <utility>

#include "vresult.h"

namespace kx::platform {

enum class EntryKind { kOther, kDirectory, kHeaderFile, kDataFile };

struct DirectoryEntry {
  std::string name;
  std::string path;  // the directory's path, "/" and the name
  EntryKind kind = EntryKind::kOther;
};

// The same for all paths that lead to one directory.
using DirectoryIdentity = std::pair<dev_t, ino_t>;

class DirectorySearch {
 public:
  DirectorySearch() = default;
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;
  ~DirectorySearch() { Close(); }

  // kBadSearch for an empty path, kNotFound for a directory that cannot be opened.
  KX_ERROR Open(const std::string& path);
  // Entries come in the system's order, without "." and ".."; kNotFound after the last.
  KX_ERROR Next(DirectoryEntry& entry);
  KX_ERROR Close();

  DirectoryIdentity identity() const { return identity_; }

 private:
  std::string path_;
  DIR* directory_ = nullptr;
  DirectoryIdentity identity_;
};

}  // namespace kx::platform
