// The log: none is handed out. An application that wants one puts its IPlatformLog here.
#include "vresult.h"
#include "vservices.h"

namespace kx::platform {

KX_ERROR vplatform_log_GetInterface(KX_INSTALL& install) {
  install.log = nullptr;
  install.log_context = nullptr;
  return kSuccess;
}

}  // namespace kx::platform
