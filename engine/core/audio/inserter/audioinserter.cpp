#include "core/audio/inserter/audioinserter.h"

#include <algorithm>
#include <optional>
#include <span>

#include "common/base/sort.h"
#include "common/dsp/volume.h"
#include "common/runtime/component.h"
#include "common/runtime/voice_parameters.h"
#include "core/audio/inserter/fetch_ahead.h"
#include "core/audio/inserter/insertion.h"
#include "core/streams/stream_opener.h"

namespace kx {
namespace {

using Event = InserterEvent;
enum class TracePoint { kInsertion = 310 };

constexpr std::string_view kBlockSize = "audiooutputbufsamples";
constexpr std::string_view kVolume = "audioinsertervolume";
constexpr std::string_view kRate = "audioinserterrate";
constexpr std::string_view kAdjustVolume = "audioinsertervolumeadjust";
constexpr std::string_view kAdjustRate = "audioinserterrateadjust";

constexpr u32 kDefaultFrequency = 8000;
constexpr u32 kDefaultBlockSize = 1024;
constexpr i64 kSlowestRate = 50;
constexpr i64 kFastestRate = 400;
constexpr u32 kSilencePhoneme = '#';

// The pauses at one place share one silence, which lasts up to where the speech goes on: the first
// phoneme after it, past the silence that holds them. The back ends differ on whether the speaking
// rate stretches a pause, so the milliseconds do not tell where it ends; they only share it out.
struct PausesAt {
  std::optional<u32> end;  // none while that phoneme has not arrived
  u64 ms = 0;
};

PausesAt MeasurePauses(u32 position, std::span<const MarkerT> markers) {
  PausesAt pauses;
  for (const MarkerT& marker : markers) {
    if (marker.type == MARKER_INSERT_PAUSE && marker.cur_pos == position)
      pauses.ms += marker.value();
    if (marker.type != MARKER_PHONEME) continue;
    if (marker.cur_pos > position || marker.value() != kSilencePhoneme) {
      pauses.end = std::max(marker.cur_pos, position);
      return pauses;
    }
  }
  return pauses;
}

class AudioInserterObject : public Component {
 public:
  static constexpr ModuleInfo kModule = kAudioInserterModule;
  static constexpr u32 kTag = 13546;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit AudioInserterObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    ErrorCode result = Open();
    if (result.Is(Reason::kOutOfMemory)) result = kModule.Relabel(result);
    return log().Report(result, Event::kCannotOpen, {"qzError", result});
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    shift_ = pause_position_ = pause_samples_ = 0;
    pauses_ = {};
    // Without a fetcher the stage opens nothing, so those behind it read from those before it.
    if (!fetcher_) return kOk;
    audio_type_ = AudioContentType(frequency_);
    streams_.InitStreamOpener();
    streams_.RegisterInStream(audio_in_, audio_type_, StreamNeed::kOptional);
    streams_.RegisterInStream(markers_in_);
    streams_.RegisterOutStream(audio_out_, audio_type_);
    streams_.RegisterOutStream(markers_out_);
    return streams_.OpenStreams(streams);
  }

  ErrorCode Process(SafeHandle /*lingdb*/, ProcessResult& result) {
    result = RESULTS_FULL;
    if (!fetcher_) return kOk;
    if (insertion_.is_running()) {
      result = RESULTS_PARTIAL;
      return InsertBlock();
    }
    return markers_in_.empty() ? ProcessAudio(result) : ProcessMarkers(result);
  }

  ErrorCode ProcessEnd() {
    ErrorCode result = insertion_.InsertAudioEnd();
    result.KeepFirstFailure(streams_.CloseStreams());
    if (fetcher_) result.KeepFirstFailure(fetcher_.Call(&ITFAudioUri::Reset));
    return result;
  }

  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow) const {
    const ErrorCode result = CheckChange(name, tts_kx_cstdlib_atol(value));
    allow = result.ok();
    return result;
  }

  ErrorCode ParamLearnChange(std::string_view name, std::string_view value) {
    return Learn(name, u32(tts_kx_cstdlib_atoi(value)));
  }

 private:
  // ---- Opening and parameters ----

  ErrorCode Open() {
    KX_TRY(log().Report(streams_.ObjOpen(rsrc()), Event::kNoStreamService));
    if (fetcher_.Open(rsrc(), kAudioFetcherObjectName).failed() || fetcher_.version() != 1) {
      fetcher_.Close();
      log().OutPublic(Event::kNoFetcher);
    }
    KX_TRY(Follow(kSampleRateParameter, kDefaultFrequency));
    KX_TRY(Follow(kBlockSize, kDefaultBlockSize));
    KX_TRY(GetParamU32("volume", kUnityVolumeLevel, volume_));
    KX_TRY(Follow(kVolume, volume_));
    KX_TRY(GetParamU32("rate", WSOLA::kUnchangedRate, rate_));
    KX_TRY(Follow(kRate, rate_));
    KX_TRY(Follow(kAdjustVolume, 1));
    KX_TRY(Follow(kAdjustRate, 1));
    return insertion_.ObjOpen(frequency_);
  }

  // A parameter that is not set is set to its default.
  ErrorCode GetParamU32(std::string_view name, u32 fallback, u32& value) {
    value = params().UIntOr(name, fallback);
    const ErrorCode set = params().Has(name) ? kOk : params().ParamSetUInt(name, fallback);
    return log().Report(set, Event::kCannotSetParameter, {"parameter", name, "qzError", set});
  }

  ErrorCode Follow(std::string_view name, u32 fallback) {
    u32 value = 0;
    KX_TRY(GetParamU32(name, fallback, value));
    KX_TRY(Learn(name, value));
    return subscription_.Add(name);
  }

  bool HasOpenAudio() const { return audio_in_.is_open() || audio_out_.is_open(); }

  ErrorCode CheckChange(std::string_view name, i64 value) const {
    if (name == kSampleRateParameter && HasOpenAudio()) return kModule.Error(Reason::kWrongState);
    const bool refused = (name == kVolume && (value < 0 || value > kMaxVolumeLevel)) ||
                         (name == kRate && (value < kSlowestRate || value > kFastestRate));
    return refused ? kModule.Error(Reason::kValueRefused) : kOk;
  }

  ErrorCode Learn(std::string_view name, u32 value) {
    if (name == kSampleRateParameter && HasOpenAudio()) return kModule.Error(Reason::kWrongState);
    if (name == kSampleRateParameter) frequency_ = value;
    if (name == kBlockSize) block_size_ = value != 0 ? value : kDefaultBlockSize;
    if (name == kVolume) volume_ = value;
    if (name == kRate) rate_ = value;
    if (name == kAdjustVolume) adjusts_volume_ = value != 0;
    if (name == kAdjustRate) adjusts_rate_ = value != 0;
    return kOk;
  }

  // ---- Passing the speech on ----

  ErrorCode CopyAudio(size_t maximum = SIZE_MAX) {
    if (audio_in_.empty() || maximum == 0) return kOk;
    return log().Report(audio_out_.CopyFrom(audio_in_, maximum), Event::kCannotWriteAudio);
  }

  ErrorCode ProcessAudio(ProcessResult& result) {
    const bool has_ended = audio_in_.ended() && markers_in_.ended();
    if (!has_ended && audio_in_.empty()) result = RESULTS_NONE_NEED_MORE_INPUT;
    KX_TRY(CopyAudio());
    return has_ended ? streams_.CloseOutStreamsOnly() : kOk;
  }

  ErrorCode ProcessMarkers(ProcessResult& result) {
    const std::span<const MarkerT> markers = markers_in_.Peek();
    std::span<MarkerT> moved;
    KX_TRY(log().Report(markers_out_.Reserve(markers.size(), moved), Event::kCannotWriteMarkers));
    const auto [count, written] = MoveMarkers(markers, moved);
    moved = moved.first(written);
    StableSort(moved, [](const MarkerT& a, const MarkerT& b) { return a.cur_pos < b.cur_pos; });
    KX_TRY(log().Report(markers_out_.Commit(written), Event::kCannotWriteMarkers));

    const bool inserts = count > 0 && markers[count - 1].type == MARKER_INSERT_AUDIO;
    // With the last marker handled, one more call closes the outputs.
    if (inserts || (count == markers.size() && markers_in_.ended())) result = RESULTS_PARTIAL;
    if (inserts) {
      KX_TRY(StartInsertion(markers[count - 1]));
    } else {
      // Audio may yet go in behind a pause that waits for its end; the speech before it may pass.
      const bool waits = count < markers.size() && markers[count].type == MARKER_INSERT_PAUSE;
      if (waits) result = RESULTS_NONE_NEED_MORE_INPUT;
      KX_TRY(waits ? CopyAudioUpTo(markers[count].cur_pos) : CopyAudio());
    }
    return log().Report(markers_in_.Consume(count), Event::kCannotReadMarkers);
  }

  ErrorCode CopyAudioUpTo(u32 place) {
    return CopyAudio(place - std::min(place, audio_in_.position()));
  }

  struct Moved {
    size_t consumed = 0;
    size_t written = 0;
  };

  // Gives the markers their places in the output, up to and with the first insertion, or up to it
  // while the speech has not got there, or up to a pause while the end of its silence is not known.
  // Says how many markers those are, and how many it wrote for them.
  Moved MoveMarkers(std::span<const MarkerT> markers, std::span<MarkerT> moved) {
    size_t written = 0;
    for (size_t i = 0; i < markers.size(); ++i) {
      const MarkerT& marker = markers[i];
      if (marker.cur_pos != pause_position_) {
        pause_position_ = marker.cur_pos;
        pause_samples_ = 0;
        pauses_ = {};
      }
      if (marker.type == MARKER_INSERT_PAUSE && !pauses_.is_measured &&
          !Measure(markers.subspan(i)))
        return {i, written};
      if (IsSilencePhoneme(marker) && pauses_.phonemes_given > 0) {
        --pauses_.phonemes_given;
        continue;
      }
      MarkerT& copy = moved[written++] = marker;
      copy.cur_pos += shift_ + (marker.type == MARKER_PHONEME ? 0 : pause_samples_);
      if (marker.type == MARKER_INSERT_AUDIO) {
        if (!HasAudioBeyond(PlaceOf(marker))) return {i, written - 1};
        if (pause_samples_ > 0) {
          written += GiveSilencePhonemes(markers.subspan(i + 1), moved.subspan(written));
        }
        return {i + 1, written};
      }
      Obey(marker);
    }
    return {markers.size(), written};
  }

  // The silence phoneme of pauses marks where their silence begins, and audio inside the silence
  // goes in behind that. The back end may have put the phoneme behind the audio: it is given here,
  // in front of the audio, and passed over when it is reached. Writes those not given yet to `out`
  // and returns how many.
  size_t GiveSilencePhonemes(std::span<const MarkerT> ahead, std::span<MarkerT> out) {
    size_t found = 0, written = 0;
    for (const MarkerT& marker : ahead) {
      if (marker.cur_pos != pause_position_) break;
      if (marker.type != MARKER_PHONEME) continue;
      if (!IsSilencePhoneme(marker)) break;
      if (found++ < pauses_.phonemes_given) continue;
      out[written] = marker;
      out[written++].cur_pos += shift_;
    }
    pauses_.phonemes_given = found;
    return written;
  }

  static bool IsSilencePhoneme(const MarkerT& marker) {
    return marker.type == MARKER_PHONEME && marker.value() == kSilencePhoneme;
  }

  // Measures the silence of the pauses that open `markers`. With no speech behind them it lasts to
  // the end of the audio, which has then to be awaited.
  bool Measure(std::span<const MarkerT> markers) {
    const u32 position = markers[0].cur_pos;
    PausesAt pauses = MeasurePauses(position, markers);
    if (!pauses.end) {
      if (!markers_in_.ended() || !audio_in_.ended()) return false;
      pauses.end = std::max<u32>(position, audio_in_.position() + u32(audio_in_.remaining()));
    }
    pauses_ = {.is_measured = true, .silence = *pauses.end - position, .ms = pauses.ms};
    return true;
  }

  void Obey(const MarkerT& marker) {
    if (marker.type == MARKER_SET_RATE_100) marker_rate_ = marker.value();
    if (marker.type == MARKER_SET_VOLUME_100) marker_volume_ = marker.value();
    if (marker.type == MARKER_INSERT_PAUSE) {
      // Each pause ends its share of the silence; the last ends it all.
      pauses_.ms_passed = std::min(pauses_.ms, pauses_.ms_passed + marker.value());
      pause_samples_ = pauses_.ms == 0 ? pauses_.silence
                                       : u32(u64{pauses_.silence} * pauses_.ms_passed / pauses_.ms);
    }
  }

  // Where the marker just moved belongs in the input audio: behind the pauses that precede it.
  u32 PlaceOf(const MarkerT& marker) const { return marker.cur_pos + pause_samples_; }

  bool HasAudioBeyond(u32 place) const {
    return audio_in_.ended() || audio_in_.position() + audio_in_.remaining() > place;
  }

  // ---- Inserting ----

  ErrorCode StartInsertion(const MarkerT& marker) {
    const u32 place = PlaceOf(marker);
    KX_TRY(CopyAudioUpTo(place));
    if (audio_in_.ended()) KX_TRY(FillWithSilenceUpTo(place + shift_));

    log().OutTraceTuningData(TracePoint::kInsertion, {"BEG", "", "URI", marker.text()});
    ErrorCode result = insertion_.Begin(fetcher_.ref(), marker.text(), adjusts_rate_);
    if (result.ok()) result = InsertBlock();
    log().OutTraceTuningData(TracePoint::kInsertion,
                             {"POSREF", marker.ref_pos, "END", "", "RETC", result.value()});
    return result;
  }

  ErrorCode FillWithSilenceUpTo(u32 end) {
    const u32 position = audio_out_.position();
    if (position >= end) return kOk;
    KX_LOG(log(), kLogNotice, "Insert %u silence samples at %u", end - position, position);
    std::span<i16> silence;
    KX_TRY(log().Report(audio_out_.Reserve(end - position, silence), Event::kCannotWriteAudio));
    return log().Report(audio_out_.Commit(silence.size()), Event::kCannotWriteAudio);
  }

  ErrorCode InsertBlock() {
    const u32 start = audio_out_.position();
    KX_TRY(insertion_.InsertAudio({
        .size = block_size_,
        .volume = adjusts_volume_ ? marker_volume_.value_or(volume_) : kUnityVolumeLevel,
        .rate = marker_rate_.value_or(rate_),
    }));
    shift_ += audio_out_.position() - start;
    return kOk;
  }

  StreamOpener streams_{log()};
  AudioContentType audio_type_;
  SampleReader audio_in_;
  MarkerReader markers_in_;
  SampleWriter audio_out_;
  MarkerWriter markers_out_;
  SharedObject<ITFAudioUri> fetcher_;
  Insertion insertion_{log(), heap(), audio_out_};

  u32 frequency_ = 0;
  u32 block_size_ = 0;
  u32 volume_ = 0;
  u32 rate_ = 0;
  bool adjusts_volume_ = true;
  bool adjusts_rate_ = true;
  // Once a marker has set one of these, it overrides the parameter, in later requests too.
  std::optional<u32> marker_volume_;
  std::optional<u32> marker_rate_;

  u32 shift_ = 0;           // samples inserted in this request
  u32 pause_position_ = 0;  // of the last marker, in the input
  u32 pause_samples_ = 0;   // of silence there behind the pauses passed
  struct {
    bool is_measured = false;
    u32 silence = 0;  // samples, behind all pauses there
    u64 ms = 0;       // of all pauses there
    u64 ms_passed = 0;
    size_t phonemes_given = 0;  // silence phonemes ahead, given already
  } pauses_;

  ParamSubscription subscription_{rsrc(), this};
};

constexpr ComponentInterface IAudioInserter = MakeStageInterface<AudioInserterObject>();

}  // namespace

ErrorCode tts_kx_audioinserter_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<AudioInserterObject>(IAudioInserter, version, table);
}

}  // namespace kx
