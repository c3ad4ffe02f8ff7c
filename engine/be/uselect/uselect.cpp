/*
 * Runs unit selection as a component that handles one block for each call of Process. ProcessBlock
 * reads a sentence when none is under way, picks the end of the block, has selector_ choose the
 * units and pitch_ work out the ratios, and writes the result to streams_. in_sentence_ carries
 * the progress from call to call; a failure, a new start or a change of voice resets it.
 * Parameters come in through TakeParameter, both at opening and on later changes.
 */
#include "be/uselect/uselect.h"

#include "be/uselect/search/pitch.h"
#include "be/uselect/search/unit_selector.h"
#include "be/uselect/unit_streams.h"
#include "be/uselect/voice/codes.h"
#include "be/uselect/voice_queries.h"
#include "common/runtime/voice_parameters.h"
#include "interfaces/voice_addons.h"

namespace kx::uselect {
namespace {

constexpr std::string_view kMinPhrase = "minphrase";
constexpr std::string_view kEarlyEmission = "uselearlyemission";
constexpr std::string_view kUseTriphoneCache = "uselectusetriphonecache";
constexpr std::string_view kNoReuseWeight = "uselectweightnoreusebias";
constexpr std::string_view kDurationBiasWeight = "uselectweightdurationbias";
constexpr std::string_view kPitchBiasWeight = "uselectweightpitchbias";
constexpr std::string_view kOnlineReduction = "uselectonlinereduction";

constexpr std::pair<std::string_view, std::string_view> kParameterDefaults[] = {
    {kMinPhrase, "10"},     {kEarlyEmission, ""},          {kUseTriphoneCache, "1"},
    {kNoReuseWeight, "0"},  {kDurationBiasWeight, "0"},    {kPitchBiasWeight, "0"},
    {kOnlineReduction, ""}, {kMaxCandidatesParameter, "0"}};

// A step that gives up for this reason does not end the request.
constexpr Reason kHarmlessInterruption{0x80b};

// An empty or unknown text gives nullopt. ParamCheckChange tests for that, and TakeParameter
// stores it, which leaves the choice to the voice.
std::optional<bool> ParseSwitch(std::string_view value) {
  if (value == "yes" || value == "1") return true;
  if (value == "no" || value == "0") return false;
  return std::nullopt;
}

// Declared ahead, since ObjOpen needs the table while the table needs the complete class.
const IUselect& Table();

class UselectInstance : public Component {
 public:
  static constexpr ModuleInfo kModule = kUselectModule;
  static constexpr u32 kTag = 34632;
  static constexpr u32 kClassTag = 34633;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit UselectInstance(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen(SafeHandle class_handle) {
    if (class_handle.tag != kClassTag) return kModule.Error(Reason::kBadHandle);
    holder_.ShareWithin(ClassResources<UselectInstance>(class_handle));
    // The voice comes before the parameters, because TakeParameter passes over the candidate limit
    // and the reduction mask while there is none. Registration comes last, when all that it offers
    // is ready.
    KX_TRY(ObjReopen());
    for (const auto& [name, value] : kParameterDefaults) KX_TRY(Follow(name, value, subscription_));
    KX_TRY(streams_.ObjOpen(rsrc()));
    return registration_.Open(rsrc(), kUselectObject, {1, &Table(), HandleOf(*this)});
  }

  ErrorCode ObjReopen() {
    KX_TRY(params().ParamSetStr(kVoiceAddonParameter, ""));
    mrblstring broker_id(heap());
    KX_TRY(holder_.Choose(broker_id));
    // A voice already in use is kept, along with its parts. Otherwise the old one goes before the
    // new one is opened, so a failure leaves no voice, and Process then answers with kWrongState.
    if (holder_.Holds(broker_id)) return kOk;
    DropVoice();
    const ErrorCode loaded = TakeVoice(broker_id);
    if (loaded.failed()) DropVoice();
    return loaded;
  }

  ErrorCode ProcessStart(SafeHandle streams) {
    in_sentence_ = false;
    return streams_.Open(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    KX_TRY(RequireVoice());
    // Later blocks of a sentence need no input, as Read has copied all of it. The result stays
    // RESULTS_FULL at the end of the input and after the last block of a sentence.
    if (!in_sentence_ && !streams_.has_input()) {
      if (streams_.input_has_ended()) return streams_.Close();
      result = RESULTS_NONE_NEED_MORE_INPUT;
      return kOk;
    }
    const ErrorCode outcome = ProcessBlock();
    // Gives up the blocks still to come, so the next call begins with a new sentence. This goes
    // for the harmless interruption too, which then reports RESULTS_FULL and kOk.
    if (outcome.failed()) in_sentence_ = false;
    if (in_sentence_) result = RESULTS_PARTIAL;
    return outcome.Is(kHarmlessInterruption) ? kOk : outcome;
  }

  ErrorCode ProcessEnd() {
    in_sentence_ = false;
    return streams_.Close();
  }

  ErrorCode GetAlphabetInformation(AlphabetInformation& info) const {
    KX_TRY(RequireVoice());
    info = DescribeAlphabet(voice());
    return kOk;
  }

  ErrorCode SetUserInformation(ByteSpan) const {
    KX_TRY(RequireVoice());
    return kModule.Error(Reason::kFailure);
  }

  ErrorCode QueryCapability(std::string_view name, u32& value) const {
    KX_TRY(RequireVoice());
    // Qualified, because the member of the same name hides the free function.
    return uselect::QueryCapability(parts_, name, value);
  }

  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow) const {
    // Names other than these two leave `allow` as the caller set it.
    if (name == kMinPhrase) allow = tts_kx_QZ_atoi(value) >= 0;
    if (name == kEarlyEmission) allow = value.empty() || ParseSwitch(value).has_value();
    return allow ? kOk : kModule.Error(Reason::kValueRefused);
  }

  ErrorCode ParamLearnChange(std::string_view name, std::string_view value) {
    return AsUselectCode(log(), TakeParameter(name, value));
  }

 private:
  // ---- Voice and parameters ----

  const UselVoice& voice() const { return *holder_.get(); }
  ErrorCode RequireVoice() const {
    return holder_.get() != nullptr ? kOk : kModule.Error(Reason::kWrongState);
  }

  ErrorCode TakeVoice(std::string_view broker_id) {
    KX_TRY(holder_.Open(broker_id));
    if (!voice().IsComplete()) {
      return log().Fail(Event::kVoiceNotRead, Reason::kBadData,
                        {"file", broker_id, "chunk", "", "qzerror", kBadVoiceData});
    }
    // parts_ must have the voice before Follow brings in the add-ons, and before SetMaxCandidates,
    // which reads the voice through parts_.
    KX_TRY(parts_.Reset(voice()));
    KX_TRY(AddonListParameter(params().TextOr(kVoiceParameter), addon_list_parameter_));
    KX_TRY(Follow(addon_list_parameter_, "", addon_subscription_));
    return selector_.SetMaxCandidates(params().IntOr(kMaxCandidatesParameter, 0));
  }

  void DropVoice() {
    in_sentence_ = false;
    // Takes TakeVoice apart in reverse: first no more add-on changes, then the parts, and last the
    // voice they were built on.
    addon_subscription_.Clear();
    parts_.Clear();
    holder_.Close();
  }

  // The default must outlast a request during which the stage is opened.
  ErrorCode Follow(std::string_view name, std::string_view fallback,
                   ParamSubscription& subscription) {
    if (!params().Has(name)) KX_TRY(params().ParamSetStrPermanent(name, fallback));
    KX_TRY(TakeParameter(name, params().TextOr(name)));
    return subscription.Add(name);
  }

  ErrorCode TakeParameter(std::string_view name, std::string_view value) {
    if (name == kMinPhrase) min_phrase_ = std::max(tts_kx_QZ_atoi(value), 0);
    if (name == kEarlyEmission) early_emission_setting_ = ParseSwitch(value);
    if (name == kUseTriphoneCache) settings_.use_triphone_cache = tts_kx_QZ_atoi(value) != 0;
    if (name == kNoReuseWeight) settings_.no_reuse_weight = tts_kx_QZ_atou(value);
    if (name == kDurationBiasWeight) settings_.duration_bias_weight = tts_kx_QZ_atou(value);
    if (name == kPitchBiasWeight) settings_.pitch_bias_weight = tts_kx_QZ_atou(value);
    // The settings above do not depend on a voice and are kept without one; what follows acts on
    // the voice or its parts.
    if (holder_.get() == nullptr) return kOk;
    if (name == kOnlineReduction) return TakeReduction();
    if (name == kMaxCandidatesParameter) return selector_.SetMaxCandidates(tts_kx_QZ_atoi(value));
    if (name != addon_list_parameter_) return kOk;
    // The selector is told first, so it starts over even if the update fails.
    selector_.OnPartsChanged();
    return parts_.UpdateAddons(holder_, value);
  }

  ErrorCode TakeReduction() {
    ByteSpan mask;
    KX_TRY(params().ParamGet(kOnlineReduction, mask));
    // A single byte clears the reduction. Any other mask needs one byte for each unit: with 5000
    // units, 4999 bytes are refused.
    if (mask.size() == 1) return settings_.reduction.Assign({});
    if (mask.size() != voice().units.unit_count) return kModule.Error(Reason::kValueRefused);
    return settings_.reduction.Assign(mask);
  }

  // ---- Sentences ----

  ErrorCode BeginSentence() {
    KX_TRY(streams_.Read(sentence_));
    emits_early_ = early_emission_setting_.value_or(voice().IsOne(VbParam::kEarlyEmission));
    block_ = {};
    return selector_.BeginSentence(sentence_);
  }

  size_t FindBlockEnd(size_t first) const {
    const size_t last = sentence_.phonemes.size() - 1;
    if (min_phrase_ == 0) return last;
    // With min_phrase_ at 10 and a block that starts at phoneme 0, the earliest cut is at phoneme
    // 11, which leaves 10 phonemes between the two ends. The next block, from 11, cannot end
    // before 22 unless the sentence does. Taking 1 from the size above cannot wrap, as Read
    // refuses an empty sentence.
    for (size_t phoneme = first + min_phrase_ + 1; phoneme < last; ++phoneme) {
      const u8 symbol = sentence_.phonemes[phoneme].symbol;
      if (symbol == kSilenceSymbol || (emits_early_ && voice().IsSafe(symbol))) return phoneme;
    }
    return last;
  }

  ErrorCode ProcessBlock() {
    const bool starts = !in_sentence_;
    if (starts) KX_TRY(BeginSentence());
    // Neighbouring blocks share a phoneme: a block from 0 to 11 is followed by one that starts at
    // 11. This is why later blocks are written with repeats_first_phoneme.
    block_ = {block_.last, FindBlockEnd(block_.last)};
    const bool ends = block_.last + 1 == sentence_.phonemes.size();
    in_sentence_ = !ends;
    // A voice that was not built for cuts inside speech gets no more than it takes to start.
    if (!voice().IsOn(VbParam::kEarlyEmission)) emits_early_ = false;

    u8 state = (starts ? BlockState::kStartsSentence : 0) | (ends ? BlockState::kEndsSentence : 0);
    if (state == 0) state = BlockState::kMiddle;
    KX_LOG(log(), kLogNotice, "uselect phonemes %zu -> %zu, state %x", block_.first, block_.last,
           state);

    KX_TRY(selector_.ProcessUnitSelector(block_));
    const std::span<const u32> ids = selector_.UnitsOf(block_);
    KX_TRY(selector_.IsSilent() ? pitch_.LeaveUnchanged(ids.size())
                                : pitch_.ComputeRatios(parts_, ids, ends));
    return streams_.Write(
        {.state = state,
         .phonemes = sentence_.phonemes.span().subspan(block_.first, block_.phonemes()),
         .ids = ids,
         .ratios = pitch_.ratios(),
         .repeats_first_phoneme = !starts,
         .prompt_silence = voice().max_symbol});
  }

  // Members are built in this order and destroyed in reverse. selector_ keeps a reference to
  // parts_ and so has to stay below it; registration_ stands last, so that it goes before anything
  // the object needs.
  VoiceHolder holder_{rsrc()};
  DataParts parts_{rsrc()};
  SearchSettings settings_{heap()};
  size_t min_phrase_ = 0;
  std::optional<bool> early_emission_setting_;  // without one the voice decides

  UnitStreams streams_{log()};
  SentenceInput sentence_{heap()};
  UnitSelector selector_{rsrc(), parts_, settings_};
  PitchSmoother pitch_{heap()};
  bool in_sentence_ = false;  // some of its blocks are still to come
  bool emits_early_ = false;
  Block block_;

  mrblstring addon_list_parameter_{heap()};
  ParamSubscription addon_subscription_{rsrc(), this};
  ParamSubscription subscription_{rsrc(), this};
  ObjectRegistration registration_;
};

constexpr IUselect kTable = [] {
  using C = UselectInstance;
  auto table = MakeStageInterface<C, IUselect>();
  table.GetAlphabetInformation = kSlot<C, &C::GetAlphabetInformation>;
  table.SetUserInformation = kSlot<C, &C::SetUserInformation>;
  table.QueryCapability = kSlot<C, &C::QueryCapability>;
  return table;
}();

const IUselect& Table() { return kTable; }

}  // namespace
}  // namespace kx::uselect

kx::ErrorCode kx::tts_kx_uselect_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<uselect::UselectInstance>(uselect::kTable, version, table);
}
