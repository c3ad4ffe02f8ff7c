/* The services that an application hands to the engine. The engine reaches memory, locks, data
 * files and the log only through these tables. They are copied by kx_ttsInitialize; the contexts
 * must stay valid until kx_ttsUnInitialize. */
#ifndef KX_PLATFORM_H
#define KX_PLATFORM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 for success. A failure is 0x80000000 with a reason in bits 0 to 12. */
typedef uint32_t KX_ERROR;

/* Memory, with the meaning of the C functions of the same names. Blocks are aligned as malloc's. */
typedef struct IHeap {
  void* (*Malloc)(void* context, uint32_t size);
  void* (*Calloc)(void* context, uint32_t count, uint32_t size);
  void* (*Realloc)(void* context, void* block, uint32_t size);
  void (*Free)(void* context, void* block);
} IHeap;

/* Locks, needed only when the engine is called from several threads, kx_ttsStop from another
 * thread included. The thread that holds a lock must be able to enter it again. docs/api.md,
 * "Threads", has an example. */
typedef struct ICritSec {
  KX_ERROR (*ObjOpen)(void* context, void* heap_context, void** lock);
  KX_ERROR (*ObjClose)(void* lock);
  KX_ERROR (*Enter)(void* lock);
  KX_ERROR (*Leave)(void* lock);
} ICritSec;

/* Origins and directions of IDataStream's Seek. */
enum { KX_SEEK_SET = 0, KX_SEEK_CUR = 1, KX_SEEK_END = 2 };
enum { KX_SEEK_FORWARD = 1, KX_SEEK_BACKWARD = -1 };

/* What IDataStream's Read returns after a read error. */
#define KX_READ_ERROR 0xFFFFFFFFu

/* Data files and log files. `name` is a broker id such as "enu/lark", or a path; `mode` is as for
 * fopen. Read and Write return the number of elements moved. */
typedef struct IDataStream {
  KX_ERROR(*Open)
  (void* context, void* heap_context, const char* name, const char* mode, void** stream);
  KX_ERROR (*Close)(void* stream);
  uint32_t (*Read)(void* buffer, uint32_t size, uint32_t count, void* stream);
  KX_ERROR (*Seek)(void* stream, uint32_t offset, uint32_t origin, int32_t direction);
  uint32_t (*GetSize)(void* stream);
  KX_ERROR (*Error)(void* stream);
  uint32_t (*Write)(const void* buffer, uint32_t size, uint32_t count, void* stream);
} IDataStream;

/* Data files as mapped memory; without it the engine reads them into its heap. Map hands out one
 * range at a time; a size of 0, or one beyond the file's end, becomes the rest of the file. Freeze
 * says that no other range will be asked for. */
typedef struct IDataMapping {
  KX_ERROR (*Open)(void* context, void* heap_context, const char* broker_id, void** mapping);
  KX_ERROR (*Close)(void* mapping);
  KX_ERROR (*Map)(void* mapping, uint32_t offset, uint32_t* size, const void** data);
  KX_ERROR (*Unmap)(void* mapping, const void* data);
  KX_ERROR (*Freeze)(void* mapping);
} IDataMapping;

/* Receives the engine's numbered events, each with `count` names and values, and its text lines. */
typedef struct IPlatformLog {
  void (*OutPublic)(void* context, uint32_t event, uint32_t count, const char* const* names,
                    const char* const* values);
  void (*OutText)(void* context, uint32_t level, const char* line);
} IPlatformLog;

#define KX_INSTALL_VERSION 0x520

/* The install record, given to kx_ttsInitialize. */
typedef struct KX_INSTALL {
  uint16_t version;        /* KX_INSTALL_VERSION */
  const char* broker_text; /* the component headers, joined; read only during kx_ttsInitialize */
  const IHeap* heap;
  void* heap_context;
  const ICritSec* critsec; /* may be null */
  void* critsec_context;
  const IDataStream* data_stream;
  const IDataMapping* data_mapping; /* may be null */
  void* data_context;
  const IPlatformLog* log; /* may be null */
  void* log_context;
} KX_INSTALL;

#ifdef __cplusplus
}
#endif

#endif /* KX_PLATFORM_H */
