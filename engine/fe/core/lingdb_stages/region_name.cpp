/*
 * Turns the type and language asked for into one region name, leaving out what the language's data
 * do not support. Compute builds name_ in steps that rely on each other: the type, cut back to a
 * supported front, then the language, then the normal name if nothing is left, and last an alias
 * from the settings that replaces the whole name. Several steps overwrite scratch_, so nothing in
 * it outlives a step. SetPhonetic bypasses all this with a fixed name.
 */
#include "fe/core/lingdb_stages/region_name.h"

#include "fe/core/lingdb_stages/init_events.h"

namespace kx {
namespace {

constexpr std::string_view kDetectedSuffix = "_lid";
constexpr std::string_view kPauseParameter = "tnpausedur";
constexpr size_t kMaxPauseParameterLength = 254;

// The longest front of "a:b:c" that the language supports; empty when there is none.
std::string_view SupportedPart(const Setting& supported, std::string_view type) {
  if (!supported.present()) {
    constexpr std::string_view kUsual[] = {"normal", "sms", "address", "spell",
                                           "NOR",    "SMS", "ADR"};
    return std::find(std::begin(kUsual), std::end(kUsual), type) != std::end(kUsual) ? type : "";
  }
  if (type == kSystemNormName) return type;
  // Drops one ":" part at a time from the end: "date:a:b" is looked for, then "date:a", then
  // "date". Without a colon left, the result is empty.
  while (!supported.ListHolds(type)) {
    const size_t colon = type.rfind(':');
    if (colon == std::string_view::npos) return "";
    type = type.substr(0, colon);
  }
  return type;
}

}  // namespace

ErrorCode RegionName::SetPhonetic() {
  detected_language_ = false;
  return name_.Assign(kPhoneticName);
}

ErrorCode RegionName::Compute(std::string_view type, std::string_view language) {
  FeSettings settings(dictionaries_);
  detected_language_ = false;
  name_.Clear();
  if (type != kNormalName) KX_TRY(TakeType(settings, type));
  // A type that comes out as the normal name keeps the language out. A type that is not supported
  // has left name_ empty, so the language can still stand alone.
  if (language != kNormalName && name_ != kNormalName) KX_TRY(AddLanguage(settings, language));
  if (name_.empty()) KX_TRY(name_.Assign(kNormalName));
  KX_TRY(TakeAlias(settings));
  return settings.status();
}

// A type that is not supported leaves the name empty.
ErrorCode RegionName::TakeType(FeSettings& settings, std::string_view type) {
  KX_TRY(name_.Assign(type));
  MakeLower(name_.span());
  if (old_data_ && name_ != kNormalName) KX_TRY(name_.Assign(settings[name_].TextOr(name_)));

  const std::string_view supported = SupportedPart(settings["esctn"], name_);
  if (!IsAllowed(name_)) {
    if (supported.empty()) {
      log_.OutPublic(InitEvent::kUnsupportedType, {"TNType", name_});
    } else if (name_ != supported) {
      log_.OutPublic(InitEvent::kTypeCutDown, {"OriginalTNType", name_, "BaseTNType", supported});
    }
  }
  // The supported part is empty or a front of name_, so cutting to its length is enough to leave
  // just that part.
  name_.Truncate(supported.size());
  return kOk;
}

// Such a type is another stage's business, so there is nothing to report.
bool RegionName::IsAllowed(std::string_view type) const {
  for (const std::string_view domain : Tokens(params_.TextOr("domainmngrtntypes"), "|")) {
    if (domain == type) return true;
  }
  return !type.empty() && type == params_.TextOr("extraesctn");
}

ErrorCode RegionName::AddLanguage(FeSettings& settings, std::string_view language) {
  // "eng_lid" counts as detected, and "eng" is what remains of it.
  detected_language_ = language.size() == kLanguageCodeLength + kDetectedSuffix.size() &&
                       Contains(language, kDetectedSuffix);
  KX_TRY(scratch_.Assign(detected_language_ ? language.substr(0, kLanguageCodeLength) : language));
  MakeLower(scratch_.span());
  const bool supported = scratch_.size() == kLanguageCodeLength
                             ? Contains(settings["esclang"].entries()[0].text, scratch_)
                             : language == kLatinName;
  // "date" becomes "date_eng", and an empty name becomes "eng". A language that is not supported
  // is no error and leaves the name as it was.
  return supported ? name_.AppendAll({name_.empty() ? "" : "_", scratch_}) : kOk;
}

// The data may know the name by another, which then has the same pause.
ErrorCode RegionName::TakeAlias(FeSettings& settings) {
  const Setting alias = settings[name_];
  if (!alias.present()) return kOk;
  // The parameter's key must be made before name_ is overwritten, because the pause is stored
  // under the old name.
  KX_TRY(scratch_.AssignAll({kPauseParameter, name_}));
  KX_TRY(name_.Assign(alias.Text()));

  u32 pause = 0;
  // Without a pause under the old name there is nothing to copy, and the alias still holds.
  if (scratch_.size() > kMaxPauseParameterLength ||
      params_.ParamGetUInt(scratch_, pause).failed()) {
    return kOk;
  }
  KX_TRY(scratch_.AssignAll({kPauseParameter, name_}));
  return params_.ParamSetUInt(scratch_, pause);
}

}  // namespace kx
