// The word parser's two output streams, and the steps that turn the output sentence's internal
// markers into the records that the rest of the engine reads.
#pragma once

#include "common/runtime/log.h"
#include "core/streams/stream.h"
#include "fe/input/blocks/data_container.h"

namespace kx {

class WordOutput {
 public:
  WordOutput(const Log& log, Heap heap, DataContainer& data)
      : log_(log), data_(data), records_(heap) {}

  TextWriter text;
  MarkerWriter markers;

  // Writes a sentence whose words are separated by blanks.
  ErrorCode WritePlainSentence();

  // The steps that every kind of sentence takes.

  // Fails unless the sentence begins with a sync marker.
  ErrorCode CheckSyncMarker() const;
  // `traced_as` is the content type under which the text goes to the tuning log.
  ErrorCode WriteText(std::string_view sentence, const char* traced_as);
  // Drops deleted and repeated markers, closes phonetic regions and adds the NLU markers. The
  // markers hold pointers to their strings by now.
  ErrorCode FinishMarkers();
  // Without text, a lone sync marker is not written.
  ErrorCode WriteMarkers(bool text_written);

  void Trace(const char* label) const;

 private:
  void DropUnwantedMarkers();
  ErrorCode MarkerPostProcessing();
  ErrorCode InsertNLUMarkers();
  ErrorCode InsertNluMarker(size_t index, IntMarkerT place, std::string_view prefix,
                            std::string_view annotation);

  Log log_;
  DataContainer& data_;
  Vector<MarkerT> records_;
};

}  // namespace kx
