/* A ready-made platform for the engine: the C heap, and data files found on disk. It hands out no
 * locks and no log, so the engine must be called from one thread unless the application adds its
 * own re-entrant locks to the install record (docs/api.md, "Threads"). */
#ifndef VPLATFORM_H
#define VPLATFORM_H

#include "kx_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VPLATFORM_CONFIG_VERSION 0x200

/* With install paths, those are scanned for "*.hdr" and "*.dat" files, and the result is saved if
 * the two file names are given. Without, the two files of an earlier scan are read. */
typedef struct PlatformConfig {
  uint16_t version; /* VPLATFORM_CONFIG_VERSION */
  uint16_t install_path_count;
  const char* const* install_paths;
  const char* broker_file_name; /* the component headers, joined; may be null */
  const char* list_file_name;   /* the index of the data files; may be null */
} PlatformConfig;

/* Fills the install record, which the caller has zeroed. Its version is the caller's to set, and a
 * broker text that is already there is kept. After a failure nothing is left to release. */
KX_ERROR vplatform_GetInterfaces(KX_INSTALL* install, const PlatformConfig* config);

/* Call it after kx_ttsUnInitialize. */
KX_ERROR vplatform_ReleaseInterfaces(KX_INSTALL* install);

/* ---- The index of data files ----
 * For the application; the engine calls none of these. `data_context` is the install record's. A
 * null argument gives 0x80000007, a broker id that the index lacks 0x80000014 and null outputs. */

typedef struct DataFileEntry DataFileEntry;

/* The path lasts as long as the index. */
KX_ERROR vplatform_data_GetFullPathName(const char* broker_id, const char** path,
                                        void* data_context);
/* Does nothing: the path belongs to the index. */
KX_ERROR vplatform_data_FreeFullPathName(const char* path);

/* The entry of the first file with this broker id, its path and the data stored with it. */
KX_ERROR vplatform_data_GetEntry(void* data_context, const char* broker_id, DataFileEntry** entry,
                                 const char** path, void** stored_data);
/* An entry keeps one pointer for the application, which the platform never frees. */
KX_ERROR vplatform_data_StoreData(DataFileEntry* entry, void* data);
KX_ERROR vplatform_data_RemoveData(DataFileEntry* entry);

/* A word that is free for the application, null until it is set. */
KX_ERROR vplatform_data_GetPlatformInfo(void* data_context, void** info);
KX_ERROR vplatform_data_SetPlatformInfo(void* data_context, void* info);

/* Two tables that vplatform_GetInterfaces does not hand out. The first maps data files instead of
 * reading them, with the install record's data context; the second makes locks that do nothing,
 * which do not make the engine safe for threads. */
extern const IDataMapping vplatform_IDataMapping;
extern const ICritSec vplatform_ICritSec;

#ifdef __cplusplus
}
#endif

#endif /* VPLATFORM_H */
