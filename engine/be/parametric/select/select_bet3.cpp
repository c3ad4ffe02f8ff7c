/*
 * Runs the stage as a state machine driven by Process: a call either prepares a new sentence or
 * generates one chunk of the current one. Features go from the linguistic database through
 * features_ into generator_, and its frames leave by reference on one stream while the markers,
 * timed in frames, leave on another. What must survive between calls is the generator's position,
 * the two marker counters and end_of_input_. ObjReopen picks the voice and publishes its settings
 * as parameters.
 */
#include "be/parametric/select/select_bet3.h"

#include "be/parametric/models/select_module.h"
#include "be/parametric/select/feature_extract.h"
#include "be/parametric/select/param_gen.h"
#include "common/runtime/component.h"
#include "common/runtime/voice_parameters.h"
#include "core/streams/stream_opener.h"

namespace kx {
namespace {

using Event = SelectBet3Event;

constexpr char kPromptPhoneticsType[] = "application/x-brevatone-cspp-sptchk;version=4.0";
constexpr char kPromptSegmentsType[] = "application/x-brevatone-cspp-sgt;version=4.0";
constexpr std::pair<std::string_view, i32> kListenedParams[] = {{"rate", 100},
                                                                {kWaitFactorParam, 2}};
constexpr size_t kMaxBrokerStringLength = 127;

class SelectBet3 : public Component {
 public:
  static constexpr const ModuleInfo& kModule = kSelectBet3Module;
  static constexpr u32 kClassTag = 25957;
  static constexpr u32 kTag = 25958;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"Entering select_bet3_%s",
                                             "Leaving select_bet3_%s: %x"};

  explicit SelectBet3(const ResourceBundle& rsrc) : Component(rsrc, kModule) {
    // Prompts are optional, so a request may come without either stream.
    streams_.RegisterInStream(prompts_.phonetics, kPromptPhoneticsType, StreamNeed::kOptional);
    streams_.RegisterInStream(prompts_.segment_ids, kPromptSegmentsType, StreamNeed::kOptional);
    streams_.RegisterOutStream(frames_out_, kSpeechFramesContentType);
    streams_.RegisterOutStream(markers_out_);
  }

  ErrorCode ObjOpen(SafeHandle class_handle);
  ErrorCode ObjReopen();
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd();

  // A refusal is told twice, by `allow` and by the returned error.
  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow) {
    const ErrorCode checked = CheckParam(name, value);
    allow = checked.ok();
    return checked;
  }
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);

 private:
  ErrorCode CheckParam(std::string_view name, std::string_view value) const;
  ErrorCode Listen(std::string_view name, i32 default_value);
  ErrorCode CreateDataBrkString(mrblstring& key) const;
  ErrorCode SetSynthParams();
  ErrorCode SetSynthParam(std::string_view name, std::string_view value);
  ErrorCode SetEqualizer();

  ErrorCode StartSentence(const Sentence& sentence, ProcessResult& result);
  ErrorCode PrepareGeneration(const Sentence& sentence);
  ErrorCode PassSilentSentence(const Sentence& sentence);
  ErrorCode GenerateChunk(ProcessResult& result);
  ErrorCode WriteDueMarkers();
  ErrorCode ReportWrite(ErrorCode written, const char* content_type) const {
    return log().Report(written, Event::kCannotWriteStream,
                        {"contentType", content_type, "qzError", written});
  }
  void DropSentence();

  // The class's bundle, so that all instances share a voice, unless it has no container.
  const ResourceBundle* voice_owner_ = nullptr;
  SharedObject<iLingDB> lingdb_;
  SharedData<Bet3Voice> voice_;
  // Handed to features_.Process by reference, so a value set there also holds for later sentences,
  // until the parameter changes again.
  u32 wait_factor_ = 0;

  StreamOpener streams_{log()};
  PromptStreams prompts_;
  StreamWriter<SpeechFramesRef> frames_out_;
  MarkerWriter markers_out_;

  FeatureExtract features_{rsrc(), log()};
  VStream generator_{heap()};
  // Set when a sentence starts and read again after its last chunk, to decide whether the output
  // streams are closed.
  bool end_of_input_ = false;
  // Both count within the sentence: the first indexes the merged markers, the second the
  // generator's phones.
  size_t markers_written_ = 0;
  size_t phonemes_marked_ = 0;
  u32 frame_position_ = 0;  // in the request

  // Declared last, so it is destroyed first, while the members that ParamLearnChange uses still
  // exist.
  ParamSubscription subscription_{rsrc(), this};
};

// The voice is loaded before anything is subscribed to. The sampling rate is given no default
// here, unlike the listened parameters, as ObjReopen has already had to read it.
ErrorCode SelectBet3::ObjOpen(SafeHandle class_handle) {
  const ResourceBundle* class_rsrc = ClassResources<SelectBet3>(class_handle);
  if (class_rsrc == nullptr) return kModule.Error(Reason::kBadHandle);
  voice_owner_ = class_rsrc->objc != nullptr ? class_rsrc : &rsrc();
  KX_TRY(log().Report(streams_.ObjOpen(rsrc()), Event::kMissingObject));
  KX_TRY(log().Report(lingdb_.Open(rsrc(), kLingdbObject), Event::kMissingObject));
  KX_TRY(ObjReopen());

  KX_TRY(log().Report(subscription_.Add(kSampleRateParameter), Event::kCannotListen,
                      {"param", kSampleRateParameter}));
  for (const auto& [name, default_value] : kListenedParams) {
    KX_TRY(log().Report(Listen(name, default_value), Event::kCannotListen, {"param", name}));
  }
  return kOk;
}

// A value already in the container wins over the default. It is learned by a direct call, since
// the subscription that reports later changes is added only afterwards.
ErrorCode SelectBet3::Listen(std::string_view name, i32 default_value) {
  if (!params().Has(name)) KX_TRY(params().ParamSetInt(name, default_value));
  KX_TRY(ParamLearnChange(name, params().TextOr(name)));
  return subscription_.Add(name);
}

ErrorCode SelectBet3::CheckParam(std::string_view name, std::string_view value) const {
  // The rate is part of the voice's key, so it stays fixed while frames are being written.
  if (name == kSampleRateParameter && frames_out_.is_open())
    return kModule.Error(Reason::kWrongState);
  // The factor is kept unsigned; -1 would turn into 4294967295.
  if (name == kWaitFactorParam && tts_kx_QZ_atoi(value) < 0) {
    return kModule.Error(Reason::kValueRefused);
  }
  return kOk;
}

// A new frequency takes effect at the next ObjReopen, and the rate is the vocoder's business.
ErrorCode SelectBet3::ParamLearnChange(std::string_view name, std::string_view value) {
  // Checked again because Listen comes here without going through ParamCheckChange.
  KX_TRY(CheckParam(name, value));
  if (name == kWaitFactorParam) {
    wait_factor_ = u32(tts_kx_QZ_atoi(value));
    KX_LOG(log(), kLogNotice, "Set wait factor %d", int(wait_factor_));
  }
  return kOk;
}

// The new voice is opened into a local first, so a failure leaves the present voice and sentence
// as they were.
ErrorCode SelectBet3::ObjReopen() {
  mrblstring key(heap());
  KX_TRY(CreateDataBrkString(key));
  // The voice is loaded with the owner's bundle, but with this instance's log and parameters.
  ResourceBundle loader = *voice_owner_;
  loader.log = rsrc().log;
  loader.paramc = rsrc().paramc;
  SharedData<Bet3Voice> voice;
  KX_TRY(voice.Open(*voice_owner_, key, [&](Bet3Voice& fresh) { return fresh.Load(loader, key); }));
  // The generator holds a plain pointer to the voice, so the sentence must go before the old voice
  // is released. If the same voice comes back, the sentence may go on.
  if (voice.get() != voice_.get()) DropSentence();
  voice_ = std::move(voice);
  return SetSynthParams();
}

ErrorCode SelectBet3::CreateDataBrkString(mrblstring& key) const {
  std::string_view voice, model;
  i32 frequency = 0;
  KX_TRY(kModule.Relabel(params().ParamGetStr(kVoiceParameter, voice)));
  KX_TRY(kModule.Relabel(params().ParamGetStr(kVoiceModelParameter, model)));
  KX_TRY(kModule.Relabel(params().ParamGetInt(kSampleRateParameter, frequency)));
  // Whole kilohertz only: voice "v", model "m" and 22050 Hz give "select/v/mf22".
  KX_TRY(key.AssignAll(
      {"select/", voice, "/", model, "f", tts_kx_QZ_itoa(frequency / i32(kHzPerKhz))}));
  return key.size() <= kMaxBrokerStringLength ? kOk : kModule.Error(Reason::kNoRoom);
}

// Stops at the first failure, with the parameters before it already set.
ErrorCode SelectBet3::SetSynthParams() {
  using namespace bet3_param;
  VParam& voice = voice_->param;
  const auto set_number = [&](std::string_view name, i32 value) {
    return SetSynthParam(name, tts_kx_QZ_itoa(value));
  };
  KX_TRY(SetSynthParam(kSynthType, voice.synth_type.data()));
  // The parameter carries the bytes of a pointer into the voice, not the structure itself. It is
  // meaningful only in this process and while voice_ holds that voice.
  const auto address = std::bit_cast<std::array<u8, sizeof(MRCC_Param*)>>(&voice.mrcc);
  KX_TRY(params().ParamSetPermanent(kMrccParam, address));
  KX_TRY(set_number(kAlpha, voice.alpha));
  KX_TRY(set_number(kBeta, voice.beta));
  KX_TRY(set_number(kVolumeBoost, voice.volume_boost));
  KX_TRY(set_number(kUnvoicedBoost, voice.unvoiced_boost));
  KX_TRY(set_number(kMvfBoost, voice.mvf_boost));
  KX_TRY(SetSynthParam(kFilterSettings, voice.filter_settings));
  KX_TRY(set_number(kFrameSize, voice.frame_size));
  KX_TRY(set_number(kOrder, voice.order));
  KX_TRY(SetEqualizer());
  return set_number(kMeanPitch, voice.mean_pitch);
}

ErrorCode SelectBet3::SetSynthParam(std::string_view name, std::string_view value) {
  const ErrorCode set = params().ParamSetStr(name, value);
  return log().Report(set, Event::kCannotSetParameter,
                      {"parameter", name, "value", value, "qzError", set});
}

// An earlier voice's equalizer must not stay behind.
ErrorCode SelectBet3::SetEqualizer() {
  constexpr std::string_view kName = bet3_param::kEqualizer;
  const ByteSpan values = voice_->Equalizer();
  // There is neither an equalizer to set nor an earlier one to remove.
  if (values.empty() && !params().Has(kName)) return kOk;
  const ErrorCode set =
      values.empty() ? params().ParamRemove(kName) : params().ParamSet(kName, values);
  return log().Report(set, Event::kCannotSetParameter,
                      {"parameter", kName, "{arrayPtr}", Hex{std::bit_cast<u64>(values.data())},
                       "size", values.size() / sizeof(i32), "qzError", i32(set.value())});
}

// A sentence with speech takes one call to prepare, which writes no frames, and then one call for
// each chunk.
ErrorCode SelectBet3::Process(SafeHandle lingdb, ProcessResult& result) {
  if (generator_.has_more_chunks()) return GenerateChunk(result);
  // The reader has had the last chunk of the previous sentence by now.
  DropSentence();
  return StartSentence(Sentence(*lingdb_.table(), lingdb), result);
}

// The result starts as RESULTS_FULL, which stands for a silent record at the end of the input and
// for failures. Silence before that asks for more input, and a prepared sentence asks for more
// time.
ErrorCode SelectBet3::StartSentence(const Sentence& sentence, ProcessResult& result) {
  result = RESULTS_FULL;
  const ErrorCode started = features_.ProcessStart(*voice_, sentence, end_of_input_);
  KX_TRY(log().Report(started, Event::kCannotReadSentence, {"qzError", started}));
  if (!features_.HasSpeech()) {
    if (!end_of_input_) result = RESULTS_NONE_NEED_MORE_INPUT;
    return PassSilentSentence(sentence);
  }
  const ErrorCode prepared = PrepareGeneration(sentence);
  if (prepared.ok()) {
    result = RESULTS_NONE_NEED_MORE_TIME;
  } else {
    // Otherwise has_more_chunks could still hold, and the next call would generate from a
    // half-prepared sentence.
    DropSentence();
  }
  return prepared;
}

// The generator needs its voice and the extracted layers before it can start, so ParamGenStart
// comes last.
ErrorCode SelectBet3::PrepareGeneration(const Sentence& sentence) {
  KX_TRY(generator_.LoadVStream(*voice_));
  KX_TRY(features_.Process(voice_->param, sentence, prompts_, wait_factor_));
  return generator_.ParamGenStart(features_.layers());
}

// Only the last sentence's markers are passed on.
ErrorCode SelectBet3::PassSilentSentence(const Sentence& sentence) {
  ErrorCode result;
  if (end_of_input_ && markers_out_.is_open()) {
    // These are the layers' own markers; the merged ones are made only for sentences with speech.
    // They must be written before ProcessEnd lets the layers go.
    result = ReportWrite(markers_out_.Write(features_.layers().markers()), kMarkerContentType);
    result.KeepFirstFailure(streams_.CloseOutStreamsOnly());
  }
  features_.ProcessEnd();
  // A sentence with speech is cleared by features_.Process, which is not called for a silent one.
  // The cleanup runs even if writing failed, and the first failure is returned.
  result.KeepFirstFailure(sentence.Clear());
  return result;
}

ErrorCode SelectBet3::GenerateChunk(ProcessResult& result) {
  result = RESULTS_PARTIAL;
  KX_TRY(generator_.ParamGenFrames());
  // Must follow ParamGenFrames, which extends the generated phones that the markers are timed by.
  KX_TRY(ReportWrite(WriteDueMarkers(), kMarkerContentType));
  // What is written is a pointer to the generator's frames, so they have to stay unchanged until
  // the reader is done with them. That is why only the features are released after the last chunk,
  // and the generator not before the next Process.
  KX_TRY(ReportWrite(frames_out_.WriteOne(&generator_.frames()), kSpeechFramesContentType));
  if (generator_.has_more_chunks()) return kOk;
  features_.ProcessEnd();
  result = RESULTS_FULL;
  // The record that ends the input has frames when it brings a pause or a bookmark.
  return end_of_input_ ? streams_.CloseOutStreamsOnly() : kOk;
}

// The markers behind the chunk's last phoneme wait for the next chunk, if there is one.
ErrorCode SelectBet3::WriteDueMarkers() {
  const std::span<const PhoneModel> phones = generator_.generated_phones();
  const std::span<MarkerT> waiting = features_.merged_markers().subspan(markers_written_);
  size_t due = 0;
  // Say the chunk has phones of 5 and 7 frames, the position is 100, and the markers are word,
  // phoneme, phoneme, word. They get position 100 with length 0, 100 with 5 and 105 with 7; the
  // last word waits. If this is the last chunk, it is written too, at 112 with length 0.
  while (due < waiting.size() &&
         (phonemes_marked_ < phones.size() || !generator_.has_more_chunks())) {
    MarkerT& marker = waiting[due++];
    // A phoneme marker in excess of the phones gets length 0 instead of reading past them.
    const bool is_phoneme = marker.type == MARKER_PHONEME && phonemes_marked_ < phones.size();
    marker.cur_pos = frame_position_;
    marker.cur_len = is_phoneme ? phones[phonemes_marked_++].frames : 0;
    frame_position_ += marker.cur_len;
  }
  // Counted before the write, so markers whose write fails are not sent again.
  markers_written_ += due;
  return markers_out_.Write(waiting.first(due));
}

// May be called with no sentence in hand. The counters go back together with the markers and
// phones they index, while frame_position_ runs on across the request's sentences.
void SelectBet3::DropSentence() {
  generator_.DeInitVStream();
  features_.ProcessEnd();
  markers_written_ = phonemes_marked_ = 0;
}

// The only place where the frame position returns to zero, so the next request's markers count
// from its own start.
ErrorCode SelectBet3::ProcessEnd() {
  DropSentence();
  frame_position_ = 0;
  return streams_.CloseStreams();
}

constexpr ComponentInterface ISelect_Bet3 = MakeStageInterface<SelectBet3>();

}  // namespace

ErrorCode tts_kx_select_bet3_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<SelectBet3>(ISelect_Bet3, version, table);
}

}  // namespace kx
