/*
 * Looks for a rule file from the most specific place to the most general, loads it and adapts it
 * to the parameters of a request. tts_kx_usePandP yields the name that tts_kx_readPandPRules
 * loads, and tts_kx_setParams is for rules already loaded. The thresholds exist twice:
 * `file_thresholds` keeps what the file says, while `thresholds` takes the overrides and can be
 * reset from it.
 */
#include "fe/prosody/pandp/rules/rule_file.h"

#include "common/broker/broker.h"
#include "fe/prosody/pandp/rules/table_reader.h"
#include "fe/support/data_names.h"
#include "fe/support/settings.h"

namespace kx::prosody::pandp {
namespace {

enum class Event {
  kBadPattern = 11006,
  kMissingStringSetting = 62000,
  kMissingNumericSetting = 62004,
};

// A place to look, with the messages for trying it and for going on without it. `of_voice` puts
// the voice into the name and excludes the place under basic prosody.
struct Location {
  std::string_view base;
  bool of_voice;
  const char* trying;
  const char* missing;
};

// The order is the priority, as the search stops at the first file that opens.
constexpr Location kLocations[] = {
    {"pandp/", true, "trying to load voice-dependent PandP rules",
     "Voice-dependent PandP rules not found or disabled"},
    {"pandp/ms/", true, "trying to load legacy voice-dependent PandP MS rules",
     "Voice-dependent legacy PandP MS rules not found or disabled"},
    {"pandp/", false, "trying to load voice-independent PandP rules",
     "Voice-independent PandP rules not found"}};

// Ties a threshold to its key in the rule file and to the request parameter that overrides it. The
// member pointer lets one table serve both loading and overriding.
struct ThresholdName {
  FLOATSUR Thresholds::*field;
  std::string_view setting;
  std::string_view parameter;
};

// Every key listed here must be in the rule file, or loading fails.
constexpr ThresholdName kThresholdNames[] = {
    {&Thresholds::weak_bnd, "threshold_weak_bnd", "pandpthresholdweakbnd"},
    {&Thresholds::bnd_val_weak, "threshold_bnd_val_weak", "pandpthresholdbndvalweak"},
    {&Thresholds::bnd_val_strong, "threshold_bnd_val_strong", "pandpthresholdbndvalstrong"},
    {&Thresholds::weak_frag, "threshold_weak_frag", "pandpthresholdweakfrag"},
    {&Thresholds::prev_factor, "prevFactor", "pandpprevfactor"},
    {&Thresholds::next_factor, "nextFactor", "pandpnextfactor"},
    {&Thresholds::bnd_factor, "bndFactor", "pandpbndfactor"}};

ErrorCode BuildName(const DataNames& names, const Location& location, mrblstring& name) {
  // The voice is required even for the voice-independent place, whose name does not contain it.
  KX_TRY(names.Require({kLangCodeParameter, kVoiceParameter}));
  if (names.packaged()) KX_TRY(names.Require({kFeCfgParameter}));
  if (!location.of_voice) return names.Build(name, {location.base, names.language()});
  return names.Build(name, {location.base, names.language(), "/", names.voice()},
                     {.archive = DataArchive::kAnyVoice});
}

ErrorCode TakeNumericSettings(PandPRules& rules) {
  for (const auto& [key, value] : rules.numeric_settings) {
    // A value of 0 asks for nothing, so only other values are worth a warning; loading goes on in
    // either case.
    if (key == "mapfromBIO" && value != FLOATSUR{}) {
      KX_LOG(rules.log, kLogWarning, "mapfromBIO PandP setting is no longer honored");
    }
  }
  for (const ThresholdName& name : kThresholdNames) {
    std::optional<FLOATSUR> last;
    for (const auto& [key, value] : rules.numeric_settings) {
      // There is no break, so the last of several entries with the same key wins.
      if (key == name.setting) last = value;
    }
    if (!last) return rules.log.Fail(Event::kMissingNumericSetting, Reason::kFailure);
    rules.file_thresholds.*name.field = *last;
  }
  // Until a parameter says otherwise, the values of the file apply.
  rules.thresholds = rules.file_thresholds;
  return kOk;
}

ErrorCode TakeCompoundSettings(PandPRules& rules) {
  const auto feature = rules.GetStrSetting("COMPOUND_FEATURE_STR");
  const auto start_tag = rules.GetStrSetting("COMPOUND_START_TAG");
  if (!feature || !start_tag) return rules.log.Fail(Event::kMissingStringSetting, Reason::kFailure);
  rules.compound_start_tag = *start_tag;

  mrblstring source(rules.heap);
  // The commas make the pattern match a whole item of a comma-separated list.
  // PandPRules::GetCompoundAccent cuts one character from both ends of a match and so depends on
  // them.
  KX_TRY(source.AssignAll({",", *feature, ","}));
  RegexCompileError error;
  const ErrorCode compiled = rules.regex.Compile(source, 0, rules.compound_feature, &error);
  // Running out of memory is passed on as it is, so that it is not reported as a bad pattern.
  if (compiled.ok() || compiled.Is(Reason::kOutOfMemory)) return compiled;
  return rules.log.Fail(
      Event::kBadPattern, Reason::kFailure,
      {"regularExpression", source, "message", error.message(), "characterPosition", error.offset});
}

void OverrideThresholds(const ParamContainer& params, PandPRules& rules) {
  for (const ThresholdName& name : kThresholdNames) {
    i32 value = 0;
    // A parameter holds whole numbers only: 7 sets the threshold to 7 with no fraction. If it is
    // absent, the present value stays, which may be an override from an earlier request.
    if (params.ParamGetInt(name.parameter, value).ok()) rules.thresholds.*name.field = {u16(value)};
  }
  // Read after the single thresholds and so stronger than they are: "min" sets two of them to 0,
  // and "default" drops even the overrides taken just above.
  const std::string_view size = params.TextOr("pandpphrasesize");
  if (size == "min") rules.thresholds.bnd_val_weak = rules.thresholds.weak_frag = {};
  if (size == "default") rules.thresholds = rules.file_thresholds;
}

}  // namespace

ErrorCode tts_kx_usePandP(const ResourceBundle& rsrc, mrblstring& name) {
  const Log log(rsrc, kPhrasingModule);
  const bool basic = UsesBasicProsody(*rsrc.paramc);
  if (basic) {
    KX_LOG(log, kLogDetail, "<%s> disables voice-dependent pandp rules", kBasicProsodyParameter);
  }
  for (const Location& location : kLocations) {
    if (!basic || !location.of_voice) {
      KX_LOG(log, kLogDetail, "%s", location.trying);
      KX_TRY(BuildName(DataNames(*rsrc.paramc), location, name));
      BrokerData data;
      // Opening only tests whether the file exists; the data is closed again and the name is what
      // counts. It is done quietly because a missing file is normal here.
      const ErrorCode opened = rsrc.broker->DataOpen(name, data, Report::kQuietly);
      if (opened.ok()) return data.DataClose();
      // Other errors count as not found and lead to the next place.
      if (opened.Is(Reason::kOutOfMemory)) return opened;
    }
    // Also logged for places skipped under basic prosody, hence "or disabled" in the messages for
    // voices.
    KX_LOG(log, kLogDetail, "%s", location.missing);
  }
  // The name still holds the last place tried, and callers take a name that is not empty for a
  // file that was found.
  name.Clear();
  return kOk;
}

ErrorCode tts_kx_readPandPRules(const ResourceBundle& rsrc, std::string_view name,
                                PandPRules& rules) {
  // The regex engine must be ready before TakeCompoundSettings compiles its pattern with it.
  KX_TRY(rules.regex.ObjOpen());
  KX_TRY(rules.regex.Init(kDefaultRegexBlocks, kDefaultRegexFramesPerBlock));
  mrblriff_reader riff(rsrc);
  KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, PandPRules::kForm, PandPRules::kVersion));
  KX_TRY(ReadTables(riff, rules));
  KX_TRY(riff.ObjClose());
  // The settings are taken from the lists that ReadTables has filled, so this cannot come earlier.
  KX_TRY(TakeNumericSettings(rules));
  return TakeCompoundSettings(rules);
}

ErrorCode tts_kx_setParams(ParamContainer& params, const Dictionaries& dictionaries,
                           PandPRules& rules) {
  // The present value is the fallback, so a request without the parameter keeps it.
  rules.detail_trace = u16(params.IntOr("pandpdetailtrace", rules.detail_trace));
  OverrideThresholds(params, rules);

  FeSettings settings(dictionaries);
  const bool configured = settings[kUseCompoundSetting].Only().IsYes();
  KX_TRY(settings.status());
  // The parameter outranks the dictionary's setting, which is only the fallback.
  rules.use_compound = params.UIntOr(kCompoundScopeParameter, configured) != 0;
  if (params.Has(kCompoundScopeParameter)) return kOk;
  // Stores the dictionary's choice so that other readers of the parameter get the same answer. A
  // value that was already set is not overwritten.
  return params.ParamSetUInt(kCompoundScopeParameter, configured);
}

}  // namespace kx::prosody::pandp
