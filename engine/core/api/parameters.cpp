// Most numbered parameters stand for a named one of the instance, as the tables here say. The
// others select the voice, and decide when its pipeline is loaded.
#include "core/api/parameters.h"

#include "common/dsp/volume.h"
#include "common/runtime/voice_parameters.h"
#include "core/api/api_params.h"
#include "core/api/content_types.h"

namespace kx {
namespace {

// A row names a parameter that takes a number as it is. The default limits are those of u16
// itself, for parameters that have no narrower range.
struct NumberParam {
  u32 id;
  std::string_view name;
  std::string_view follower = {};  // a second parameter that gets the same value
  u16 minimum = 0;
  u16 maximum = UINT16_MAX;
};

constexpr u16 kMaxPromptLexSize = 1024;
constexpr u16 kShortestInputLimit = 25;
constexpr u16 kLongestInputLimit = 2500;

// The prosody ranges of kx_tts.h, which every voice holds to. A loaded voice refuses a value
// outside them; checked here, such a value is refused as well when the voice is only being chosen,
// and would otherwise be brought into range when it loads.
constexpr NumberParam kNumberParams[] = {
    {KX_PARAM_VOLUME, api_param::kVolume, api_param::kInsertedVolume, 0, kMaxVolumeLevel},
    {KX_PARAM_SPEECHRATE, api_param::kRate, api_param::kInsertedRate, 50, 400},
    {KX_PARAM_PITCH, api_param::kPitch, {}, 50, 200},
    {KX_PARAM_WAITFACTOR, api_param::kWaitFactor, {}, 0, 9},
    {KX_PARAM_READMODE, api_param::kReadMode},
    {KX_PARAM_PROMPTLEXSIZE, "promptlexsize", {}, 0, kMaxPromptLexSize},
    {KX_PARAM_PROMPTLEXMSGS, "promptlexmsgs"},
    {KX_PARAM_MAXINPUTLENGTH,
     api_param::kMaxInputLength,
     {},
     kShortestInputLimit,
     kLongestInputLimit},
};

// The application's number is the index of a word.
struct ChoiceParam {
  u32 id;
  std::string_view name;
  std::array<std::string_view, 3> words;
};

// A row with two words leaves the third empty, and both SetChoice and GetChoice must treat an
// empty word as no word at all.
constexpr ChoiceParam kChoiceParams[] = {
    {KX_PARAM_LIDSCOPE, "lidscope", {"none", "user-defined", "message"}},
    {KX_PARAM_LIDVOICESWITCH, api_param::kLidVoiceSwitch, {"no", "yes"}},
    {KX_PARAM_LIDMODE, "lidmode", {"memory-bias", "forced-choice"}},
};

// A parameter that is not readable can be set, but reading it ends in GetNumber, which refuses its
// id like an unknown one.
struct TextParam {
  u32 id;
  std::string_view name;
  bool is_readable = true;
};

constexpr TextParam kTextParams[] = {
    {KX_PARAM_EXTRAESCLANG, "extraesclang"},
    {KX_PARAM_EXTRAESCTN, "extraesctn"},
    {KX_PARAM_LIDLANGUAGES, "lidlanguages", false},
};

// What KX_MARKERS_ON asks for; KX_MARKERS_EXTENDED asks for kAllMarkers.
constexpr u32 kBasicMarkers = kDeliverTextUnits | kDeliverWords | kDeliverPhonemes |
                              kDeliverBookmarks | kDeliverPauses | kDeliverWaitFactors |
                              kDeliverPrompts;

// The rows lie in constant tables, so the pointer returned stays good. Null means that the id
// belongs to another table or to none.
template <class Row, size_t N>
const Row* FindRow(const Row (&rows)[N], u32 id) {
  const Row* row = std::find_if(rows, rows + N, [id](const Row& it) { return it.id == id; });
  return row != rows + N ? row : nullptr;
}

bool IsOneOf(u32 value, std::initializer_list<u32> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// Besides sending an entry to Select, this decides in MaySet whether a list may be the first one
// for an instance without a voice. The document type is left out: Select handles it, but it does
// not name a voice.
bool SelectsVoice(const KX_PARAM& entry) {
  return IsOneOf(entry.id, {KX_PARAM_FREQUENCY, KX_PARAM_LANGUAGE, KX_PARAM_VOICE,
                            KX_PARAM_LANGUAGE_CODE, KX_PARAM_VOICE_MODEL});
}

bool IsProsody(const KX_PARAM& entry) {
  return IsOneOf(entry.id,
                 {KX_PARAM_VOLUME, KX_PARAM_SPEECHRATE, KX_PARAM_PITCH, KX_PARAM_WAITFACTOR});
}

// Without a terminator it is all of the field, which is too long for every parameter.
std::string_view TextOf(const KX_PARAM& entry) {
  return UpToNul({entry.value.text, sizeof entry.value.text});
}

ErrorCode RefuseId(const Log& log, u32 id) {
  return log.Report(ApiError(Reason::kBadArgument), ApiEvent::kBadParameterId,
                    {"parameterID", i32(id)});
}

// Applies one list. It works on a copy of the instance's settings, which it stores at the end.
class ListSetter {
 public:
  // `params_` refers to the instance's own container and is no copy. Named parameters therefore
  // take effect entry by entry and stay set if a later entry fails; what waits for the end of the
  // list is the voice, the init mode and the text mode in `settings_`.
  explicit ListSetter(ApiInstanceRecord& instance)
      : instance_(instance), params_(instance.params()), log_(instance.log()) {}

  ErrorCode SetAll(std::span<const KX_PARAM> entries) {
    // Copied here and not in the constructor, because SetAll runs inside Guarded, when no request
    // can be running. SetEntries on its own, for prosody, does not use `settings_`.
    settings_ = instance_.settings();
    // Without a pipeline there has to be a search, even if no entry changes the selection.
    selection_changed_ = !settings_.voice.has_pipeline();
    KX_TRY(SetEntries(entries));
    // Searched once, after the last entry, so that a language and a voice may come in either order
    // and are judged together.
    if (selection_changed_) KX_TRY(ResolveVoice());
    // This has to come before the settings are stored: UpdatePipeline compares the new ones with
    // those still in the instance, and if it fails the instance keeps its old ones.
    KX_TRY(ReportFailure(log_, UpdatePipeline(), ApiEvent::kPipelineNotSet));
    instance_.settings() = settings_;
    return kOk;
  }

  // Stops at the first entry that fails; the entries after it are not looked at.
  ErrorCode SetEntries(std::span<const KX_PARAM> entries) {
    for (const KX_PARAM& entry : entries) KX_TRY(Set(entry));
    return kOk;
  }

 private:
  ErrorCode Set(const KX_PARAM& entry) {
    // Kept for the events, so that ReportEntry can name the parameter without being given it.
    id_ = entry.id;
    if (SelectsVoice(entry) || id_ == KX_PARAM_DOCUMENT_TYPE) return Select(entry);
    if (const TextParam* param = FindRow(kTextParams, id_)) return SetText(*param, TextOf(entry));
    // By now the entries that carry text have been dealt with, so the value is a number.
    const u16 number = entry.value.number;
    if (const NumberParam* param = FindRow(kNumberParams, id_)) return SetNumber(*param, number);
    if (const ChoiceParam* param = FindRow(kChoiceParams, id_)) return SetChoice(*param, number);
    switch (id_) {
      case KX_PARAM_TYPE_OF_CHAR:
        return SetTypeOfChar(number);
      case KX_PARAM_MARKER_MODE:
        return SetMarkerMode(number);
      case KX_PARAM_INITMODE:
        // Stored before it is checked, which does no harm: a refusal ends SetAll before
        // `settings_` reaches the instance. The text mode below and the frequency in Select rely
        // on the same.
        settings_.init_mode = number;
        return Require(IsOneOf(number, {KX_INITMODE_EACH_REQUEST, KX_INITMODE_KEEP_LOADED}),
                       Reason::kValueRefused, ApiEvent::kBadInitMode, {"initMode", Hex{number}});
      case KX_PARAM_TEXTMODE:
        settings_.text_mode = number;
        return Require(IsOneOf(number, {KX_TEXTMODE_STANDARD, KX_TEXTMODE_SMS}),
                       Reason::kValueRefused, ApiEvent::kBadTextMode, {"textMode", number});
      default:
        return RefuseId(log_, id_);
    }
  }

  ErrorCode Select(const KX_PARAM& entry) {
    VoiceRecord& voice = settings_.voice;
    // Set before the entry is checked and even if it repeats the present value, so a list that
    // names the same voice again searches again and has the pipeline set again.
    selection_changed_ = true;
    switch (id_) {
      case KX_PARAM_FREQUENCY:
        // A frequency given in this list is binding: ResolveVoice may drop an inherited one, but
        // not this. `model_given_` does the same for the voice model.
        frequency_given_ = true;
        voice.frequency_khz = entry.value.number;
        return Require(IsOneOf(voice.frequency_khz, {8, 11, 16, 22}), Reason::kBadArgument,
                       ApiEvent::kBadFrequency, {"frequency", voice.frequency_khz});
      case KX_PARAM_LANGUAGE:
        return ReportEntry(SelectLanguage(TextOf(entry)));
      case KX_PARAM_LANGUAGE_CODE:
        return ReportEntry(SelectLanguageById(entry.value.number));
      case KX_PARAM_VOICE:
        return ReportEntry(CopyToField(TextOf(entry), voice.voice));
      case KX_PARAM_VOICE_MODEL:
        model_given_ = true;
        return ReportEntry(CopyToField(TextOf(entry), voice.voice_model));
      default:
        // The one id left is KX_PARAM_DOCUMENT_TYPE, which Set sends here along with those of
        // SelectsVoice.
        return ReportEntry(CopyToField(TextOf(entry), voice.document_type));
    }
  }

  ErrorCode SelectLanguage(std::string_view text) {
    // The name starts out as the given text, so a text of any other length than a code's is taken
    // as a language name without a lookup.
    InstalledLanguage language{.name = text};
    if (text.size() == kLanguageCodeLength) {
      const ErrorCode found = FindLanguageByCode(*instance_.rsrc().broker, text, language);
      // A text that is no known code may still be a name of the same length, so only a lack of
      // memory ends the entry here. Whether the language exists is left to the search in
      // ResolveVoice.
      if (found.Is(Reason::kOutOfMemory)) return found;
    }
    return CopyToField(language.name, settings_.voice.language);
  }

  ErrorCode SelectLanguageById(u16 id) {
    InstalledLanguage language;
    // A number cannot be a name, so unlike a code, an id that is not found fails the entry.
    KX_TRY(FindLanguageById(*instance_.rsrc().broker, id, language));
    return CopyToField(language.name, settings_.voice.language);
  }

  ErrorCode SetNumber(const NumberParam& param, u16 number) {
    if (!InRange(number, param.minimum, param.maximum)) {
      // Only a prompt lexicon that is too large is refused without an event.
      const ErrorCode refused = ApiError(Reason::kValueRefused);
      return id_ == KX_PARAM_PROMPTLEXSIZE ? refused : ReportEntry(refused);
    }
    KX_TRY(ReportEntry(params_.ParamSetUIntPermanent(param.name, number)));
    if (param.follower.empty()) return kOk;
    // Set after the parameter itself, so a failure here leaves the two with different values: the
    // first new, the follower old.
    return ReportEntry(params_.ParamSetUIntPermanent(param.follower, number));
  }

  ErrorCode SetChoice(const ChoiceParam& param, u16 index) {
    // The size is tested first, as it keeps the second test inside the array. For "lidmode", 1
    // selects "forced-choice", 2 meets the empty third word and 3 is past the end; the last two
    // are refused, without an event.
    if (index >= param.words.size() || param.words[index].empty()) {
      return ApiError(Reason::kValueRefused);
    }
    return ReportEntry(params_.ParamSetStrPermanent(param.name, param.words[index]));
  }

  ErrorCode SetText(const TextParam& param, std::string_view text) {
    // TextOf gives the full length of the field only if it found no terminator, so the longest
    // text accepted is one character shorter.
    if (text.size() == KX_TEXT_SIZE) return ReportEntry(ApiError(Reason::kNoRoom));
    return ReportEntry(params_.ParamSetStrPermanent(param.name, text));
  }

  ErrorCode SetTypeOfChar(u16 type) {
    KX_TRY(Require(IsOneOf(type, {KX_CHAR_UTF16, KX_CHAR_UTF8}), Reason::kValueRefused,
                   ApiEvent::kBadTypeOfChar, {"typeOfChar", type}));
    const char* content_type = type == KX_CHAR_UTF8 ? kUtf8TextContentType : kUtf16TextContentType;
    KX_TRY(ReportEntry(params_.ParamSetStrPermanent(api_param::kInputType, content_type)));
    // Written to the instance itself, once the parameter has been accepted, and so not taken back
    // if a later entry of the list fails.
    instance_.chosen_input_type() = content_type;
    return kOk;
  }

  ErrorCode SetMarkerMode(u16 mode) {
    KX_TRY(Require(IsOneOf(mode, {KX_MARKERS_OFF, KX_MARKERS_ON, KX_MARKERS_EXTENDED}),
                   Reason::kBadArgument, ApiEvent::kBadMarkerMode, {"markerMode", mode}));
    // Require has let through no other mode than these three, so the last branch stands for
    // KX_MARKERS_EXTENDED.
    const u32 bits = mode == KX_MARKERS_OFF  ? 0
                     : mode == KX_MARKERS_ON ? kBasicMarkers
                                             : kAllMarkers;
    return ReportEntry(params_.ParamSetUIntPermanent(api_param::kMarkerMode, bits));
  }

  // The frequency and model of the earlier voice are kept if they can be, but do not bar a new one.
  // A search that could not be made, for want of memory or a lock, fails as it did.
  ErrorCode ResolveVoice() {
    VoiceRecord& voice = settings_.voice;
    const auto resolve = [&] { return voice.Resolve(instance_.owner().query(), instance_.rsrc()); };
    // Success, or a failure that says nothing about whether such a voice exists. Relaxing the
    // search could not help then and might hide the real cause.
    const auto is_final = [](ErrorCode code) {
      return code.ok() || code.Is(Reason::kOutOfMemory) || code.is_platform_failure();
    };
    const ErrorCode first = ReportFailure(log_, resolve(), ApiEvent::kNoVoice);
    const bool is_named = voice.language[0] != '\0' || voice.voice[0] != '\0';
    // A second search is worth making only if there is a language or voice to look for and
    // something inherited to drop.
    if (is_final(first) || !is_named || (frequency_given_ && model_given_)) return first;
    // Example: the earlier voice left 22 here and the list names a voice installed at 16 only. The
    // first search fails, and the second is made without the 22. Had the list itself asked for 22,
    // it would stay and the search would fail.
    if (!frequency_given_) voice.frequency_khz = 0;
    if (!model_given_) voice.voice_model[0] = '\0';
    const ErrorCode second = resolve();
    // If the second search finds nothing either, the caller gets the first failure, which is about
    // what was really asked for and is the one that was reported.
    return is_final(second) ? second : first;
  }

  ErrorCode UpdatePipeline() {
    // The old setting, from the instance; the test below asks the new one. The two together tell
    // whether the mode is being switched on, switched off or left.
    const bool was_kept = instance_.settings().keeps_pipeline();
    const ObjectRef<ITtsEg> engine = instance_.engine();
    if (!settings_.keeps_pipeline()) {
      // Switching to KX_INITMODE_EACH_REQUEST replaces the kept pipeline with an empty name. If
      // none was kept before, the engine is not called.
      return was_kept ? engine.Call(&ITtsEg::PipelineSetEx, "", RequestKind::kText) : kOk;
    }
    // The pipeline is already the right one. Past this line, keeping has just been switched on or
    // the selection has changed, and the pipeline is set anew.
    if (was_kept && !selection_changed_) return kOk;
    return engine.Call(&ITtsEg::PipelineSetEx, settings_.voice.pipeline, settings_.voice.kind);
  }

  ErrorCode Require(bool accepted, Reason reason, ApiEvent event, LogArguments arguments) const {
    return accepted ? kOk : log_.Report(ApiError(reason), event, arguments);
  }

  // Takes a success as well and returns the code it was given, so a call can be wrapped in it
  // directly.
  ErrorCode ReportEntry(ErrorCode code) const {
    return log_.Report(code, ApiEvent::kParameterNotSet, {"parameterID", id_, "qzError", code});
  }

  ApiInstanceRecord& instance_;
  ParamContainer& params_;
  Log log_;
  InstanceSettings settings_;
  u32 id_ = 0;  // of the entry at hand
  bool selection_changed_ = false;
  bool frequency_given_ = false;
  bool model_given_ = false;
};

bool MaySet(const InstanceSettings& settings, std::span<const KX_PARAM> entries) {
  // While no pipeline is kept, a list must consist of the init mode alone. Volume and init mode
  // together are refused, and so is an empty list.
  if (!settings.keeps_pipeline()) return entries.size() == 1 && entries[0].id == KX_PARAM_INITMODE;
  // With a pipeline to keep but no voice found yet, some entry has to select one; it may stand
  // anywhere in the list.
  return settings.voice.has_pipeline() || std::any_of(entries.begin(), entries.end(), SelectsVoice);
}

// The values are read under the lock: a request on another thread may set them.
ErrorCode GetChoice(const ParamContainer& params, const ChoiceParam& param, u16& index) {
  // Starts at the end, which means not found, and stays there if the parameter is empty. The
  // iterator points into the constant table and not into the parameter, so it can be used after
  // the lock is released.
  const auto* found = param.words.end();
  KX_TRY(params.ParamRead(param.name, [&](std::string_view word) {
    // An empty value must not be looked up: it would match the unused third word of a two-word row
    // and be returned as 2.
    if (!word.empty()) found = std::find(param.words.begin(), param.words.end(), word);
  }));
  if (found == param.words.end()) return ApiError(Reason::kBadArgument);
  index = u16(found - param.words.begin());
  return kOk;
}

ErrorCode GetTypeOfChar(ApiInstanceRecord& instance, u16& type) {
  std::optional<TextKind> kind;
  std::array<char, KX_TEXT_SIZE> content_type{};
  KX_TRY(instance.params().ParamRead(api_param::kInputType, [&](std::string_view text) {
    kind = tts_kx_TextMime2kx(text);
    // Copied under the lock because the event below is written after it is released, when `text`
    // may no longer be valid. A long type is cut, which is enough for a log line.
    CopyCut(text, content_type);
  }));
  if (!kind) {
    return instance.log().Report(ApiError(Reason::kBadArgument), ApiEvent::kUnknownInputType,
                                 {"typeOfChar", content_type.data()});
  }
  type = kind->type_of_char;
  return kOk;
}

ErrorCode GetNumber(ApiInstanceRecord& instance, u32 id, u16& number) {
  const ParamContainer& params = instance.params();
  const InstanceSettings& settings = instance.settings();
  if (const ChoiceParam* param = FindRow(kChoiceParams, id)) {
    return GetChoice(params, *param, number);
  }
  if (id == KX_PARAM_TYPE_OF_CHAR) return GetTypeOfChar(instance, number);

  u32 value = 0;
  if (const NumberParam* param = FindRow(kNumberParams, id)) {
    KX_TRY(params.ParamGetUInt(param->name, value));
  } else if (id == KX_PARAM_MARKER_MODE) {
    KX_TRY(params.ParamGetUInt(api_param::kMarkerMode, value));
    // The parameter holds a mask of marker kinds, not the mode that was set, so any mask reads as
    // 1, whether the markers are basic or extended.
    value = value != 0;
  } else if (id == KX_PARAM_LANGUAGE_CODE) {
    InstalledLanguage language;
    // The settings keep the language by name, so its id has to be looked up each time, and this
    // fails if the name is not found.
    KX_TRY(FindLanguageByName(*instance.rsrc().broker, settings.voice.language, language));
    value = language.id;
  } else if (id == KX_PARAM_FREQUENCY) {
    value = settings.voice.frequency_khz;
  } else if (id == KX_PARAM_INITMODE) {
    value = settings.init_mode;
  } else if (id == KX_PARAM_TEXTMODE) {
    value = settings.text_mode;
  } else {
    // Also reached for a text parameter that cannot be read.
    return RefuseId(instance.log(), id);
  }
  number = u16(value);
  return kOk;
}

ErrorCode Get(ApiInstanceRecord& instance, KX_PARAM& entry) {
  // The voice entries are answered from the stored settings, so they show what the last successful
  // list left, including a frequency or model that the search filled in.
  const VoiceRecord& voice = instance.settings().voice;
  if (entry.id == KX_PARAM_LANGUAGE) return CopyToField(voice.language, entry.value.text);
  if (entry.id == KX_PARAM_VOICE) return CopyToField(voice.voice, entry.value.text);
  if (entry.id == KX_PARAM_VOICE_MODEL) return CopyToField(voice.voice_model, entry.value.text);
  if (entry.id == KX_PARAM_DOCUMENT_TYPE) return CopyToField(voice.document_type, entry.value.text);
  if (const TextParam* param = FindRow(kTextParams, entry.id); param && param->is_readable) {
    // Reading and copying can fail separately: KX_TRY handles the first, and `copied` carries the
    // second out of the lambda.
    ErrorCode copied;
    KX_TRY(instance.params().ParamRead(
        param->name, [&](std::string_view text) { copied = CopyToField(text, entry.value.text); }));
    return copied;
  }
  return GetNumber(instance, entry.id, entry.value.number);
}

}  // namespace

ErrorCode SetParamList(ApiInstanceRecord& instance, std::span<const KX_PARAM> entries) {
  // Checked before the first entry is applied, so a list refused here changes nothing.
  if (!MaySet(instance.settings(), entries)) {
    return ReportFailure(instance.log(), ApiError(Reason::kWrongState), ApiEvent::kParameterNotSet);
  }
  ListSetter setter(instance);
  // Prosody goes past the state guard, so it can be changed while a request runs, when Guarded
  // would refuse with kWrongState. One other entry in the list puts all of it under the guard. An
  // empty list counts as prosody and succeeds without doing anything.
  if (std::all_of(entries.begin(), entries.end(), IsProsody)) return setter.SetEntries(entries);
  // While the list is applied the instance is in kObjectOperation, so no request can start, and
  // SetStateInterrupted refuses a stop as busy.
  return instance.state().Guarded("kx_ttsSetParamList", ApiInstanceState::kObjectOperation,
                                  [&] { return setter.SetAll(entries); });
}

ErrorCode GetParamList(ApiInstanceRecord& instance, std::span<KX_PARAM> entries) {
  // Does not ask for the idle state, so values can be read during a request. The first failure
  // ends the loop; entries before it already hold their values, and those after it are untouched.
  for (KX_PARAM& entry : entries) KX_TRY(Get(instance, entry));
  return kOk;
}

}  // namespace kx
