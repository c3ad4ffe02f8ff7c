// Saves a scan as a broker file and a list file.
#include "vdata.h"
#include "vfile.h"

namespace kx::platform {

KX_ERROR vplatform_data_StoreDataFiles(const PlatformDataRecord& record, const char* broker_file,
                                       const char* list_file) {
  // No names means that the scan is not to be saved. One alone is refused, since the two files
  // belong together.
  if (broker_file == nullptr && list_file == nullptr) return kSuccess;
  if (broker_file == nullptr || list_file == nullptr) return kBadArgument;

  const KX_ERROR result = WriteWholeFile(broker_file, record.header_text.value_or(""));
  if (result != kSuccess) return result;

  std::string list;
  for (const DataFileEntry& entry : record.index) {
    // The tab ends the id for the reader, which also strips the "\r" from the path.
    list += entry.broker_id + "\t" + entry.path + "\r\n";
  }
  return WriteWholeFile(list_file, list);
}

}  // namespace kx::platform
