// Each list is asked for twice: for its length, then for its records.
#include "voice_lists.h"

#include <memory>

#include "console.h"

namespace textspeak {
namespace {

// `get(records, &count)` is the API's function `call`; `print(index, record)` may fail.
template <class Record, class Get, class Print>
bool PrintList(const char* title, const char* call, Get get, Print print) {
  std::printf("%s available: ", title);
  uint16_t count = 0;
  // The title has left the line open, so an error here starts with a line break.
  if (!Succeeded(get(nullptr, &count), call, "\n")) return false;
  std::printf("%u\n", count);
  // A count of 0 still gives a non-null array, so an empty list goes on to the second call and
  // prints no records.
  const std::unique_ptr<Record[]> records(new (std::nothrow) Record[count]);
  if (!records) {
    std::printf("Failed to allocate memory");
    return false;
  }
  // The count goes back in with the array, and the loop uses what the call leaves in it.
  if (!Succeeded(get(records.get(), &count), call)) return false;
  for (int i = 0; i < count; ++i) {
    // A failure inside a nested list ends the outer lists too.
    if (!print(i, records[i])) return false;
  }
  return true;
}

bool PrintSpeechDatabases(KX_HCLASS engine, const char* language, const char* voice) {
  return PrintList<KX_SPEECHDBINFO>(
      "    Number of speech DBs", "kx_ttsGetSpeechDBList",
      [&](KX_SPEECHDBINFO* records, uint16_t* count) {
        return kx_ttsGetSpeechDBList(engine, language, 0, voice, records, count);
      },
      [](int index, const KX_SPEECHDBINFO& it) {
        std::printf("    %d>> %s, %hu kHz, %s\n", index, it.voice_model, it.frequency, it.version);
        return true;
      });
}

// The outer records stay allocated while a nested list is printed, so names taken from them can be
// passed on.
bool PrintVoices(KX_HCLASS engine, const char* language) {
  return PrintList<KX_VOICEINFO>(
      "  Number of voices", "kx_ttsGetVoiceList",
      [&](KX_VOICEINFO* records, uint16_t* count) {
        return kx_ttsGetVoiceList(engine, language, 0, records, count);
      },
      [&](int index, const KX_VOICEINFO& it) {
        std::printf("  %d>> %s, %s, %s\n", index, it.voice, it.age, it.gender);
        return PrintSpeechDatabases(engine, language, it.voice);
      });
}

}  // namespace

// The lists nest, as the print callback of a record asks for the next list. Two languages with
// three voices each make 1 + 2 + 6 = 9 lists, so 18 calls of the engine.
bool PrintVoiceLists(KX_HCLASS engine) {
  return PrintList<KX_LANGUAGE>(
      "Number of languages", "kx_ttsGetLanguageList",
      [&](KX_LANGUAGE* records, uint16_t* count) {
        return kx_ttsGetLanguageList(engine, records, count);
      },
      [&](int index, const KX_LANGUAGE& it) {
        std::printf("%d>> %s, %s, %d, %s\n", index, it.name, it.code, it.id, it.version);
        return PrintVoices(engine, it.name);
      });
}

}  // namespace textspeak
