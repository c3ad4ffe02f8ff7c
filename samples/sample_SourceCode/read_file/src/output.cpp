// The callback. Briefly it shows a line of phonemes for each text unit; with -e, every marker.
#include "output.h"

#include <utility>

#include "console.h"
#include "vfile.h"

namespace textspeak {
namespace {

using namespace kx::platform;

void PrintPhoneme(const KX_MARKINFO& marker, const KX_LIPSYNC* lip_sync) {
  std::printf("[Phon=%-3d] %-6u\t", marker.phoneme_id, marker.destination_position);
  if (lip_sync == nullptr) {
    std::printf("lipSyncInfo not available\n");
    return;
  }
  std::printf("lipSyncInfo (%s):", lip_sync->phoneme);
  for (const int value : lip_sync->mouth) std::printf(" %d", value);
  std::printf("\n");
}

void PrintMarker(const KX_MARKINFO& marker, const KX_LIPSYNC* lip_sync) {
  // Phonemes and prompts print a whole line and return; the other types print only their label and
  // share the positions printed below.
  switch (marker.type) {
    case KX_MRK_PHONEME:
      return PrintPhoneme(marker, lip_sync);
    case KX_MRK_PROMPT:
      std::printf("[Prompt]\tDestPos=%u SrcPos=%u  PromptId=%s\n", marker.destination_position,
                  marker.source_position, marker.text);
      return;
    case KX_MRK_TEXTUNIT:
      std::printf("[TextUnit]");
      break;
    case KX_MRK_WORD:
      std::printf("[Word]");
      break;
    case KX_MRK_BOOKMARK:
      std::printf("[BookMark=%u]", marker.bookmark_id);
      break;
    default:
      std::printf("[Type=%u]", marker.type);
  }
  std::printf(" %u\tSrcPos=%u SrcLen=%u\n", marker.destination_position, marker.source_position,
              marker.source_length);
}

// Phonemes run on along one line until a text unit or prompt marker ends it. A marker without
// lip-sync data prints no symbol.
void PrintBriefly(const KX_MARKINFO& marker, const KX_LIPSYNC* lip_sync) {
  if (lip_sync != nullptr) std::printf("%s", lip_sync->phoneme);
  if (marker.type == KX_MRK_TEXTUNIT || marker.type == KX_MRK_PROMPT) std::printf("\n");
}

}  // namespace

bool Output::Open() {
  // With no file to write, file_ stays null, which Take and Close read as nothing to do.
  if (options_.output_file.empty() || options_.no_output) return true;
  if (vplatform_file_Open(options_.output_file.c_str(), "wb", &file_) == KX_OK) return true;
  PrintFileError("Can't open ", options_.output_file);
  return false;
}

bool Output::Close() {
  if (file_ == nullptr) return true;
  // file_ is cleared before the result is known, so the Close in the destructor finds null and
  // neither closes nor reports twice. The close stands first in the condition, so that it also
  // happens after a failed write.
  if (vplatform_file_Close(std::exchange(file_, nullptr)) == KX_OK && !write_failed_) return true;
  PrintFileError("Can't write ", options_.output_file);
  return false;
}

KX_ERROR Output::CbOutNotifyToFile(KX_HINSTANCE instance, void* self, KX_CALLBACKMSG* message,
                                   void*) {
  // The engine gets KX_OK even when a write has failed; the failure waits in write_failed_ until
  // Close.
  static_cast<Output*>(self)->Receive(instance, *message);
  return KX_OK;
}

void Output::Receive(KX_HINSTANCE instance, KX_CALLBACKMSG& message) {
  auto* data = static_cast<KX_OUTDATA*>(message.data);
  switch (message.id) {
    case KX_MSG_BEGINPROCESS:
      std::printf("KX_MSG_BEGINPROCESS%s", is_brief() ? "" : "\n");
      break;
    case KX_MSG_ENDPROCESS:
      std::printf("%sKX_MSG_ENDPROCESS\n", is_brief() ? "\n" : "");
      break;
    // The same two buffers are lent out at each request, so Take has to be done with them when it
    // returns.
    case KX_MSG_OUTBUFREQ:
      *data = {0, sizeof samples_, samples_, sizeof markers_, markers_};
      break;
    case KX_MSG_OUTBUFDONE:
      Take(instance, *data);
      break;
  }
}

void Output::Take(KX_HINSTANCE instance, const KX_OUTDATA& data) {
  if (file_ != nullptr && !write_failed_) {
    // With an element size of 1 the counts are bytes, and a short write sets the flag. No write
    // follows a failed one, but markers are still printed.
    write_failed_ = vplatform_file_Write(data.pcm, 1, data.pcm_size, file_) != data.pcm_size;
  }
  if (is_verbose()) {
    std::printf("KX_MSG_OUTBUFDONE: %zu samples, %u markers\n", data.pcm_size / sizeof(int16_t),
                data.marker_count);
  }
  for (const KX_MARKINFO& marker : std::span(data.markers, data.marker_count)) {
    KX_LIPSYNC lip_sync;
    // For other marker types the engine is not asked and lip_sync stays unset; hence the flag,
    // which makes the calls below pass null.
    const bool has_lip_sync = marker.type == KX_MRK_PHONEME &&
                              kx_ttsGetLipSyncInfo(instance, marker.phoneme_id, &lip_sync) == KX_OK;
    if (is_verbose()) PrintMarker(marker, has_lip_sync ? &lip_sync : nullptr);
    if (is_brief()) PrintBriefly(marker, has_lip_sync ? &lip_sync : nullptr);
  }
}

}  // namespace textspeak
