/*
 * Gathers how language identification is to behave, from parameters and from the settings of the
 * two models, and follows later changes of the parameters. Read does the whole set-up, and its
 * order matters: languages and scripts, installed voices, active languages, scope, mode,
 * fallbacks. Listen writes a default where a parameter is absent and then subscribes to it. From
 * then on ParamCheckChange can refuse a new value, and ParamLearnChange takes over a changed one.
 */
#include "fe/multilingual/lid/settings.h"

#include "common/runtime/component.h"
#include "fe/support/data_names.h"

namespace kx::lid {
namespace {

constexpr std::string_view kModeParameter = "lidmode";
constexpr std::string_view kLanguagesParameter = "lidlanguages";
constexpr std::string_view kFirstBiasParameter = "membiasedrejectparam1";
constexpr std::string_view kSecondBiasParameter = "membiasedrejectparam2";
// In the order of Mode, whose values index this array.
constexpr std::array<std::string_view, 3> kModeNames = {"rejection", "forced-choice",
                                                        "memory-bias"};

constexpr u32 kDefaultMinAlphabeticWords = 1000;
// In the unit of the costs, 10000 x -ln p, this is a factor of e, about 2.7, in probability. The
// 65000 below is a probability of about 1 in 665.
constexpr u32 kDefaultLeastBias = 10000;
constexpr u32 kDefaultBiasCostPerWord = 65000;
constexpr u32 kConfiguredSecondParameter = 50;

bool IsCode(std::string_view item) {
  return item.size() == kCodeLength &&
         std::all_of(item.begin(), item.end(), tts_kx_cstdlib_isalpha);
}

// The common model may lack a setting or be damaged, but memory that is refused counts.
ErrorCode OutOfMemoryOnly(ErrorCode status) {
  return status.Is(Reason::kOutOfMemory) ? status : kOk;
}

bool IsCodeList(std::string_view list) {
  // The loop would miss a comma at the end, because it stops once the rest is empty. An empty list
  // is valid.
  if (list.ends_with(',')) return false;
  while (!list.empty()) {
    if (!IsCode(TakeField(list, ','))) return false;
  }
  return true;
}

}  // namespace

ErrorCode Settings::Read() {
  subscription_.Clear();
  active_languages.Clear();
  scope = Scope::kNone;
  std::string_view language;
  KX_TRY(log_.Report(params_.ParamGetStr(kLangCodeParameter, language), Event::kSetUpFailed));
  main_language = LanguageCode(language).Lower();
  mrblstring language_set(heap_);
  // An absent or empty set is taken as the main language alone.
  KX_TRY(language_set.Assign(params_.TextOr("mlset").empty() ? language : params_.TextOr("mlset")));
  MakeLower(language_set.span());

  KX_TRY(Listen(kVoiceSwitchParameter, "no"));
  switches_voices = Named<bool>(kNoOrYes, params_.TextOr(kVoiceSwitchParameter)).value_or(true);
  // May rewrite the list of wanted languages, so it has to come before SetActiveLanguages reads
  // that list.
  KX_TRY(AddExtraLanguages(language_set));
  KX_TRY(ReadModels(language_set));
  // With nothing to identify, the scope stays kNone and only the voice switch is listened to.
  if (!has_languages()) return kOk;

  // SetActiveLanguages accepts just the languages that are installed or in the set, so the marks
  // must be there first.
  KX_TRY(MarkInstalledLanguages());
  KX_TRY(SetActiveLanguages(params_.TextOr(kLanguagesParameter)));
  KX_TRY(Listen(kLanguagesParameter, ""));
  KX_TRY(ReadScope());
  KX_TRY(ReadMode());
  FeSettings own_settings(dictionaries_, kConfiguration, own.source);
  FeSettings common_settings(dictionaries_, kConfiguration, common.source);
  own.ReadFallbacks(own_settings, log_);
  common.ReadFallbacks(common_settings, log_);
  KX_TRY(own_settings.status());
  return OutOfMemoryOnly(common_settings.status());
}

ErrorCode Settings::Listen(std::string_view name, std::string_view value_if_absent) {
  // The default is written before the subscription is added, so this write does not come back as a
  // change to be learnt.
  ErrorCode result = params_.Has(name) ? kOk : params_.ParamSetStr(name, value_if_absent);
  if (result.ok()) result = subscription_.Add(name);
  return IsContainerOutOfMemory(result) ? result : log_.Report(result, Event::kSetUpFailed);
}

// A voice with further languages for escape sequences identifies those, as far as they are wanted.
ErrorCode Settings::AddExtraLanguages(std::string_view language_set) {
  const std::string_view extra = params_.TextOr("extraesclang");
  if (language_set.size() <= kCodeLength || extra.empty()) return kOk;
  WarnOfExtraLanguages(log_, extra, language_set, params_.TextOr(kLangCodeParameter),
                       ReportedCode::kAsGiven);

  mrblstring offered(heap_), chosen(heap_);
  const std::string_view wanted = params_.TextOr(kLanguagesParameter);
  ErrorCode built = offered.AssignAll({params_.TextOr(kLangCodeParameter), ",", extra});
  for (const std::string_view item : Tokens(offered, ",")) {
    if (Contains(wanted, item))
      built.KeepFirstFailure(chosen.AppendAll({chosen.empty() ? "" : ",", item}));
  }
  if (built.failed()) return log_.Fail(Event::kNoMemoryForList, Reason::kOutOfMemory);
  // With enu as the language, frf,ged as extra and frf,spe wanted, the offer is enu,frf,ged and
  // the choice is frf. With nothing wanted the whole offer is taken.
  return params_.ParamSetStr(kLanguagesParameter, wanted.empty() ? offered : chosen);
}

// The common model may be missing or damaged, unless it is the only one.
ErrorCode Settings::ReadModels(std::string_view language_set) {
  KX_TRY(own.ReadLanguages(dictionaries_, language_set));
  const ErrorCode listed = common.ReadLanguages(dictionaries_, language_set);
  if (listed.Is(Reason::kOutOfMemory)) return listed;
  if (!has_languages()) return kOk;

  ErrorCode result = own.ReadScripts(dictionaries_);
  if (result.ok()) {
    const ErrorCode common_result = common.ReadScripts(dictionaries_);
    if (own.languages.empty() || common_result.Is(Reason::kOutOfMemory)) result = common_result;
  }
  return IsContainerOutOfMemory(result) ? result : log_.Report(result, Event::kSetUpFailed);
}

ErrorCode Settings::MarkInstalledLanguages() {
  // Without the query no language is marked as available, and only those in the set can become
  // active.
  if (!voices_.query()) return kOk;
  Vector<CompQueryLanguage> installed(heap_);
  u32 count = 0;
  // This call gets no room for entries and serves to learn the count; the second fills a vector of
  // that size. A failure of either call stops the set-up only if memory was refused.
  ErrorCode listed = voices_.query().Call(&ICompQuery::GetLanguageList, kEngineProduct.id,
                                          installed.span(), &count);
  if (listed.Is(Reason::kOutOfMemory)) return listed;
  KX_TRY(installed.Resize(count));
  listed = voices_.query().Call(&ICompQuery::GetLanguageList, kEngineProduct.id, installed.span(),
                                &count);
  if (listed.Is(Reason::kOutOfMemory)) return listed;

  for (const CompQueryLanguage& language : installed) {
    for (LidLanguageModel* model : {&common, &own}) {
      // An installed language without a record of its own marks the record of its group.
      if (LidModelLanguage* record = model->FindOrGroup(LanguageCode(language.langcode).Lower()))
        record->available = true;
    }
  }
  return kOk;
}

ErrorCode Settings::ReadScope() {
  // The own model is asked first, and the first model that has the setting decides. A parameter
  // that names a scope overrides it; with neither, the scope stays kNone.
  for (const DctSource source : {own.source, common.source}) {
    FeSettings settings(dictionaries_, kConfiguration, source);
    const Setting configured = settings["lidscope"];
    KX_TRY(settings.status());
    if (!configured.present()) continue;
    scope = Contains(configured.Text(), "user-defined") ? Scope::kUserDefined : Scope::kMessage;
    break;
  }
  scope = Named<Scope>(kScopeNames, params_.TextOr(kScopeParameter)).value_or(scope);
  return Listen(kScopeParameter, kScopeNames[size_t(scope)]);
}

ErrorCode Settings::ReadMode() {
  FeSettings own_settings(dictionaries_, kConfiguration, own.source);
  own.rejection.enabled = Contains(own_settings["lidmode"].Text(), "rejection");
  KX_TRY(own_settings.status());
  FeSettings common_settings(dictionaries_, kConfiguration, common.source);
  const std::string_view common_mode = common_settings["lidmode"].Text();
  common.rejection.enabled = Contains(common_mode, "rejection");
  // Memory bias is configured by the common model alone. memory_is_configured keeps that answer,
  // as the mode parameter may change uses_memory below.
  const bool memory_is_configured = uses_memory = Contains(common_mode, "memory-bias");
  KX_TRY(OutOfMemoryOnly(common_settings.status()));

  if (const auto mode = Named<Mode>(kModeNames, params_.TextOr(kModeParameter))) SetMode(*mode);
  const bool rejects = own.rejection.enabled || common.rejection.enabled;
  // The configuration may ask for both. The mode is then given as rejection, while uses_memory
  // stays true.
  const Mode mode = rejects       ? Mode::kRejection
                    : uses_memory ? Mode::kMemoryBias
                                  : Mode::kForcedChoice;
  KX_TRY(Listen(kModeParameter, kModeNames[size_t(mode)]));

  SetRejectionParameters(rejects ? kDefaultMinAlphabeticWords : 0, 0);
  if (uses_memory) KX_TRY(ReadRejectionParameters(memory_is_configured));
  // Written before Listen subscribes to the two parameters. They show the numbers of the common
  // model, though the own model may hold others.
  KX_TRY(
      log_.Report(params_.ParamSetUInt(kFirstBiasParameter, common.rejection.min_alphabetic_words),
                  Event::kSetUpFailed));
  KX_TRY(
      log_.Report(params_.ParamSetUInt(kSecondBiasParameter, common.rejection.max_found_percentage),
                  Event::kSetUpFailed));
  KX_TRY(Listen(kFirstBiasParameter, ""));
  return Listen(kSecondBiasParameter, "");
}

ErrorCode Settings::ReadRejectionParameters(bool memory_is_configured) {
  u32 first = 0, second = 0;
  // Two zeros count as not set: ReadMode itself writes 0 and 0 under forced choice, and a later
  // Read would find them here.
  if (params_.ParamGetUInt(kFirstBiasParameter, first).ok() &&
      params_.ParamGetUInt(kSecondBiasParameter, second).ok() && (first != 0 || second != 0)) {
    SetRejectionParameters(first, second);
    return kOk;
  }
  // Bias that only the parameter asks for keeps these defaults. Configured bias takes the numbers
  // of each model instead, with 0 and 50 where a model lacks them.
  SetRejectionParameters(kDefaultLeastBias, kDefaultBiasCostPerWord);
  if (!memory_is_configured) return kOk;
  for (LidLanguageModel* model : {&own, &common}) {
    FeSettings settings(dictionaries_, kConfiguration, model->source);
    model->rejection.min_alphabetic_words = u16(settings["rejectparam1"].NumberOr(0));
    model->rejection.max_found_percentage =
        u16(settings["rejectparam2"].NumberOr(kConfiguredSecondParameter));
    KX_TRY(model == &own ? settings.status() : OutOfMemoryOnly(settings.status()));
  }
  return kOk;
}

void Settings::SetMode(Mode mode) {
  // Unlike the configuration, a mode set here leaves either rejection or memory bias on, never
  // both, and alike in both models.
  own.rejection.enabled = common.rejection.enabled = mode == Mode::kRejection;
  uses_memory = mode == Mode::kMemoryBias;
}

void Settings::SetRejectionParameters(u32 first, u32 second) {
  for (LidLanguageModel* model : {&own, &common})
    model->rejection = {model->rejection.enabled, first, second};
}

ErrorCode Settings::SetActiveLanguages(std::string_view list) {
  active_languages.Clear();
  bool malformed = false;
  for (std::string_view rest = list; !rest.empty();) {
    const std::string_view item = TakeField(rest, ',');
    malformed |= item.size() != kCodeLength;
    // An item of the wrong length is skipped and the list is reported once at the end; an unknown
    // code is reported by itself. A known language that is neither installed nor in the set is
    // left out without a message.
    if (item.size() != kCodeLength) continue;

    const LanguageCode code = LanguageCode(item).Lower();
    bool known = false, speakable = false;
    for (LidLanguageModel* model : {&common, &own}) {
      const LidModelLanguage* record = model->FindOrGroup(code);
      known |= record != nullptr;
      speakable |= record != nullptr && (record->available || record->in_set);
    }
    if (speakable) KX_TRY(active_languages.Add(code));
    if (!known) log_.OutPublic(Event::kUnknownLanguage, {"languageCode", code.view()});
  }
  if (malformed) log_.OutPublic(Event::kBadLanguageList, {"languageCodeList", list});
  return kOk;
}

ErrorCode Settings::ParamCheckChange(std::string_view name, std::string_view value, bool& allow) {
  // value_or turns an unknown name into kMessage, so one test refuses both. That scope can come
  // from the configuration, but not from a later change of the parameter.
  if (name == kScopeParameter)
    allow = Named<Scope>(kScopeNames, value).value_or(Scope::kMessage) != Scope::kMessage;
  if (name == kModeParameter) allow = Named<Mode>(kModeNames, value).has_value();
  if (name == kVoiceSwitchParameter) allow = Named<bool>(kNoOrYes, value).has_value();
  if (name == kLanguagesParameter) allow = IsCodeList(value);
  // `allow` keeps the caller's value for a parameter without a test above, such as the two bias
  // numbers.
  return allow ? kOk : kModule.Error(Reason::kValueRefused);
}

ErrorCode Settings::ParamLearnChange(std::string_view name, std::string_view value) {
  if (name == kLanguagesParameter) return kModule.Relabel(SetActiveLanguages(value));
  if (name == kFirstBiasParameter || name == kSecondBiasParameter) {
    const auto field = name == kFirstBiasParameter
                           ? &LidLanguageModel::Rejection::min_alphabetic_words
                           : &LidLanguageModel::Rejection::max_found_percentage;
    own.rejection.*field = common.rejection.*field = tts_kx_QZ_atou(value);
    return kOk;
  }
  if (name == kScopeParameter) return Learn(kScopeNames, value, scope, kModule);
  if (name == kVoiceSwitchParameter) return Learn(kNoOrYes, value, switches_voices, kModule);

  // What is left is taken to be the mode, so a further parameter that is given to Listen needs its
  // branch above this.
  Mode mode{};
  KX_TRY(Learn(kModeNames, value, mode, kModule));
  SetMode(mode);
  // A change of mode replaces numbers that were set before. Forced choice clears the first and
  // leaves the second as it was.
  if (mode == Mode::kRejection) SetRejectionParameters(kDefaultMinAlphabeticWords, 0);
  if (mode == Mode::kMemoryBias) SetRejectionParameters(kDefaultLeastBias, kDefaultBiasCostPerWord);
  if (mode == Mode::kForcedChoice)
    own.rejection.min_alphabetic_words = common.rejection.min_alphabetic_words = 0;
  return kOk;
}

}  // namespace kx::lid
