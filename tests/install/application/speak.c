/* An application in C99 with a platform of its own. Its voice needs no data files: the pipeline
 * converts UTF-16 to UTF-8, and names that text as its audio output. It speaks once at each log
 * level, with the log files in the folder that its argument names. */
#include <kx_tts.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CHECK(condition) ((condition) ? (void)0 : (puts("failed: " #condition), exit(EXIT_FAILURE)))

static const char kHeaders[] =
    "<?xml version=\"1.0\"?><OSTREL><VERSION>OSTR_1.0</VERSION><HEADER>"
    "<BROKERSTRING>pipeline/Any/Echo/8/text/pcm</BROKERSTRING>"
    "<COMPONENTS><COMPONENT>xcoder</COMPONENT></COMPONENTS>"
    "<PARAMETERS><language>Any</language><voice>Echo</voice><frequencyhz>8000</frequencyhz>"
    "<audiooutputmimetype>text/plain;charset=utf-8</audiooutputmimetype></PARAMETERS>"
    "</HEADER></OSTREL>";

/* The heap's context counts its blocks. */
static void* Malloc(void* blocks, uint32_t size) {
  ++*(long*)blocks;
  return malloc(size);
}

static void* Calloc(void* blocks, uint32_t count, uint32_t size) {
  ++*(long*)blocks;
  return calloc(count, size);
}

static void* Realloc(void* blocks, void* block, uint32_t size) {
  (void)blocks;
  return realloc(block, size);
}

static void Free(void* blocks, void* block) {
  --*(long*)blocks;
  free(block);
}

/* Files, for the log. */
static KX_ERROR Open(void* context, void* heap_context, const char* name, const char* mode,
                     void** file) {
  (void)context;
  (void)heap_context;
  *file = fopen(name, mode);
  return *file != NULL ? KX_OK : KX_E_OPEN_FAILED;
}

static KX_ERROR Close(void* file) { return fclose(file) == 0 ? KX_OK : KX_E_FAILURE; }

static uint32_t Read(void* buffer, uint32_t size, uint32_t count, void* file) {
  return (uint32_t)fread(buffer, size, count, file);
}

static KX_ERROR Seek(void* file, uint32_t offset, uint32_t origin, int32_t direction) {
  return fseek(file, (long)offset * direction, (int)origin) == 0 ? KX_OK : KX_E_FAILURE;
}

static uint32_t GetSize(void* file) {
  const long position = ftell(file);
  long size = 0;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  fseek(file, position, SEEK_SET);
  return size > 0 ? (uint32_t)size : 0;
}

static KX_ERROR Error(void* file) { return ferror(file) ? KX_E_BAD_DATA : KX_OK; }

static uint32_t Write(const void* buffer, uint32_t size, uint32_t count, void* file) {
  return (uint32_t)fwrite(buffer, size, count, file);
}

typedef struct Recording {
  int16_t buffer[4];
  char bytes[64];
  size_t size;
} Recording;

static KX_ERROR Record(KX_HINSTANCE instance, void* user_data, KX_CALLBACKMSG* message,
                       void* context) {
  Recording* recording = user_data;
  KX_OUTDATA* data = message->data;
  (void)instance;
  (void)context;
  if (message->id == KX_MSG_OUTBUFREQ) {
    data->pcm = recording->buffer;
    data->pcm_size = sizeof recording->buffer;
  } else if (message->id == KX_MSG_OUTBUFDONE) {
    CHECK(recording->size + data->pcm_size < sizeof recording->bytes);
    memcpy(recording->bytes + recording->size, data->pcm, data->pcm_size);
    recording->size += data->pcm_size;
  }
  return KX_OK;
}

int main(int argc, char** argv) {
  static const IHeap heap = {Malloc, Calloc, Realloc, Free};
  static const IDataStream files = {Open, Close, Read, Seek, GetSize, Error, Write};
  static const char text[] = "H\0e\0l\0l\0o\0,\0 \0C\0 \0w\0o\0r\0l\0d\0";
  long blocks = 0;
  const KX_INSTALL install = {.version = KX_INSTALL_VERSION,
                              .broker_text = kHeaders,
                              .heap = &heap,
                              .heap_context = &blocks,
                              .data_stream = &files};
  const KX_PARAM voice = {KX_PARAM_VOICE, {.text = "Echo"}};
  const KX_INTEXT input = {KX_FORMAT_TEXT, sizeof text - 1, text};
  KX_HCLASS engine;
  uint32_t level;

  CHECK(argc == 2);
  CHECK(kx_ttsInitialize(&install, &engine) == KX_OK);
  for (level = 0; level <= 6; ++level) {
    const KX_FILELOG log = {argv[1], 0, level, NULL};
    Recording recording = {.size = 0};
    const KX_OUTDEVINFO device = {&recording, Record};
    KX_HINSTANCE instance;
    CHECK(kx_ttsSetFileLog(engine, &log) == KX_OK);
    CHECK(kx_ttsOpen(engine, &blocks, NULL, &instance, NULL) == KX_OK);
    CHECK(kx_ttsSetParamList(instance, &voice, 1) == KX_OK);
    CHECK(kx_ttsSetOutDevice(instance, &device) == KX_OK);
    CHECK(kx_ttsProcessText2Speech(instance, &input) == KX_OK);
    CHECK(kx_ttsClose(instance) == KX_OK);
    CHECK(strcmp(recording.bytes, "Hello, C world") == 0);
  }
  CHECK(kx_ttsUnInitialize(engine) == KX_OK);
  CHECK(blocks == 0);
  return EXIT_SUCCESS;
}
