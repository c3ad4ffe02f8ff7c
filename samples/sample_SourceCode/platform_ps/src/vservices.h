// The services that make up the install record. Each GetInterface fills its own fields.
#pragma once

#include "vplatform.h"

namespace kx::platform {

KX_ERROR vplatform_heap_GetInterface(KX_INSTALL& install);
KX_ERROR vplatform_critsec_GetInterface(KX_INSTALL& install);
KX_ERROR vplatform_log_GetInterface(KX_INSTALL& install);
KX_ERROR vplatform_data_GetInterface(KX_INSTALL& install, const PlatformConfig& config);
KX_ERROR vplatform_data_ReleaseInterface(KX_INSTALL& install);

extern const IDataStream vplatform_IDataStream;

}  // namespace kx::platform
