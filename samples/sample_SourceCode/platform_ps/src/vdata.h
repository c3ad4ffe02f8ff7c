// What the platform knows of the engine's files: the text of the component headers, and an index
// from broker ids to paths. Functions that build texts throw std::bad_alloc when memory runs out;
// vplatform_data_GetInterface turns that into a result code.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vplatform.h"
#include "vresult.h"

// vplatform.h names it for the application.
struct DataFileEntry {
  std::string path;
  std::string broker_id;
  void* stored_data = nullptr;  // the application's; never freed here
};

namespace kx::platform {

using ::DataFileEntry;

using DataFileIndex = std::vector<DataFileEntry>;

// The data context of the install record.
struct PlatformDataRecord {
  std::optional<std::string> header_text;  // none until a header or broker file has been read
  DataFileIndex index;
  void* platform_info = nullptr;  // free for the application

  static PlatformDataRecord& Of(void* data_context) {
    return *static_cast<PlatformDataRecord*>(data_context);
  }

  // Of the first entry with this id; null when there is none.
  DataFileEntry* FindFileEntry(std::string_view broker_id);
  const char* GetFullPathName(std::string_view broker_id);
};

// "en_us_fe.dat" and "en/us/fe".
std::string vplatform_data_BuildBrokerIdFromFilename(std::string_view file_name);
std::string vplatform_data_BuildFilenameFromBrokerId(std::string_view broker_id);

// Walks the directories, depth first, for "*.hdr" and "*.dat" files. One that is missing is empty.
KX_ERROR vplatform_FindFiles(std::span<const char* const> paths, PlatformDataRecord& record);

// The two files that save a scan. The list file has a line "id<tab>path" for each data file.
KX_ERROR vplatform_data_StoreDataFiles(const PlatformDataRecord& record, const char* broker_file,
                                       const char* list_file);
KX_ERROR vplatform_ParseListFile(const char* list_file, DataFileIndex& index);
// Whether the entry's line in the list file reads back as the same id and path.
bool CanBeListed(const DataFileEntry& entry);
KX_ERROR vplatform_GetBinaryBrokerFile(const char* broker_file, PlatformDataRecord& record);

}  // namespace kx::platform
