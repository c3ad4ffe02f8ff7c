/*
 * Fills the data part of the install record and answers the application's questions about the
 * index behind it. vplatform_data_GetInterface builds one PlatformDataRecord, by scanning or by
 * reading saved files, and passes its ownership to the install record as the data context. The
 * functions at the end get that context back as a plain pointer and look entries up by broker id.
 * Paths, entries and a broker text taken from the headers point into the record, so they end when
 * vplatform_data_ReleaseInterface destroys it.
 */
#include "vdata.h"

#include <algorithm>
#include <memory>
#include <new>

#include "vservices.h"

namespace kx::platform {
namespace {

// Saving is part of the scan's result: when the files cannot be written, the whole call fails
// although the scan itself succeeded.
KX_ERROR ScanAndSave(const PlatformConfig& config, PlatformDataRecord& record) {
  if (config.install_paths == nullptr) return kBadArgument;
  const KX_ERROR result =
      vplatform_FindFiles({config.install_paths, config.install_path_count}, record);
  if (result != kSuccess) return result;
  return vplatform_data_StoreDataFiles(record, config.broker_file_name, config.list_file_name);
}

// The list file decides: without one nothing is read, not even a broker file that is named, and
// the record stays empty with kSuccess.
KX_ERROR ReadSaved(const PlatformConfig& config, PlatformDataRecord& record) {
  if (config.list_file_name == nullptr) return kSuccess;
  const KX_ERROR result = vplatform_ParseListFile(config.list_file_name, record.index);
  if (result != kSuccess || config.broker_file_name == nullptr) return result;
  return vplatform_GetBinaryBrokerFile(config.broker_file_name, record);
}

}  // namespace

// A linear search with an exact, case-sensitive match. The pointer goes into the vector, so adding
// to the index would make it invalid.
DataFileEntry* PlatformDataRecord::FindFileEntry(std::string_view broker_id) {
  const auto entry = std::find_if(index.begin(), index.end(), [&](const DataFileEntry& candidate) {
    return candidate.broker_id == broker_id;
  });
  return entry != index.end() ? &*entry : nullptr;
}

const char* PlatformDataRecord::GetFullPathName(std::string_view broker_id) {
  const DataFileEntry* entry = FindFileEntry(broker_id);
  return entry != nullptr ? entry->path.c_str() : nullptr;
}

// Everything from the first dot on is dropped, so "a_b.c.dat" gives "a/b". A name without a dot is
// used whole.
std::string vplatform_data_BuildBrokerIdFromFilename(std::string_view file_name) {
  std::string id(file_name.substr(0, file_name.find('.')));
  std::replace(id.begin(), id.end(), '_', '/');
  return id;
}

// Not an exact inverse: capitals, underscores and other characters all become "-", so "en/us/F_1"
// gives "en_us_--1.dat".
std::string vplatform_data_BuildFilenameFromBrokerId(std::string_view broker_id) {
  std::string name(broker_id);
  for (char& c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!kept) c = c == '/' ? '_' : '-';
  }
  return name + ".dat";
}

// Until the record is complete, a local unique_ptr owns it, so an early return or a std::bad_alloc
// frees it and leaves the data context null.
KX_ERROR vplatform_data_GetInterface(KX_INSTALL& install, const PlatformConfig& config) try {
  install.data_context = nullptr;
  auto record = std::make_unique<PlatformDataRecord>();
  const KX_ERROR result =
      config.install_path_count > 0 ? ScanAndSave(config, *record) : ReadSaved(config, *record);
  if (result != kSuccess) return result;

  // The caller's own text wins. Otherwise this points into the record's string, which must not
  // change while the record is installed.
  if (install.broker_text == nullptr && record->header_text) {
    install.broker_text = record->header_text->c_str();
  }
  install.data_stream = &vplatform_IDataStream;
  install.data_mapping = nullptr;
  install.data_context = record.release();
  return kSuccess;
} catch (const std::bad_alloc&) {
  return kNoMemory;
}

KX_ERROR vplatform_data_ReleaseInterface(KX_INSTALL& install) {
  if (install.data_context == nullptr) return kNullArgument;
  const std::unique_ptr<PlatformDataRecord> record(&PlatformDataRecord::Of(install.data_context));
  // Comparing addresses tells the record's text from the caller's. Only the former is about to be
  // freed, so only that pointer is cleared.
  if (record->header_text && install.broker_text == record->header_text->c_str()) {
    install.broker_text = nullptr;
  }
  install.data_context = nullptr;
  return kSuccess;
}

}  // namespace kx::platform

using namespace kx::platform;

KX_ERROR vplatform_data_GetFullPathName(const char* broker_id, const char** path,
                                        void* data_context) {
  // The output is set to null before the other arguments are checked, so it never keeps an old
  // value after a later failure.
  if (path == nullptr) return kBadArgument;
  *path = nullptr;
  if (broker_id == nullptr || data_context == nullptr) return kBadArgument;
  *path = PlatformDataRecord::Of(data_context).GetFullPathName(broker_id);
  return *path != nullptr ? kSuccess : kNotFound;
}

KX_ERROR vplatform_data_FreeFullPathName(const char*) { return kSuccess; }

KX_ERROR vplatform_data_GetEntry(void* data_context, const char* broker_id, DataFileEntry** entry,
                                 const char** path, void** stored_data) {
  if (entry == nullptr || path == nullptr || stored_data == nullptr) return kBadArgument;
  *entry = nullptr;
  *path = nullptr;
  *stored_data = nullptr;
  if (data_context == nullptr || broker_id == nullptr) return kBadArgument;
  *entry = PlatformDataRecord::Of(data_context).FindFileEntry(broker_id);
  if (*entry == nullptr) return kNotFound;
  *path = (*entry)->path.c_str();
  *stored_data = (*entry)->stored_data;
  return kSuccess;
}

// Overwrites the earlier pointer without freeing it; the application must fetch that first if it
// still needs it.
KX_ERROR vplatform_data_StoreData(DataFileEntry* entry, void* data) {
  if (entry == nullptr) return kBadArgument;
  entry->stored_data = data;
  return kSuccess;
}

KX_ERROR vplatform_data_RemoveData(DataFileEntry* entry) {
  return vplatform_data_StoreData(entry, nullptr);
}

KX_ERROR vplatform_data_GetPlatformInfo(void* data_context, void** info) {
  if (info == nullptr) return kBadArgument;
  *info = nullptr;
  if (data_context == nullptr) return kBadArgument;
  *info = PlatformDataRecord::Of(data_context).platform_info;
  return kSuccess;
}

KX_ERROR vplatform_data_SetPlatformInfo(void* data_context, void* info) {
  if (data_context == nullptr) return kBadArgument;
  PlatformDataRecord::Of(data_context).platform_info = info;
  return kSuccess;
}
