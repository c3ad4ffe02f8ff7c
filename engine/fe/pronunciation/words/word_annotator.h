// Gives each word what the markers say about it: its language, its reading code and its annotation.
// The words between the start and the end of a span ("S_CLASS:x", "E_CLASS:x") get "I_CLASS:x".
#pragma once

#include "common/sentence/nlu_string.h"
#include "common/sentence/sentence.h"

namespace kx::words {

class WordAnnotator {
 public:
  explicit WordAnnotator(Heap heap) : open_spans_(heap), annotation_(heap), language_(heap) {}

  // A span may run over several sentences, but not beyond a request.
  void StartRequest() { open_spans_.Clear(); }
  void StartSentence(std::span<const MarkerT> markers, std::string_view native_language);

  // For the words in their order, with their part of speech set. `language`, unless empty, goes
  // before that of the markers.
  ErrorCode Annotate(Word word, std::string_view language);

 private:
  ErrorCode TakeEntry(const NluEntry& entry);
  ErrorCode EndSpans(const NluEntry& end);

  std::span<const MarkerT> markers_;  // those that no word has taken
  u32 base_ = 0;
  std::string_view native_language_;
  std::string_view marked_language_;
  mrblstring open_spans_;  // in their "I_" form
  mrblstring annotation_;
  mrblstring language_;
};

}  // namespace kx::words
