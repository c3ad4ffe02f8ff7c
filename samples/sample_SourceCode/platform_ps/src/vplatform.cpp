/*
 * Fills the install record service by service, stopping at the first failure, and empties it again
 * on release.
 */
#include "vplatform.h"

#include "vresult.h"
#include "vservices.h"

using namespace kx::platform;

KX_ERROR vplatform_GetInterfaces(KX_INSTALL* install, const PlatformConfig* config) {
  if (install == nullptr || config == nullptr) return kBadArgument;
  if (config->version != VPLATFORM_CONFIG_VERSION) return kBadVersion;

  KX_ERROR result = vplatform_heap_GetInterface(*install);
  if (result == kSuccess) result = vplatform_critsec_GetInterface(*install);
  if (result == kSuccess) result = vplatform_log_GetInterface(*install);
  if (result == kSuccess) result = vplatform_data_GetInterface(*install, *config);
  // Clears the tables already entered, so a failed call leaves only the version and the caller's
  // broker text.
  if (result != kSuccess) vplatform_ReleaseInterfaces(install);
  return result;
}

// Only the data service holds anything; the others are released by forgetting them.
KX_ERROR vplatform_ReleaseInterfaces(KX_INSTALL* install) {
  if (install == nullptr) return kSuccess;
  // Must come before the reset, which forgets the data context and keeps the broker text; this
  // call clears a text that dies with the record.
  if (install->data_context != nullptr) vplatform_data_ReleaseInterface(*install);
  *install = {.version = install->version, .broker_text = install->broker_text};
  return kSuccess;
}
