/*
 * Cuts each chunk of text at the markers that switch language, type of text or phonetic input, and
 * replaces the stretches that have a configuration by the phonemes of its nested front end. A walk
 * over the markers keeps the state that holds for the stretch just closed, and both go to the
 * context that fits. The chunk editor holds text and markers while they change, so the output is
 * written after the last stretch, and the input is consumed at the very end.
 */
#include "fe/multilingual/clcml/fe_clcml.h"

#include "common/runtime/component.h"
#include "core/streams/stream_opener.h"
#include "fe/core/depes_client/rule_engine.h"
#include "fe/multilingual/clcml/chunk_editor.h"
#include "fe/multilingual/clcml/configurations.h"

namespace kx {
namespace {

using namespace clcml;

// The walk stops at these types alone, so a type that TextState::Follow reads has to be listed
// here too.
bool IsSwitch(const MarkerT& marker) {
  return marker.type == MARKER_SET_TYPE_OF_INPUT || marker.type == MARKER_SET_TN ||
         marker.type == MARKER_SET_PHON || marker.type == MARKER_SET_LANG;
}

// What the switch markers of a chunk have said so far.
struct TextState {
  // Type-of-input markers toggle the flag, so two in a row cancel out, while the other two set or
  // clear it outright. Language and type refer to the marker's argument, which has to outlive the
  // walk.
  void Follow(const MarkerT& marker) {
    if (marker.type == MARKER_SET_LANG) language = marker.text();
    if (marker.type == MARKER_SET_TYPE_OF_INPUT) is_phonetic = !is_phonetic;
    if (marker.type == MARKER_SET_PHON) is_phonetic = true;
    if (marker.type == MARKER_SET_TN) {
      type = marker.CStr();
      is_phonetic = false;
    }
  }

  std::string_view language;
  const char* type = kNormal;
  bool is_phonetic = false;
};

class FeClcmlObject : public Component {
 public:
  static constexpr ModuleInfo kModule = clcml::kModule;
  static constexpr u32 kTag = 62600;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit FeClcmlObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(streams_.ObjOpen(rsrc()));
    KX_TRY(rules_.Open(rsrc()));
    KX_TRY(dictionaries_.Open(rsrc()));
    for (const std::string_view name :
         {kExtraLanguagesParameter, kExtraTypesParameter, kVoiceSwitchParameter}) {
      if (!params().Has(name)) KX_TRY(params().ParamSetStr(name, ""));
      KX_TRY(subscription_.Add(name));
    }
    return configurations_.Activate();
  }

  ErrorCode ObjReopen() {
    configurations_.Deactivate();
    return configurations_.Activate();
  }

  // Whichever of the three parameters changed, the configurations are activated again without the
  // Deactivate that ObjReopen puts first.
  ErrorCode ParamLearnChange(std::string_view, std::string_view) {
    return configurations_.Activate();
  }

  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    const std::string_view text = streams_.text_in.Peek();
    if (text.empty()) return streams_.ProcessWithoutText(result);
    // The walk reads the first marker without a check, so a chunk without markers has to leave
    // here.
    if (streams_.markers_in.empty()) return streams_.text_out.CopyFrom(streams_.text_in);

    KX_TRY(chunk_.Assign(text, streams_.markers_in.Peek()));
    KX_TRY(TranscribeStretches());
    KX_TRY(streams_.text_out.Write(chunk_.text()));
    KX_TRY(streams_.markers_out.Write(chunk_.markers()));
    // Signed, because the phonemes may be shorter than the text: 20 bytes that become 14 count as
    // -6.
    KX_TRY(rules_.AddInsertedBytes(InsertedBytes::kRunning,
                                   i64(chunk_.text().size()) - i64(text.size())));
    KX_TRY(streams_.text_in.ConsumeAll());
    return streams_.markers_in.ConsumeAll();
  }

 private:
  ErrorCode TranscribeStretches() {
    TextState state;
    // The marker that spans the chunk stays the first.
    Stretch stretch{.first_marker = IsSwitch(chunk_.markers()[0]) ? 0u : 1u};
    for (size_t& index = stretch.end_marker; index < chunk_.markers().size();) {
      if (!IsSwitch(chunk_.markers()[index])) {
        ++index;
        continue;
      }
      // A switch whose offset lies before the start gives an empty stretch: with start 12 and
      // offset 10, the end is 12.
      stretch.end = std::max(stretch.start, chunk_.OffsetOf(chunk_.markers()[index]));
      KX_TRY(Transcribe(stretch, state));
      const std::span<const MarkerT> markers = chunk_.markers();
      // Switches at one position take effect together, so that no stretch is looked up with half
      // of the new state.
      for (const u32 position = markers[index].cur_pos;
           index < markers.size() && markers[index].cur_pos == position; ++index) {
        state.Follow(markers[index]);
      }
      stretch.start = stretch.end;
      stretch.first_marker = index;
    }
    stretch.end = chunk_.text().size();
    return Transcribe(stretch, state);
  }

  ErrorCode Transcribe(Stretch& stretch, const TextState& state) {
    ClcmlContext* context = configurations_.Find(state.language, state.type);
    if (context == nullptr || state.is_phonetic) return kOk;
    KX_TRY(context->Process(chunk_.TextOf(stretch), state.language, state.type, transcription_));
    if (transcription_.phonemes.empty()) return kOk;
    return chunk_.WriteBack(stretch, transcription_, state.type);
  }

  TextStreams streams_{log()};
  RuleEngine rules_;
  Dictionaries dictionaries_;
  Configurations configurations_{rsrc(), log()};
  // Used again for each stretch. Its text lasts until the context's next run, so WriteBack has to
  // come before that.
  Transcription transcription_{rsrc().heap};
  ChunkEditor chunk_{rsrc().heap, log(), dictionaries_};
  ParamSubscription subscription_{rsrc(), this};
};

constexpr ComponentInterface IFeClcml = MakeStageInterface<FeClcmlObject>();

}  // namespace

ErrorCode tts_kx_fe_clcml_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<FeClcmlObject>(IFeClcml, version, table);
}

}  // namespace kx
