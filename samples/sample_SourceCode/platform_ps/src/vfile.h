// Files, over the C library's buffered streams. The operations have the shape of IDataStream's.
#pragma once

#include <string>
#include <string_view>

#include "vresult.h"

namespace kx::platform {

KX_ERROR vplatform_file_Open(const char* path, const char* mode, void** file);
KX_ERROR vplatform_file_Close(void* file);
// The number of elements read, or KX_READ_ERROR when an error let none through.
uint32_t vplatform_file_Read(void* buffer, uint32_t size, uint32_t count, void* file);
KX_ERROR vplatform_file_Seek(void* file, uint32_t offset, uint32_t origin, int32_t direction);
// 0 for a file that has no size, or one beyond 32 bits.
uint32_t vplatform_file_GetSize(void* file);
KX_ERROR vplatform_file_Error(void* file);
KX_ERROR vplatform_file_Flush(void* file);
uint32_t vplatform_file_Write(const void* buffer, uint32_t size, uint32_t count, void* file);
KX_ERROR vplatform_file_DeleteFile(const char* path);

// Whether the file can be read and holds anything. An empty file is deleted.
bool vplatform_CheckFileExists(const char* path);

// Whole files. Only a regular file is read; anything else that opens gives kReadFailed at once.
// Reading throws std::bad_alloc when the content does not fit into memory.
KX_ERROR ReadWholeFile(const char* path, std::string& content);
KX_ERROR WriteWholeFile(const char* path, std::string_view content);

}  // namespace kx::platform
