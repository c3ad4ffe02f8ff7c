/*
 * Runs each sentence through the extractor and writes its markers and, if it has speech, a feature
 * record for each phoneme to two output streams. Process wraps the database in a Sentence,
 * ProcessSentence decides what there is to write, and ProcessSpeech sizes the layers, fills them
 * and writes markers before features. The write steps all read the extractor's layers, so they
 * have to run between its ProcessStart and ProcessEnd.
 */
#include "be/uselect/featextract/featextract.h"

#include "be/layers/usextract.h"
#include "be/uselect/voice/feat_vector.h"
#include "be/uselect/voice/voice_holder.h"
#include "common/runtime/component.h"
#include "core/streams/stream_opener.h"

namespace kx {
namespace {

using uselect::FeatVectorRecord;

enum class Event { kOutOfMemory = 31000, kSentenceNotRead = 55005, kWriteFailed = 55008 };

// Audio that opens a sentence is played behind the leading silence, unless a pause follows it.
void AdjustSilAudioOrder(UsextractLayers& layers) {
  const std::span<const MarkerT> leading =
      LayerView(layers.markers()).Range(0, layers[Layer::kMarkerCount][0]);
  const auto find = [&](auto from, MarkerType type) {
    return std::find_if(from, leading.end(), [&](const MarkerT& m) { return m.type == type; });
  };
  // The search for a pause begins at the audio, so a pause in front of it does not count. With
  // five markers in slot 0 and the audio at index 2, the last three are passed on.
  const auto audio = find(leading.begin(), MARKER_INSERT_AUDIO);
  if (audio != leading.end() && find(audio, MARKER_INSERT_PAUSE) == leading.end()) {
    layers.PassMarkersOn(0, leading.end() - audio);
  }
}

FeatVectorRecord RecordOf(UsextractLayers& layers, size_t slot) {
  FeatVectorRecord record;
  record.marker_count = layers[Layer::kMarkerCount][slot];
  record.symbol = layers[Layer::kPhoneme][slot];
  record.prompt_units = layers.PromptIds()[slot];
  record.plosive_class = layers[Layer::kPlosiveClass][slot];
  record.ends_syllable = layers[Layer::kSyllableEnd][slot];
  record.starts_syllable = layers[Layer::kSyllableStart][slot];
  for (const auto& [kind, layer, field] : uselect::kFeatureBytes) {
    // A feature that the voice lacks is not read from its layer, and the field keeps what the
    // record started with.
    if (layers.voice().Has(kind)) record.*field = layers[layer][slot];
  }
  record.pause_ms = layers.Words(Layer::kDuration)[slot];
  record.thresholds = layers.Thresholds()[slot];
  record.syllable = layers.SyllableContexts()[slot];

  // Copies as many elements as the row has without checking, so each field must be at least as
  // long as its row.
  const auto copy = [](auto row, auto& field) { std::copy(row.begin(), row.end(), field.begin()); };
  copy(layers.PreselWeights(slot), record.presel_weights);
  copy(layers.PreselFuzzyTables(slot), record.fuzzy_tables);
  copy(layers.TransWeights(slot), record.left_join_weights);
  copy(layers.SecondTransWeights(slot), record.right_join_weights);
  return record;
}

class Featextract : public Component {
 public:
  static constexpr ModuleInfo kModule = tts_kx_modInfoFeatextract;
  static constexpr u32 kTag = 415;
  static constexpr u32 kClassTag = 416;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Featextract(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen(SafeHandle class_handle) {
    voice_.ShareWithin(ClassResources<Featextract>(class_handle));
    KX_TRY(ObjReopen());
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    streams_.RegisterOutStream(markers_out_);
    streams_.RegisterOutStream(features_out_, uselect::kFeatVectorContentType);
    return streams_.ObjOpen(rsrc());
  }

  ErrorCode ObjReopen() {
    mrblstring broker_id(heap());
    KX_TRY(voice_.Choose(broker_id));
    // Also runs within ObjOpen. The voice is opened only when the parameters now name another one
    // than is held.
    return voice_.Holds(broker_id) ? kOk : voice_.Open(broker_id);
  }

  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

  ErrorCode Process(SafeHandle lingdb, ProcessResult& result) {
    result = RESULTS_FULL;
    // Returns before a Sentence is made, so the database is not cleared in this case.
    if (!markers_out_.is_open()) return kOk;
    const Sentence sentence(*lingdb_.table(), lingdb);
    // Starts as false because ProcessSentence can fail before the extractor sets it, and the
    // streams then stay open.
    bool end_of_input = false;
    ErrorCode outcome = ProcessSentence(sentence, end_of_input, result);
    // From here on the steps run even after a failure, so a bad sentence still gets the streams
    // closed at the end of input, the extractor ended and the database cleared.
    if (end_of_input) outcome.KeepFirstFailure(streams_.CloseStreams());
    extractor_.ProcessEnd();
    outcome.KeepFirstFailure(sentence.Clear());
    return outcome;
  }

 private:
  ErrorCode ProcessSentence(const Sentence& sentence, bool& end_of_input, ProcessResult& result) {
    if (voice_.get() == nullptr) return kModule.Error(Reason::kNullArgument);
    const ErrorCode started = extractor_.ProcessStart(sentence, *voice_.get(), end_of_input);
    KX_TRY(log().Report(started, Event::kSentenceNotRead, {"qzError", started}));
    if (extractor_.HasSpeech()) return ProcessSpeech(sentence);
    // Without speech there are no records, but at the end of input the markers are still written.
    // Before the end nothing is written and more input is asked for.
    if (end_of_input) return ReportWrite(WriteMarkers(), kMarkerContentType);
    result = RESULTS_NONE_NEED_MORE_INPUT;
    return kOk;
  }

  ErrorCode ProcessSpeech(const Sentence& sentence) {
    UsextractLayers& layers = extractor_.layers();
    // Uses the counts known after the extractor's ProcessStart. For 40 phonemes and 2 prompts it
    // asks for 40 slots plus twice the spare ones.
    KX_TRY(extractor_.allocateLayers(layers.phoneme_count +
                                     Usextract::kSpareSlotsPerPrompt * layers.prompt_count));
    KX_TRY(extractor_.Process(sentence));
    layers.LogPhonemeLayers(log(), false);
    // Has to come before both writes, as the records carry the marker count of each slot and must
    // agree with the markers sent.
    AdjustSilAudioOrder(layers);
    KX_TRY(ReportWrite(WriteMarkers(), kMarkerContentType));
    return ReportWrite(WriteFeatures(), uselect::kFeatVectorContentType);
  }

  ErrorCode WriteMarkers() { return markers_out_.Write(extractor_.layers().markers()); }

  ErrorCode WriteFeatures() {
    UsextractLayers& layers = extractor_.layers();
    std::span<FeatVectorRecord> records;
    // The records are built directly in the room reserved in the stream, and the count is read
    // after Process has filled the layers.
    KX_TRY(features_out_.Reserve(layers.phoneme_count, records));
    for (size_t slot = 0; slot < records.size(); ++slot) records[slot] = RecordOf(layers, slot);
    return features_out_.Commit(records.size());
  }

  ErrorCode ReportWrite(ErrorCode written, const char* content_type) const {
    return log().Report(written, Event::kWriteFailed,
                        {"contentType", content_type, "qzError", written});
  }

  // These initializers may call rsrc() and log() because the Component base is constructed before
  // the members.
  uselect::VoiceHolder voice_{rsrc()};
  SharedObject<iLingDB> lingdb_;
  Usextract extractor_{rsrc(), log()};
  StreamOpener streams_{log()};
  MarkerWriter markers_out_;
  StreamWriter<FeatVectorRecord> features_out_;
};

constexpr ComponentInterface IFeatextract = MakeStageInterface<Featextract>();

}  // namespace

ErrorCode tts_kx_featextract_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Featextract>(IFeatextract, version, table);
}

}  // namespace kx
