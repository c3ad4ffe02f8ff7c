/*
 * Runs borrowed input through a time-scaler at the current rate and sends the result on in the
 * target's buffers. ScaleBlock cuts the input into segments; Obey applies a marker and Hold ties
 * it to a numbered input block before ScaleSegment feeds the samples behind it. PlaceMarkers later
 * turns block numbers into output positions, and HandOver sends samples and placed markers
 * together. A task must open with kGetBuffer, which resets progress_, and an empty output_ means
 * that it is over.
 */
#include "be/synth/output/rate_stage.h"

namespace kx::synth {
namespace {

using control::kRate;

constexpr ModuleInfo kTsmModule{"TSM", "5.0", kSynthModule.id};
constexpr std::string_view kRateInWordsParameter = "ratewpm";
constexpr std::string_view kPauseStatusParameter = "pausestatus";

constexpr u32 kMinInputMs = 128;
// Leaves the time-scaler enough ids to tell the blocks to come from those that are past.
constexpr u32 kMaxOpenBlocks = WSOLA::kMaxBlockId / 3;

}  // namespace

RateStage::RateStage(const ResourceBundle& rsrc, OutputTarget& target)
    : params_(*rsrc.paramc),
      log_(rsrc, kTsmModule),
      target_(target),
      rate_guard_(rsrc),
      speed_guard_(rsrc),
      subscription_(rsrc, this),
      scaler_(rsrc.heap),
      input_(rsrc.heap),
      markers_(rsrc.heap) {}

ErrorCode RateStage::ObjOpen(u32 sample_rate) {
  sample_rate_ = sample_rate;
  KX_TRY(scaler_.Create(sample_rate));
  KX_TRY(params_.ParamSetStr(kPauseStatusParameter, "0"));
  KX_TRY(speed_guard_.OpenForRange<kWordsPerMinute>());
  KX_TRY(rate_guard_.OpenForRange<kRate>());
  KX_TRY(params_.ParamSetUInt(kRateInWordsParameter, u32(WordsPerMinuteAt(kRate.Get(params_)))));
  return subscription_.Add(kRateInWordsParameter);
}

// ---- The rate in words per minute ----

i64 RateStage::WordsPerMinuteAt(i64 rate) const {
  // Half the standard is added to round to the nearest: were the standard 100 and the speed 170, a
  // rate of 105 would give (17850 + 50) / 100 = 179.
  return (rate * kWordsPerMinute.Get(params_) + kRate.standard / 2) / kRate.standard;
}

u32 RateStage::RateOf(i64 words_per_minute) const {
  return kRate.Clamp(words_per_minute * kRate.standard / kWordsPerMinute.Get(params_));
}

ErrorCode RateStage::ParamCheckChange(std::string_view, std::string_view value, bool& allow) const {
  const i64 wanted = tts_kx_QZ_atou(value);
  allow = wanted >= WordsPerMinuteAt(kRate.minimum) && wanted <= WordsPerMinuteAt(kRate.maximum);
  return allow ? kOk : kSynthModule.Error(Reason::kValueRefused);
}

ErrorCode RateStage::ParamLearnChange(std::string_view, std::string_view value) {
  return params_.ParamRipple(kRate.name, tts_kx_QZ_utoa(RateOf(tts_kx_QZ_atou(value))));
}

// ---- Input ----

ErrorCode RateStage::Process(ChainMode mode, std::span<i16>& buffer, std::span<MarkerT> markers) {
  ErrorCode result = mode == ChainMode::kGetBuffer
                         ? StartTask()
                         : ScaleBlock(buffer, markers, mode == ChainMode::kLastBlock);
  // A failure ends the task, and the end of a task cancels a running pause, so that the pause
  // status is not left at 1.
  if (result.failed()) output_ = {};
  if (output_.empty()) result.KeepFirstFailure(SetPause(0));
  buffer = output_.empty() ? std::span<i16>() : input_.span();
  return result;
}

ErrorCode RateStage::StartTask() {
  output_ = {};
  markers_.Clear();
  progress_ = {};
  scaler_.Initialise();
  KX_TRY(SetPause(0));
  KX_TRY(target_.Process(ChainMode::kGetBuffer, output_, {}));
  // At 22050 Hz the input buffer has at least 22050 * 128 / 1000 = 2822 samples, however small the
  // target's buffer is.
  return input_.Resize(std::max<size_t>(output_.size(), sample_rate_ * kMinInputMs / 1000));
}

// A segment ends at the next marker, or where a pause does.
ErrorCode RateStage::ScaleBlock(std::span<const i16> samples, std::span<MarkerT> markers,
                                bool is_last) {
  if (output_.empty()) return kSynthModule.Error(Reason::kWrongState);
  for (const MarkerT& marker : markers) {
    if (marker.cur_pos < samples.size() || marker.cur_pos == 0) continue;
    KX_LOG(log_, kLogNotice, "ERROR: Mrk[%d] (tot:%d) with posCur %lu > %lu",
           int(&marker - markers.data()), int(markers.size()), size_t{marker.cur_pos},
           samples.size());
  }
  LimitToBlock(markers, samples.size());

  size_t start = 0;
  // The body runs once even without samples, so an empty last block still tells the time-scaler
  // that the input ends. Otherwise the inner loop leaves the next marker ahead of start, so length
  // is above zero and the loop moves on.
  do {
    for (; !markers.empty() && markers.front().cur_pos <= start; markers = markers.subspan(1)) {
      KX_TRY(Obey(markers.front()));
      KX_TRY(Hold(markers.front()));
    }
    size_t length = (markers.empty() ? samples.size() : markers.front().cur_pos) - start;
    // With 300 samples of pause left and the next marker 1000 ahead, 300 pass unscaled and the
    // next round takes the other 700 at the set rate.
    if (pause_left_ > 0) length = std::min(length, pause_left_);
    KX_TRY(
        ScaleSegment(samples.subspan(start, length), is_last && start + length == samples.size()));
    if (pause_left_ > 0) KX_TRY(SetPause(pause_left_ - length));
    start += length;
  } while (start < samples.size() && !output_.empty());
  return kOk;
}

ErrorCode RateStage::Obey(const MarkerT& marker) {
  switch (marker.type) {
    case MARKER_SET_RATE_100:
      return kRate.Propose(params_, marker.value());
    case MARKER_SET_RATE_WPM:
      return kRate.Propose(params_, RateOf(marker.value()));
    case MARKER_SET_DEFAULT:
      return ResetParams();
    case MARKER_INSERT_PAUSE:
      // A pause marker inside a running pause is ignored. At 22050 Hz a value of 200 gives 22 *
      // 200 = 4400 samples, as the division drops the fraction.
      return pause_left_ == 0 ? SetPause(u64{sample_rate_ / 1000} * marker.value()) : kOk;
    default:
      return kOk;
  }
}

ErrorCode RateStage::SetPause(u64 samples) {
  // The parameter is written when pausing starts or stops, not while the count merely runs down.
  const bool was_pausing = std::exchange(pause_left_, samples) > 0;
  if (was_pausing == (samples > 0)) return kOk;
  return params_.ParamSetStr(kPauseStatusParameter, was_pausing ? "0" : "1");
}

// Markers that crowd beyond the limit share a block, and so come a little early.
ErrorCode RateStage::Hold(MarkerT marker) {
  // A block that has no samples yet is reused: markers at 0, 500 and 500 at the start of a task
  // get the blocks 1, 2 and 2.
  if (!progress_.input_block_is_empty && progress_.open_blocks < kMaxOpenBlocks) {
    progress_.input_block = WSOLA::NextBlockId(progress_.input_block);
    progress_.input_block_is_empty = true;
    ++progress_.open_blocks;
  }
  marker.cur_pos = progress_.input_block;
  return markers_.Add(marker);
}

// ---- Output ----

ErrorCode RateStage::ScaleSegment(std::span<const i16> samples, bool is_last) {
  const i32 rate = pause_left_ > 0 ? WSOLA::kUnchangedRate : i32(kRate.Get(params_));
  progress_.input_block_is_empty = false;
  // The same samples are offered again until the scaler asks for input. PlaceMarkers comes before
  // HandOver because positions count from handed_over, which HandOver moves on.
  while (!output_.empty()) {
    const WSOLA::Progress scaled =
        scaler_.TimeScaleInputBuffer({samples, rate, is_last, progress_.input_block}, output_);
    PlaceMarkers();
    if (scaled.status == WSOLA::Status::kNeedsInput) break;
    const bool is_flushed = scaled.status == WSOLA::Status::kFlushed;
    KX_TRY(HandOver(scaled.count, is_flushed ? ChainMode::kLastBlock : ChainMode::kBlock));
  }
  return kOk;
}

void RateStage::PlaceMarkers() {
  Progress& at = progress_;
  for (;;) {
    for (MarkerT& marker : markers_.span().subspan(at.markers_placed)) {
      if (marker.cur_pos != at.output_block) break;
      // With 5000 samples completed and 4096 handed over, the marker lands at 904. A block start
      // that has already gone out gives 0 instead of wrapping below zero.
      marker.cur_pos = at.completed_output - std::min(at.handed_over, at.completed_output);
      ++at.markers_placed;
    }
    if (at.output_block == at.input_block) return;
    bool is_complete = false;
    const u32 length = scaler_.GetOutputLength(at.output_block, is_complete);
    if (!is_complete) return;
    at.completed_output += length;
    at.output_block = WSOLA::NextBlockId(at.output_block);
    --at.open_blocks;
  }
}

ErrorCode RateStage::HandOver(u32 samples, ChainMode mode) {
  const std::span<MarkerT> placed = markers_.span().first(progress_.markers_placed);
  LimitToBlock(placed, samples);
  output_ = output_.first(samples);
  KX_TRY(target_.Process(mode, output_, placed));
  // The count goes back to zero together with the removal, since PlaceMarkers uses it as an index
  // into the list.
  markers_.Remove(0, std::exchange(progress_.markers_placed, 0));
  progress_.handed_over += samples;
  return kOk;
}

}  // namespace kx::synth
