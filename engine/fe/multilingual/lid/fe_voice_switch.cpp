// The stage that turns language markers into changes of voice. A change in the middle of a chunk
// takes three calls: the first passes on the text before the marker and notes the voice, the second
// asks the engine for that voice, and the third lets it speak up to the next change.
#include "common/runtime/component.h"
#include "fe/multilingual/lid/shared.h"
#include "fe/multilingual/lid/stages.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

using namespace lid;

// Empty, the voice to change to at the next call, or kJustSwitched.
constexpr std::string_view kSwitchStateParameter = "lidstate";
// Tells the run after a change that the voice is right, so that the marker that caused it does not
// ask again.
constexpr std::string_view kJustSwitched = "__OSTR_LID_voiceswitch";

// Of two language markers in a row, or at one position, only the second counts.
bool SetsLanguage(const Chunk& chunk, size_t index) {
  const std::span<const MarkerT> markers = chunk.markers;
  if (markers[index].type != MARKER_SET_LANG) return false;
  for (size_t next = index + 1; next < markers.size(); ++next) {
    // The marker next in the list counts wherever it stands, later ones only at the same position.
    // Language markers at 0 and 7 in a row leave just the second, but with a word marker at 3
    // between them both count.
    if (next > index + 1 && markers[next].cur_pos != markers[index].cur_pos) break;
    if (markers[next].type == MARKER_SET_LANG) return false;
  }
  return true;
}

// Where the stretch ends for which the voice has just been changed.
std::optional<size_t> EndOfSwitchedStretch(const Chunk& chunk) {
  bool is_first = true;
  for (size_t i = 0; i < chunk.markers.size(); ++i) {
    // The first language marker that counts belongs to the change just made and is skipped. After
    // it, a return to `normal` or an identified language ends the stretch; a user's own language
    // does not.
    if (!SetsLanguage(chunk, i) || std::exchange(is_first, false)) continue;
    const std::string_view value = chunk.markers[i].text();
    if (value == kNormal || Slice(value, kCodeLength).starts_with(kIdentifiedSuffix))
      return chunk.Offset(chunk.markers[i]);
  }
  return std::nullopt;
}

class LidVoiceSwitch : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_LID", "5.0", 215};
  static constexpr u32 kTag = 62466;
  static constexpr Event kOutOfMemoryEvent = Event::kSetUpFailed;

  explicit LidVoiceSwitch(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(streams_.ObjOpen(rsrc()));
    voices_.Open(rsrc());
    // Without `mlset` the language code parameter has to be readable; its value is not used.
    if (std::string_view language; !params().Has("mlset"))
      KX_TRY(Reported(params().ParamGetStr(kLangCodeParameter, language)));
    switches_voices_ = Named<bool>(kNoOrYes, params().TextOr(kVoiceSwitchParameter)).value_or(true);
    if (params().Has(kVoiceSwitchParameter))
      KX_TRY(Reported(subscription_.Add(kVoiceSwitchParameter)));
    if (!params().Has(kScopeParameter))
      KX_TRY(Set(kScopeParameter, kScopeNames[size_t(Scope::kNone)]));
    scope_ = Named<Scope>(kScopeNames, params().TextOr(kScopeParameter)).value_or(Scope::kNone);
    return Reported(subscription_.Add(kScopeParameter));
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    if (scope_ == Scope::kNone) return kOk;
    switched_ = !params().TextOr(kSwitchStateParameter).empty();
    // A request that runs on a chosen voice must not record it as the original one, or there would
    // be no way back. Once the state is empty, the current voice is recorded again.
    if ((!switched_ || OriginalVoice().empty()) && !Voice().empty())
      KX_TRY(Set(kOriginalVoiceParameter, Voice()));
    return streams_.OpenStreams(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    if (!streams_.text_in.is_open()) return kOk;
    const Chunk chunk(streams_);
    LidState unused{};
    KX_TRY(Reported(UpdateStateFromOpeningMarkers(params(), chunk.markers, unused)));
    if (chunk.text.empty()) return streams_.ProcessWithoutText(result);

    const std::string_view state = params().TextOr(kSwitchStateParameter);
    if (state == kJustSwitched) {
      KX_TRY(Reported(params().ParamRemove(kSwitchStateParameter)));
      return PassOn(chunk,
                    scope_ == Scope::kUserDefined ? EndOfSwitchedStretch(chunk) : std::nullopt,
                    result);
    }
    // Any other text is the voice that FollowLanguages noted when it cut the chunk.
    if (!state.empty()) return SwitchTo(state, kJustSwitched, result);
    return scope_ == Scope::kMessage ? FollowFirstLanguage(chunk, result)
                                     : FollowLanguages(chunk, result);
  }

  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow) {
    allow = name == kScopeParameter ? Named<Scope>(kScopeNames, value).has_value()
                                    : Named<bool>(kNoOrYes, value).has_value();
    return allow ? kOk : kModule.Error(Reason::kValueRefused);
  }

  // Streams are opened in ProcessStart, so leaving the scope `none` takes effect with the next
  // request.
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value) {
    return name == kScopeParameter ? Learn(kScopeNames, value, scope_, kModule)
                                   : Learn(kNoOrYes, value, switches_voices_, kModule);
  }

 private:
  std::string_view Voice() const { return params().TextOr(kVoiceParameter); }
  std::string_view OriginalVoice() const { return params().TextOr(kOriginalVoiceParameter); }
  // An empty name means that no voice was found, which is no reason to change.
  bool IsOtherVoice(std::string_view voice) const {
    return !voice.empty() && !EqualsNoCase(voice, Voice());
  }

  // Out of memory goes back as it came, without being logged as a failed set-up.
  ErrorCode Reported(ErrorCode code) const {
    return IsContainerOutOfMemory(code) ? code : log().Report(code, Event::kSetUpFailed);
  }
  ErrorCode Set(std::string_view name, std::string_view value) {
    return Reported(params().ParamSetStr(name, value));
  }

  // Cutting the value to the code drops the suffix of identified languages. With switching off or
  // no voice query, `found` stays as the caller passed it.
  ErrorCode FindBestVoice(const MarkerT& marker, VoiceRequest& found) const {
    if (!switches_voices_ || !voices_.query()) return kOk;
    return voices_.Find(params(), marker.text().substr(0, kCodeLength), found);
  }

  // A message keeps one voice, so the first language marker that counts decides. After the change,
  // Process passes the chunk on uncut.
  ErrorCode FollowFirstLanguage(const Chunk& chunk, ProcessResult& result) {
    size_t index = 0;
    while (index < chunk.markers.size() && !SetsLanguage(chunk, index)) ++index;
    VoiceRequest best;
    if (index < chunk.markers.size()) KX_TRY(FindBestVoice(chunk.markers[index], best));
    return IsOtherVoice(best.voice) ? SwitchTo(best.voice, kJustSwitched, result)
                                    : PassOn(chunk, std::nullopt, result);
  }

  ErrorCode FollowLanguages(const Chunk& chunk, ProcessResult& result) {
    for (size_t i = 0; i < chunk.markers.size(); ++i) {
      const MarkerT& marker = chunk.markers[i];
      if (!SetsLanguage(chunk, i) || marker.text() == kUnknown) continue;
      const size_t offset = chunk.Offset(marker);
      const bool goes_back = marker.text() == kNormal;
      // Going back matters only on a chosen voice, and a language without text of its own is not
      // worth a change.
      if (goes_back ? !switched_ : chunk.StretchEnd(i) == offset) continue;

      VoiceRequest best;
      if (!goes_back) KX_TRY(FindBestVoice(marker, best));
      // Both a return to `normal` and a language without a voice lead to the original voice.
      const std::string_view voice = best.voice[0] != '\0' ? best.voice : OriginalVoice();
      if (!IsOtherVoice(voice)) continue;
      // No text stands before the marker, so the change is asked for at once. A return leaves the
      // state empty, so that the next request counts as not switched.
      if (offset == 0) return SwitchTo(voice, goes_back ? "" : kJustSwitched, result);
      // With the marker at offset 6, the first 6 bytes go out now, and the next call finds the
      // voice in the state.
      KX_TRY(Set(kSwitchStateParameter, voice));
      return PassOn(chunk, offset, result);
    }
    return PassOn(chunk, std::nullopt, result);
  }

  ErrorCode SwitchTo(std::string_view voice, std::string_view new_state, ProcessResult& result) {
    // The voice may be a view of the old state, so it is written before the state is replaced.
    // Nothing is consumed here, so the chunk is still in the input.
    KX_TRY(Set("pipelineswitchvoice", voice));
    KX_TRY(Set(kSwitchStateParameter, new_state));
    result = RESULTS_PIPELINE_RESET;
    return kOk;
  }

  // Writes the chunk, or what comes before the `cut`, behind a sync marker that spans it.
  ErrorCode PassOn(const Chunk& chunk, std::optional<size_t> cut, ProcessResult& result) {
    if (cut) result = RESULTS_PARTIAL;
    const size_t length = cut.value_or(chunk.text.size());
    if (length == 0) return kOk;
    const auto is_passed = [&](const MarkerT& marker) {
      return !cut || chunk.Offset(marker) < length;
    };
    // Counts up to the first marker at or behind the cut; the rest stays for the next call.
    const size_t count = std::find_if_not(chunk.markers.begin(), chunk.markers.end(), is_passed) -
                         chunk.markers.begin();
    const bool has_sync = count > 0 && chunk.markers[0].type == MARKER_SYNC;
    // In a chunk of 20 bytes cut at 6, the sync marker goes out with length 6. If the other 14
    // bytes have none at their start, one is made at the chunk's base.
    MarkerT sync =
        has_sync ? chunk.markers[0] : MarkerT{.type = MARKER_SYNC, .cur_pos = chunk.base};
    sync.cur_len = u32(length);
    KX_TRY(streams_.markers_out.WriteOne(sync));
    KX_TRY(streams_.markers_out.Write(chunk.markers.first(count).subspan(has_sync ? 1 : 0)));
    KX_TRY(streams_.text_out.CopyFrom(streams_.text_in, length));
    return streams_.markers_in.Consume(count);
  }

  TextStreams streams_{log()};
  VoiceFinder voices_;
  Scope scope_ = Scope::kNone;
  bool switches_voices_ = true;
  bool switched_ = false;  // the request runs on a voice that this stage chose
  ParamSubscription subscription_{rsrc(), this};
};

constexpr ComponentInterface IFeVoiceSwitch = MakeStageInterface<LidVoiceSwitch>();

}  // namespace

ErrorCode tts_kx_fe_voice_switch_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<LidVoiceSwitch>(IFeVoiceSwitch, version, table);
}

}  // namespace kx
