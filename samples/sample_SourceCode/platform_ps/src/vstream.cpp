// The data-stream table: files by path, or for reading by broker id.
#include <cstring>

#include "vdata.h"
#include "vfile.h"
#include "vservices.h"

namespace kx::platform {
namespace {

KX_ERROR vplatform_datastream_Open(void* context, void*, const char* name, const char* mode,
                                   void** stream) {
  // A null stream pointer is refused before the write below. The second check comes after it, so
  // that a null argument or an unknown id leaves the caller a null stream.
  if (stream == nullptr) return kBadArgument;
  *stream = nullptr;
  if (context == nullptr || name == nullptr || mode == nullptr) return kBadArgument;

  // With the mode "rb", "voice" is a broker id and "voice.dat" a path; with "wb" both are paths.
  const bool is_broker_id = mode[0] == 'r' && std::strchr(name, '.') == nullptr;
  if (!is_broker_id) return vplatform_file_Open(name, mode, stream);
  const char* path = PlatformDataRecord::Of(context).GetFullPathName(name);
  return path != nullptr ? vplatform_file_Open(path, "rb", stream) : kNotFound;
}

}  // namespace

const IDataStream vplatform_IDataStream{
    vplatform_datastream_Open, vplatform_file_Close, vplatform_file_Read,  vplatform_file_Seek,
    vplatform_file_GetSize,    vplatform_file_Error, vplatform_file_Write,
};

}  // namespace kx::platform
