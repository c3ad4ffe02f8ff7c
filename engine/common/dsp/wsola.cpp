#include "common/dsp/wsola.h"

#include "common/dsp/downsample.h"
#include "common/dsp/fxd.h"

namespace kx {
namespace {

constexpr u32 kOverlapMs = 10;
constexpr u32 kDeviationMs = 4;

// Below this the search would reach beyond the work buffers.
constexpr u32 kMinSampleRate = 500;
constexpr u32 kMaxSampleRate = 65535;

// A sample's tag is its block's id, or 0 for the silence before the signal. The silence behind the
// signal has the last id and this mark.
constexpr u8 kEndMark = 0x80;
constexpr u8 kIdMask = 0x7f;

// How often NextBlockId leads from one id to the other.
u32 Distance(WSOLA::BlockId from, WSOLA::BlockId to) {
  return (to + WSOLA::kMaxBlockId - from) % WSOLA::kMaxBlockId;
}

i64 Correlate(std::span<const i32> a, std::span<const i32> b) {
  i64 sum = 0;
  for (size_t k = 0; k < a.size(); ++k) sum += i64{a[k]} * b[k];
  return sum;
}

}  // namespace

WSOLA::WSOLA(Heap heap) : window_(heap), buffers_{WorkBuffer(heap), WorkBuffer(heap)} {}

ErrorCode WSOLA::Create(u32 sample_rate) {
  if (sample_rate < kMinSampleRate || sample_rate > kMaxSampleRate) {
    return kSynthModule.Error(Reason::kBadArgument);
  }
  overlap_ = sample_rate * kOverlapMs / 1000;
  deviation_ = sample_rate * kDeviationMs / 1000;
  analysis_hop_ = overlap_;
  rate_ = kUnchangedRate;
  for (WorkBuffer& buffer : buffers_) {
    for (u32 level = 0; level < buffer.levels.size(); ++level) {
      KX_TRY(kSynthModule.Relabel(buffer.levels[level].SetLength(buffer_length() >> level)));
    }
  }
  KX_TRY(kSynthModule.Relabel(CreateOLAWindow()));
  Initialise();
  return kOk;
}

ErrorCode WSOLA::CreateOLAWindow() {
  constexpr u32 kPiQ16 = 205887;
  constexpr i32 kOneQ16 = 65536;
  KX_TRY(window_.Resize(2 * overlap_));
  for (u32 i = 0; i < window_.size(); ++i) {
    const i32 cosine = tts_kx_fxd_S32CosS32(static_cast<i32>(i * kPiQ16 / overlap_));
    window_[i] = static_cast<u16>(std::min((kOneQ16 - cosine) >> 1, kOneQ16 - 1));
  }
  return kOk;
}

void WSOLA::Initialise() {
  for (WorkBuffer& buffer : buffers_) {
    buffer.full().Reset();
    buffer.is_decimated = false;
    buffer.segment = 0;
  }
  state_ = State::kNewFrame;
  consumed_ = 0;
  produced_ = 0;
  output_id_ = 0;
  blocks_.fill({});
}

void WSOLA::SetTimeScaleFactor(i32 rate) {
  if (rate < 1) return;
  const i64 hop = i64{overlap_} * rate / kUnchangedRate;
  analysis_hop_ = static_cast<u32>(std::clamp<i64>(hop, 1, buffer_length()));
}

WSOLA::Progress WSOLA::TimeScaleInputBuffer(const Block& block, std::span<i16> output) {
  if (state_ == State::kReset) Initialise();
  Status status = Status::kNeedsInput;
  while (status == Status::kNeedsInput) {
    if (state_ == State::kNewFrame) BeginFrame(block.rate);
    if (state_ == State::kFill) {
      if (!Fill(block)) return {};
      newer().segment = is_scaling() ? FindBestSegment() : older().segment;
      emitted_ = 0;
      state_ = State::kOutput;
    }
    status = OutputSegment(output);
  }
  return {status, std::exchange(produced_, 0), output_id_};
}

// ---- Input ----

void WSOLA::BeginFrame(i32 rate) {
  if (rate != rate_) {
    rate_ = rate;
    SetTimeScaleFactor(rate);
  }
  newer_index_ = 1 - newer_index_;
  newer().is_decimated = false;
  filled_ = buffer_length() - analysis_hop_;
  std::ranges::copy(older().full().values().last(filled_), newer().full().values().begin());
  std::ranges::copy(older().full().tags().last(filled_), newer().full().tags().begin());
  state_ = State::kFill;
}

// False when the block is used up before the frame can go on.
bool WSOLA::Fill(const Block& block) {
  const std::span<i32> values = newer().full().values().subspan(filled_);
  const std::span<u8> tags = newer().full().tags().subspan(filled_);
  const auto unread = block.samples.subspan(std::min<size_t>(consumed_, block.samples.size()));
  const auto taken = static_cast<u32>(std::min(unread.size(), values.size()));

  last_input_id_ = std::max<u8>(block.id & kIdMask, 1);
  std::ranges::copy(unread.first(taken), values.begin());
  std::ranges::fill(tags.first(taken), last_input_id_);
  filled_ += taken;
  consumed_ += taken;
  if (taken < unread.size()) return true;

  if (!block.is_last) {
    consumed_ = 0;
    return false;
  }
  std::ranges::fill(values.subspan(taken), 0);
  std::ranges::fill(tags.subspan(taken), last_input_id_ | kEndMark);
  return true;
}

// ---- Search ----

void WSOLA::WorkBuffer::Decimate() {
  if (std::exchange(is_decimated, true)) return;
  const Downsample decimator = Downsample::Generate(Downsample::Type::kCorrelation);
  for (size_t level = 1; level < levels.size(); ++level) {
    decimator.VectorNC(levels[level - 1], levels[level]);
  }
}

// Tries every position at a quarter of the rate, and refines the best at the two higher rates.
u32 WSOLA::FindBestSegment() {
  constexpr u32 kCoarsestLevel = 2;
  constexpr u32 kSpread = 3;
  older().Decimate();
  newer().Decimate();
  u32 best = BestCandidate(kCoarsestLevel, 0, deviation_ / 2);
  for (u32 level = kCoarsestLevel; level-- > 0;) {
    best = BestCandidate(level, std::max(2 * best, kSpread) - kSpread, 2 * best + kSpread);
  }
  return best;
}

// The earliest position with the highest positive likeness to the natural continuation of the old
// segment, or `first` when there is none.
u32 WSOLA::BestCandidate(u32 level, u32 first, u32 end) {
  const std::span<const i32> continuation = older().levels[level].values().subspan(
      (older().segment + overlap_) >> level, (2 * overlap_) >> level);
  const std::span<const i32> candidates = newer().levels[level].values();
  u32 best = first;
  i64 best_score = 0;
  for (u32 position = first; position < end; ++position) {
    const i64 score = Correlate(continuation, candidates.subspan(position, continuation.size()));
    if (score > best_score) {
      best_score = score;
      best = position;
    }
  }
  return best;
}

// ---- Output ----

// Emits the frame's overlap, one run of equal tags at a time. Answers kNeedsInput when it is out
// and there is room for more.
WSOLA::Status WSOLA::OutputSegment(std::span<i16> output) {
  const std::span<u8> tags = older().full().tags().subspan(older().segment + overlap_, overlap_);
  produced_ = std::min(produced_, static_cast<u32>(output.size()));
  if (output_id_ == 0) {
    while (emitted_ < overlap_ && tags[emitted_] == 0) ++emitted_;
  }

  bool is_full = false;
  while (emitted_ < overlap_ && !is_full) {
    FollowTag(tags[emitted_]);
    if ((tags[emitted_] & kEndMark) != 0) {
      CompleteBlocksBefore(last_input_id_);
      Begin(last_input_id_).phase = BlockOutput::Phase::kComplete;
      state_ = State::kReset;
      return Status::kFlushed;
    }
    const std::span<i16> room = output.subspan(produced_);
    const auto run = tags.subspan(emitted_, std::min<size_t>(room.size(), overlap_ - emitted_));
    auto run_end = run.end();
    if (!run.empty() && run.back() != output_id_) {
      run_end = std::ranges::find_if(run, [&](u8 tag) { return tag != output_id_; });
    }
    Emit(room.first(static_cast<size_t>(run_end - run.begin())));
    is_full = produced_ == output.size();
  }
  if (emitted_ == overlap_) state_ = State::kNewFrame;
  return is_full ? Status::kOutputFull : Status::kNeedsInput;
}

void WSOLA::Emit(std::span<i16> output) {
  const auto fading = older().full().values().subspan(older().segment + overlap_ + emitted_);
  const auto count = static_cast<u32>(output.size());
  if (is_scaling()) {
    const auto rising = newer().full().values().subspan(newer().segment + emitted_);
    const auto fade_in = window_.span().subspan(emitted_);
    const auto fade_out = window_.span().subspan(overlap_ + emitted_);
    for (size_t i = 0; i < count; ++i) {
      output[i] = Saturate16(((rising[i] * fade_in[i]) >> 16) + ((fading[i] * fade_out[i]) >> 16));
    }
  } else {
    for (size_t i = 0; i < count; ++i) output[i] = Wrap16(fading[i]);
  }
  blocks_[output_id_].count += count;
  produced_ += count;
  emitted_ += count;
}

// ---- Keeping count of the blocks ----

// Moves the output on to the tag's block. Slow rates repeat earlier input: such a sample is counted
// with the block now being output, and takes its id.
void WSOLA::FollowTag(u8& tag) {
  const BlockId id = tag & kIdMask;
  if (id == output_id_) return;
  if (IsStillToCome(id)) {
    CompleteBlocksBefore(id);
    output_id_ = id;
  } else {
    tag = (tag & kEndMark) | output_id_;
  }
  Begin(output_id_);
}

bool WSOLA::IsStillToCome(BlockId id) const {
  if (id == 0 || output_id_ == 0) return id != 0;
  return Distance(output_id_, id) <= Distance(output_id_, last_input_id_);
}

WSOLA::BlockOutput& WSOLA::Begin(BlockId id) {
  BlockOutput& block = blocks_[id];
  if (block.phase == BlockOutput::Phase::kUnused) block.count = 0;
  block.phase = BlockOutput::Phase::kRunning;
  return block;
}

// Fast rates skip whole blocks; these are complete with no output.
void WSOLA::CompleteBlocksBefore(BlockId end) {
  for (BlockId id = output_id_; id != end; id = NextBlockId(id)) {
    Begin(id).phase = BlockOutput::Phase::kComplete;
  }
}

bool WSOLA::TakeCompletion(BlockId id) {
  if (id > kMaxBlockId || blocks_[id].phase != BlockOutput::Phase::kComplete) return false;
  blocks_[id].phase = BlockOutput::Phase::kUnused;
  return true;
}

u32 WSOLA::GetOutputLength(BlockId id, bool& done) {
  done = TakeCompletion(id);
  return id <= kMaxBlockId ? blocks_[id].count : 0;
}

}  // namespace kx
