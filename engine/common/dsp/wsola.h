// The time-scaler: it changes the duration of 16-bit speech but not its pitch, by waveform-
// similarity overlap-add.
//
// Each frame moves a work buffer one analysis hop through the input, looks in it for the segment
// that best continues the previous one, and cross-fades to it for one synthesis hop. At rate 100
// nothing is searched or mixed, and the output is the input.
//
// Input comes in blocks, each with an id from 1 to 127 that its samples carry through the buffers,
// so that a caller can learn how much output a block gave.
#pragma once

#include <array>

#include "common/dsp/synth_module.h"
#include "common/dsp/vect.h"

namespace kx {

class WSOLA {
 public:
  using BlockId = u8;
  static constexpr BlockId kMaxBlockId = 127;
  static constexpr BlockId NextBlockId(BlockId id) { return id % kMaxBlockId + 1; }

  // Rates are in percent: 200 is twice as fast. Those above 420 count as 420.
  static constexpr i32 kUnchangedRate = 100;

  struct Block {
    std::span<const i16> samples;
    i32 rate = kUnchangedRate;
    bool is_last = false;  // flush the signal's tail behind this block
    BlockId id = 1;        // that of the block before, or its successor
  };

  enum class Status : u8 {
    kNeedsInput,  // the block is used up; what it gave so far waits in the output buffer
    kOutputFull,  // call again with the same block and a new output buffer
    kFlushed,     // the signal has ended; the next call starts a new one
  };

  struct Progress {
    Status status = Status::kNeedsInput;
    // Unless more input is needed: the samples in the output buffer, and the block being output.
    u32 count = 0;
    BlockId id = 0;
  };

  explicit WSOLA(Heap heap);

  // Allocates all that the time-scaler needs; call it again for another sampling rate. A rate below
  // 500 Hz or above 65535 Hz is kBadArgument. After a failure only Create and Remove may be called.
  ErrorCode Create(u32 sample_rate);
  // Gives the memory back, if there is any.
  void Remove() { *this = WSOLA(window_.heap()); }

  // Drops what is buffered and starts a new signal.
  void Initialise();

  // Sets the analysis hop until a block comes with another rate. A rate below 1 is ignored.
  void SetTimeScaleFactor(i32 rate);

  // After kNeedsInput, the next call must pass the same output buffer.
  Progress TimeScaleInputBuffer(const Block& block, std::span<i16> output);

  // The samples that a block has given. `done` tells, once, that no more will come.
  u32 GetOutputLength(BlockId id, bool& done);

  // Runs a whole block. Every time `buffer` fills, and at the signal's end, its samples go to
  // `write`, a function from std::span<const i16> to ErrorCode; `written` is their total. Pass the
  // same buffer for the whole signal. A failed write ends the signal and is returned.
  template <class Write>
  ErrorCode rateChange_bet4_approach(const Block& block, std::span<i16> buffer, u32& written,
                                     Write&& write) {
    written = 0;
    if (buffer.empty()) return kSynthModule.Error(Reason::kBadArgument);
    for (Progress progress{Status::kOutputFull}; progress.status == Status::kOutputFull;) {
      progress = TimeScaleInputBuffer(block, buffer);
      if (progress.count == 0) break;
      if (const ErrorCode code = write(std::span<const i16>(buffer.first(progress.count)));
          code.failed()) {
        Initialise();
        return code;
      }
      written += progress.count;
    }
    return kOk;
  }

  // The same for a caller that numbers its blocks: `input_id` is given to the block and moves on
  // once that is used up; `output_id` moves past the blocks that are complete.
  template <class Write>
  ErrorCode rateChange(Block block, std::span<i16> buffer, u32& written, BlockId& input_id,
                       BlockId& output_id, Write&& write) {
    block.id = input_id;
    KX_TRY(rateChange_bet4_approach(block, buffer, written, write));
    while (TakeCompletion(output_id)) output_id = NextBlockId(output_id);
    if (!block.is_last) input_id = NextBlockId(input_id);
    return kOk;
  }

 private:
  enum class State : u8 { kReset, kNewFrame, kFill, kOutput };

  struct BlockOutput {
    enum class Phase : u8 { kUnused, kRunning, kComplete };
    Phase phase = Phase::kUnused;
    u32 count = 0;
  };

  // A stretch of input at the full rate, and at a half and a quarter of it for the search.
  struct WorkBuffer {
    explicit WorkBuffer(Heap heap) : levels{Vect(heap), Vect(heap), Vect(heap)} {}
    Vect& full() { return levels[0]; }
    void Decimate();

    std::array<Vect, 3> levels;
    bool is_decimated = false;
    u32 segment = 0;  // where the chosen segment starts
  };

  WorkBuffer& newer() { return buffers_[newer_index_]; }
  WorkBuffer& older() { return buffers_[1 - newer_index_]; }
  u32 buffer_length() const { return 3 * (overlap_ + deviation_); }
  bool is_scaling() const { return rate_ != kUnchangedRate; }

  ErrorCode CreateOLAWindow();

  void BeginFrame(i32 rate);
  bool Fill(const Block& block);
  u32 FindBestSegment();
  u32 BestCandidate(u32 level, u32 first, u32 end);
  Status OutputSegment(std::span<i16> output);
  void Emit(std::span<i16> output);

  void FollowTag(u8& tag);
  bool IsStillToCome(BlockId id) const;
  BlockOutput& Begin(BlockId id);
  void CompleteBlocksBefore(BlockId end);
  bool TakeCompletion(BlockId id);

  u32 overlap_ = 0;    // also the synthesis hop
  u32 deviation_ = 0;  // the search covers twice as many positions
  u32 analysis_hop_ = 0;
  i32 rate_ = kUnchangedRate;
  Vector<u16> window_;  // Q16, rising over one overlap and falling over the next
  std::array<WorkBuffer, 2> buffers_;
  u32 newer_index_ = 0;

  State state_ = State::kReset;
  u32 consumed_ = 0;  // of the input block
  u32 filled_ = 0;    // of the newer work buffer
  u32 emitted_ = 0;   // of the frame's overlap
  u32 produced_ = 0;  // in the output buffer

  std::array<BlockOutput, kMaxBlockId + 1> blocks_;
  BlockId last_input_id_ = 0;
  BlockId output_id_ = 0;  // 0 until the signal's first sample is out
};

}  // namespace kx
