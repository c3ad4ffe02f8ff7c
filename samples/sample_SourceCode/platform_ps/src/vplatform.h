/* A ready-made platform for the engine: the C heap, and data files found on disk. It hands out no
 * locks and no log, so the engine must be called from one thread. */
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

/* Two tables that vplatform_GetInterfaces does not hand out. The first maps data files instead of
 * reading them, with the install record's data context; the second makes locks that do nothing. */
extern const IDataMapping vplatform_IDataMapping;
extern const ICritSec vplatform_ICritSec;

#ifdef __cplusplus
}
#endif

#endif /* VPLATFORM_H */
