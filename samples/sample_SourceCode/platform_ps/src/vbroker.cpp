// Reads a saved broker file: the header text, byte for byte.
#include "vdata.h"
#include "vfile.h"

namespace kx::platform {

KX_ERROR vplatform_GetBinaryBrokerFile(const char* broker_file, PlatformDataRecord& record) {
  std::string text;
  const KX_ERROR result = ReadWholeFile(broker_file, text);
  if (result == kSuccess) record.header_text = std::move(text);
  return result;
}

}  // namespace kx::platform
