/* The shortest application: hello_speech INSTALL_FOLDER >hello.pcm */
#include <kx_tts.h>
#include <stdio.h>
#include <vplatform.h>

/* Lends the engine the same buffer at each request. That works because a filled buffer is written
   out before this returns. */
static KX_ERROR Receive(KX_HINSTANCE tts, void* buffer, KX_CALLBACKMSG* message, void* context) {
  KX_OUTDATA* output = message->data;
  (void)tts, (void)context;
  /* The size is in bytes: 2048 samples of 16 bits. */
  if (message->id == KX_MSG_OUTBUFREQ) *output = (KX_OUTDATA){.pcm = buffer, .pcm_size = 4096};
  if (message->id == KX_MSG_OUTBUFDONE) fwrite(output->pcm, 1, output->pcm_size, stdout);
  return KX_OK;
}

int main(int argc, const char** argv) {
  int16_t buffer[2048];
  const PlatformConfig config = {.version = VPLATFORM_CONFIG_VERSION,
                                 .install_path_count = (uint16_t)(argc - 1),
                                 .install_paths = argv + 1};
  const KX_PARAM voice = {KX_PARAM_VOICE, {.text = "Lark"}};
  const KX_OUTDEVINFO device = {buffer, Receive};
  /* The length is that of the text without its final zero. */
  const KX_INTEXT text = {KX_FORMAT_TEXT, 13, "Hello, world."};
  KX_INSTALL install = {.version = KX_INSTALL_VERSION};
  KX_HCLASS engine = {0};
  KX_HINSTANCE tts = {0};

  /* Each call needs what the ones before it set up, and || stops at the first that returns
     nonzero. The exit status is then 1, otherwise 0. */
  const int failed =
      vplatform_GetInterfaces(&install, &config) || kx_ttsInitialize(&install, &engine) ||
      kx_ttsOpen(engine, NULL, NULL, &tts, NULL) || kx_ttsSetParamList(tts, &voice, 1) ||
      kx_ttsSetOutDevice(tts, &device) || kx_ttsProcessText2Speech(tts, &text);
  kx_ttsClose(tts);
  kx_ttsUnInitialize(engine);
  vplatform_ReleaseInterfaces(&install);
  return failed;
}
