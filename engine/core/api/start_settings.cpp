// Which parameters stand for the settings of an analysis record.
#include "core/api/start_settings.h"

#include "common/base/strings.h"
#include "common/runtime/voice_parameters.h"
#include "core/api/api_params.h"
#include "interfaces/synth_stream.h"

namespace kx {
namespace {

constexpr std::string_view kLidOn = "lidon";
constexpr std::string_view kUnknownLanguage = "unknown";

}  // namespace

ErrorCode StartSettings::Apply(const KX_TASETTINGS* settings) {
  // The analysed text is UTF-8, and the rewriting rules have been run on it.
  KX_TRY(Set("enablerett", "0"));
  KX_TRY(Set(api_param::kInputType, kUtf8TextContentType));
  KX_TRY(params_.ParamSetStr(kLidOn, ""));
  if (settings == nullptr) return kOk;

  KX_TRY(SetNumber(api_param::kVolume, settings->volume));
  KX_TRY(SetNumber(api_param::kInsertedVolume, settings->volume));
  KX_TRY(SetNumber(api_param::kWaitFactor, settings->wait_factor));
  KX_TRY(SetNumber(api_param::kRate, settings->rate));
  KX_TRY(SetNumber(api_param::kInsertedRate, settings->rate));
  KX_TRY(SetNumber(api_param::kPitch, settings->pitch));
  KX_TRY(SetNumber(api_param::kReadMode, settings->read_mode));
  return ApplyLanguage(*settings);
}

// The bias stays set until the language identifier clears it, at the next analysis.
ErrorCode StartSettings::ApplyLanguage(const KX_TASETTINGS& settings) {
  const std::string_view inserted = settings.inserted_language;
  if (inserted.size() == kUnknownLanguage.size()) {
    KX_TRY(params_.ParamSetStr(kLidOn, kUnknownLanguage));
  } else if (inserted.size() == kLanguageCodeLength) {
    KX_TRY(params_.ParamSetStr(kLidOn, inserted));
  }
  if (settings.language_bias_weight != 0) {
    KX_TRY(params_.ParamSetUInt("initcommonbiasvalue", settings.language_bias_weight));
  }
  const std::string_view bias = settings.language_bias_name;
  if (bias.size() != kLanguageCodeLength) return kOk;
  return params_.ParamSetStr("initcommonbiaslanguage", bias);
}

ErrorCode StartSettings::Restore() {
  ErrorCode result = params_.ParamSetStr(kLidOn, "");
  for (const Saved& saved : saved_) {
    if (saved.existed) {
      result.KeepFirstFailure(params_.ParamSetStr(saved.name, saved.value));
    } else {
      params_.ParamRemove(saved.name).Ignore();
    }
  }
  return result;
}

ErrorCode StartSettings::Set(std::string_view name, std::string_view value) {
  Saved saved{name, params_.Has(name), mrblstring(saved_.heap())};
  KX_TRY(saved.value.Assign(params_.TextOr(name)));
  KX_TRY(saved_.Add(std::move(saved)));
  return params_.ParamSetStr(name, value);
}

// A value of the text that the voice refuses must not keep the rest from being spoken.
ErrorCode StartSettings::SetNumber(std::string_view name, u32 value) {
  if (value == KX_TASETTING_NOT_SET) return kOk;
  const ErrorCode result = Set(name, tts_kx_QZ_utoa(value));
  return result.Is(Reason::kOutOfMemory) ? result : kOk;
}

}  // namespace kx
