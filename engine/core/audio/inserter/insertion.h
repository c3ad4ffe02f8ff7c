// One piece of fetched audio on its way into the output stream, a block at a time.
#pragma once

#include "common/dsp/wsola.h"
#include "common/runtime/log.h"
#include "core/streams/stream.h"
#include "interfaces/audio_fetch.h"

namespace kx {

enum class InserterEvent {
  kNoFetcher = 2560,
  kCannotFetch = 2561,
  kCannotWriteMarkers = 2570,
  kCannotReadMarkers = 2571,
  kNoStreamService = 2574,
  kOutOfMemory = 2577,
  kCannotWriteAudio = 2578,
  kCannotSetParameter = 2579,
  kCannotOpen = 2580,
};

class Insertion {
 public:
  struct Block {
    u32 size = 0;  // samples to read at most
    u32 volume = 0;
    u32 rate = 0;  // percent
  };

  Insertion(const Log& log, Heap heap, SampleWriter& out)
      : log_(log), out_(out), scaler_(heap), scaled_(heap), samples_(heap) {}
  Insertion(const Insertion&) = delete;
  Insertion& operator=(const Insertion&) = delete;
  ~Insertion() { InsertAudioEnd().Ignore(); }

  ErrorCode ObjOpen(u32 sample_rate);

  // `name` is the key of audio that has been fetched, or else a URI. Whether it is time-scaled is
  // settled here, since the time-scaler holds samples back from block to block. Audio that cannot
  // be fetched or opened is skipped: the insertion then does not run.
  ErrorCode Begin(ObjectRef<ITFAudioUri> fetcher, std::string_view name, bool time_scaled);
  bool is_running() const { return !stream_.is_null(); }
  // Writes the next block, and ends the insertion behind the last.
  ErrorCode InsertAudio(const Block& block);
  ErrorCode InsertAudioEnd();

 private:
  ErrorCode OpenStream(std::string_view key);
  ErrorCode Read(std::span<i16>& samples, u32 volume);
  ErrorCode InsertTimeScaled(const Block& block);
  ErrorCode InsertDirectly(const Block& block);
  ErrorCode ReportWrite(ErrorCode code) const;

  Log log_;
  SampleWriter& out_;
  WSOLA scaler_;
  Vector<i16> scaled_;
  Vector<i16> samples_;

  ObjectRef<ITFAudioUri> fetcher_;
  SafeHandle stream_;
  std::string_view uri_;  // the fetcher's
  u32 remaining_ = 0;
  bool time_scaled_ = false;
};

}  // namespace kx
