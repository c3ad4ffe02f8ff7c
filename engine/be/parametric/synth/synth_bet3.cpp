// Renders the chunks of frames that "select/bet3" generates, with the vocoder that the voice names.
// Markers pass through, from frames to samples, and those for pitch, rate and volume take effect on
// the frame that they stand at.
#include "be/parametric/synth/synth_bet3.h"

#include "be/controls.h"
#include "be/parametric/synth/renderer.h"
#include "common/dsp/volume.h"
#include "common/runtime/voice_parameters.h"
#include "core/streams/stream_opener.h"

namespace kx {
namespace {

using bet3::SynthEvent;
using control::kPitch;
using control::kRate;
using control::kVolume;

constexpr Control kBlockSize{"audiooutputbufsamples", 1, std::numeric_limits<i32>::max(), 256};
// Each of these is brought into range and listened to in ObjOpen, checked in CheckControl, and
// applied again whenever SynthInit makes a renderer.
constexpr std::array kControls{kVolume, kRate, kPitch, kBlockSize};

// Null means that the marker changes no parameter, and Obey then has nothing to do.
const Control* ControlOf(MarkerType type) {
  switch (type) {
    case MARKER_SET_PITCH_100:
      return &kPitch;
    case MARKER_SET_RATE_100:
      return &kRate;
    case MARKER_SET_VOLUME_100:
      return &kVolume;
    default:
      return nullptr;
  }
}

// Rounded up.
u32 DurationPercentOf(u32 rate_percent) { return (100 * 100 + rate_percent - 1) / rate_percent; }

// Opening picks the kind of renderer and sets one up; ProcessStart readies it and opens the
// streams; each Process renders a block from the chunk at the head of the input. A control marker
// does not touch the renderer directly: Obey proposes the value as a parameter, and the listener
// brings it to ParamSet, which applies it under the lock. Code that holds the lock must therefore
// not call Obey.
class SynthBet3Object : public Component {
 public:
  static constexpr const ModuleInfo& kModule = tts_kx_SynthBet3Module;
  static constexpr u32 kTag = 9346;
  static constexpr SynthEvent kOutOfMemoryEvent = SynthEvent::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"Entering synth_bet3_%s", "synth_bet3_%s: %x"};

  explicit SynthBet3Object(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen();
  // A lock that does not close is tried once more as the object goes.
  ErrorCode ObjClose() { return lock_.ObjClose(); }
  ErrorCode ObjReopen();
  ErrorCode ProcessStart(SafeHandle streams);
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd();

  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow);
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);

 private:
  static ErrorCode CheckControl(std::string_view name, i32 value);
  ErrorCode ParamGetListen(const Control& control);
  ErrorCode ParamSet(std::string_view name, i32 value);
  ErrorCode ApplyControl(std::string_view name, u32 value);

  ErrorCode SynthInit();
  ErrorCode ReplaceRenderer(Owned<bet3::Renderer> renderer);

  ErrorCode RenderBlock(bet3::FrameReader& chunk);
  u64 BlockSize() const;
  ErrorCode RenderFrame(const bet3::SpeechFrame& frame);
  ErrorCode WriteSamples(std::span<const i16> samples);
  ErrorCode DeliverDueMarkers();
  ErrorCode Obey(const MarkerT& marker);
  ErrorCode PassMarker(u32 length);
  ErrorCode Finish();
  ErrorCode ReportWrite(ErrorCode code, const char* stream) const;
  ErrorCode ReportConsume(ErrorCode code, const char* content_type) const;

  // Guards what a parameter changes: the renderer and the three values behind it. It is never held
  // while a parameter is read or set, since the container calls the listener under its own lock.
  CritSec lock_;
  Owned<bet3::Renderer> renderer_;  // none after a set-up that failed
  // Only the voice model "bet3" renders a block for each call, and lets its pitch be changed.
  bool block_mode_ = false;
  u32 block_request_ = 1;
  u32 volume_level_ = kUnityVolumeLevel;

  // Kept from ObjReopen, so that ProcessStart can make another renderer of the same kind.
  decltype(&bet3::CreateMlsaRenderer) create_renderer_ = nullptr;
  StreamOpener streams_{log()};
  AudioContentType audio_type_;
  StreamReader<SpeechFramesRef> frames_in_;
  MarkerReader markers_in_;
  SampleWriter audio_out_;
  MarkerWriter markers_out_;

  u32 frame_index_ = 0;  // in the chunk; the next two count from the start of the request
  // Marker positions are compared with this count, which leaves out frames that gave no samples.
  u32 frames_output_ = 0;
  u32 sample_position_ = 0;

  // Declared last and so destroyed first, while the lock and the renderer that a callback uses
  // still exist.
  ParamSubscription subscription_{rsrc(), this};
};

// ---- Life cycle ----

ErrorCode SynthBet3Object::ObjOpen() {
  // The lock must be open before the first subscription, since a change that is reported takes it.
  // The renderer may still be absent then, which ApplyControl allows for.
  KX_TRY(lock_.ObjOpen(rsrc().critsec));
  for (const Control& control : kControls) KX_TRY(ParamGetListen(control));
  KX_TRY(ObjReopen());
  return log().Report(streams_.ObjOpen(rsrc()), SynthEvent::kNoStreamService);
}

ErrorCode SynthBet3Object::ObjReopen() {
  const std::string_view type = params().TextOr(bet3_param::kSynthType, "mlsa");
  const bool harmonic = type == "rcc";
  if (!harmonic && type != "mlsa") {
    KX_LOG(log(), kLogError, "Unknown synthesizer: %.*s", KX_SV(type));
    return kModule.Error(Reason::kBadArgument);
  }
  KX_LOG(log(), kLogCalls, "Setting up %s synthesizer", harmonic ? "MRCC" : "MLSA");
  create_renderer_ = harmonic ? bet3::CreateHarmonicRenderer : bet3::CreateMlsaRenderer;
  return SynthInit();
}

// The old renderer goes first, so a failure while making or setting up the new one leaves none,
// and Process then refuses to run. The new one is set up outside the lock because that reads
// parameters, and is put in place only when ready. It knows nothing of the present rate and pitch,
// hence the loop over the controls.
ErrorCode SynthBet3Object::SynthInit() {
  KX_TRY(ReplaceRenderer({}));
  Owned<bet3::Renderer> renderer;
  KX_TRY(create_renderer_(rsrc(), renderer));
  KX_TRY(renderer->SynthInit());
  KX_TRY(ReplaceRenderer(std::move(renderer)));
  for (const Control& control : kControls) {
    KX_TRY(ParamSet(control.name, params().IntOr(control.name, control.standard)));
  }
  return kOk;
}

ErrorCode SynthBet3Object::ReplaceRenderer(Owned<bet3::Renderer> renderer) {
  // Read before the lock is taken; only the assignments happen under it, so the mode and the
  // renderer change together.
  const bool block_mode = params().TextOr(kVoiceModelParameter) == "bet3";
  return lock_.Locked([&] {
    renderer_ = std::move(renderer);
    block_mode_ = block_mode;
    return kOk;
  });
}

ErrorCode SynthBet3Object::ProcessStart(SafeHandle streams) {
  // The MLSA renderer resets and stays, while the harmonic one declines and is made anew. This has
  // to come before the sample rate is read below, as the renderer may be replaced or have been
  // absent.
  if (!renderer_ || !renderer_->Reset()) KX_TRY(SynthInit());
  frame_index_ = frames_output_ = sample_position_ = 0;
  audio_type_ = AudioContentType(renderer_->sample_rate());
  streams_.InitStreamOpener();
  streams_.RegisterInStream(frames_in_, kSpeechFramesContentType);
  streams_.RegisterInStream(markers_in_);
  streams_.RegisterOutStream(audio_out_, audio_type_);
  streams_.RegisterOutStream(markers_out_);
  return streams_.OpenStreams(streams);
}

ErrorCode SynthBet3Object::ProcessEnd() { return streams_.CloseStreams(); }

// ---- Parameters ----

// Brings the parameter into its range, or gives it its standard value, and listens to it.
ErrorCode SynthBet3Object::ParamGetListen(const Control& control) {
  const i32 given = params().IntOr(control.name, control.standard);
  if (!params().Has(control.name) || !control.Accepts(given)) {
    // A block size of 0 becomes 1, for example. The value is set before the subscription, so this
    // change is not one that the subscription below has to report.
    const i32 value = std::clamp(given, control.minimum, control.maximum);
    KX_TRY(log().Report(params().ParamSetInt(control.name, value), SynthEvent::kParameterNotSet,
                        {"parameter", control.name}));
  }
  return log().Report(subscription_.Add(control.name), SynthEvent::kListenerNotAdded,
                      {"parameter", control.name});
}

// Names that are not among the controls pass, whatever their value.
ErrorCode SynthBet3Object::CheckControl(std::string_view name, i32 value) {
  if (name == "ratewpm") return kModule.Error(Reason::kNotSupported);
  for (const Control& control : kControls) {
    if (control.name == name && !control.Accepts(value)) {
      return kModule.Error(Reason::kValueRefused);
    }
  }
  return kOk;
}

ErrorCode SynthBet3Object::ParamCheckChange(std::string_view name, std::string_view value,
                                            bool& allow) {
  const ErrorCode result = CheckControl(name, tts_kx_QZ_atoi(value));
  allow = result.ok();
  return result;
}

ErrorCode SynthBet3Object::ParamLearnChange(std::string_view name, std::string_view value) {
  return ParamSet(name, tts_kx_QZ_atoi(value));
}

ErrorCode SynthBet3Object::ParamSet(std::string_view name, i32 value) {
  // A block size of 0 or less is raised to 1 here, while the other controls are refused when out
  // of range.
  if (name == kBlockSize.name) value = std::max(value, kBlockSize.minimum);
  KX_TRY(CheckControl(name, value));
  return lock_.Locked([&] { return ApplyControl(name, u32(value)); });
}

// Must be called with the lock held. Block size and volume are kept in this object and outlast a
// renderer; rate and pitch live in the renderer, and without one they are dropped until SynthInit
// applies them again.
ErrorCode SynthBet3Object::ApplyControl(std::string_view name, u32 value) {
  if (name == kBlockSize.name) block_request_ = value;
  if (name == kVolume.name) volume_level_ = value;
  if (!renderer_) return kOk;
  if (name == kRate.name) {
    KX_LOG(log(), kLogNotice, "Set rate %d", value);
    // Duration is the inverse of rate: 200 gives 50 percent, and 150 gives 10149 / 150, which is
    // 67. A rate of 0 would divide by zero, so CheckControl has to come first.
    return renderer_->SetDurationPercent(DurationPercentOf(value));
  }
  // Outside block mode a pitch change succeeds without any effect.
  if (name == kPitch.name && block_mode_) {
    KX_LOG(log(), kLogNotice, "Set pitch %d (synth %f)", value, double(value));
    return renderer_->SetPitchPercent(value);
  }
  return kOk;
}

// ---- Rendering ----

ErrorCode SynthBet3Object::Process(SafeHandle, ProcessResult& result) {
  // This stands when the input has ended or its last chunk has just been consumed. Chunks that are
  // left, including one rendered in part, make it partial.
  result = RESULTS_FULL;
  if (!renderer_) return kModule.Error(Reason::kNotInitialised);
  if (!frames_in_.empty()) {
    bet3::FrameReader chunk;
    KX_TRY(chunk.Open(frames_in_.Peek().front()));
    KX_TRY(RenderBlock(chunk));
    // The chunk stays at the head of the stream until its last frame is rendered, and the next
    // call goes on from the frame index. A chunk without frames is consumed at once.
    if (frame_index_ >= chunk.frame_count()) {
      frame_index_ = 0;
      KX_TRY(ReportConsume(frames_in_.Consume(1), kSpeechFramesContentType));
    }
    if (!frames_in_.empty()) result = RESULTS_PARTIAL;
  } else if (!frames_in_.ended()) {
    result = RESULTS_NONE_NEED_MORE_INPUT;
  }
  return frames_in_.exhausted() ? Finish() : kOk;
}

// Goes on while another frame of the normal size fits into the block, so at least once.
ErrorCode SynthBet3Object::RenderBlock(bet3::FrameReader& chunk) {
  const u32 block_start = sample_position_;
  for (bool has_room = true; has_room && frame_index_ < chunk.frame_count();) {
    // Outside the lock, because obeying a marker sets a parameter and its listener takes the lock.
    KX_TRY(DeliverDueMarkers());
    KX_TRY(lock_.Locked([&] {
      KX_TRY(RenderFrame(chunk.Take(frame_index_++)));
      // With a request of 1024 and frames of 110 the block size is 990: after eight frames 880 +
      // 110 still fits, after nine it does not. Frames lengthened by a slow rate can overshoot the
      // size.
      has_room = u64{sample_position_ - block_start} + renderer_->frame_size() <= BlockSize();
      return kOk;
    }));
  }
  return kOk;
}

u64 SynthBet3Object::BlockSize() const {
  // No limit, so one call renders the rest of the chunk.
  if (!block_mode_) return std::numeric_limits<u64>::max();
  // Rounded down to whole frames: 256 with frames of 110 gives 220. A request below one frame
  // gives 0, and RenderBlock still renders a frame.
  return block_request_ - block_request_ % renderer_->frame_size();
}

ErrorCode SynthBet3Object::RenderFrame(const bet3::SpeechFrame& frame) {
  std::span<const i16> samples;
  KX_TRY(renderer_->Render(frame, samples));
  if (samples.empty()) return kOk;
  ++frames_output_;
  sample_position_ += u32(samples.size());
  return ReportWrite(WriteSamples(samples), "audio output");
}

ErrorCode SynthBet3Object::WriteSamples(std::span<const i16> samples) {
  std::span<i16> room;
  KX_TRY(audio_out_.Reserve(samples.size(), room));
  std::copy(samples.begin(), samples.end(), room.begin());
  // The volume is applied to the copy in the output, as the renderer's samples are read-only. The
  // caller holds the lock that guards the level.
  tts_kx_vol_ScaleToLevel(room, volume_level_);
  return audio_out_.Commit(samples.size());
}

// ---- Markers ----

ErrorCode SynthBet3Object::DeliverDueMarkers() {
  while (!markers_in_.empty()) {
    const MarkerT marker = markers_in_.Peek().front();
    // A marker at 0 goes out before the first frame, one at 3 once three frames have given
    // samples. The first that is not due holds back those behind it.
    if (marker.cur_pos > frames_output_) break;
    // Obeyed before its length is worked out, so that a rate marker is measured at its own new
    // rate.
    KX_TRY(Obey(marker));
    KX_TRY(lock_.Locked([&] { return PassMarker(renderer_->FramesToSamples(marker.cur_len)); }));
  }
  return kOk;
}

// The new value comes back through the listener. One that is refused changes nothing.
ErrorCode SynthBet3Object::Obey(const MarkerT& marker) {
  const Control* control = ControlOf(marker.type);
  return control != nullptr ? control->Propose(params(), marker.value()) : kOk;
}

// Moves the next marker to the output, at the present sample.
ErrorCode SynthBet3Object::PassMarker(u32 length) {
  MarkerT marker = markers_in_.Peek().front();
  marker.cur_pos = sample_position_;
  marker.cur_len = length;
  // Written before it is consumed, so a failed write leaves the marker in the input.
  KX_TRY(ReportWrite(markers_out_.WriteOne(marker), kMarkerContentType));
  return ReportConsume(markers_in_.Consume(1), kMarkerContentType);
}

// Markers beyond the last frame come out at the final sample with length 0. They are not obeyed,
// since no frame follows them.
ErrorCode SynthBet3Object::Finish() {
  while (!markers_in_.empty()) KX_TRY(PassMarker(0));
  return streams_.CloseOutStreamsOnly();
}

ErrorCode SynthBet3Object::ReportWrite(ErrorCode code, const char* stream) const {
  return log().Report(code, SynthEvent::kWriteFailed, {"stream", stream, "qzError", code});
}

ErrorCode SynthBet3Object::ReportConsume(ErrorCode code, const char* content_type) const {
  return log().Report(code, SynthEvent::kConsumeFailed,
                      {"contentType", content_type, "qzError", code});
}

constexpr ComponentInterface ISynth_Bet3 = MakeStageInterface<SynthBet3Object>();

}  // namespace

ErrorCode tts_kx_synth_bet3_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<SynthBet3Object>(ISynth_Bet3, version, table);
}

}  // namespace kx
