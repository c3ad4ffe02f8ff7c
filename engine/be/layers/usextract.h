// Turns the sentence in the linguistic database into feature layers, for both back ends.
//
//   KX_TRY(extractor_.ProcessStart(sentence, voice, end_of_input));
//   if (extractor_.HasSpeech()) {
//     KX_TRY(extractor_.allocateLayers(extractor_.layers().phoneme_count));
//     KX_TRY(extractor_.Process(sentence));
//     ...  // the layers and their markers no longer depend on the database
//   }
//   extractor_.ProcessEnd();
//
// Events carry the caller's module, result codes always that of unit selection.
#pragma once

#include "be/layers/layers.h"
#include "common/runtime/resource_bundle.h"
#include "common/sentence/sentence.h"

namespace kx {

inline constexpr ModuleInfo tts_kx_modInfoFeatextract{"FEATEXTRACT", "5.0", 207};

class Usextract {
 public:
  static constexpr size_t kMaxPhonemes = INT16_MAX;
  // What callers add to the phoneme count for each prompt when they allocate.
  static constexpr size_t kSpareSlotsPerPrompt = 4;

  Usextract(Heap heap, const Log& log)
      : log_(log), layers_(heap), phonetics_(heap), behind_(heap) {}
  // One that fetches the audio that a sentence inserts before it plans the speech around it.
  Usextract(const ResourceBundle& rsrc, const Log& log)
      : log_(log), rsrc_(&rsrc), layers_(rsrc.heap), phonetics_(rsrc.heap), behind_(rsrc.heap) {}

  // Checks and repairs the sentence, copies its markers, and counts its slots and prompts. The
  // voice must stay until ProcessEnd. After a failure no sentence is held.
  ErrorCode ProcessStart(const Sentence& sentence, const UsextractVoiceConfig& voice,
                         bool& end_of_input);
  // Whether there are at least the two outer silences.
  bool HasSpeech() const { return layers_.phoneme_count >= kOuterSilences; }
  ErrorCode allocateLayers(size_t slot_count) { return layers_.Allocate(log_, slot_count); }
  // Recorded prompts lower the phoneme count; hundreds of markers at the end may raise it.
  ErrorCode Process(const Sentence& sentence);
  // May be called at any time.
  void ProcessEnd() { layers_.End(log_); }

  UsextractLayers& layers() { return layers_; }
  const UsextractLayers& layers() const { return layers_; }

 private:
  static constexpr size_t kOuterSilences = 2;

  ErrorCode Prepare(const Sentence& sentence, const UsextractVoiceConfig& voice,
                    bool& end_of_input);
  ErrorCode CountSlots(const Sentence& sentence);
  ErrorCode UnifySyllableMarks(Word word);

  Log log_;
  const ResourceBundle* rsrc_ = nullptr;
  UsextractLayers layers_;
  mrblstring phonetics_;
  Vector<MarkerT> behind_;  // room for moving markers
};

}  // namespace kx
