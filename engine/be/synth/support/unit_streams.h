// The streams of a stage that turns selected units into audio, and the sink that drains its output.
#pragma once

#include "be/synth/support/phoneme_block.h"
#include "core/streams/stream_opener.h"
#include "interfaces/synth_output_sink.h"

namespace kx::synth {

class UnitStreams {
 public:
  enum class Pitch { kRead, kIgnored };

  explicit UnitStreams(const Log& log) : opener_(log) {}

  ErrorCode ObjOpen(const ResourceBundle& rsrc);
  ErrorCode Open(SafeHandle streams, u32 sample_rate, Pitch pitch);
  ErrorCode Close() { return opener_.CloseStreams(); }

  // Reads all the input as one block, which has only markers when no phonemes are waiting. Layers
  // that do not agree in length are kBadArgument.
  ErrorCode Read(PhonemeBlock& block);
  // Consumes what Read has read, and ends the output when the input has nothing more to give.
  ErrorCode FinishBlock();

  // Lets the engine deliver what has been written. `next_size` is the samples that it takes next.
  ErrorCode ProcessResults(SinkMode mode, u32& next_size);

  SampleWriter audio_out;
  MarkerWriter markers_out;

 private:
  ErrorCode ReadPhonemes(PhonemeBlock& block) const;

  StreamOpener opener_;
  SharedObject<ISynthOutputSink> sink_;
  AudioContentType audio_type_;
  TextReader symbols_;
  StreamReader<u32> unit_ids_;
  StreamReader<PitchRatios> pitch_;
  StreamReader<u8> marker_counts_;
  TextReader plosive_classes_;
  StreamReader<u16> pauses_;
  MarkerReader markers_in_;
  size_t markers_taken_ = 0;
};

}  // namespace kx::synth
