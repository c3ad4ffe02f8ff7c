/*
 * Wraps C streams in functions that return result codes, with the stream passed as an untyped
 * handle. On top of these stand helpers for whole files, which hold the handle in an OpenFile so
 * that early returns close it. Scans and saved files are read through ReadWholeFile, which accepts
 * a file only if its length matches the size found beforehand.
 */
#include "vfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

namespace kx::platform {
namespace {

std::FILE* Stream(void* file) { return static_cast<std::FILE*>(file); }

struct FileCloser {
  void operator()(void* file) const { vplatform_file_Close(file); }
};
using OpenFile = std::unique_ptr<void, FileCloser>;

// The result code can be dropped because a failed open leaves a null handle, for which unique_ptr
// does not call the closer.
OpenFile Open(const char* path, const char* mode) {
  void* file = nullptr;
  vplatform_file_Open(path, mode, &file);
  return OpenFile(file);
}

}  // namespace

KX_ERROR vplatform_file_Open(const char* path, const char* mode, void** file) {
  *file = std::fopen(path, mode);
  return *file != nullptr ? kSuccess : kOpenFailed;
}

KX_ERROR vplatform_file_Close(void* file) {
  return std::fclose(Stream(file)) == 0 ? kSuccess : kCloseFailed;
}

uint32_t vplatform_file_Read(void* buffer, uint32_t size, uint32_t count, void* file) {
  const auto read = static_cast<uint32_t>(std::fread(buffer, size, count, Stream(file)));
  // An error after some elements got through returns their count; vplatform_file_Error then still
  // reports it.
  return read == 0 && std::ferror(Stream(file)) ? KX_READ_ERROR : read;
}

// The sign comes from `direction`: offset 16, origin 2 and direction -1 lead to 16 bytes before
// the end.
KX_ERROR vplatform_file_Seek(void* file, uint32_t offset, uint32_t origin, int32_t direction) {
  constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin >= std::size(kOrigins)) return kBadArgument;
  // With a direction of 1 or -1, the product then fits even a 32-bit long.
  if (offset > INT32_MAX) return kSeekFailed;
  const long distance = static_cast<long>(offset) * direction;
  return std::fseek(Stream(file), distance, kOrigins[origin]) == 0 ? kSuccess : kSeekFailed;
}

uint32_t vplatform_file_GetSize(void* file) {
  const long position = std::ftell(Stream(file));
  if (position < 0 || std::fseek(Stream(file), 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(Stream(file));
  // The caller's position is put back, so asking for the size does not disturb reading.
  std::fseek(Stream(file), position, SEEK_SET);
  return std::in_range<uint32_t>(size) ? static_cast<uint32_t>(size) : 0;
}

KX_ERROR vplatform_file_Error(void* file) {
  return std::ferror(Stream(file)) ? kReadFailed : kSuccess;
}

KX_ERROR vplatform_file_Flush(void* file) {
  return std::fflush(Stream(file)) == 0 ? kSuccess : kWriteFailed;
}

uint32_t vplatform_file_Write(const void* buffer, uint32_t size, uint32_t count, void* file) {
  if (size == 0 || count == 0) return 0;
  return static_cast<uint32_t>(std::fwrite(buffer, size, count, Stream(file)));
}

KX_ERROR vplatform_file_DeleteFile(const char* path) {
  // The result is ignored, so a file that was not there also gives kSuccess.
  std::remove(path);
  return kSuccess;
}

bool vplatform_CheckFileExists(const char* path) {
  OpenFile file = Open(path, "rb");
  if (!file) return false;
  char first = 0;
  const uint32_t read = vplatform_file_Read(&first, 1, 1, file.get());
  // Closed before the deletion below, so that no open handle is left on the file.
  file.reset();
  if (read == 0) vplatform_file_DeleteFile(path);
  return read == 1;
}

KX_ERROR ReadWholeFile(const char* path, std::string& content) {
  // Opening a pipe would wait for a writer.
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return kOpenFailed;
  // From here the stream owns the descriptor and closes it. Only if fdopen fails must it be closed
  // by hand.
  const OpenFile file(fdopen(descriptor, "rb"));
  if (!file) {
    close(descriptor);
    return kOpenFailed;
  }
  // A pipe or a device has no size to read up to, and a directory cannot be read.
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return kReadFailed;

  const uint32_t size = vplatform_file_GetSize(file.get());
  // Asking for one byte more shows up a file that is larger than its size says: one beyond 32 bits,
  // or one that grows while it is read.
  content.resize(size_t{size} + 1);
  // With a size of 10, 11 bytes are asked for: 11 means the file grew, fewer than 10 that it
  // shrank or failed. An empty file reads 0 of 1 and succeeds.
  const uint32_t read = vplatform_file_Read(content.data(), 1, size + 1, file.get());
  content.resize(size);
  return read == size ? kSuccess : kReadFailed;
}

KX_ERROR WriteWholeFile(const char* path, std::string_view content) {
  OpenFile file = Open(path, "wb");
  if (!file) return kOpenFailed;
  const auto size = static_cast<uint32_t>(content.size());
  // Comparing with the full length also catches the cast above: 4 GiB and 5 bytes would write 5,
  // and give kWriteFailed.
  if (vplatform_file_Write(content.data(), 1, size, file.get()) != content.size()) {
    return kWriteFailed;
  }
  // Buffered bytes may reach the disk only now, so the close decides the result. Releasing the
  // handle first prevents a second close.
  return vplatform_file_Close(file.release());
}

}  // namespace kx::platform
